import QtQuick
import QtQuick.Controls
import Zuv1

// The header bar of the administration screens: the violet gradient, the back button 16 units from
// the left edge and the title 12 units after it. Buttons given as children stand at the right end,
// 16 units from the edge.
Item {
    id: bar
    objectName: "adminHeaderBar"
    property string title
    readonly property alias backButton: back
    readonly property alias titleLabel: titleText
    default property alias trailing: trailingRow.data
    signal backClicked()
    implicitHeight: 72

    AdminGradient {
        anchors.fill: parent
    }

    AdminIconButton {
        id: back
        objectName: "headerBack"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        iconSource: "assets/images/arrow_back.png"
        accessibleName: "Back"
        onClicked: bar.backClicked()
    }

    Label {
        id: titleText
        objectName: "headerTitle"
        anchors.left: back.right
        anchors.leftMargin: 12
        anchors.right: trailingRow.left
        anchors.rightMargin: trailingRow.width > 0 ? 12 : 0
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: "white"
        font.family: "Segoe UI"
        font.pixelSize: 22
        font.weight: Font.DemiBold
        font.letterSpacing: 0.3
    }

    Row {
        id: trailingRow
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
}
