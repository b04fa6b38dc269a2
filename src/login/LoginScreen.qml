import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zuv1

// The sign-in screen: one card with the logo, the two fields, the sign-in button, the support chat
// link and the reset link. All decisions live in LoginScreen and LoginData. The fields show
// LoginData's form and write every edit back; they and the reset link are locked while a sign-in runs.
Rectangle {
    id: root
    objectName: "loginScreen"
    property var controller
    readonly property var form: controller ? controller.loginData : null
    readonly property bool compact: height < 600
    readonly property bool busy: form ? form.isSigningIn : false
    color: Theme.pageBackground

    Connections {
        target: root.controller
        function onFocusCleared() { root.forceActiveFocus() }
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, card.height + 32)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Card {
            id: card
            objectName: "loginCard"
            width: Math.min(500, root.width - 32)
            height: content.implicitHeight + (root.compact ? 32 : 48)
            anchors.centerIn: parent

            ColumnLayout {
                id: content
                anchors.fill: parent
                anchors.margins: root.compact ? 16 : 24
                spacing: root.compact ? 10 : 16

                Image {
                    objectName: "loginLogo"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredHeight: 164
                    Layout.preferredWidth: Math.max(70, Math.min(164, content.width * 0.3))
                    source: "../ui/assets/images/ZUVlogo.png"
                    fillMode: Image.PreserveAspectFit
                }

                LoginField {
                    id: usernameField
                    objectName: "usernameField"
                    Layout.fillWidth: true
                    label: "Gebruikersnaam"
                    iconSource: "../ui/assets/images/person.png"
                    compact: root.compact
                    errorText: root.form ? root.form.usernameError : ""
                    inputName: "usernameInput"
                    text: root.form ? root.form.username : ""
                    enabled: !root.busy
                    onEdited: text => root.form.setUsername(text)
                    onSubmitted: root.submitUsername()
                    Component.onCompleted: input.forceActiveFocus()
                }

                LoginField {
                    id: passwordField
                    objectName: "passwordField"
                    Layout.fillWidth: true
                    label: "Wagwoord"
                    iconSource: "../ui/assets/images/lock.png"
                    compact: root.compact
                    errorText: root.form ? root.form.passwordError : ""
                    inputName: "passwordInput"
                    text: root.form ? root.form.password : ""
                    enabled: !root.busy
                    echoMode: root.form && root.form.isPasswordVisible ? TextInput.Normal : TextInput.Password
                    onEdited: text => root.form.setPassword(text)
                    onSubmitted: root.controller.passwordSubmitted()
                    onFinished: root.form.validateAllFields()
                    trailing: ToolButton {
                        objectName: "passwordVisibilityToggle"
                        width: passwordField.iconSize + 12
                        height: width
                        padding: 4
                        // Tab reaches it; a click leaves the focus in the password field.
                        focusPolicy: Qt.TabFocus
                        Accessible.name: root.form && root.form.isPasswordVisible ? "Versteek wagwoord" : "Wys wagwoord"
                        FocusRing { shown: parent.visualFocus; baseRadius: width / 2 }
                        icon.source: root.form && root.form.isPasswordVisible ? "../ui/assets/images/eye.png"
                                                                                : "../ui/assets/images/eye_off.png"
                        icon.color: "transparent"
                        icon.width: passwordField.iconSize
                        icon.height: passwordField.iconSize
                        onClicked: root.form.togglePasswordVisibility()
                    }
                }

                Button {
                    id: signInButton
                    objectName: "signInButton"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    Layout.preferredHeight: root.compact ? 48 : 56
                    enabled: root.form && !root.form.isLoading
                    highlighted: true
                    font.family: "Lato"
                    font.pixelSize: root.compact ? 16 : 18
                    font.weight: Font.DemiBold
                    text: root.form && root.form.isLoading ? "Besig om in te teken..." : "Teken in"
                    Accessible.name: text
                    contentItem: Item {
                        implicitHeight: buttonRow.implicitHeight
                        Row {
                            id: buttonRow
                            anchors.centerIn: parent
                            spacing: 10
                            BusyIndicator {
                                visible: root.form && root.form.isLoading
                                running: visible
                                width: 22
                                height: 22
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Label {
                                text: signInButton.text
                                textFormat: Text.PlainText
                                font: signInButton.font
                                color: "white"
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                    background: Rectangle {
                        radius: 12
                        color: signInButton.enabled ? Theme.actionButton : Theme.actionButtonDisabled
                        FocusRing { shown: signInButton.visualFocus; baseRadius: 12 }
                    }
                    onClicked: root.controller.attemptLogin()
                }

                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 24
                    ItemDelegate {
                        objectName: "supportLink"
                        icon.source: "../ui/assets/images/whatsapp_logo.png"
                        icon.color: "transparent"
                        icon.width: root.compact ? 20 : 24
                        icon.height: root.compact ? 20 : 24
                        text: "Kontak ZUV"
                        Accessible.name: text
                        font.family: "Lato"
                        focusPolicy: Qt.TabFocus
                        onClicked: root.controller.launchWhatsApp()
                        FocusRing { shown: parent.visualFocus }
                    }
                    ItemDelegate {
                        objectName: "resetLink"
                        enabled: !root.busy
                        icon.source: "../ui/assets/images/refresh.png"
                        icon.color: "transparent"
                        icon.width: root.compact ? 20 : 24
                        icon.height: root.compact ? 20 : 24
                        text: "Stel Data Terug"
                        Accessible.name: text
                        font.family: "Lato"
                        focusPolicy: Qt.TabFocus
                        Material.foreground: Theme.destructive
                        onClicked: root.controller.handleReset()
                        FocusRing { shown: parent.visualFocus }
                    }
                }
            }
        }
    }

    function submitUsername() {
        root.controller.usernameSubmitted()
        passwordField.input.forceActiveFocus()
    }
}
