import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zuv1

// The subject part of a profile form, bound to the form's SubjectChoices: nothing until the
// teaching language and the grade are chosen; the auto-assigned list for grades R to 9; for the
// other grades the compulsory subjects, the mathematics dropdown, three electives and K53. Every
// rule lives in SubjectChoices; this view shows its state and forwards the choices.
ColumnLayout {
    id: section
    objectName: "subjectsSection"
    property var choices
    // Set when the form has been checked: from then on an empty dropdown says "Required".
    property bool validated: false

    readonly property string kind: choices ? choices.section : "none"
    readonly property bool updateForm: choices ? choices.updateForm : false
    readonly property string mark: updateForm ? " *" : ""

    Layout.fillWidth: true
    spacing: 16
    visible: kind !== "none"

    // A framed box with a semi-bold title of size 16 and one "• " line per subject.
    component SubjectBox: Rectangle {
        id: box
        property string title
        property var subjects: []
        Layout.fillWidth: true
        implicitHeight: boxColumn.implicitHeight + 32
        radius: 12
        color: Theme.adminCard
        border.width: 1
        border.color: Theme.adminCardOutline
        Accessible.role: Accessible.StaticText
        Accessible.name: title + " " + subjects.join(", ")

        ColumnLayout {
            id: boxColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 16
            spacing: 6
            Label {
                objectName: box.objectName + "Title"
                Layout.fillWidth: true
                Layout.bottomMargin: 4
                text: box.title
                textFormat: Text.PlainText
                font.family: "Lato"
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.adminText
            }
            Repeater {
                model: box.subjects
                Label {
                    required property string modelData
                    required property int index
                    objectName: box.objectName + "_" + index
                    Layout.fillWidth: true
                    text: "• " + modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: "Lato"
                    font.pixelSize: 14
                    color: Theme.adminText
                }
            }
        }
    }

    SubjectBox {
        objectName: "autoSubjects"
        visible: section.kind === "catalogue"
        title: "Subjects (Auto-assigned):"
        subjects: section.kind === "catalogue" ? section.choices.finalSubjects : []
    }

    ColumnLayout {
        objectName: "chosenSubjects"
        visible: section.kind === "choices"
        Layout.fillWidth: true
        spacing: 16

        SubjectBox {
            objectName: "compulsorySubjects"
            title: "Compulsory Subjects:"
            subjects: section.choices ? section.choices.compulsorySubjects : []
        }

        AdminDropdown {
            objectName: "mathematicsDropdown"
            label: "Mathematics" + section.mark
            // The mark is for the eye; a screen reader hears the name alone.
            accessibleName: "Mathematics"
            options: section.choices ? section.choices.mathematicsOptions : []
            value: section.choices ? section.choices.mathematics : ""
            required: true
            validated: section.validated
            onChosen: (text) => section.choices.mathematics = text
        }

        Repeater {
            model: 3
            AdminDropdown {
                required property int index
                objectName: "elective" + (index + 1) + "Dropdown"
                label: "Subject " + (index + 1) + section.mark
                accessibleName: "Subject " + (index + 1)
                options: !section.choices ? []
                       : index === 0 ? section.choices.elective1Options
                       : index === 1 ? section.choices.elective2Options : section.choices.elective3Options
                value: !section.choices ? ""
                     : index === 0 ? section.choices.elective1
                     : index === 1 ? section.choices.elective2 : section.choices.elective3
                // No elective before the mathematics choice: the offer depends on it.
                box.enabled: section.choices ? section.choices.mathematics !== "" : false
                required: true
                validated: section.validated
                onChosen: (text) => section.choices.setElective(index, text)
            }
        }

        CheckBox {
            id: k53
            objectName: "k53CheckBox"
            text: "K53"
            checked: section.choices ? section.choices.k53 : false
            focusPolicy: Qt.StrongFocus
            font.family: "Lato"
            font.pixelSize: 16
            Material.accent: Theme.adminAccent
            Material.foreground: Theme.adminText
            Accessible.name: "K53"
            FocusRing { shown: k53.visualFocus; baseRadius: 4 }
            // Enter ticks or clears it as Space does.
            Keys.onReturnPressed: toggleByKey()
            Keys.onEnterPressed: toggleByKey()
            function toggleByKey() {
                toggle()
                toggled()
            }
            onToggled: {
                section.choices.setK53(checked)
                checked = Qt.binding(() => section.choices ? section.choices.k53 : false)
            }
        }
    }
}
