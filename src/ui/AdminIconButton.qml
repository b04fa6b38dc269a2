import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Zuv1

// A square button of the administration look on the violet gradient: a white icon on a translucent
// white square with a thin border. Tab reaches it, Enter or Space presses it; its frame turns solid
// white while it has the keyboard focus.
AbstractButton {
    id: button
    property url iconSource
    property int iconSize: 22
    property string accessibleName
    // The focus ring: white on the light theme's deep violet, dark on the dark theme's light violet.
    property color ringColour: Theme.shade("#FFFFFF", "#0F172A")
    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    hoverEnabled: true

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: 10
        color: Qt.rgba(1, 1, 1, button.pressed ? 0.32 : button.hovered ? 0.26 : 0.2)
        border.width: button.visualFocus ? 2 : 1
        border.color: button.visualFocus ? "white" : Qt.rgba(1, 1, 1, 0.3)
        FocusRing { shown: button.visualFocus; baseRadius: 10; border.color: button.ringColour }
    }
    contentItem: Item {
        IconImage {
            anchors.centerIn: parent
            width: button.iconSize
            height: button.iconSize
            sourceSize: Qt.size(button.iconSize * 2, button.iconSize * 2)
            source: button.iconSource
            color: "white"
        }
    }
}
