import QtQuick
import QtQuick.Controls
import Zuv1

// The reader's lesson view: the page's html as read-only, selectable rich text (links are not
// followed; nothing is fetched, the engine refuses the network), and Previous and Next in a bar at
// the bottom.
//
// Keys (handleKey, from the screen and from the text itself): Left and Right open the previous and
// the next part; Up and Down scroll a few lines, Home and End to the top and the end. PageDown and
// Space scroll down a window's height and, once the end of the part shows, open the next part;
// PageUp and Shift+Space scroll up and, at the top, open the previous part at its end. So a long
// part is read to its end before the keys turn the page.
Item {
    id: lesson
    property var controller
    property var texts: ({})
    property color textColour
    property color mutedColour
    property color barColour
    property color lineColour
    readonly property alias flickable: flick
    readonly property alias text: pageText

    // Set when PageUp turned back a part, so that part opens at its end.
    property bool landAtEnd: false
    readonly property real shownId: controller ? controller.currentId : 0
    onShownIdChanged: Qt.callLater(placeAfterTurn)

    function placeAfterTurn() {
        flick.contentY = landAtEnd ? maxY() : 0
        landAtEnd = false
    }
    function maxY() { return Math.max(0, flick.contentHeight - flick.height) }
    function scrollBy(dy) { flick.contentY = Math.max(0, Math.min(flick.contentY + dy, maxY())) }
    function pageDown() {
        if (flick.contentY < maxY() - 1)
            scrollBy(flick.height * 0.9)
        else if (controller.hasNext)
            controller.openNext()
    }
    function pageUp() {
        if (flick.contentY > 1) {
            scrollBy(-flick.height * 0.9)
        } else if (controller.hasPrevious) {
            landAtEnd = true
            controller.openPrevious()
        }
    }

    // The lesson's keys; true when the key was used.
    function handleKey(event) {
        if (!controller || (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)))
            return false
        // Shift with an arrow selects in the text.
        if ((event.modifiers & Qt.ShiftModifier) && event.key !== Qt.Key_Space)
            return false
        const line = controller.textSize * 3
        switch (event.key) {
        case Qt.Key_Left:
            if (controller.hasPrevious)
                controller.openPrevious()
            return true
        case Qt.Key_Right:
            if (controller.hasNext)
                controller.openNext()
            return true
        case Qt.Key_PageDown:
            pageDown()
            return true
        case Qt.Key_PageUp:
            pageUp()
            return true
        case Qt.Key_Space:
            if (event.modifiers & Qt.ShiftModifier)
                pageUp()
            else
                pageDown()
            return true
        case Qt.Key_Down:
            scrollBy(line)
            return true
        case Qt.Key_Up:
            scrollBy(-line)
            return true
        case Qt.Key_Home:
            flick.contentY = 0
            return true
        case Qt.Key_End:
            flick.contentY = maxY()
            return true
        }
        return false
    }

    Flickable {
        id: flick
        objectName: "readerLessonFlick"
        anchors.fill: parent
        anchors.bottomMargin: bottomBar.height
        contentWidth: width
        contentHeight: pageText.height + 64
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { objectName: "readerLessonScrollBar" }

        TextEdit {
            id: pageText
            objectName: "readerPageText"
            // A comfortable line length, wider for larger text.
            width: Math.min(flick.width - 48, Math.max(760, font.pixelSize * 42))
            x: (flick.width - width) / 2
            y: 32
            readOnly: true
            selectByMouse: true
            selectByKeyboard: true
            activeFocusOnTab: true
            textFormat: TextEdit.RichText
            wrapMode: TextEdit.Wrap
            text: lesson.controller ? lesson.controller.currentHtml : ""
            font.family: "Lato"
            font.pixelSize: lesson.controller ? lesson.controller.textSize : 18
            color: lesson.textColour
            selectionColor: Theme.accent
            selectedTextColor: "white"
            Accessible.role: Accessible.StaticText
            Accessible.name: lesson.controller ? lesson.controller.currentTitle : ""
            Keys.onPressed: event => { event.accepted = lesson.handleKey(event) }

            // Shows that the text has the keyboard (for selecting and copying).
            Rectangle {
                objectName: "readerPageTextFocus"
                anchors.fill: parent
                anchors.margins: -12
                radius: 8
                color: "transparent"
                border.width: 2
                border.color: Theme.accent
                visible: pageText.activeFocus
            }
        }
    }

    Rectangle {
        id: bottomBar
        objectName: "readerBottomBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 72
        color: lesson.barColour
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: lesson.lineColour
        }

        ReaderButton {
            objectName: "readerPreviousButton"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            filled: false
            foreground: lesson.textColour
            iconName: "arrowBack"
            text: lesson.texts.previous || ""
            enabled: lesson.controller ? lesson.controller.hasPrevious : false
            onClicked: lesson.controller.openPrevious()
        }
        ReaderButton {
            objectName: "readerNextButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            filled: false
            foreground: lesson.textColour
            iconName: "arrowForward"
            iconAfter: true
            text: lesson.texts.next || ""
            enabled: lesson.controller ? lesson.controller.hasNext : false
            onClicked: lesson.controller.openNext()
        }
    }
}
