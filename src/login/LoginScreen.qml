import QtQuick
import QtQuick.Controls
import Zuv1

Rectangle {
    id: root
    property var controller
    color: Theme.pageBackground

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(500, root.width - 32)
        height: column.implicitHeight + 48
        radius: Theme.cardRadius
        color: Theme.card
        border.color: Theme.cardOutline
        border.width: Theme.cardOutlineWidth

        Column {
            id: column
            anchors.centerIn: parent
            spacing: 16
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                source: "../ui/assets/images/ZUVlogo.png"
                height: 164
                fillMode: Image.PreserveAspectFit
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Teken in"
                color: Theme.textOnSurface
                font.family: "Lato"
                font.pixelSize: 18
            }
        }
    }
}
