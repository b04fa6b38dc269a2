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
        color: host.dialogs.variant === "admin" ? Theme.adminDialogBackground : Theme.dialogBackground
        radius: 16
    }
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.55)
    }

    contentItem: ColumnLayout {
        spacing: 16
        Accessible.role: Accessible.Dialog
        Accessible.name: host.dialogs.title

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            // A green ticked circle before the title (the exam-complete dialog's), asked for by the
            // extra value titleIcon "success".
            Rectangle {
                objectName: "dialogTitleIcon"
                visible: host.dialogs.extra.titleIcon === "success"
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: 28
                implicitHeight: 28
                radius: 14
                color: Theme.success
                Label {
                    anchors.centerIn: parent
                    text: "\u2713"
                    font.family: "DejaVu Sans"
                    font.pixelSize: 18
                    font.bold: true
                    color: "white"
                }
            }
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

        // Optional label/value rows (in a green framed box with rowsBox "success") and an optional
        // headed list of "• " lines, scrolling when the window is too short for them. Tab reaches the
        // scroll area only when it has more than it shows; the arrow keys and Page Up/Down scroll it.
        Flickable {
            id: richScroller
            objectName: "dialogRich"
            readonly property var rows: host.dialogs.extra.rows || []
            readonly property var list: host.dialogs.extra.list || []
            readonly property bool scrolls: contentHeight > height + 1
            // Leaves room for the title, the buttons and the margins around the dialog.
            readonly property real maxHeight: Math.max(120, (host.parent ? host.parent.height : 600) - 260)
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(richColumn.implicitHeight, maxHeight)
            visible: rows.length > 0 || list.length > 0
            contentWidth: width
            contentHeight: richColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: scrolls
            // A Tab stop of its own: a screen reader announces it as the group of the dialog's details.
            Accessible.role: Accessible.Grouping
            Accessible.name: host.dialogs.title
            ScrollBar.vertical: ScrollBar { policy: richScroller.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
            function scrollBy(dy) {
                contentY = Math.max(0, Math.min(contentHeight - height, contentY + dy))
            }
            Keys.onUpPressed: scrollBy(-40)
            Keys.onDownPressed: scrollBy(40)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_PageUp) { scrollBy(-height); event.accepted = true }
                else if (event.key === Qt.Key_PageDown) { scrollBy(height); event.accepted = true }
            }
            // The common ring's colour, drawn inside the edge (the area clips what lies outside it).
            // It lies on the scrolling content, so it follows the scroll to stay on the visible part.
            Rectangle {
                objectName: "dialogRichFocusRing"
                x: richScroller.contentX
                y: richScroller.contentY
                width: richScroller.width
                height: richScroller.height
                color: "transparent"
                radius: 6
                border.width: 2
                border.color: Theme.focusRing
                visible: richScroller.activeFocus
                z: 1
            }

            ColumnLayout {
                id: richColumn
                width: richScroller.width - (richScroller.scrolls ? 12 : 0)
                spacing: 0

                Rectangle {
                    id: rowsBox
                    objectName: "dialogRowsBox"
                    readonly property bool framed: host.dialogs.extra.rowsBox === "success"
                    Layout.fillWidth: true
                    visible: richScroller.rows.length > 0
                    implicitHeight: rowsColumn.implicitHeight + (framed ? 24 : 0)
                    color: framed ? Theme.successFrame : "transparent"
                    border.width: framed ? 1 : 0
                    border.color: Theme.successFrameBorder
                    radius: framed ? 8 : 0
                    ColumnLayout {
                        id: rowsColumn
                        x: rowsBox.framed ? 12 : 0
                        y: rowsBox.framed ? 12 : 0
                        width: rowsBox.width - 2 * x
                        spacing: host.dialogs.extra.rowSpacing !== undefined ? host.dialogs.extra.rowSpacing : 8
                        Repeater {
                            model: richScroller.rows
                            delegate: RowLayout {
                                required property var modelData
                                required property int index
                                readonly property color tone: rowsBox.framed ? Theme.successFrameText : Theme.dialogText
                                objectName: "dialogRow_" + index
                                Layout.fillWidth: true
                                spacing: 0
                                Label {
                                    objectName: "dialogRowLabel_" + index
                                    Layout.alignment: Qt.AlignTop
                                    text: modelData.label + " "
                                    textFormat: Text.PlainText
                                    font.family: "Lato"
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                    color: parent.tone
                                }
                                Label {
                                    objectName: "dialogRowValue_" + index
                                    Layout.fillWidth: true
                                    Layout.alignment: Qt.AlignTop
                                    text: modelData.value
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    font.family: "Lato"
                                    font.pixelSize: 15
                                    color: parent.tone
                                }
                            }
                        }
                    }
                }

                Label {
                    objectName: "dialogListTitle"
                    Layout.fillWidth: true
                    Layout.topMargin: richScroller.rows.length > 0 ? 12 : 0
                    visible: text.length > 0 && richScroller.list.length > 0
                    text: host.dialogs.extra.listTitle || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: "Lato"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Theme.dialogText
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.topMargin: 8
                    visible: richScroller.list.length > 0
                    spacing: 4
                    Repeater {
                        model: richScroller.list
                        delegate: Label {
                            required property string modelData
                            required property int index
                            objectName: "dialogListItem_" + index
                            Layout.fillWidth: true
                            text: "• " + modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: "Lato"
                            font.pixelSize: 15
                            color: Theme.dialogText
                        }
                    }
                }
            }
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
            // A button by type, not only by its Accessible.role: a control resets an explicit role to
            // its type's own when a screen reader connects after the control was made.
            AbstractButton {
                id: detailsToggle
                objectName: "dialogDetailsToggle"
                Layout.fillWidth: true
                text: (host.detailsOpen ? "▾ " : "▸ ") + (host.dialogs.extra.detailsLabel || "")
                font.family: "Lato"
                leftPadding: 16
                rightPadding: 16
                topPadding: 8
                bottomPadding: 8
                focusPolicy: Qt.StrongFocus
                contentItem: Label {
                    text: detailsToggle.text
                    font: detailsToggle.font
                    color: Theme.dialogText
                    wrapMode: Text.Wrap
                    verticalAlignment: Text.AlignVCenter
                }
                // Named by its label (the arrow only draws the state), pressed while the details show.
                Accessible.role: Accessible.Button
                Accessible.name: host.dialogs.extra.detailsLabel || ""
                Accessible.checkable: true
                Accessible.checked: host.detailsOpen
                onClicked: host.detailsOpen = !host.detailsOpen
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                // Tinted like the dialog's flat buttons, with the common focus ring (the style's own
                // ripple draws its focus wave outside the dialog).
                background: Rectangle {
                    readonly property color tint: Theme.dialogTitle
                    implicitHeight: 40
                    radius: 8
                    color: detailsToggle.down ? Qt.rgba(tint.r, tint.g, tint.b, 0.16)
                         : detailsToggle.hovered ? Qt.rgba(tint.r, tint.g, tint.b, 0.08) : "transparent"
                    FocusRing { shown: detailsToggle.visualFocus; baseRadius: 8 }
                }
            }
            // Read-only, but a Tab stop, so the details can be selected and copied by keyboard.
            TextArea {
                id: details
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
                Accessible.role: Accessible.EditableText
                Accessible.name: host.dialogs.extra.detailsLabel || ""
                Accessible.readOnly: true
                background: Rectangle {
                    color: Theme.dialogDetailsBackground
                    radius: 6
                    FocusRing { shown: details.activeFocus; baseRadius: 6 }
                }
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
                    // "filled": white text on the accent colour; "filled-danger" and "filled-success":
                    // on the red or green status colour.
                    readonly property color fill: modelData.style === "filled" ? Theme.dialogAction
                                                : modelData.style === "filled-danger" ? Theme.adminLocked
                                                : modelData.style === "filled-success" ? Theme.adminActive : "transparent"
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
                        FocusRing {
                            objectName: "dialogFocusRing_" + dialogButton.buttonId
                            shown: dialogButton.visualFocus
                            baseRadius: 8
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
