import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuv1

// The upload sign-in: a user name and a hidden password, Cancel and Sign In. The controller
// (DashboardPage) opens and closes it and chooses the texts; the typed texts live only in the two
// fields, which go away when the dialog closes. The user name has the focus when it opens; Tab
// moves between the fields and the buttons, Enter in a field signs in, and Esc closes it like a tap
// beside it.
Popup {
    id: dialog
    objectName: "uploadSignInDialog"
    property var controller
    readonly property var texts: controller ? controller.uploadSignInTexts : ({})

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 400, 400)
    modal: true
    focus: true
    visible: controller ? controller.uploadSignInOpen : false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 24
    // Closes at once: the keyboard focus goes back before the spinner or a dialog takes over, and
    // never comes back later to take it from them.
    exit: null

    // Closed by Esc or a tap beside it: the controller hears of it.
    onClosed: if (controller && controller.uploadSignInOpen) controller.cancelUploadSignIn()

    background: Rectangle {
        color: Theme.dialogBackground
        radius: 16
    }
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.55)
    }

    // Made when the dialog opens and dropped when it closes, and the typed texts with it.
    contentItem: Loader {
        id: formLoader
        focus: true
        active: dialog.visible
        sourceComponent: form
    }

    Component {
        id: form
        ColumnLayout {
            id: formColumn
            spacing: 16
            Accessible.role: Accessible.Dialog
            Accessible.name: dialog.texts.title || ""

            function submit() {
                dialog.controller.submitUploadSignIn(usernameInput.text, passwordInput.text)
            }

            Label {
                objectName: "uploadSignInTitle"
                Layout.fillWidth: true
                text: dialog.texts.title || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: "Lato"
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: Theme.dialogTitle
            }

            FieldLabel {
                objectName: "uploadSignInUsernameLabel"
                text: dialog.texts.usernameLabel || ""
                focused: usernameInput.activeFocus
            }
            TextField {
                id: usernameInput
                objectName: "uploadSignInUsername"
                Layout.fillWidth: true
                Accessible.name: dialog.texts.usernameLabel || ""
                FocusRing { shown: usernameInput.activeFocus; baseRadius: 4 }
                focus: true
                selectByMouse: true
                font.family: "Lato"
                font.pixelSize: 16
                color: Theme.textOnSurface
                Keys.onReturnPressed: formColumn.submit()
                Keys.onEnterPressed: formColumn.submit()
                Component.onCompleted: forceActiveFocus(Qt.TabFocusReason)
            }

            FieldLabel {
                objectName: "uploadSignInPasswordLabel"
                text: dialog.texts.passwordLabel || ""
                focused: passwordInput.activeFocus
            }
            TextField {
                id: passwordInput
                objectName: "uploadSignInPassword"
                Layout.fillWidth: true
                Accessible.name: dialog.texts.passwordLabel || ""
                FocusRing { shown: passwordInput.activeFocus; baseRadius: 4 }
                echoMode: TextInput.Password
                PasswordName {}
                selectByMouse: true
                font.family: "Lato"
                font.pixelSize: 16
                color: Theme.textOnSurface
                Keys.onReturnPressed: formColumn.submit()
                Keys.onEnterPressed: formColumn.submit()
            }

            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                DialogAction {
                    objectName: "uploadSignInCancel"
                    text: dialog.texts.cancelText || ""
                    onClicked: dialog.controller.cancelUploadSignIn()
                }
                DialogAction {
                    objectName: "uploadSignInSubmit"
                    text: dialog.texts.submitText || ""
                    onClicked: formColumn.submit()
                }
            }
        }
    }

    // The label above a field, in the focus colour while its field has the focus.
    component FieldLabel: Label {
        property bool focused: false
        Layout.fillWidth: true
        Layout.bottomMargin: -12
        textFormat: Text.PlainText
        font.family: "Lato"
        font.pixelSize: 14
        color: focused ? Theme.fieldBorderFocused : Theme.fieldLabel
    }

    // A flat button in the dialogs' violet action colour, with a ring while it has the keyboard focus.
    component DialogAction: Button {
        id: action
        flat: true
        activeFocusOnTab: true
        font.family: "Lato"
        font.weight: Font.DemiBold
        Accessible.name: text
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        contentItem: Label {
            text: action.text
            textFormat: Text.PlainText
            font: action.font
            color: Theme.dialogAction
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            readonly property color tint: Theme.dialogTitle
            implicitWidth: 64
            implicitHeight: 40
            radius: 8
            color: action.down ? Qt.rgba(tint.r, tint.g, tint.b, 0.16)
                 : action.hovered ? Qt.rgba(tint.r, tint.g, tint.b, 0.08) : "transparent"
            Rectangle {
                anchors.fill: parent
                anchors.margins: -3
                radius: 11
                color: "transparent"
                border.width: 2
                border.color: Theme.dialogAction
                visible: action.visualFocus
            }
        }
    }
}
