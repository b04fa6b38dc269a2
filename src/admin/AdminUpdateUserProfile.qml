import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuv1

// The update form: the read-only ZUV ID, the names, language and grade, the subject section and the
// Update Profile button. Every rule lives in AdminUpdateUserProfile and its SubjectChoices; the view
// binds and forwards. Every field, dropdown and the K53 box is reached by Tab, has an accessible
// name and answers the keyboard; Enter in a text field submits.
Rectangle {
    id: root
    objectName: "updateProfilePage"
    property var controller
    readonly property var choices: controller ? controller.subjects : null
    readonly property var errors: controller ? controller.fieldErrors : ({})
    readonly property string bodyFont: "Lato"

    color: Theme.adminBackground

    // A labelled text field with its "Required" line under it.
    component FormField: ColumnLayout {
        id: formField
        property alias label: input.placeholderText
        property alias text: input.text
        property alias input: input
        property string error: ""
        property bool locked: false
        signal edited(string text)
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        spacing: 4
        TextField {
            id: input
            objectName: formField.objectName + "Input"
            Layout.fillWidth: true
            readOnly: formField.locked
            // Read-only text still takes the focus, so a screen reader reaches it.
            activeFocusOnTab: true
            font.family: root.bodyFont
            font.pixelSize: 14
            color: formField.locked ? "#6B7280" : Theme.adminText
            placeholderTextColor: Theme.adminMutedText
            Accessible.name: formField.label
            Accessible.description: formField.error
            background: Rectangle {
                implicitHeight: 48
                radius: 8
                color: formField.locked ? Theme.shade("#E5E7EB", "#334155") : Theme.adminCard
                border.width: input.activeFocus ? 2 : 1
                border.color: formField.error.length > 0 ? "#DC2626"
                            : input.activeFocus ? Theme.adminAccent : Theme.adminCardOutline
            }
            leftPadding: 12
            topPadding: 20
            onTextEdited: formField.edited(text)
            onActiveFocusChanged: if (activeFocus) scroller.reveal(formField)
            onAccepted: root.controller.submit()
            Label {
                x: 12
                y: 4
                text: formField.label
                visible: input.text.length > 0
                textFormat: Text.PlainText
                font.family: root.bodyFont
                font.pixelSize: 11
                color: Theme.adminMutedText
            }
        }
        Label {
            visible: formField.error.length > 0
            text: formField.error
            textFormat: Text.PlainText
            font.family: root.bodyFont
            font.pixelSize: 12
            color: "#DC2626"
        }
    }

    // A labelled dropdown with its "Required" line under it. value "" is "not chosen"; a value that is
    // not among the options (a restored choice the catalogue does not offer) still shows as its text.
    component FormDropdown: ColumnLayout {
        id: dropdown
        property string label
        property var options: []
        property string value: ""
        property string error: ""
        property bool enabledChoice: true
        property alias box: combo
        signal chosen(string value)
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        spacing: 4
        Label {
            text: dropdown.label
            textFormat: Text.PlainText
            font.family: root.bodyFont
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.adminMutedText
        }
        ComboBox {
            id: combo
            objectName: dropdown.objectName + "Box"
            Layout.fillWidth: true
            enabled: dropdown.enabledChoice
            model: dropdown.options
            currentIndex: dropdown.options.indexOf(dropdown.value)
            displayText: dropdown.value.length > 0 ? dropdown.value : "Select " + dropdown.label.replace(" *", "")
            font.family: root.bodyFont
            font.pixelSize: 14
            Accessible.name: dropdown.label.replace(" *", "")
            Accessible.description: dropdown.error
            onActivated: index => dropdown.chosen(dropdown.options[index])
            Keys.onReturnPressed: popup.open()
            Keys.onEnterPressed: popup.open()
            onActiveFocusChanged: if (activeFocus) scroller.reveal(dropdown)
        }
        Label {
            visible: dropdown.error.length > 0
            text: dropdown.error
            textFormat: Text.PlainText
            font.family: root.bodyFont
            font.pixelSize: 12
            color: "#DC2626"
        }
    }

    // A framed box listing subjects, one "• name" per line.
    component SubjectBox: Rectangle {
        id: box
        property string title
        property var names: []
        Layout.fillWidth: true
        implicitHeight: boxColumn.implicitHeight + 32
        radius: 12
        color: Theme.adminCard
        border.color: Theme.adminCardOutline
        border.width: 1
        ColumnLayout {
            id: boxColumn
            x: 16
            y: 16
            width: box.width - 32
            spacing: 6
            Label {
                text: box.title
                textFormat: Text.PlainText
                font.family: root.bodyFont
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.adminText
            }
            Repeater {
                model: box.names
                Label {
                    required property string modelData
                    Layout.fillWidth: true
                    text: "• " + modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: root.bodyFont
                    font.pixelSize: 14
                    color: Theme.adminText
                }
            }
        }
    }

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

        // Scrolls the least that shows the focused item whole.
        function reveal(item) {
            const top = item.mapToItem(contentItem, 0, 0).y - 8
            const bottom = top + item.height + 16
            if (top < contentY)
                contentY = Math.max(0, top)
            else if (bottom > contentY + height)
                contentY = Math.max(0, Math.min(contentHeight - height, bottom - height))
        }
        ColumnLayout {
            id: column
            x: (scroller.width - width) / 2
            y: 24
            width: Math.min(800, scroller.width - 48)
            readonly property bool sideBySide: width > 600
            spacing: 16

            FormField {
                id: usernameField
                objectName: "updateUsername"
                label: "ZUV ID (Username)"
                text: root.controller ? root.controller.username : ""
                locked: true
                error: root.errors.username || ""
            }

            GridLayout {
                Layout.fillWidth: true
                columns: column.sideBySide ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16
                FormField {
                    id: firstNameField
                    objectName: "updateFirstName"
                    label: "First Name *"
                    text: root.controller ? root.controller.firstName : ""
                    error: root.errors.firstName || ""
                    onEdited: value => root.controller.firstName = value
                    Component.onCompleted: input.forceActiveFocus()
                }
                FormField {
                    objectName: "updateMiddleName"
                    label: "Middle Name"
                    text: root.controller ? root.controller.middleName : ""
                    onEdited: value => root.controller.middleName = value
                }
            }
            GridLayout {
                Layout.fillWidth: true
                columns: column.sideBySide ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16
                FormField {
                    objectName: "updateLastName"
                    label: "Surname *"
                    text: root.controller ? root.controller.lastName : ""
                    error: root.errors.lastName || ""
                    onEdited: value => root.controller.lastName = value
                }
                FormField {
                    objectName: "updateNickname"
                    label: "Nickname"
                    text: root.controller ? root.controller.nickname : ""
                    onEdited: value => root.controller.nickname = value
                }
            }
            GridLayout {
                Layout.fillWidth: true
                columns: column.sideBySide ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16
                FormDropdown {
                    objectName: "updateLanguage"
                    label: "Teaching Language *"
                    options: root.choices ? root.choices.languageOptions : []
                    value: root.choices ? root.choices.language : ""
                    error: root.errors.language || ""
                    onChosen: value => root.choices.language = value
                }
                FormDropdown {
                    objectName: "updateGrade"
                    label: "Grade *"
                    options: root.choices ? root.choices.gradeOptions : []
                    value: root.choices ? root.choices.grade : ""
                    error: root.errors.grade || ""
                    onChosen: value => root.choices.grade = value
                }
            }

            // The subject section: nothing, the auto-assigned list, or the choices of grades 10 to 12.
            SubjectBox {
                objectName: "updateAutoSubjects"
                Layout.topMargin: 8
                visible: root.choices ? root.choices.section === "catalogue" : false
                title: "Subjects (Auto-assigned):"
                names: root.choices ? root.choices.finalSubjects : []
            }
            ColumnLayout {
                objectName: "updateChosenSubjects"
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                visible: root.choices ? root.choices.section === "choices" : false
                spacing: 16
                SubjectBox {
                    title: "Compulsory Subjects:"
                    names: root.choices ? root.choices.compulsorySubjects : []
                }
                FormDropdown {
                    objectName: "updateMathematics"
                    label: "Mathematics *"
                    options: root.choices ? root.choices.mathematicsOptions : []
                    value: root.choices ? root.choices.mathematics : ""
                    error: root.errors.mathematics || ""
                    onChosen: value => root.choices.mathematics = value
                }
                Repeater {
                    model: 3
                    FormDropdown {
                        required property int index
                        objectName: "updateElective" + (index + 1)
                        label: "Subject " + (index + 1) + " *"
                        options: root.choices ? [root.choices.elective1Options, root.choices.elective2Options,
                                                 root.choices.elective3Options][index] : []
                        value: root.choices ? [root.choices.elective1, root.choices.elective2,
                                               root.choices.elective3][index] : ""
                        enabledChoice: root.choices ? root.choices.mathematics.length > 0 : false
                        error: root.errors["elective" + (index + 1)] || ""
                        onChosen: value => root.choices.setElective(index, value)
                    }
                }
                CheckBox {
                    objectName: "updateK53"
                    text: "K53"
                    checked: root.choices ? root.choices.k53 : false
                    font.family: root.bodyFont
                    Accessible.name: "K53"
                    onToggled: root.choices.setK53(checked)
                    Keys.onReturnPressed: { toggle(); toggled() }
                    Keys.onEnterPressed: { toggle(); toggled() }
                    onActiveFocusChanged: if (activeFocus) scroller.reveal(this)
                }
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
                onActiveFocusChanged: if (activeFocus) scroller.reveal(this)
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
