import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Zuv1

// The create-profile form in the administration look. Every check and decision lives in
// CreateNewProfilePage; the view shows its fields, writes every edit back and forwards presses.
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

    // A labelled text field with the form check's "Required" and, optionally, a live message under it.
    component FormField: ColumnLayout {
        id: formField
        property string label
        property string value
        property string errorText
        property string message
        property alias input: input
        property alias inputName: input.objectName
        property alias trailing: trailingHolder.data
        property bool last: false
        signal edited(string text)
        Layout.fillWidth: true
        Layout.preferredWidth: 1 // two to a row share it equally
        Layout.alignment: Qt.AlignTop
        spacing: 4

        Label {
            Layout.fillWidth: true
            text: formField.label
            textFormat: Text.PlainText
            font.family: root.bodyFont
            font.pixelSize: 14
            color: input.activeFocus ? Theme.adminAccent : Theme.adminMutedText
        }
        TextField {
            id: input
            Layout.fillWidth: true
            text: formField.value
            enabled: !root.saving
            font.family: root.bodyFont
            font.pixelSize: 16
            color: Theme.adminText
            selectByMouse: true
            topPadding: 14
            bottomPadding: 14
            leftPadding: 14
            rightPadding: 14 + (trailingHolder.children.length > 0 ? trailingHolder.width + 4 : 0)
            Accessible.name: formField.label
            Accessible.description: [formField.errorText, formField.message].filter(t => t.length > 0).join(". ")
            onTextEdited: formField.edited(text)
            onActiveFocusChanged: if (activeFocus) scroller.reveal(formField)
            Keys.onReturnPressed: formField.submit()
            Keys.onEnterPressed: formField.submit()
            background: Rectangle {
                radius: 8
                color: Theme.adminCard
                border.width: input.activeFocus || formField.errorText.length > 0 ? 2 : 1
                border.color: formField.errorText.length > 0 ? Theme.fieldErrorBorder
                            : input.activeFocus ? Theme.adminAccent : Theme.fieldBorder
            }
            Item {
                id: trailingHolder
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: childrenRect.width
                height: childrenRect.height
            }
        }
        Label {
            objectName: input.objectName + "Error"
            Layout.fillWidth: true
            visible: text.length > 0
            text: formField.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: root.bodyFont
            font.pixelSize: 12
            color: Theme.error
        }
        Label {
            objectName: input.objectName + "Message"
            Layout.fillWidth: true
            visible: text.length > 0
            text: formField.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: root.bodyFont
            font.pixelSize: 12
            color: Theme.error
        }

        function submit() {
            if (last) {
                root.controller.showConfirmationDialog()
            } else {
                const next = input.nextItemInFocusChain(true)
                if (next) next.forceActiveFocus(Qt.TabFocusReason)
            }
        }
    }

    // A labelled dropdown with the form check's "Required" under it.
    component FormDropdown: ColumnLayout {
        id: dropdown
        property string label
        property var options: []
        property string current
        property string errorText
        property alias box: box
        property alias boxName: box.objectName
        signal chosen(string value)
        Layout.fillWidth: true
        Layout.preferredWidth: 1 // two to a row share it equally
        Layout.alignment: Qt.AlignTop
        spacing: 4

        Label {
            Layout.fillWidth: true
            text: dropdown.label
            textFormat: Text.PlainText
            font.family: root.bodyFont
            font.pixelSize: 14
            color: box.activeFocus ? Theme.adminAccent : Theme.adminMutedText
        }
        ComboBox {
            id: box
            Layout.fillWidth: true
            model: dropdown.options
            currentIndex: dropdown.options.indexOf(dropdown.current)
            displayText: currentIndex < 0 ? "" : currentText
            enabled: !root.saving
            font.family: root.bodyFont
            font.pixelSize: 16
            Accessible.name: dropdown.label
            Accessible.description: dropdown.errorText
            onActivated: index => dropdown.chosen(dropdown.options[index])
            onActiveFocusChanged: if (activeFocus) scroller.reveal(dropdown)
            Keys.onReturnPressed: popup.open()
            Keys.onEnterPressed: popup.open()
        }
        Label {
            objectName: box.objectName + "Error"
            Layout.fillWidth: true
            visible: text.length > 0
            text: dropdown.errorText
            textFormat: Text.PlainText
            font.family: root.bodyFont
            font.pixelSize: 12
            color: Theme.error
        }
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

            FormField {
                id: zuvIdField
                label: "ZUV ID (Username)"
                inputName: "zuvIdInput"
                value: root.controller ? root.controller.zuvId : ""
                errorText: root.errors.zuvId || ""
                message: root.controller ? root.controller.zuvIdMessage : ""
                onEdited: text => root.controller.zuvId = text
                Component.onCompleted: input.forceActiveFocus()
            }

            FormField {
                id: passwordField
                label: "Password"
                inputName: "passwordInput"
                value: root.controller ? root.controller.password : ""
                errorText: root.errors.password || ""
                message: root.controller ? root.controller.passwordMessage : ""
                input.echoMode: root.controller && root.controller.passwordShown ? TextInput.Normal : TextInput.Password
                onEdited: text => root.controller.password = text
                trailing: AbstractButton {
                    id: eye
                    objectName: "passwordEyeButton"
                    readonly property bool shown: root.controller ? root.controller.passwordShown : false
                    width: 36
                    height: 36
                    focusPolicy: Qt.StrongFocus
                    activeFocusOnTab: true
                    enabled: !root.saving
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
                FormField {
                    label: "First Name"
                    inputName: "firstNameInput"
                    value: root.controller ? root.controller.firstName : ""
                    errorText: root.errors.firstName || ""
                    onEdited: text => root.controller.firstName = text
                }
                FormField {
                    label: "Middle Name"
                    inputName: "middleNameInput"
                    value: root.controller ? root.controller.middleName : ""
                    onEdited: text => root.controller.middleName = text
                }
            }

            GridLayout {
                objectName: "surnameRow"
                Layout.fillWidth: true
                columns: form.sideBySide ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16
                FormField {
                    label: "Surname"
                    inputName: "surnameInput"
                    value: root.controller ? root.controller.surname : ""
                    errorText: root.errors.surname || ""
                    onEdited: text => root.controller.surname = text
                }
                FormField {
                    label: "Nickname"
                    inputName: "nicknameInput"
                    last: true
                    value: root.controller ? root.controller.nickname : ""
                    onEdited: text => root.controller.nickname = text
                }
            }

            GridLayout {
                objectName: "languageGradeRow"
                Layout.fillWidth: true
                columns: form.sideBySide ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16
                FormDropdown {
                    label: "Teaching Language"
                    boxName: "languageDropdown"
                    options: root.choices ? root.choices.languageOptions : []
                    current: root.choices ? root.choices.language : ""
                    errorText: root.errors.language || ""
                    onChosen: value => root.choices.language = value
                }
                FormDropdown {
                    label: "Grade"
                    boxName: "gradeDropdown"
                    options: root.choices ? root.choices.gradeOptions : []
                    current: root.choices ? root.choices.grade : ""
                    errorText: root.errors.grade || ""
                    onChosen: value => root.choices.grade = value
                }
            }

            // 24 units before and after the subject section (8 + the column's 16).
            SubjectsSection {
                Layout.topMargin: 8
                choices: root.choices
                validated: root.controller ? root.controller.formChecked : false
                enabled: !root.saving
            }

            Button {
                id: createButton
                objectName: "createProfileButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: "Create Profile"
                enabled: !root.saving
                topPadding: 16
                bottomPadding: 16
                font.family: root.bodyFont
                font.pixelSize: 16
                font.weight: Font.DemiBold
                Accessible.name: text
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onActiveFocusChanged: if (activeFocus) scroller.reveal(createButton)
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
