import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuv1

// The reader's contents: the search field and its hits, the subject picker, the chosen subject's
// days and parts, and the saved pages (beside them in a wide window, below them in a narrow one).
// With no lesson page stored the contents say so and offer the download.
//
// Keys: Tab goes from the search field to the subject picker and into the contents at the part
// last read; there Tab and Shift+Tab (and Up and Down, Home and End) move from part to part,
// Enter or Space opens one, and Tab from the last part goes on to the saved pages, whose rows
// open on Enter and have a remove button each. In the search field Enter opens the first hit and
// Down moves to the hits; Esc empties the field, and in an empty field gives the keys back to the
// screen.
Item {
    id: contents
    property var controller
    property var texts: ({})
    property color textColour
    property color mutedColour
    property color barColour
    property color lineColour
    // Where the keys go when the search field gives them back.
    property Item keySink

    readonly property bool wide: width >= 820
    readonly property bool hasLessons: controller ? controller.hasLessons : false
    readonly property bool searching: controller ? controller.searchText.length > 0 : false
    readonly property var results: controller ? controller.searchResults : []
    readonly property var saved: controller ? controller.savedPages : []
    readonly property bool searchFieldFocused: searchField.activeFocus

    // The rows are taken over only when they differ, so an unrelated change (a saved page removed)
    // neither rebuilds thousands of rows nor loses the place in the list.
    property var rows: []
    property string rowsKey: ""
    // Read only while the contents show: a lesson turning its pages does not rebuild them.
    function refreshRows() {
        if (!visible)
            return
        const next = controller ? controller.contentsRows : []
        const key = JSON.stringify(next)
        if (key === rowsKey)
            return
        const hadFocus = focusedIndex()
        const reason = hadFocus >= 0 ? Window.activeFocusItem.focusReason : Qt.OtherFocusReason
        rowsKey = key
        rows = next
        if (hadFocus >= 0)
            Qt.callLater(focusPart, Math.min(hadFocus, rows.length - 1), reason)
    }
    Connections {
        target: contents.controller
        function onChanged() { contents.refreshRows() }
    }
    onControllerChanged: refreshRows()
    onVisibleChanged: refreshRows()
    Component.onCompleted: refreshRows()

    // The part last read, else the first part; -1 when there is none.
    function startIndex() {
        let first = -1
        for (let i = 0; i < rows.length; ++i) {
            if (rows[i].kind !== "part")
                continue
            if (rows[i].current)
                return i
            if (first < 0)
                first = i
        }
        return first
    }
    function nextPart(from, step) {
        for (let i = from + step; i >= 0 && i < rows.length; i += step)
            if (rows[i].kind === "part")
                return i
        return -1
    }
    // The label of the day a row belongs to.
    function dayOf(index) {
        for (let i = index; i >= 0; --i)
            if (rows[i] && rows[i].kind === "day")
                return rows[i].label
        return ""
    }
    // The index of the part with the keyboard focus, or -1.
    function focusedIndex() {
        const item = Window.activeFocusItem
        return item && item.view === contents && item.isPart ? item.index : -1
    }
    // True while focusPart moves the keyboard itself (so the list does not redirect it).
    property bool placing: false
    function focusPart(index, reason) {
        if (!visible || index < 0 || index >= rows.length || rows[index].kind !== "part")
            return false
        // The day heading above a day's first part shows with it.
        if (index > 0)
            partsList.positionViewAtIndex(index - 1, ListView.Contain)
        partsList.positionViewAtIndex(index, ListView.Contain)
        // The rows are made on the next frame; made now, so the keyboard can land on one.
        partsList.forceLayout()
        const item = partsList.itemAtIndex(index)
        if (item) {
            pendingFocus = -1
            placing = true
            item.forceActiveFocus(reason)
            placing = false
        } else {
            // The list has no size yet (the screen is still being laid out): once it has.
            pendingFocus = index
            pendingReason = reason
        }
        return true
    }
    property int pendingFocus: -1
    property int pendingReason: Qt.OtherFocusReason
    function focusPending() {
        if (pendingFocus >= 0 && partsList.height > 0)
            focusPart(pendingFocus, pendingReason)
    }
    // Where the keyboard starts: the contents at the part last read, the search field while a search
    // shows, or the download button when nothing is stored.
    function focusStart(reason) {
        pendingFocus = -1
        if (!hasLessons) {
            downloadButton.forceActiveFocus(reason)
        } else if (searching) {
            searchField.forceActiveFocus(reason)
        } else if (!focusPart(startIndex(), reason)) {
            searchField.forceActiveFocus(reason)
        }
    }
    // After a saved page is removed the keyboard stays in the list, on the row that took its place
    // (or on the contents when none is left).
    function focusSavedRow(at) {
        const row = savedRows.itemAt(Math.min(at, savedRows.count - 1))
        if (row)
            row.opener.forceActiveFocus(Qt.TabFocusReason)
        else
            focusStart(Qt.TabFocusReason)
    }
    function openFirstHit() {
        if (results.length > 0)
            controller.openPart(results[0].id)
    }

    // Keeps the control with the keyboard focus in view inside the scrolling lists.
    readonly property Item focusedItem: Window.activeFocusItem
    onFocusedItemChanged: {
        for (const flick of [resultsFlick, savedFlick]) {
            let item = focusedItem
            while (item && item !== flick.contentItem)
                item = item.parent
            if (item && focusedItem)
                flick.reveal(focusedItem)
        }
    }

    // --- The contents, the search and the empty state ---
    Item {
        id: main
        x: 0
        y: 0
        width: contents.wide ? contents.width - side.width : contents.width
        height: contents.wide ? contents.height : contents.height - side.height

        ColumnLayout {
            id: column
            objectName: "readerContentsColumn"
            visible: contents.hasLessons
            anchors.fill: parent
            anchors.margins: 16
            spacing: 12

            TextField {
                id: searchField
                objectName: "readerSearchField"
                Layout.fillWidth: true
                Layout.maximumWidth: 900
                leftPadding: 44
                placeholderText: contents.texts.searchPlaceholder || ""
                font.family: "Lato"
                font.pixelSize: 16
                color: contents.textColour
                selectByMouse: true
                Accessible.name: contents.texts.searchName || ""
                FocusRing { shown: searchField.activeFocus; baseRadius: 4 }
                onTextEdited: contents.controller.search(text)
                Keys.onReturnPressed: contents.openFirstHit()
                Keys.onEnterPressed: contents.openFirstHit()
                Keys.onDownPressed: {
                    const first = hitRepeater.itemAt(0)
                    if (first)
                        first.forceActiveFocus(Qt.TabFocusReason)
                }
                Keys.onEscapePressed: {
                    if (text.length > 0) {
                        text = ""
                        contents.controller.search("")
                    } else if (contents.keySink) {
                        contents.keySink.forceActiveFocus()
                    }
                }
                // The text shown follows the controller's (a search kept while a hit was read).
                Connections {
                    target: contents.controller
                    function onSearchChanged() {
                        if (searchField.text !== contents.controller.searchText)
                            searchField.text = contents.controller.searchText
                    }
                }
                Component.onCompleted: text = contents.controller ? contents.controller.searchText : ""

                ReaderIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"
                    size: 20
                    color: contents.mutedColour
                }
            }

            // The subject and its contents, while nothing is searched for.
            RowLayout {
                visible: !contents.searching
                Layout.fillWidth: true
                spacing: 12
                // A Text, not a Label: a Label is always static text to a screen reader.
                Text {
                    objectName: "readerContentsHeading"
                    text: contents.texts.contents || ""
                    textFormat: Text.PlainText
                    font.family: "Lato"
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: contents.textColour
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Item { Layout.fillWidth: true }
                PlainComboBox {
                    id: subjectPicker
                    objectName: "readerSubjectPicker"
                    readonly property var subjects: contents.controller ? contents.controller.subjects : []
                    visible: subjects.length > 0
                    Layout.preferredWidth: Math.min(360, Math.max(220, implicitWidth))
                    Layout.maximumWidth: main.width - 160
                    model: subjects
                    currentIndex: contents.controller ? contents.controller.subjectIndex : -1
                    font.family: "Lato"
                    font.pixelSize: 16
                    Accessible.name: contents.texts.subjectPicker || ""
                    onActivated: index => contents.controller.selectSubject(index)
                    Keys.onReturnPressed: popup.open()
                    Keys.onEnterPressed: popup.open()
                }
            }

            // The list in a focus scope of its own: the list gives its current row the focus within
            // this scope only, so the keyboard stays where the screen puts it.
            FocusScope {
                id: listScope
                objectName: "readerContentsScope"
                visible: !contents.searching
                Layout.fillWidth: true
                Layout.fillHeight: true
                activeFocusOnTab: true
                // Tab (or Shift+Tab) into the list lands on the part last read, else on the first.
                onActiveFocusChanged: {
                    if (activeFocus && !contents.placing)
                        contents.focusPart(contents.startIndex(), Qt.TabFocusReason)
                }
                // Out of the list, forwards or backwards, to the control after or before it.
                function leave(forward) {
                    const next = nextItemInFocusChain(forward)
                    if (next)
                        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                }

                ListView {
                    id: partsList
                    objectName: "readerContentsList"
                    anchors.fill: parent
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    keyNavigationEnabled: false
                    highlightFollowsCurrentItem: false
                    model: contents.rows
                    ScrollBar.vertical: ScrollBar { objectName: "readerContentsScrollBar" }
                    Accessible.role: Accessible.List
                    Accessible.name: contents.texts.contents || ""
                    onHeightChanged: Qt.callLater(contents.focusPending)

                    delegate: ReaderContentsRow {
                        list: listScope
                        view: contents
                        width: partsList.width
                    }
                }
            }

            // The hits of the search, or that there are none.
            Flickable {
                id: resultsFlick
                objectName: "readerResults"
                visible: contents.searching
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: width
                contentHeight: resultsColumn.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                function reveal(item) {
                    const top = item.mapToItem(contentItem, 0, 0).y
                    if (top < contentY)
                        contentY = Math.max(0, top - 8)
                    else if (top + item.height > contentY + height)
                        contentY = Math.max(0, Math.min(contentHeight - height, top + item.height - height + 8))
                }

                Column {
                    id: resultsColumn
                    width: resultsFlick.width
                    spacing: 8
                    Label {
                        objectName: "readerNoResults"
                        width: parent.width
                        visible: contents.searching && contents.results.length === 0
                        text: contents.texts.noResults || ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        topPadding: 12
                        font.family: "Lato"
                        font.pixelSize: 16
                        color: contents.mutedColour
                    }
                    Repeater {
                        id: hitRepeater
                        model: contents.results
                        delegate: AbstractButton {
                            id: hit
                            required property int index
                            required property var modelData
                            objectName: "readerSearchResult_" + index
                            width: resultsColumn.width - 12
                            x: 3
                            implicitHeight: hitColumn.implicitHeight + 20
                            focusPolicy: Qt.TabFocus
                            activeFocusOnTab: true
                            hoverEnabled: true
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData.title
                            Accessible.description: hitSnippet.text.replace(/<[^>]*>/g, "")
                            Accessible.onPressAction: clicked()
                            Keys.onReturnPressed: clicked()
                            Keys.onEnterPressed: clicked()
                            Keys.onUpPressed: {
                                const previous = hitRepeater.itemAt(index - 1)
                                if (previous)
                                    previous.forceActiveFocus(Qt.BacktabFocusReason)
                                else
                                    searchField.forceActiveFocus(Qt.BacktabFocusReason)
                            }
                            Keys.onDownPressed: {
                                const next = hitRepeater.itemAt(index + 1)
                                if (next)
                                    next.forceActiveFocus(Qt.TabFocusReason)
                            }
                            onClicked: contents.controller.openPart(modelData.id)
                            background: Rectangle {
                                radius: 10
                                color: hit.pressed ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
                                     : hit.hovered ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08)
                                     : Theme.card
                                border.width: hit.visualFocus ? 2 : 1
                                border.color: hit.visualFocus ? Theme.accent : contents.lineColour
                            }
                            contentItem: Column {
                                id: hitColumn
                                padding: 10
                                leftPadding: 14
                                rightPadding: 14
                                spacing: 4
                                Label {
                                    objectName: "readerSearchTitle_" + hit.index
                                    width: hit.width - 28
                                    text: hit.modelData.title
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    font.family: "Lato"
                                    font.pixelSize: 16
                                    font.weight: Font.DemiBold
                                    color: contents.textColour
                                }
                                // Made by the controller: the passage escaped, the words found in bold.
                                Label {
                                    id: hitSnippet
                                    objectName: "readerSearchSnippet_" + hit.index
                                    width: hit.width - 28
                                    text: hit.modelData.snippet
                                    textFormat: Text.StyledText
                                    wrapMode: Text.Wrap
                                    font.family: "Lato"
                                    font.pixelSize: 14
                                    color: contents.mutedColour
                                }
                            }
                        }
                    }
                }
            }
        }

        // Nothing stored: say so and offer the download.
        ColumnLayout {
            objectName: "readerEmpty"
            visible: !contents.hasLessons
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 560)
            spacing: 20
            ReaderIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "download"
                size: 48
                color: contents.mutedColour
            }
            Label {
                objectName: "readerNoLessons"
                Layout.fillWidth: true
                text: contents.texts.noLessons || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.family: "Lato"
                font.pixelSize: 18
                color: contents.textColour
            }
            ReaderButton {
                id: downloadButton
                objectName: "readerDownloadButton"
                Layout.alignment: Qt.AlignHCenter
                iconName: "download"
                text: contents.texts.download || ""
                onClicked: contents.controller.openDownload()
            }
        }
    }

    // --- The saved pages ---
    Rectangle {
        id: side
        objectName: "readerSavedPanel"
        x: contents.wide ? contents.width - width : 0
        y: contents.wide ? 0 : contents.height - height
        width: contents.wide ? 360 : contents.width
        height: contents.wide ? contents.height
                              : Math.min(savedHeading.height + 28 + savedColumn.height, contents.height * 0.4)
        color: contents.barColour
        Rectangle {
            // The edge towards the contents.
            x: 0
            y: 0
            width: contents.wide ? 1 : parent.width
            height: contents.wide ? parent.height : 1
            color: contents.lineColour
        }

        Text {
            id: savedHeading
            objectName: "readerSavedHeading"
            x: 16
            y: 16
            width: parent.width - 32
            text: contents.texts.savedPages || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: "Lato"
            font.pixelSize: 18
            font.weight: Font.Bold
            color: contents.textColour
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Flickable {
            id: savedFlick
            objectName: "readerSavedList"
            x: 8
            y: savedHeading.y + savedHeading.height + 12
            width: parent.width - 16
            height: parent.height - y
            contentWidth: width
            contentHeight: savedColumn.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            function reveal(item) {
                const top = item.mapToItem(contentItem, 0, 0).y
                if (top < contentY)
                    contentY = Math.max(0, top - 8)
                else if (top + item.height > contentY + height)
                    contentY = Math.max(0, Math.min(contentHeight - height, top + item.height - height + 8))
            }

            Column {
                id: savedColumn
                width: savedFlick.width
                bottomPadding: 12
                spacing: 4
                Label {
                    objectName: "readerNoSaved"
                    x: 8
                    width: parent.width - 16
                    visible: contents.saved.length === 0
                    text: contents.texts.noSavedPages || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: "Lato"
                    font.pixelSize: 15
                    color: contents.mutedColour
                }
                Repeater {
                    id: savedRows
                    model: contents.saved
                    delegate: Item {
                        id: savedRow
                        required property int index
                        required property var modelData
                        readonly property Item opener: openSaved
                        width: savedColumn.width
                        height: Math.max(openSaved.implicitHeight, 48)

                        AbstractButton {
                            id: openSaved
                            objectName: "readerSavedPage_" + savedRow.index
                            x: 4
                            width: parent.width - removeSaved.width - 12
                            height: parent.height
                            implicitHeight: savedText.implicitHeight + 16
                            focusPolicy: Qt.TabFocus
                            activeFocusOnTab: true
                            hoverEnabled: true
                            Accessible.role: Accessible.Button
                            Accessible.name: savedRow.modelData.title
                            Accessible.description: savedRow.modelData.detail
                            Accessible.onPressAction: clicked()
                            Keys.onReturnPressed: clicked()
                            Keys.onEnterPressed: clicked()
                            onClicked: contents.controller.openSavedPage(savedRow.modelData.id)
                            background: Rectangle {
                                radius: 8
                                color: openSaved.pressed ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
                                     : openSaved.hovered ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08)
                                     : "transparent"
                                border.width: openSaved.visualFocus ? 2 : 0
                                border.color: Theme.accent
                            }
                            contentItem: Column {
                                id: savedText
                                padding: 8
                                spacing: 2
                                Label {
                                    objectName: "readerSavedTitle_" + savedRow.index
                                    width: openSaved.width - 16
                                    text: savedRow.modelData.title
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    font.family: "Lato"
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                    color: contents.textColour
                                }
                                Label {
                                    width: openSaved.width - 16
                                    visible: text.length > 0
                                    text: savedRow.modelData.detail || ""
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    font.family: "Lato"
                                    font.pixelSize: 13
                                    color: contents.mutedColour
                                }
                            }
                        }
                        ReaderIconButton {
                            id: removeSaved
                            objectName: "readerRemoveSaved_" + savedRow.index
                            anchors.right: parent.right
                            anchors.rightMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            iconName: "close"
                            iconSize: 18
                            iconColor: contents.mutedColour
                            accessibleName: (contents.texts.removeSaved || "") + ": " + savedRow.modelData.title
                            onClicked: {
                                // Removing the page removes this row, and its names go with it.
                                const view = contents
                                const at = savedRow.index
                                view.controller.removeSavedPage(savedRow.modelData.id)
                                Qt.callLater(view.focusSavedRow, at)
                            }
                        }
                    }
                }
            }
        }
    }
}
