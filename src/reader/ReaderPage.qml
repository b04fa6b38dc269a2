import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuv1

// The offline reader. A top bar (back, the title, the text size buttons and, on a lesson, "Save
// page") over one of two bodies: the contents (ReaderContents) or a lesson (ReaderLesson). Every
// text and decision comes from ReaderPage; this view binds and forwards taps and keys.
//
// Keys: Tab reaches every control. Ctrl+plus (also Ctrl+= and Ctrl+Shift+=) and Ctrl+minus change
// the text size everywhere. Esc and the back key go back: from a lesson to the contents, from the
// contents to the dashboard (Esc in the search field first empties it and leaves it). On a lesson,
// while no control takes the key itself, the arrows, PageUp, PageDown, Space, Home and End read and
// turn the pages (see ReaderLesson).
FocusScope {
    id: root
    objectName: "reader"
    property var controller
    readonly property var texts: controller ? controller.texts : ({})
    readonly property bool lessonMode: controller ? controller.mode === "lesson" : false
    readonly property color textColour: Theme.textOnSurface
    readonly property color mutedColour: Theme.studyMutedText
    readonly property color barColour: Theme.surface
    readonly property color lineColour: Theme.shade("#E5E7EB", "#2F3547")
    readonly property color pageColour: Theme.studyPage
    focus: true

    // Holds the keys on a lesson while no control has them, so the screen's keys work.
    Item {
        id: screenKeys
        objectName: "readerKeys"
        focus: true
    }

    Keys.onPressed: event => {
        if (!controller)
            return
        // While a dialog is up (also while it is still coming in) the keys are the dialog's.
        if (app.dialogs.open) {
            event.accepted = true
            return
        }
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            controller.goBack()
            event.accepted = true
        } else if (lessonMode && lessonView.handleKey(event)) {
            event.accepted = true
        }
    }

    Shortcut {
        sequences: [StandardKey.ZoomIn, "Ctrl+=", "Ctrl+Shift+="]
        enabled: root.controller !== undefined && root.controller !== null && !app.dialogs.open
        onActivated: root.controller.increaseTextSize()
    }
    Shortcut {
        sequences: [StandardKey.ZoomOut]
        enabled: root.controller !== undefined && root.controller !== null && !app.dialogs.open
        onActivated: root.controller.decreaseTextSize()
    }

    // A lesson starts with the keys on the screen; the contents with the part last read.
    function placeFocus(reason) {
        if (lessonMode)
            screenKeys.forceActiveFocus()
        else if (contentsLoader.item)
            contentsLoader.item.focusStart(reason)
    }
    // The contents are made the first time they show, and kept: a part opened straight from the
    // dashboard reaches the screen without them.
    property bool contentsMade: false
    onLessonModeChanged: {
        if (!lessonMode)
            contentsMade = true
        Qt.callLater(placeFocus, Qt.TabFocusReason)
    }
    Component.onCompleted: {
        contentsMade = !lessonMode
        Qt.callLater(placeFocus, Qt.OtherFocusReason)
    }

    Rectangle {
        anchors.fill: parent
        color: root.pageColour
    }

    // --- The top bar (first, so that Tab starts there) ---
    Rectangle {
        id: topBar
        objectName: "readerTopBar"
        z: 2
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: Math.max(64, barTitles.implicitHeight + 16)
        color: root.barColour
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: root.lineColour
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 12
            spacing: 8
            ReaderIconButton {
                objectName: "readerBackButton"
                iconName: "arrowBack"
                iconColor: root.textColour
                accessibleName: root.texts.back || ""
                onClicked: root.controller.goBack()
            }
            ColumnLayout {
                id: barTitles
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 0
                // A Text, not a Label: a Label is always static text to a screen reader.
                Text {
                    objectName: "readerTitle"
                    Layout.fillWidth: true
                    text: root.lessonMode ? root.controller.currentTitle : (root.texts.title || "")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: "Lato"
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: root.textColour
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Label {
                    objectName: "readerDetail"
                    Layout.fillWidth: true
                    visible: root.lessonMode && text.length > 0
                    text: root.lessonMode ? root.controller.currentDetail : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: "Lato"
                    font.pixelSize: 13
                    color: root.mutedColour
                }
            }
            ReaderIconButton {
                objectName: "readerTextSmaller"
                iconName: "textSmaller"
                iconColor: root.textColour
                accessibleName: root.texts.textSmaller || ""
                onClicked: root.controller.decreaseTextSize()
            }
            ReaderIconButton {
                objectName: "readerTextLarger"
                iconName: "textLarger"
                iconColor: root.textColour
                accessibleName: root.texts.textLarger || ""
                onClicked: root.controller.increaseTextSize()
            }
            ReaderButton {
                id: saveButton
                objectName: "readerSaveButton"
                readonly property bool saved: root.controller ? root.controller.currentSaved : false
                visible: root.lessonMode
                compact: root.width < 640
                filled: saved
                fill: Theme.actionButton
                foreground: saved ? "white" : Theme.accent
                iconName: saved ? "bookmarkFilled" : "bookmark"
                text: saved ? (root.texts.pageSaved || "") : (root.texts.savePage || "")
                Accessible.checkable: true
                Accessible.checked: saved
                onClicked: root.controller.saveCurrentPage()
            }
        }
    }

    // --- The body: the contents or a lesson ---
    Loader {
        id: contentsLoader
        anchors.fill: parent
        anchors.topMargin: topBar.height
        visible: !root.lessonMode
        active: root.contentsMade
        sourceComponent: ReaderContents {
            objectName: "readerContents"
            controller: root.controller
            texts: root.texts
            textColour: root.textColour
            mutedColour: root.mutedColour
            barColour: root.barColour
            lineColour: root.lineColour
            keySink: screenKeys
        }
    }
    ReaderLesson {
        id: lessonView
        objectName: "readerLesson"
        anchors.fill: parent
        anchors.topMargin: topBar.height
        visible: root.lessonMode
        controller: root.controller
        texts: root.texts
        textColour: root.textColour
        mutedColour: root.mutedColour
        barColour: root.barColour
        lineColour: root.lineColour
    }
}
