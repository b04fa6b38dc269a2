import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuv1

// Renders the dialog that a flow is waiting on. Tab moves between the buttons, Enter presses the
// focused one (the flow's default first), and Esc counts as a tap outside: it closes only dialogs
// that a tap outside closes.
Popup {
    id: host
    objectName: "dialogHost"
    readonly property var dialogs: app.dialogs
    property int shownSerial: -1
    property bool detailsOpen: false
    // The start-up screen's dialogs: bold title and action in the start-up's violet.
    readonly property bool startupLook: dialogs.variant === "startup"

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 420, 440)
    modal: true
    focus: true
    visible: dialogs.open
    closePolicy: dialogs.dismissible ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.NoAutoClose
    padding: 24

    onOpened: {
        shownSerial = dialogs.serial
        detailsOpen = false
        focusDefaultButton()
    }
    onClosed: {
        // Closed by a tap outside or Esc, not by the service moving on.
        if (dialogs.open && dialogs.serial === shownSerial)
            dialogs.dismiss()
    }
    Connections {
        target: host.dialogs
        function onCurrentChanged() {
            if (host.dialogs.open && host.opened && host.dialogs.serial !== host.shownSerial) {
                host.shownSerial = host.dialogs.serial
                host.detailsOpen = false
                host.focusDefaultButton()
            }
        }
    }

    function focusDefaultButton() {
        for (let i = 0; i < buttonRepeater.count; ++i) {
            const item = buttonRepeater.itemAt(i)
            if (item && item.buttonId === dialogs.defaultButton) { item.forceActiveFocus(); return }
        }
        if (buttonRepeater.count > 0 && buttonRepeater.itemAt(buttonRepeater.count - 1))
            buttonRepeater.itemAt(buttonRepeater.count - 1).forceActiveFocus()
    }

    background: Rectangle {
        objectName: "dialogBackground"
        // The administration screens' dialogs sit on their own card colour in the dark theme.
        color: host.dialogs.variant === "admin" ? Theme.shade("#FFFFFF", "#1E293B") : Theme.dialogBackground
        radius: 16
    }
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.55)
    }

    contentItem: ColumnLayout {
        spacing: 16
        Accessible.role: Accessible.Dialog
        Accessible.name: host.dialogs.title

        Label {
            objectName: "dialogTitle"
            Layout.fillWidth: true
            text: host.dialogs.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: "Lato"
            font.pixelSize: 20
            font.weight: host.startupLook ? Font.Bold : Font.DemiBold
            color: Theme.dialogTitle
        }
        Label {
            objectName: "dialogBody"
            Layout.fillWidth: true
            visible: text.length > 0
            text: host.dialogs.body
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: "Lato"
            font.pixelSize: 15
            color: Theme.dialogText
        }

        // An optional second, smaller paragraph under a divider (for example whom to contact).
        ColumnLayout {
            Layout.fillWidth: true
            visible: (host.dialogs.extra.footnote || "").length > 0
            spacing: 12
            Rectangle {
                objectName: "dialogDivider"
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.dialogDivider
            }
            Label {
                objectName: "dialogFootnote"
                Layout.fillWidth: true
                text: host.dialogs.extra.footnote || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: "Lato"
                font.pixelSize: 13
                color: Theme.dialogText
            }
        }

        // Optional collapsible details (for example the technical details of a failure).
        ColumnLayout {
            Layout.fillWidth: true
            visible: (host.dialogs.extra.detailsText || "").length > 0
            spacing: 8
            ItemDelegate {
                objectName: "dialogDetailsToggle"
                Layout.fillWidth: true
                text: (host.detailsOpen ? "▾ " : "▸ ") + (host.dialogs.extra.detailsLabel || "")
                font.family: "Lato"
                onClicked: host.detailsOpen = !host.detailsOpen
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
            }
            TextArea {
                objectName: "dialogDetails"
                Layout.fillWidth: true
                visible: host.detailsOpen
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.WrapAnywhere
                text: host.dialogs.extra.detailsText || ""
                font.family: Theme.monoFamily
                font.pixelSize: 12
                color: Theme.dialogText
                background: Rectangle { color: Theme.dialogDetailsBackground; radius: 6 }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Repeater {
                id: buttonRepeater
                model: host.dialogs.buttons
                delegate: Button {
                    id: dialogButton
                    required property var modelData
                    readonly property string buttonId: modelData.id
                    // "filled-danger" and "filled-success": white text on the red or green status colour.
                    readonly property color fill: modelData.style === "filled-danger" ? "#F87171"
                                                : modelData.style === "filled-success" ? "#34D399" : "transparent"
                    readonly property bool filled: fill.a > 0
                    objectName: "dialogButton_" + modelData.id
                    text: modelData.text
                    flat: true
                    font.family: "Lato"
                    font.weight: host.startupLook ? Font.Bold : Font.DemiBold
                    activeFocusOnTab: true
                    Accessible.name: text
                    contentItem: Label {
                        text: parent.text
                        textFormat: Text.PlainText
                        font: parent.font
                        color: dialogButton.filled ? "white"
                             : modelData.style === "destructive" ? Theme.destructive
                             : modelData.style === "accent" ? (host.startupLook ? Theme.startupDialogAction : Theme.dialogAction)
                             : Theme.dialogText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    // Flat or filled, with a ring while the button has the keyboard focus.
                    background: Rectangle {
                        readonly property color tint: Theme.dialogTitle
                        implicitWidth: 64
                        implicitHeight: 40
                        radius: 8
                        color: dialogButton.filled ? (dialogButton.down ? Qt.darker(dialogButton.fill, 1.15) : dialogButton.fill)
                             : dialogButton.down ? Qt.rgba(tint.r, tint.g, tint.b, 0.16)
                             : dialogButton.hovered ? Qt.rgba(tint.r, tint.g, tint.b, 0.08) : "transparent"
                        Rectangle {
                            objectName: "dialogFocusRing_" + dialogButton.buttonId
                            anchors.fill: parent
                            anchors.margins: -3
                            radius: 11
                            color: "transparent"
                            border.width: 2
                            border.color: Theme.dialogAction
                            visible: dialogButton.visualFocus
                        }
                    }
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: host.dialogs.answer(buttonId)
                }
            }
        }
    }
}
