import QtQuick
import Zuv1

Rectangle {
    property var controller
    color: Theme.dark ? "#1F2937" : "#FAFAFA"
}
