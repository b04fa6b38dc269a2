import QtQuick
import QtQuick.Controls
import Zuv1

// A round, flat button that shows one icon of the review screen. Tab reaches it, Enter or Space
// presses it, and a ring shows while it has the keyboard focus. Drawn faded when disabled.
AbstractButton {
    id: button
    property string iconName
    property color iconColor: Theme.textOnSurface
    property int iconSize: 22
    property string accessibleName
    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.TabFocus
    activeFocusOnTab: true
    hoverEnabled: true
    opacity: enabled ? 1 : 0.4

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: width / 2
        color: Qt.rgba(button.iconColor.r, button.iconColor.g, button.iconColor.b,
                       button.pressed ? 0.18 : button.hovered ? 0.10 : 0)
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
    contentItem: Item {
        McqIcon {
            anchors.centerIn: parent
            name: button.iconName
            size: button.iconSize
            color: button.iconColor
        }
    }
}
