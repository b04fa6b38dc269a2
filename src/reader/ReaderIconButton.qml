import QtQuick
import QtQuick.Controls
import Zuv1

// A round, flat button of the reader that shows one icon. Tab reaches it, Enter or Space presses
// it, and a ring shows while it has the keyboard focus; its name for screen readers is
// accessibleName. Drawn faded when disabled.
AbstractButton {
    id: button
    property string iconName
    property color iconColor: Theme.textOnSurface
    property int iconSize: 22
    property string accessibleName
    implicitWidth: 44
    implicitHeight: 44
    focusPolicy: Qt.TabFocus
    activeFocusOnTab: true
    hoverEnabled: true
    opacity: enabled ? 1 : 0.4

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    ToolTip.visible: hovered && accessibleName.length > 0
    ToolTip.delay: 600
    ToolTip.text: accessibleName

    background: Rectangle {
        radius: width / 2
        color: Qt.rgba(button.iconColor.r, button.iconColor.g, button.iconColor.b,
                       button.pressed ? 0.18 : button.hovered ? 0.10 : 0)
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
    contentItem: Item {
        ReaderIcon {
            anchors.centerIn: parent
            name: button.iconName
            size: button.iconSize
            color: button.iconColor
        }
    }
}
