import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zuv1

// The exam upload: the logo, the percentage and the status line. The run starts by itself and ends in
// the controller's closing dialog; the back key works only when no run is in progress.
Rectangle {
    id: root
    objectName: "examUploadScreen"
    property var controller
    readonly property color textColour: Theme.progressText
    color: Theme.progressBackground
    focus: true

    Keys.onEscapePressed: event => { event.accepted = root.controller ? root.controller.goBack() : false }
    Keys.onBackPressed: event => { event.accepted = root.controller ? root.controller.goBack() : false }

    Flickable {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16
        anchors.bottomMargin: 16
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            width: parent.width
            anchors.centerIn: parent

            // The logo in a transparent circle of radius 80, inset by 8.
            Item {
                objectName: "examUploadLogo"
                anchors.horizontalCenter: parent.horizontalCenter
                readonly property int radius: 80
                width: radius * 2
                height: radius * 2
                Image {
                    anchors.fill: parent
                    anchors.margins: 8
                    source: "../ui/assets/images/ZUVlogo.png"
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                }
            }

            Item { width: 1; height: 40 }

            Text {
                objectName: "examUploadPercentage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.controller ? root.controller.progressText : "0%"
                textFormat: Text.PlainText
                font.family: "Lato"
                font.pixelSize: 64
                font.bold: true
                color: root.textColour
            }

            Item { width: 1; height: 24 }

            Text {
                objectName: "examUploadStatus"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.controller ? root.controller.statusMessage : ""
                textFormat: Text.PlainText
                font.family: "Lato"
                font.pixelSize: 18
                font.weight: Font.Normal
                color: root.textColour
            }
        }
    }
}
