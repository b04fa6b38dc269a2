import QtQuick

// Put in a TextField that hides its text: keeps the field's name for a screen reader. A field with
// a hidden text marks itself a password edit when accessibility turns on (a screen reader that
// connects after the window was shown), and Qt then reports no name at all, so a reader could not
// say what the field is for. The hidden text itself never reaches a reader (HiddenTextAccessible).
Item {
    id: keeper
    readonly property Item field: parent

    // Takes no space and no taps.
    visible: false

    function keep() {
        if (field && field.Accessible.passwordEdit)
            field.Accessible.passwordEdit = false
    }
    Component.onCompleted: keep()

    Connections {
        target: keeper.field ? keeper.field.Accessible : null
        function onPasswordEditChanged() { keeper.keep() }
    }
}
