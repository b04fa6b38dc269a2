import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zuv1

// A dropdown of the administration forms: its label above, the box, and its message under it.
// `value` is the text chosen ("" for none) and is owned by the caller: a choice is announced with
// `chosen(text)` and shows once the caller's value follows. A value that is not among `options`
// (a restored choice the current rules do not offer) still shows in the box as it is.
// Tab reaches it; Space or Enter opens the list, the arrow keys move through it and Enter or Space
// takes the highlighted entry; with the list closed, the arrow keys step through the options.
ColumnLayout {
    id: dropdown
    property string label
    property var options: []
    property string value
    property bool required: false
    // Set when the form has been checked: from then on an empty required dropdown says "Required".
    property bool validated: false
    property string errorText: required && validated && value === "" ? "Required" : ""
    property string accessibleName: label
    readonly property alias box: combo
    readonly property bool popupOpen: combo.popup.visible
    signal chosen(string value)

    Layout.fillWidth: true
    spacing: 6

    Label {
        id: labelText
        objectName: dropdown.objectName.length > 0 ? dropdown.objectName + "Label" : ""
        text: dropdown.label
        textFormat: Text.PlainText
        font.family: "Lato"
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: combo.enabled ? Theme.adminText : Theme.adminMutedText
    }

    PlainComboBox {
        id: combo
        objectName: dropdown.objectName.length > 0 ? dropdown.objectName + "Box" : ""
        Layout.fillWidth: true
        model: dropdown.options
        currentIndex: dropdown.options.indexOf(dropdown.value)
        displayText: dropdown.value
        focusPolicy: Qt.StrongFocus
        font.family: "Lato"
        font.pixelSize: 16
        Material.accent: Theme.adminAccent
        Material.foreground: Theme.adminText
        Material.background: Theme.adminCard
        Accessible.name: dropdown.accessibleName
        Accessible.description: dropdown.value !== "" ? dropdown.value : dropdown.errorText

        onActivated: (index) => {
            const picked = dropdown.options[index]
            // The caller decides; the box shows its value again whatever it did with the choice.
            currentIndex = Qt.binding(() => dropdown.options.indexOf(dropdown.value))
            if (picked !== undefined && picked !== dropdown.value)
                dropdown.chosen(picked)
        }

        // Enter opens the closed list as Space does; with the list open the box takes Enter itself.
        // The release of the Enter that opened the list is swallowed, or the box would take it as
        // the choice of the highlighted entry and close the list at once.
        property bool openedByEnter: false
        Keys.onReturnPressed: (event) => openOnEnter(event)
        Keys.onEnterPressed: (event) => openOnEnter(event)
        Keys.onReleased: (event) => {
            if (openedByEnter && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)) {
                openedByEnter = false
                event.accepted = true
            }
        }
        function openOnEnter(event) {
            if (popup.visible || event.isAutoRepeat) {
                event.accepted = popup.visible ? false : true
                return
            }
            event.accepted = true
            openedByEnter = true
            popup.open()
        }

        background: Rectangle {
            implicitHeight: 52
            radius: 12
            color: combo.enabled ? Theme.adminCard : Theme.shade("#F3F4F6", "#1E293B")
            // As the text fields: a message under the box makes its frame as strong as the focus does.
            border.width: combo.activeFocus || dropdown.errorText !== "" ? 2 : 1
            border.color: dropdown.errorText !== "" ? Theme.shade(Theme.destructive, Theme.error)
                        : combo.activeFocus ? Theme.adminAccent : Theme.adminCardOutline
            opacity: combo.enabled ? 1 : 0.7
        }
    }

    Label {
        id: message
        objectName: dropdown.objectName.length > 0 ? dropdown.objectName + "Error" : ""
        visible: text !== ""
        Layout.fillWidth: true
        Layout.leftMargin: 12
        text: dropdown.errorText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: "Lato"
        font.pixelSize: 12
        color: Theme.shade(Theme.destructive, Theme.error)
    }
}
