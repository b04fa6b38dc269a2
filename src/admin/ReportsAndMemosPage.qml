import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Zuv1

// Reports and Memos: the header bar and, centred, a notice that the feature is coming.
Rectangle {
    id: root
    objectName: "reportsAndMemosPage"
    property var controller
    color: Theme.adminBackground

    AdminHeaderBar {
        id: header
        width: parent.width
        title: "Reports and Memos"
        onBackClicked: root.controller.goBack()
    }

    ColumnLayout {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        spacing: 0

        Item { Layout.fillHeight: true }
        IconImage {
            objectName: "reportsIcon"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 80
            Layout.preferredHeight: 80
            sourceSize: Qt.size(160, 160)
            source: "../ui/assets/images/document.png"
            color: Theme.adminAccent
        }
        Item { Layout.preferredHeight: 24 }
        Label {
            objectName: "reportsTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Reports and Memos"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.adminText
            font.family: "Lato"
            font.pixelSize: 24
            font.weight: Font.DemiBold
        }
        Item { Layout.preferredHeight: 16 }
        Label {
            objectName: "reportsNotice"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "This feature is coming soon."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.adminMutedText
            font.family: "Lato"
            font.pixelSize: 16
        }
        Item { Layout.fillHeight: true }
    }
}
