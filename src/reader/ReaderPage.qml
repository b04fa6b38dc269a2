import QtQuick
import QtQuick.Controls
import Zuv1

// Placeholder until the reader's view lands.
Rectangle {
    id: root
    objectName: "reader"
    property var controller
    color: Theme.pageBackground
}
