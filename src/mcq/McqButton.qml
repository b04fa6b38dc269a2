import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zuv1

// A button of the review screen: an icon and a text side by side (the icon after the text when
// iconAfter), on a filled or a flat background; while busy a small spinner takes the icon's place.
// Tab reaches it, Enter or Space presses it, and a ring shows while it has the keyboard focus.
// Drawn faded when disabled, when it does nothing.
AbstractButton {
    id: button
    property string iconName
    property bool iconAfter: false
    property bool busy: false
    property bool filled: true
    property color fill: Theme.actionButton
    property color foreground: filled ? "white" : Theme.textOnSurface
    property int fontSize: 16
    implicitHeight: 48
    implicitWidth: row.implicitWidth + 32
    focusPolicy: Qt.TabFocus
    activeFocusOnTab: true
    hoverEnabled: true
    opacity: enabled ? 1 : 0.4
    font.family: "Lato"
    font.pixelSize: fontSize
    font.weight: Font.DemiBold

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: 12
        color: button.filled ? (button.pressed ? Qt.darker(button.fill, 1.15) : button.hovered ? Qt.lighter(button.fill, 1.06) : button.fill)
                             : Qt.rgba(button.foreground.r, button.foreground.g, button.foreground.b,
                                       button.pressed ? 0.16 : button.hovered ? 0.08 : 0)
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: parent.radius + 3
            color: "transparent"
            border.width: 2
            border.color: Theme.shade("#1F2937", "#F8FAFC")
            visible: button.visualFocus
        }
    }
    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            layoutDirection: button.iconAfter ? Qt.RightToLeft : Qt.LeftToRight
            Item {
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                visible: button.busy || button.iconName.length > 0
                McqIcon {
                    anchors.fill: parent
                    size: 20
                    visible: !button.busy
                    name: button.iconName
                    color: button.foreground
                }
                BusyIndicator {
                    objectName: button.objectName + "Spinner"
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    visible: button.busy
                    running: visible
                    Material.accent: button.foreground
                }
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                textFormat: Text.PlainText
                font: button.font
                color: button.foreground
            }
        }
    }
}
