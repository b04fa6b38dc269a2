import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zuv1

// The lesson download: the logo, the percentage and the status line. The run starts by itself and
// ends in the controller's dialog or the recovery screen; only the session message has a control of
// its own (OK, and the back key, lead back to the dashboard).
Rectangle {
    id: root
    objectName: "lessonsSyncScreen"
    property var controller
    readonly property bool compact: height < 500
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
        contentHeight: Math.max(root.height * 0.8, content.implicitHeight)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            width: parent.width
            anchors.centerIn: parent

            // The logo in a transparent circle, inset by 8.
            Item {
                objectName: "lessonsSyncLogo"
                anchors.horizontalCenter: parent.horizontalCenter
                readonly property int radius: root.compact ? 80 : 120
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

            Item { width: 1; height: root.compact ? 40 : 60 }

            Text {
                objectName: "lessonsSyncPercentage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.controller ? root.controller.percentageText : "0%"
                textFormat: Text.PlainText
                font.family: "Lato"
                font.pixelSize: 64
                font.bold: true
                color: root.textColour
            }

            Item { width: 1; height: root.compact ? 24 : 32 }

            Text {
                objectName: "lessonsSyncStatus"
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

            Item {
                width: 1
                height: 24
                visible: okButton.visible
            }

            Button {
                id: okButton
                objectName: "lessonsSyncOkButton"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.controller ? root.controller.sessionExpired : false
                text: "OK"
                font.family: "Lato"
                font.weight: Font.DemiBold
                Accessible.name: "OK"
                FocusRing { shown: okButton.visualFocus; baseRadius: 4 }
                onVisibleChanged: if (visible) forceActiveFocus()
                onClicked: root.controller.returnToDashboard()
                Keys.onReturnPressed: root.controller.returnToDashboard()
                Keys.onEnterPressed: root.controller.returnToDashboard()
            }
        }
    }
}
