import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Zuv1

// The create-profile form in the administration look, built of the forms' shared AdminTextField and
// AdminDropdown as the subject section is. Every check and decision lives in CreateNewProfilePage;
// the view shows its fields, writes every edit back and forwards presses.
// Keyboard: Tab walks the back button, the fields, the eye button, the dropdowns, the K53 box and
// the button; Enter in a text field moves on to the next one, and in the last one (Nickname) it
// presses Create Profile.
Rectangle {
    id: root
    objectName: "createProfilePage"
    property var controller
    readonly property var choices: controller ? controller.subjects : null
    readonly property bool saving: controller ? controller.isSaving : false
    readonly property var errors: controller ? controller.fieldErrors : ({})
    readonly property string bodyFont: "Lato"

    color: Theme.adminBackground
    focus: true

    // Enter in a text field: on to what Tab reaches next (after the password, its eye button).
    function focusNext(input) {
        const next = input.nextItemInFocusChain(true)
        if (next)
            next.forceActiveFocus(Qt.TabFocusReason)
    }

    AdminHeaderBar {
        id: header
        objectName: "createProfileHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        z: 1
        title: "Create Profile"
        backButton.objectName: "createProfileBackButton"
        titleLabel.objectName: "createProfileTitle"
        onBackClicked: root.controller.close()
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    Column {
        objectName: "createProfileSaving"
        anchors.centerIn: body
        visible: root.saving
        spacing: 16
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: root.saving
        }
        Label {
            objectName: "createProfileSavingText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Creating profile..."
            textFormat: Text.PlainText
            font.family: root.bodyFont
            font.pixelSize: 16
            color: Theme.adminText
        }
    }

    Flickable {
        id: scroller
        objectName: "createProfileContent"
        anchors.fill: body
        visible: !root.saving
        contentWidth: width
        contentHeight: form.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // Whatever takes the focus inside the form scrolls into view: a field or dropdown whole, with
        // its label and messages (the nearest enclosing item with an errorText), else the control.
        Connections {
            target: scroller.Window.window
            function onActiveFocusItemChanged() {
                let field = null
                for (let up = scroller.Window.activeFocusItem; up; up = up.parent) {
                    if (up === form) {
                        scroller.reveal(field || scroller.Window.activeFocusItem)
                        return
                    }
                    if (field === null && up.errorText !== undefined)
                        field = up
                }
            }
        }

        // Scrolls the least that shows the item whole, with its focus frame.
        function reveal(item) {
            const top = item.mapToItem(contentItem, 0, 0).y - 8
            const bottom = top + item.height + 16
            if (top < contentY)
                contentY = Math.max(0, top)
            else if (bottom > contentY + height)
                contentY = Math.max(0, Math.min(contentHeight - height, bottom - height))
        }

        ColumnLayout {
            id: form
            objectName: "createProfileForm"
            readonly property bool sideBySide: root.controller ? root.controller.fieldsSideBySide(width) : false
            x: (scroller.width - width) / 2
            y: 24
            width: Math.min(800, scroller.width - 48)
            spacing: 16
            enabled: !root.saving

            AdminTextField {
                id: zuvIdField
                objectName: "zuvId"
                label: "ZUV ID (Username)"
                text: root.controller ? root.controller.zuvId : ""
                errorText: root.errors.zuvId || ""
                message: root.controller ? root.controller.zuvIdMessage : ""
                onEdited: text => root.controller.zuvId = text
                onSubmitted: root.focusNext(input)
                Component.onCompleted: input.forceActiveFocus()
            }

            AdminTextField {
                id: passwordField
                objectName: "password"
                label: "Password"
                text: root.controller ? root.controller.password : ""
                errorText: root.errors.password || ""
                message: root.controller ? root.controller.passwordMessage : ""
                echoMode: root.controller && root.controller.passwordShown ? TextInput.Normal : TextInput.Password
                onEdited: text => root.controller.password = text
                onSubmitted: root.focusNext(input)
                trailing: AbstractButton {
                    id: eye
                    objectName: "passwordEyeButton"
                    readonly property bool shown: root.controller ? root.controller.passwordShown : false
                    width: 36
                    height: 36
                    focusPolicy: Qt.StrongFocus
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: shown ? "Hide password" : "Show password"
                    Accessible.onPressAction: clicked()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: root.controller.togglePasswordShown()
                    background: Rectangle {
                        radius: 8
                        color: eye.down ? Qt.rgba(0.5, 0.5, 0.5, 0.2) : eye.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.1) : "transparent"
                        border.width: eye.visualFocus ? 2 : 0
                        border.color: Theme.adminAccent
                    }
                    contentItem: Item {
                        IconImage {
                            objectName: "passwordEyeIcon"
                            anchors.centerIn: parent
                            width: 22
                            height: 22
                            // An open eye while the password shows, a crossed one while it is hidden.
                            source: eye.shown ? "../ui/assets/images/eye.png" : "../ui/assets/images/eye_off.png"
                            color: Theme.adminMutedText
                        }
                    }
                }
            }

            GridLayout {
                objectName: "namesRow"
                Layout.fillWidth: true
                columns: form.sideBySide ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16
                AdminTextField {
                    objectName: "firstName"
                    Layout.preferredWidth: 1 // two to a row share it equally
                    Layout.alignment: Qt.AlignTop
                    label: "First Name"
                    text: root.controller ? root.controller.firstName : ""
                    errorText: root.errors.firstName || ""
                    onEdited: text => root.controller.firstName = text
                    onSubmitted: root.focusNext(input)
                }
                AdminTextField {
                    objectName: "middleName"
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    label: "Middle Name"
                    text: root.controller ? root.controller.middleName : ""
                    onEdited: text => root.controller.middleName = text
                    onSubmitted: root.focusNext(input)
                }
            }

            GridLayout {
                objectName: "surnameRow"
                Layout.fillWidth: true
                columns: form.sideBySide ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16
                AdminTextField {
                    objectName: "surname"
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    label: "Surname"
                    text: root.controller ? root.controller.surname : ""
                    errorText: root.errors.surname || ""
                    onEdited: text => root.controller.surname = text
                    onSubmitted: root.focusNext(input)
                }
                // The last field: Enter in it presses Create Profile.
                AdminTextField {
                    objectName: "nickname"
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    label: "Nickname"
                    text: root.controller ? root.controller.nickname : ""
                    onEdited: text => root.controller.nickname = text
                    onSubmitted: root.controller.showConfirmationDialog()
                }
            }

            // Their "Required" comes from the form check, as the text fields' does: it stays until
            // the next press of Create Profile.
            GridLayout {
                objectName: "languageGradeRow"
                Layout.fillWidth: true
                columns: form.sideBySide ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16
                AdminDropdown {
                    objectName: "languageDropdown"
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    label: "Teaching Language"
                    options: root.choices ? root.choices.languageOptions : []
                    value: root.choices ? root.choices.language : ""
                    errorText: root.errors.language || ""
                    onChosen: value => root.choices.language = value
                }
                AdminDropdown {
                    objectName: "gradeDropdown"
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    label: "Grade"
                    options: root.choices ? root.choices.gradeOptions : []
                    value: root.choices ? root.choices.grade : ""
                    errorText: root.errors.grade || ""
                    onChosen: value => root.choices.grade = value
                }
            }

            // 24 units before and after the subject section (8 + the column's 16).
            SubjectsSection {
                Layout.topMargin: 8
                choices: root.choices
                validated: root.controller ? root.controller.formChecked : false
            }

            Button {
                id: createButton
                objectName: "createProfileButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: "Create Profile"
                topPadding: 16
                bottomPadding: 16
                font.family: root.bodyFont
                font.pixelSize: 16
                font.weight: Font.DemiBold
                Accessible.name: text
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: root.controller.showConfirmationDialog()
                contentItem: Label {
                    text: createButton.text
                    textFormat: Text.PlainText
                    font: createButton.font
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 52
                    radius: 12
                    color: createButton.down ? Qt.darker(Theme.adminAccent, 1.15)
                         : createButton.hovered ? Qt.lighter(Theme.adminAccent, 1.08) : Theme.adminAccent
                    Rectangle {
                        objectName: "createProfileButtonFocusRing"
                        anchors.fill: parent
                        anchors.margins: -4
                        radius: 16
                        color: "transparent"
                        border.width: 2
                        border.color: Theme.adminFocusRing
                        visible: createButton.visualFocus
                    }
                }
            }
        }
    }
}
