import QtQuick
import QtQuick.Controls
import Zuv1

// A button of the reader: an icon and a text side by side (the icon after the text when
// iconAfter), on a filled or a flat background; with compact set only the icon shows, and the text
// stays its name for screen readers. Tab reaches it, Enter or Space presses it, and a ring shows
// while it has the keyboard focus. Drawn faded when disabled.
AbstractButton {
    id: button
    property string iconName
    property bool iconAfter: false
    property bool filled: true
    property bool compact: false
    property color fill: Theme.actionButton
    property color foreground: filled ? "white" : Theme.textOnSurface
    property int fontSize: 16
    implicitHeight: 44
    implicitWidth: row.implicitWidth + (compact ? 24 : 32)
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
    ToolTip.visible: compact && hovered
    ToolTip.delay: 600
    ToolTip.text: text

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
            ReaderIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.iconName.length > 0
                size: 20
                name: button.iconName
                color: button.foreground
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                visible: !button.compact
                text: button.text
                textFormat: Text.PlainText
                font: button.font
                color: button.foreground
            }
        }
    }
}
