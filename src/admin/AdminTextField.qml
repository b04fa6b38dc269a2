import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuv1

// A text field of the administration forms: its label above, the field, and its message under it
// in red, size 12: `errorText` (the form check's) and, under that, `message` (a live check's, when the
// form has one); either marks the frame. `text` is set by the caller; what the user types is announced with
// `edited(text)`. A read-only field is greyed out (grey fill, grey text) and stays reachable by Tab,
// so a screen reader can still read it. Buttons given as `trailing` stand inside the field's end.
ColumnLayout {
    id: field
    property string label
    property string text
    property string errorText
    property string message
    property bool readOnly: false
    property int echoMode: TextInput.Normal
    property string placeholderText
    property string accessibleName: label
    property alias trailing: trailingRow.data
    readonly property alias input: input
    signal edited(string text)
    // Return or Enter in the field.
    signal submitted()

    Layout.fillWidth: true
    spacing: 6

    readonly property color readOnlyFill: Theme.adminReadOnlyFill
    readonly property color readOnlyText: Theme.adminReadOnlyText
    readonly property color errorColour: Theme.shade(Theme.destructive, Theme.error)
    readonly property bool failing: errorText !== "" || message !== ""

    Label {
        objectName: field.objectName.length > 0 ? field.objectName + "Label" : ""
        text: field.label
        textFormat: Text.PlainText
        font.family: "Lato"
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: field.readOnly ? field.readOnlyText : Theme.adminText
    }

    TextField {
        id: input
        objectName: field.objectName.length > 0 ? field.objectName + "Input" : ""
        Layout.fillWidth: true
        text: field.text
        readOnly: field.readOnly
        echoMode: field.echoMode
        placeholderText: field.placeholderText
        placeholderTextColor: Theme.adminMutedText
        color: field.readOnly ? field.readOnlyText : Theme.adminText
        selectByMouse: true
        activeFocusOnTab: true
        font.family: "Lato"
        font.pixelSize: 16
        leftPadding: 16
        rightPadding: 16 + (trailingRow.children.length > 0 ? trailingRow.width + 8 : 0)
        topPadding: 16
        bottomPadding: 16
        Accessible.name: field.accessibleName
        Accessible.description: [field.errorText, field.message].filter(t => t !== "").join(". ")
        // Never a password edit to a screen reader: Qt then reports no accessible name at all, and a
        // password field must still say what it is.
        PasswordName {}
        Accessible.readOnly: field.readOnly
        onTextEdited: field.edited(text)
        Keys.onReturnPressed: field.submitted()
        Keys.onEnterPressed: field.submitted()
        background: Rectangle {
            objectName: field.objectName.length > 0 ? field.objectName + "Frame" : ""
            radius: 12
            color: field.readOnly ? field.readOnlyFill : Theme.adminCard
            border.width: input.activeFocus || field.failing ? 2 : 1
            border.color: field.failing ? field.errorColour
                        : input.activeFocus ? Theme.adminAccent : Theme.adminCardOutline
        }

        Row {
            id: trailingRow
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
        }
    }

    Label {
        objectName: field.objectName.length > 0 ? field.objectName + "Error" : ""
        visible: text !== ""
        Layout.fillWidth: true
        Layout.leftMargin: 12
        text: field.errorText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: "Lato"
        font.pixelSize: 12
        color: field.errorColour
    }

    Label {
        objectName: field.objectName.length > 0 ? field.objectName + "Message" : ""
        visible: text !== ""
        Layout.fillWidth: true
        Layout.leftMargin: 12
        text: field.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: "Lato"
        font.pixelSize: 12
        color: field.errorColour
    }
}
