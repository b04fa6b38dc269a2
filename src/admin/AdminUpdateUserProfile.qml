import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuv1

// The update form: the read-only ZUV ID, the names, language and grade, the subject section and the
// Update Profile button, built from the administration forms' shared field, dropdown and subject
// section. Every rule lives in AdminUpdateUserProfile and its SubjectChoices; the view binds and
// forwards. Every field, dropdown and the K53 box is reached by Tab, has an accessible name and
// answers the keyboard; Enter in a text field submits.
Rectangle {
    id: root
    objectName: "updateProfilePage"
    property var controller
    readonly property var choices: controller ? controller.subjects : null
    readonly property var errors: controller ? controller.fieldErrors : ({})
    readonly property string bodyFont: "Lato"

    color: Theme.adminBackground

    AdminHeaderBar {
        id: header
        objectName: "updateProfileHeader"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        z: 1
        title: "Update Profile"
        backButton.objectName: "updateBackButton"
        onBackClicked: root.controller.back()
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    ColumnLayout {
        objectName: "updateSaving"
        anchors.centerIn: body
        visible: root.controller ? root.controller.isSaving : false
        spacing: 16
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: parent.visible
        }
        Label {
            text: "Updating profile..."
            textFormat: Text.PlainText
            font.family: root.bodyFont
            font.pixelSize: 16
            color: Theme.adminText
        }
    }

    Flickable {
        id: scroller
        objectName: "updateForm"
        anchors.fill: body
        visible: root.controller ? !root.controller.isSaving : false
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // Scrolls the least that shows the focused item whole, with room for a label above it and
        // a message under it.
        function reveal(item) {
            const top = item.mapToItem(contentItem, 0, 0).y - 32
            const bottom = top + item.height + 64
            if (top < contentY)
                contentY = Math.max(0, top)
            else if (bottom > contentY + height)
                contentY = Math.max(0, Math.min(contentHeight - height, bottom - height))
        }
        // Whatever takes the focus inside the form (a field, a dropdown, the K53 box, the button)
        // is scrolled into view.
        Connections {
            target: root.Window.window
            function onActiveFocusItemChanged() {
                const focused = root.Window.window.activeFocusItem
                for (let up = focused; up; up = up.parent) {
                    if (up === column) {
                        scroller.reveal(focused)
                        return
                    }
                }
            }
        }
        ColumnLayout {
            id: column
            x: (scroller.width - width) / 2
            y: 24
            width: Math.min(800, scroller.width - 48)
            readonly property bool sideBySide: width > 600
            spacing: 16

            AdminTextField {
                objectName: "updateUsername"
                label: "ZUV ID (Username)"
                text: root.controller ? root.controller.username : ""
                readOnly: true
                errorText: root.errors.username || ""
                onSubmitted: root.controller.submit()
            }

            GridLayout {
                Layout.fillWidth: true
                columns: column.sideBySide ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16
                AdminTextField {
                    objectName: "updateFirstName"
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    label: "First Name *"
                    text: root.controller ? root.controller.firstName : ""
                    errorText: root.errors.firstName || ""
                    onEdited: value => root.controller.firstName = value
                    onSubmitted: root.controller.submit()
                    Component.onCompleted: input.forceActiveFocus()
                }
                AdminTextField {
                    objectName: "updateMiddleName"
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    label: "Middle Name"
                    text: root.controller ? root.controller.middleName : ""
                    onEdited: value => root.controller.middleName = value
                    onSubmitted: root.controller.submit()
                }
            }
            GridLayout {
                Layout.fillWidth: true
                columns: column.sideBySide ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16
                AdminTextField {
                    objectName: "updateLastName"
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    label: "Surname *"
                    text: root.controller ? root.controller.lastName : ""
                    errorText: root.errors.lastName || ""
                    onEdited: value => root.controller.lastName = value
                    onSubmitted: root.controller.submit()
                }
                AdminTextField {
                    objectName: "updateNickname"
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    label: "Nickname"
                    text: root.controller ? root.controller.nickname : ""
                    onEdited: value => root.controller.nickname = value
                    onSubmitted: root.controller.submit()
                }
            }
            GridLayout {
                Layout.fillWidth: true
                columns: column.sideBySide ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16
                AdminDropdown {
                    objectName: "updateLanguage"
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    label: "Teaching Language *"
                    accessibleName: "Teaching Language"
                    options: root.choices ? root.choices.languageOptions : []
                    value: root.choices ? root.choices.language : ""
                    errorText: root.errors.language || ""
                    onChosen: value => root.choices.language = value
                }
                AdminDropdown {
                    objectName: "updateGrade"
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    label: "Grade *"
                    accessibleName: "Grade"
                    options: root.choices ? root.choices.gradeOptions : []
                    value: root.choices ? root.choices.grade : ""
                    errorText: root.errors.grade || ""
                    onChosen: value => root.choices.grade = value
                }
            }

            // Nothing, the auto-assigned list, or the choices of grades 10 to 12, with the update
            // form's labels. Once a check has failed, an empty subject dropdown says "Required".
            SubjectsSection {
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                choices: root.choices
                validated: Object.keys(root.errors).length > 0
            }

            Button {
                id: updateButton
                objectName: "updateProfileButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: "Update Profile"
                enabled: root.controller ? !root.controller.isBusy : false
                font.family: root.bodyFont
                font.pixelSize: 16
                font.weight: Font.DemiBold
                topPadding: 16
                bottomPadding: 16
                Accessible.name: text
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: root.controller.submit()
                contentItem: Label {
                    text: updateButton.text
                    textFormat: Text.PlainText
                    font: updateButton.font
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                }
                background: Rectangle {
                    implicitHeight: 52
                    radius: 12
                    color: updateButton.down ? Qt.darker(Theme.adminAccent, 1.15) : Theme.adminAccent
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: -4
                        radius: 16
                        color: "transparent"
                        border.width: 2
                        border.color: Theme.adminFocusRing
                        visible: updateButton.visualFocus
                    }
                }
            }
        }
    }
}
