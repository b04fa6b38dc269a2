import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A ComboBox (not editable) whose entries and shown choice are plain text: the names it lists come
// from the server or the user, so "<b>x</b>" shows as typed, never as markup. It looks, moves and
// reads as the style's own box: the entries are the style's menu items (highlight, ripple, the
// chosen one in the accent colour, named by their text) with a plain-text label, and the box shows
// displayText as its own field did.
ComboBox {
    id: control

    FocusRing { shown: control.visualFocus; baseRadius: 4 }

    delegate: MenuItem {
        id: entry
        width: ListView.view.width
        text: control.textRole ? (Array.isArray(control.model) ? modelData[control.textRole] : model[control.textRole])
                               : modelData
        Material.foreground: control.currentIndex === index ? ListView.view.contentItem.Material.accent
                                                            : ListView.view.contentItem.Material.foreground
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
        contentItem: Text {
            text: entry.text
            textFormat: Text.PlainText
            font: entry.font
            color: entry.enabled ? entry.Material.foreground : entry.Material.hintTextColor
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }

    contentItem: Text {
        padding: 6
        leftPadding: control.mirrored ? 0 : 12
        rightPadding: control.mirrored ? 12 : 0
        text: control.displayText
        textFormat: Text.PlainText
        font: control.font
        color: control.enabled ? control.Material.foreground : control.Material.hintTextColor
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
