import QtQuick
import QtQuick.Controls
import Zuv1

// A row of the reader's contents: a day's heading, or one of its parts (the part last read marked
// with a bar and a bookmark). A part opens on a click, Enter or Space; the list moves the keyboard
// from part to part itself (Tab, Shift+Tab, Up, Down, Home, End), so the order is the contents'
// order whichever rows the list has made so far.
AbstractButton {
    id: row
    required property int index
    required property var modelData
    // The list's focus scope (leave(forward) takes the keyboard out of the list).
    property Item list
    property Item view

    readonly property bool isPart: modelData.kind === "part"
    readonly property bool isCurrent: isPart && modelData.current === true
    readonly property string detail: isPart ? (modelData.detail || "") : ""

    objectName: "readerRow_" + index
    padding: 0
    focusPolicy: Qt.NoFocus
    activeFocusOnTab: false
    hoverEnabled: isPart
    implicitHeight: isPart ? Math.max(52, partColumn.implicitHeight + 16) : dayLabel.implicitHeight + 24

    // A control is always heard as its type, whatever role it is given: a day's row is left out,
    // and a screen reader reads its label, a heading, in its place.
    Accessible.role: Accessible.Button
    Accessible.ignored: !isPart
    Accessible.name: isPart ? [view.dayOf(index), modelData.label, detail].filter(t => t.length > 0).join(", ")
                            : modelData.label
    Accessible.selected: isCurrent
    Accessible.onPressAction: if (isPart) clicked()

    onClicked: if (isPart) view.controller.openPart(modelData.id)
    Keys.onReturnPressed: if (isPart) clicked()
    Keys.onEnterPressed: if (isPart) clicked()
    Keys.onTabPressed: {
        if (!view.focusPart(view.nextPart(index, 1), Qt.TabFocusReason))
            list.leave(true)
    }
    Keys.onBacktabPressed: {
        if (!view.focusPart(view.nextPart(index, -1), Qt.BacktabFocusReason))
            list.leave(false)
    }
    Keys.onDownPressed: view.focusPart(view.nextPart(index, 1), Qt.TabFocusReason)
    Keys.onUpPressed: view.focusPart(view.nextPart(index, -1), Qt.BacktabFocusReason)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Home && !event.modifiers)
            view.focusPart(view.nextPart(-1, 1), Qt.BacktabFocusReason)
        else if (event.key === Qt.Key_End && !event.modifiers)
            view.focusPart(view.nextPart(view.rows.length, -1), Qt.TabFocusReason)
        else
            return
        event.accepted = true
    }

    background: Rectangle {
        color: !row.isPart ? "transparent"
             : row.pressed ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
             : row.hovered ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08)
             : row.isCurrent ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.10)
             : "transparent"
        radius: 8
        border.width: row.visualFocus ? 2 : 0
        border.color: Theme.accent
        // The part last read: a bar at its start.
        Rectangle {
            visible: row.isCurrent
            x: 0
            width: 4
            height: parent.height - 12
            anchors.verticalCenter: parent.verticalCenter
            radius: 2
            color: Theme.accent
        }
        // Under a day's heading, a line.
        Rectangle {
            visible: !row.isPart
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 4
            height: 1
            color: row.view.lineColour
        }
    }

    contentItem: Item {
        // A Text, not a Label: a Label is always static text to a screen reader.
        Text {
            id: dayLabel
            objectName: "readerDayLabel_" + row.index
            visible: !row.isPart
            x: 4
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            width: parent.width - 8
            text: row.isPart ? "" : row.modelData.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: "Lato"
            font.pixelSize: 16
            font.weight: Font.Bold
            color: Theme.accent
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Row {
            visible: row.isPart
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 32
            spacing: 10
            Column {
                id: partColumn
                width: parent.width - (marker.visible ? marker.width + parent.spacing : 0)
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Label {
                    objectName: "readerRowLabel_" + row.index
                    width: parent.width
                    text: row.isPart ? row.modelData.label : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: "Lato"
                    font.pixelSize: 16
                    font.weight: row.isCurrent ? Font.Bold : Font.DemiBold
                    color: row.view.textColour
                }
                Label {
                    objectName: "readerRowDetail_" + row.index
                    width: parent.width
                    visible: text.length > 0
                    text: row.detail
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: "Lato"
                    font.pixelSize: 14
                    color: row.view.mutedColour
                }
            }
            ReaderIcon {
                id: marker
                visible: row.isCurrent
                anchors.verticalCenter: parent.verticalCenter
                name: "bookmarkFilled"
                size: 18
                color: Theme.accent
            }
        }
    }
}
