import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zuv1

// The MCQ review. Three layers: the body (60 units below the top and 50 above the bottom, so the
// bars never cover it), the top bar and the bottom bar (hidden while a question loads), with the
// notification laid over them. Every text and rule comes from McqReviewPage; this view binds and
// forwards taps and keys.
//
// Keys: Tab reaches every control; while neither text field has the focus, Left and Right move
// between the questions and Enter keeps the one on screen (a focused button or picker takes Enter
// itself). Esc closes the notification, or returns to the dashboard when there is none, as the
// back key does.
FocusScope {
    id: root
    objectName: "mcqReviewScreen"
    property var controller
    readonly property var labels: controller ? controller.labels : ({})
    readonly property bool simpleMode: controller ? controller.isSimpleMode : true
    // The body by state, in this order: loading, error, empty, simple, advanced.
    readonly property string bodyState: !controller || controller.isLoading ? "loading"
                                      : controller.errorMessage.length > 0 ? "error"
                                      : !controller.hasCurrentMcq ? "empty"
                                      : controller.isSimpleMode ? "simple" : "advanced"
    readonly property bool textFieldFocused: tokenField.activeFocus || contentField.activeFocus
    // The green of the correct answer and the Keep button, darker in the dark theme.
    readonly property color green: Theme.success
    readonly property color textColour: Theme.textOnSurface
    readonly property color mutedColour: Theme.studyMutedText
    focus: true

    Keys.onPressed: event => {
        if (!controller)
            return
        // While a dialog is up (also while it is still coming in) the keys are the dialog's.
        if (app.dialogs.open) {
            event.accepted = true
            return
        }
        switch (event.key) {
        case Qt.Key_Left:
        case Qt.Key_Right:
            if (textFieldFocused || bodyState === "loading")
                return
            if (event.key === Qt.Key_Left)
                controller.goToPrevious()
            else
                controller.goToNext()
            event.accepted = true
            break
        case Qt.Key_Return:
        case Qt.Key_Enter:
            if (textFieldFocused)
                return
            if (controller.hasCurrentMcq && !controller.isLoading)
                controller.keepCurrentMcq()
            event.accepted = true
            break
        case Qt.Key_Escape:
            // Esc in a text field only leaves the field: what was typed is not thrown away by
            // leaving the screen.
            if (controller.notificationVisible)
                controller.closeNotification()
            else if (textFieldFocused) {
                // The screen is a focus scope: the field gives up its focus, or the scope hands it back.
                tokenField.focus = false
                contentField.focus = false
                root.forceActiveFocus()
            }
            else
                controller.goBack()
            event.accepted = true
            break
        case Qt.Key_Back:
            controller.goBack()
            event.accepted = true
            break
        }
    }

    // Keeps the control with the keyboard focus in view inside the scrolling body, and out from under
    // the notification while one shows. Only focus the keyboard gave counts for the notification: a
    // control the mouse put the focus in (buttons take none from a click) stays under the pointer.
    readonly property Item focusedItem: Window.activeFocusItem
    // Controls and text fields tell how they got the focus; other items never take it from the keyboard.
    readonly property bool keyboardFocus: !!focusedItem && [Qt.TabFocusReason, Qt.BacktabFocusReason,
                                                            Qt.ShortcutFocusReason].includes(focusedItem.focusReason)
    // Set once the keyboard has the focus while a notification shows, and kept until it has gone: the
    // focus moving on by a click or otherwise does not pull the body back in the meantime.
    property bool coverForKeyboard: false
    readonly property bool notificationShows: notification.visible
    onNotificationShowsChanged: coverForKeyboard = notificationShows && keyboardFocus
    onKeyboardFocusChanged: if (keyboardFocus && notificationShows) coverForKeyboard = true
    readonly property real notificationCover: coverForKeyboard
                                              ? Math.max(0, notification.y + notification.height + 4 - body.y) : 0
    onFocusedItemChanged: revealFocused(notificationCover)
    // The cover is handed over: the bodies' margins are bound to it and may not have followed yet.
    onNotificationCoverChanged: revealFocused(notificationCover)
    function revealFocused(cover) {
        for (const scroller of [simpleBody, advancedBody]) {
            if (!scroller.visible || !focusedItem)
                continue
            let item = focusedItem
            while (item && item !== scroller.contentItem)
                item = item.parent
            if (item)
                scroller.reveal(focusedItem, cover)
        }
    }

    Rectangle {
        objectName: "mcqBackground"
        anchors.fill: parent
        color: Theme.studyPage
    }

    // --- The top bar (first, so that Tab starts there; drawn over the body) ---
    Rectangle {
        objectName: "mcqTopBar"
        z: 2
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 60
        color: Theme.surface
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.shade("#E5E7EB", "#2F3547")
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 12
            spacing: 12
            McqIconButton {
                objectName: "mcqBackButton"
                iconName: "arrowBack"
                iconColor: root.textColour
                accessibleName: root.labels.back || ""
                onClicked: root.controller.goBack()
            }
            Rectangle {
                objectName: "mcqKeptBadge"
                visible: root.controller ? root.controller.showKeptBadge : false
                implicitWidth: badgeText.implicitWidth + 24
                implicitHeight: 30
                radius: 15
                color: Qt.rgba(root.green.r, root.green.g, root.green.b, 0.15)
                border.width: 1
                border.color: root.green
                Accessible.role: Accessible.StaticText
                Accessible.name: badgeText.text
                Label {
                    id: badgeText
                    objectName: "mcqKeptBadgeText"
                    anchors.centerIn: parent
                    text: root.controller ? root.controller.keptBadgeText : ""
                    textFormat: Text.PlainText
                    font.family: "Lato"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.successText
                }
            }
            Item { Layout.fillWidth: true }
            McqButton {
                objectName: "mcqModeSwitch"
                implicitHeight: 40
                filled: false
                foreground: Theme.accent
                fontSize: 15
                iconName: root.simpleMode ? "tune" : "eye"
                text: root.simpleMode ? (root.labels.modeAdvanced || "") : (root.labels.modeSimple || "")
                onClicked: root.controller.toggleMode()
            }
        }
    }

    // --- The body ---
    Item {
        id: body
        objectName: "mcqBody"
        anchors.fill: parent
        anchors.topMargin: 60
        anchors.bottomMargin: 50

        BusyIndicator {
            objectName: "mcqLoadingSpinner"
            anchors.centerIn: parent
            visible: root.bodyState === "loading"
            running: visible
        }

        Label {
            objectName: "mcqErrorMessage"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 640)
            visible: root.bodyState === "error"
            text: root.controller ? root.controller.errorMessage : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.family: "Lato"
            font.pixelSize: 20
            color: Theme.studyError
        }

        Label {
            objectName: "mcqNoContent"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 640)
            visible: root.bodyState === "empty"
            text: root.labels.noContent || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.family: "Lato"
            font.pixelSize: 18
            color: root.textColour
        }

        // Simple: the subject picker, the question card and room for the bottom bar.
        ScrollingBody {
            id: simpleBody
            coveredTop: root.notificationCover
            objectName: "mcqSimpleBody"
            visible: root.bodyState === "simple"

            SubjectPicker {
                objectName: "mcqSubjectPickerSimple"
                controller: root.controller
                Layout.fillWidth: true
            }
            McqQuestionCard {
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                question: root.controller ? root.controller.question : ""
                options: root.controller ? root.controller.options : []
                correctColor: root.green
            }
            Item { Layout.preferredHeight: 100; width: 1 }
        }

        // Advanced: the counter, the token, the subject, the question as one editable text, Keep
        // and Update.
        ScrollingBody {
            id: advancedBody
            coveredTop: root.notificationCover
            objectName: "mcqAdvancedBody"
            visible: root.bodyState === "advanced"

            RowLayout {
                objectName: "mcqKeptCounter"
                spacing: 8
                Accessible.role: Accessible.StaticText
                Accessible.name: keptLabel.text + keptValue.text + keptTotal.text
                McqIcon {
                    objectName: "mcqKeptIcon"
                    name: root.controller && root.controller.isComplete ? "checkCircle" : "bookmark"
                    size: 22
                    color: root.controller && root.controller.isComplete ? root.green : root.textColour
                }
                Row {
                    Label {
                        id: keptLabel
                        text: root.labels.keptLabel || ""
                        textFormat: Text.PlainText
                        font.family: "Lato"
                        font.pixelSize: 16
                        color: root.textColour
                    }
                    Label {
                        id: keptValue
                        objectName: "mcqKeptValue"
                        text: root.controller ? String(root.controller.keptCount) : ""
                        textFormat: Text.PlainText
                        font.family: "Lato"
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: Theme.successText
                    }
                    Label {
                        id: keptTotal
                        text: " / " + (root.controller ? root.controller.requiredTotal : "")
                        textFormat: Text.PlainText
                        font.family: "Lato"
                        font.pixelSize: 16
                        color: root.textColour
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    text: root.labels.adminToken || ""
                    textFormat: Text.PlainText
                    font.family: "Lato"
                    font.pixelSize: 13
                    color: root.mutedColour
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    TextField {
                        id: tokenField
                        objectName: "mcqTokenField"
                        Layout.fillWidth: true
                        echoMode: TextInput.Password
                        PasswordName {}
                        passwordCharacter: "•"
                        font.family: "Lato"
                        font.pixelSize: 16
                        color: root.textColour
                        leftPadding: 12
                        rightPadding: 12
                        topPadding: 12
                        bottomPadding: 12
                        // Framed like the question's text below, its border stronger while it has the focus.
                        background: Rectangle {
                            radius: Theme.fieldRadius
                            color: Theme.fieldFill
                            border.width: tokenField.activeFocus ? Theme.fieldBorderFocusedWidth : 1
                            border.color: tokenField.activeFocus ? Theme.fieldBorderFocused : Theme.fieldBorder
                        }
                        Accessible.name: root.labels.adminToken || ""
                        text: root.controller ? root.controller.tokenFieldText : ""
                        onTextEdited: if (root.controller) root.controller.tokenFieldText = text
                    }
                    McqIconButton {
                        objectName: "mcqSaveTokenButton"
                        iconName: "check"
                        iconColor: root.green
                        accessibleName: root.labels.saveToken || ""
                        onClicked: {
                            root.controller.tokenFieldText = tokenField.text
                            root.controller.saveToken()
                        }
                    }
                }
            }

            SubjectPicker {
                objectName: "mcqSubjectPickerAdvanced"
                controller: root.controller
                Layout.fillWidth: true
            }

            Label {
                objectName: "mcqSubjectName"
                Layout.fillWidth: true
                text: root.controller ? root.controller.selectedSubject : ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.family: "Lato"
                font.pixelSize: 18
                font.italic: true
                color: root.textColour
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Label {
                    objectName: "mcqContentHeading"
                    text: root.labels.mcqContent || ""
                    textFormat: Text.PlainText
                    font.family: "Lato"
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: root.textColour
                }
                Rectangle {
                    objectName: "mcqCorrectBadge"
                    implicitWidth: correctText.implicitWidth + 20
                    implicitHeight: correctText.implicitHeight + 8
                    radius: height / 2
                    color: root.green
                    Label {
                        id: correctText
                        objectName: "mcqCorrectBadgeText"
                        anchors.centerIn: parent
                        text: root.controller ? root.controller.correctBadgeText : ""
                        textFormat: Text.PlainText
                        font.family: "Lato"
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        color: "white"
                    }
                }
                Item { Layout.fillWidth: true }
            }

            Label {
                objectName: "mcqFormatReminder"
                Layout.fillWidth: true
                text: root.labels.format || ""
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                font.family: "Lato"
                font.pixelSize: 12
                font.italic: true
                color: root.mutedColour
            }

            ScrollView {
                id: contentScroll
                objectName: "mcqContentScroll"
                readonly property real fieldPadding: contentField.topPadding + contentField.bottomPadding
                Layout.fillWidth: true
                // Several lines high, at most 12 lines visible at once.
                Layout.preferredHeight: Math.min(Math.max(contentField.implicitHeight, 6 * lines.lineSpacing + fieldPadding),
                                                 12 * lines.lineSpacing + fieldPadding)
                background: Rectangle {
                    radius: Theme.fieldRadius
                    color: Theme.fieldFill
                    border.width: contentField.activeFocus ? Theme.fieldBorderFocusedWidth : 1
                    border.color: contentField.activeFocus ? Theme.fieldBorderFocused : Theme.fieldBorder
                }
                FontMetrics { id: lines; font: contentField.font }

                TextArea {
                    id: contentField
                    objectName: "mcqContentField"
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    selectByMouse: true
                    font.family: "Lato"
                    font.pixelSize: 16
                    color: root.textColour
                    padding: 12
                    background: null
                    Accessible.name: root.labels.mcqContent || ""
                    text: root.controller ? root.controller.combinedText : ""
                    onTextChanged: if (root.controller && text !== root.controller.combinedText) root.controller.combinedText = text
                    // Tab leaves the field (the question text has no use for a tab character).
                    Keys.onTabPressed: event => { nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason) }
                    Keys.onBacktabPressed: event => { nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason) }
                }
            }

            McqButton {
                objectName: "mcqKeepButton"
                Layout.fillWidth: true
                visible: root.controller ? !root.controller.isComplete : false
                enabled: root.controller ? !root.controller.isKeeping : false
                busy: root.controller ? root.controller.isKeeping : false
                text: busy ? (root.labels.keeping || "") : (root.labels.keep || "")
                iconName: "bookmark"
                fill: root.green
                onClicked: root.controller.keepCurrentMcq()
            }

            McqButton {
                objectName: "mcqUpdateButton"
                Layout.fillWidth: true
                enabled: root.controller ? !root.controller.isSaving : false
                busy: root.controller ? root.controller.isSaving : false
                text: busy ? (root.labels.saving || "") : (root.labels.updateMcq || "")
                iconName: "save"
                fill: Theme.actionButton
                onClicked: root.controller.saveCurrentMcq()
            }

            Item { Layout.preferredHeight: 40; width: 1 }
        }
    }

    // --- The bottom bar, hidden while loading ---
    Rectangle {
        objectName: "mcqBottomBar"
        z: 2
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 80
        visible: root.controller ? !root.controller.isLoading : false
        color: Theme.surface
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: Theme.shade("#E5E7EB", "#2F3547")
        }

        McqButton {
            objectName: "mcqPreviousButton"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            filled: false
            foreground: root.textColour
            iconName: "arrowBack"
            text: root.labels.previous || ""
            enabled: root.controller ? root.controller.canGoPrevious : false
            onClicked: root.controller.goToPrevious()
        }

        // The round Keep button: a large tick on green, a white spinner while a keep runs.
        AbstractButton {
            id: keepRound
            objectName: "mcqKeepRound"
            anchors.centerIn: parent
            width: 64
            height: 64
            visible: root.controller ? root.simpleMode && !root.controller.isComplete : false
            enabled: root.controller ? !root.controller.isKeeping : false
            focusPolicy: Qt.TabFocus
            activeFocusOnTab: true
            hoverEnabled: true
            opacity: enabled || busy ? 1 : 0.4
            readonly property bool busy: root.controller ? root.controller.isKeeping : false
            Accessible.role: Accessible.Button
            Accessible.name: root.labels.keepRound || ""
            Accessible.onPressAction: clicked()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: root.controller.keepCurrentMcq()
            background: Rectangle {
                radius: width / 2
                color: keepRound.pressed ? Qt.darker(root.green, 1.15) : keepRound.hovered ? Qt.lighter(root.green, 1.08) : root.green
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -4
                    radius: width / 2
                    color: "transparent"
                    border.width: 2
                    border.color: Theme.shade("#1F2937", "#F8FAFC")
                    visible: keepRound.visualFocus
                }
            }
            contentItem: Item {
                McqIcon {
                    anchors.centerIn: parent
                    visible: !keepRound.busy
                    name: "check"
                    size: 36
                    lineWidth: 3
                    color: "white"
                }
                BusyIndicator {
                    objectName: "mcqKeepRoundSpinner"
                    anchors.centerIn: parent
                    width: 40
                    height: 40
                    visible: keepRound.busy
                    running: visible
                    Material.accent: "white"
                }
            }
        }

        McqButton {
            objectName: "mcqNextButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            filled: false
            foreground: root.textColour
            iconName: "arrowForward"
            iconAfter: true
            text: root.labels.next || ""
            enabled: root.controller ? root.controller.canGoNext : false
            onClicked: root.controller.goToNext()
        }
    }

    // --- The notification, over everything: 20 units from the sides, 80 from the top ---
    McqNotification {
        id: notification
        x: 20
        y: 80
        z: 10
        width: root.width - 40
        controller: root.controller
        labels: root.labels
    }

    // The subject picker: the user's active subjects, the chosen one shown; hidden without subjects.
    // (An inline component does not see the ids of this file, so it is handed the controller.)
    component SubjectPicker: PlainComboBox {
        property var controller
        readonly property var subjects: controller ? controller.subjects : []
        visible: subjects.length > 0
        model: subjects
        currentIndex: controller ? subjects.indexOf(controller.selectedSubject) : -1
        displayText: controller ? controller.selectedSubject : ""
        font.family: "Lato"
        font.pixelSize: 16
        Accessible.name: controller ? controller.labels.subjectPicker || "" : ""
        onActivated: index => controller.changeSubject(subjects[index])
        Keys.onReturnPressed: popup.open()
        Keys.onEnterPressed: popup.open()
    }

    // A scrolling column of the body, at most 720 units wide, centred.
    component ScrollingBody: Flickable {
        id: flick
        default property alias columnData: column.data
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        // The height at its top that the notification covers: room to scroll a control out from
        // under it.
        property real coveredTop: 0
        topMargin: coveredTop

        // cover: the height at the top to keep the item out of, the notification's.
        function reveal(item, cover) {
            const top = item.mapToItem(flick.contentItem, 0, 0).y
            if (top < contentY + cover)
                contentY = Math.max(-cover, top - 12 - cover)
            else if (top + item.height > contentY + height)
                contentY = Math.max(0, Math.min(contentHeight - height, top + item.height - height + 12))
        }

        ColumnLayout {
            id: column
            width: Math.min(flick.width - 32, 720)
            x: (flick.width - width) / 2
            y: 16
            spacing: 16
        }
    }
}
