import QtQuick
import QtQuick.Controls
import Zuv1

Rectangle {
    property var controller
    color: Theme.pageBackground
    Label {
        anchors.centerIn: parent
        text: controller ? controller.greeting : ""
        textFormat: Text.PlainText
        color: Theme.textOnSurface
        font.family: "Lato"
        font.pixelSize: 28
    }
}
