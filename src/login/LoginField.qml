import QtQuick
import QtQuick.Controls
import Zuv1

// A sign-in field: label, leading icon, optional trailing button, error text under it.
Column {
    id: field
    property alias text: input.text
    property alias input: input
    property string label
    property string iconSource
    property string errorText
    property bool compact: false
    property alias trailing: trailingHolder.data
    property string inputName
    property int echoMode: TextInput.Normal
    signal edited(string text)
    signal submitted()
    signal finished()
    readonly property int iconSize: compact ? 20 : 24
    spacing: 4

    Label {
        text: field.label
        textFormat: Text.PlainText
        color: input.activeFocus ? Theme.fieldBorderFocused : Theme.fieldLabel
        font.family: "Lato"
        font.pixelSize: field.compact ? 13 : 14
    }

    TextField {
        id: input
        objectName: field.inputName
        width: parent.width
        echoMode: field.echoMode
        PasswordName {}
        onTextChanged: field.edited(text)
        onEditingFinished: field.finished()
        Keys.onReturnPressed: field.submitted()
        Keys.onEnterPressed: field.submitted()
        font.family: "Lato"
        font.pixelSize: field.compact ? 14 : 16
        color: Theme.textOnSurface
        topPadding: field.compact ? 12 : Theme.fieldPadding
        bottomPadding: field.compact ? 12 : Theme.fieldPadding
        leftPadding: Theme.fieldPadding + field.iconSize + 12
        rightPadding: Theme.fieldPadding + (trailingHolder.children.length > 0 ? field.iconSize + 16 : 0)
        selectByMouse: true
        Accessible.name: field.label
        Accessible.description: field.errorText
        background: Rectangle {
            radius: Theme.fieldRadius
            color: Theme.fieldFill
            border.width: field.errorText.length > 0 || input.activeFocus ? 2 : 1
            border.color: field.errorText.length > 0 ? Theme.fieldErrorBorder
                        : input.activeFocus ? Theme.fieldBorderFocused : Theme.fieldBorder
            FocusRing { shown: input.activeFocus; baseRadius: Theme.fieldRadius }
        }
        Image {
            anchors.left: parent.left
            anchors.leftMargin: Theme.fieldPadding
            anchors.verticalCenter: parent.verticalCenter
            width: field.iconSize
            height: field.iconSize
            source: field.iconSource
            fillMode: Image.PreserveAspectFit
        }
        Item {
            id: trailingHolder
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }

    Label {
        visible: field.errorText.length > 0
        width: parent.width
        text: field.errorText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.error
        font.family: "Lato"
        font.pixelSize: 12
    }
}
