import QtQuick
import QtQuick.Controls
import Zuv1

// The recovery screen: the logo, the repair's percentage and the phase it is in, laid out as the
// lesson download's screen. It has no control of its own; the repair ends in a dialog.
Rectangle {
    id: root
    objectName: "syncRollbackScreen"
    property var controller
    readonly property bool compact: height < 500
    readonly property color textColour: Theme.progressText
    color: Theme.progressBackground

    Flickable {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16
        anchors.bottomMargin: 16
        contentWidth: width
        contentHeight: Math.max(column.implicitHeight, root.height * 0.8)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter

            // The logo in a transparent circle, inset by 8.
            Rectangle {
                objectName: "rollbackLogoCircle"
                anchors.horizontalCenter: parent.horizontalCenter
                width: (root.compact ? 80 : 120) * 2
                height: width
                radius: width / 2
                color: "transparent"
                Image {
                    objectName: "rollbackLogo"
                    anchors.fill: parent
                    anchors.margins: 8
                    source: "../ui/assets/images/ZUVlogo.png"
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                }
            }
            Item { width: 1; height: root.compact ? 40 : 60 }
            Label {
                objectName: "rollbackPercent"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.controller ? root.controller.percentText : ""
                textFormat: Text.PlainText
                font.family: "Lato"
                font.pixelSize: 64
                font.bold: true
                color: root.textColour
            }
            Item { width: 1; height: root.compact ? 24 : 32 }
            Label {
                objectName: "rollbackPhase"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.controller ? root.controller.phaseText : ""
                textFormat: Text.PlainText
                font.family: "Lato"
                font.pixelSize: 18
                font.weight: Font.Normal
                color: root.textColour
            }
        }
    }
}
