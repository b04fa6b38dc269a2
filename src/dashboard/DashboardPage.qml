import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuv1

// The learner's home: the greeting card with the light/dark switch, the stats card, the
// continue-reading card and the grid of four cards. Every text, size and rule comes from
// DashboardPage; this view only binds. Tab moves from the switch through the four cards, then
// through the continue-reading card and its action, and round to the switch; the arrow keys move
// within the grid and up to the switch, and within the continue-reading card. Enter or Space
// operates the focused one. The Download card has the focus when the screen opens.
Rectangle {
    id: root
    objectName: "dashboard"
    property var controller
    readonly property bool compact: controller ? controller.isCompact(height) : false
    readonly property var look: controller ? (compact ? controller.look.compact : controller.look.regular) : ({})
    readonly property bool showsUser: controller ? controller.hasUser && !controller.isLoggingOut : false
    color: Theme.pageBackground

    BusyIndicator {
        objectName: "dashboard_logging_out_spinner"
        anchors.centerIn: parent
        visible: root.controller ? root.controller.isLoggingOut : false
        running: visible
    }
    BusyIndicator {
        objectName: "redirect_spinner"
        anchors.centerIn: parent
        visible: root.controller ? !root.controller.isLoggingOut && !root.controller.hasUser : false
        running: visible
    }

    // The upload sign-in and, while it asks the server, its spinner, which nothing but the answer closes.
    UploadSignInDialog {
        controller: root.controller
    }
    Popup {
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: root.controller ? root.controller.uploadSignInBusy : false
        // Gone at once, so the dialog that may follow has the screen and the keyboard to itself.
        exit: null
        background: Item {}
        Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.55)
        }
        contentItem: BusyIndicator {
            objectName: "uploadSignInSpinner"
            running: parent ? parent.visible : false
            Accessible.name: root.controller ? root.controller.uploadSignInTexts.busyText : ""
        }
    }

    function focusFirstCard() {
        const first = cards.itemAt(0)
        if (first && first.visible)
            first.forceActiveFocus(Qt.TabFocusReason)
    }
    Component.onCompleted: Qt.callLater(focusFirstCard)

    Flickable {
        id: scroll
        objectName: "dashboardScroll"
        visible: root.showsUser
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // Keeps the item with the keyboard focus in view.
        function reveal(item) {
            const top = item.mapToItem(page, 0, 0).y
            if (top < contentY)
                contentY = Math.max(0, top - 8)
            else if (top + item.height > contentY + height)
                contentY = Math.min(contentHeight - height, top + item.height - height + 8)
        }

        // 16 units on either side, inside the scroll area so that shadows and focus rings show whole.
        Column {
            id: page
            x: 16
            width: scroll.width - 32

            Item { objectName: "spacer0"; width: 1; height: root.look.spacers ? root.look.spacers[0] : 16 }

            DashboardSurface {
                id: headerCard
                objectName: "headerCard"
                width: parent.width
                height: headerRow.implicitHeight + (root.compact ? 32 : 40)
                radius: root.look.radius || 16
                surfaceColor: "transparent"
                outlineColor: "transparent"
                shadowColor: Theme.shade(Qt.rgba(0x7C / 255, 0x3A / 255, 0xED / 255, 0.28), Qt.rgba(0, 0, 0, 0.45))
                shadowBlur: root.look.headerShadow ? root.look.headerShadow.blur : 20
                shadowOffsetX: root.look.headerShadow ? root.look.headerShadow.offsetX : 0
                shadowOffsetY: root.look.headerShadow ? root.look.headerShadow.offsetY : 8

                AdminGradient {
                    objectName: "headerGradient"
                    anchors.fill: parent
                    radius: headerCard.radius
                    readonly property real saturation: root.look.saturationFactor || 1
                    startColor: root.controller ? root.controller.adaptGradientColor(
                                                    Theme.dashboardGradientStart.toString(), saturation)
                                                : "transparent"
                    endColor: root.controller ? root.controller.adaptGradientColor(
                                                  Theme.dashboardGradientEnd.toString(), saturation)
                                              : "transparent"
                    borderColor: Qt.rgba(1, 1, 1, 0.2)
                }

                RowLayout {
                    id: headerRow
                    anchors.fill: parent
                    anchors.leftMargin: 24
                    anchors.rightMargin: 24
                    anchors.topMargin: root.compact ? 16 : 20
                    anchors.bottomMargin: root.compact ? 16 : 20
                    spacing: 16

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "welcomeLabel"
                            Layout.fillWidth: true
                            text: root.controller ? root.controller.welcomeText : ""
                            textFormat: Text.PlainText
                            color: Qt.rgba(1, 1, 1, 0.9)
                            font.family: "Segoe UI"
                            font.pixelSize: root.look.welcomeSize || 18
                            font.letterSpacing: root.look.textSpacing || 0
                        }
                        Label {
                            objectName: "displayName"
                            Layout.fillWidth: true
                            text: root.controller ? root.controller.displayName : ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: "white"
                            font.family: "Segoe UI"
                            font.pixelSize: root.look.nameSize || 26
                            font.letterSpacing: root.look.nameSpacing || 0
                            font.weight: Font.DemiBold
                        }
                    }

                    AdminIconButton {
                        id: themeSwitch
                        objectName: "themeSwitch"
                        Layout.preferredWidth: 44
                        Layout.preferredHeight: 44
                        readonly property bool dark: root.controller ? root.controller.darkMode : true
                        iconSource: dark ? "../ui/assets/images/moon.png" : "../ui/assets/images/sun.png"
                        iconSize: 24
                        accessibleName: root.controller ? root.controller.themeSwitchName : ""
                        ringColour: "white" // the header's violet is deep in both themes
                        onClicked: root.controller.toggleTheme()
                        onActiveFocusChanged: if (activeFocus) scroll.reveal(headerCard)
                        Keys.onDownPressed: root.focusFirstCard()
                    }
                }
            }

            Item { objectName: "spacer1"; width: 1; height: root.look.spacers ? root.look.spacers[1] : 16 }

            DashboardSurface {
                id: statsCard
                objectName: "statsCard"
                width: parent.width
                height: stats.implicitHeight + (root.compact ? 24 : 32)
                radius: root.look.radius || 16
                shadowBlur: root.look.cardShadow ? root.look.cardShadow.blur : 12
                shadowOffsetX: root.look.cardShadow ? root.look.cardShadow.offsetX : 0
                shadowOffsetY: root.look.cardShadow ? root.look.cardShadow.offsetY : 4

                Row {
                    id: stats
                    anchors.centerIn: parent
                    spacing: 32
                    StatItem {
                        objectName: "statusStat"
                        look: root.look
                        label: root.controller ? root.controller.statusLabel : ""
                        value: root.controller ? root.controller.statusText : ""
                    }
                    StatItem {
                        objectName: "lastSyncStat"
                        look: root.look
                        label: root.controller ? root.controller.lastSyncLabel : ""
                        value: root.controller ? root.controller.lastSyncText : ""
                    }
                }
            }

            Item { id: continueSpacer; objectName: "continueSpacer"; width: 1; height: root.look.continueSpacer || 16 }

            // The continue-reading card's place; the card itself comes after the grid (below).
            Item {
                id: continueSlot
                objectName: "continueSlot"
                width: parent.width
                height: continueCard.height
            }

            Item { objectName: "spacer2"; width: 1; height: root.look.spacers ? root.look.spacers[2] : 24 }

            Grid {
                id: grid
                objectName: "cardGrid"
                width: parent.width
                columns: root.controller ? root.controller.columnCount(width) : 2
                spacing: 16
                readonly property real cardWidth: (width - spacing * (columns - 1)) / columns
                // The height rule, on what is left below the continue-reading card.
                readonly property real cardHeight: root.controller
                    ? root.controller.cardHeight(root.height - continueCard.height - continueSpacer.height, root.compact)
                    : 120

                Repeater {
                    id: cards
                    // The titles change with the language; the cards themselves (and the focus) stay.
                    model: root.controller ? root.controller.items.length : 0
                    delegate: DashboardCard {
                        id: dashboardCard
                        required property int index
                        objectName: "card" + index
                        width: grid.cardWidth
                        height: grid.cardHeight
                        look: root.look
                        title: root.controller ? root.controller.items[index].title : ""
                        imageSource: root.controller ? "../ui/" + root.controller.items[index].imagePath : ""
                        onClicked: root.controller.tapItem(index)
                        onActiveFocusChanged: if (activeFocus) scroll.reveal(dashboardCard)
                        Keys.onLeftPressed: grid.moveFocus(index, -1)
                        Keys.onRightPressed: grid.moveFocus(index, 1)
                        Keys.onUpPressed: index < grid.columns ? themeSwitch.forceActiveFocus(Qt.TabFocusReason)
                                                               : grid.moveFocus(index, -grid.columns)
                        Keys.onDownPressed: grid.moveFocus(index, grid.columns)
                    }
                }

                function moveFocus(from, step) {
                    const to = from + step
                    if (to >= 0 && to < cards.count)
                        cards.itemAt(to).forceActiveFocus(Qt.TabFocusReason)
                }
            }

            Item { objectName: "spacer3"; width: 1; height: root.look.spacers ? root.look.spacers[3] : 16 }
        }

        // Shown in its place above the grid, but made after it, so that Tab reaches it after the four
        // cards (the focus chain follows the order the items are made in) and the cards keep theirs.
        ContinueReadingCard {
            id: continueCard
            objectName: "continueCard"
            x: page.x
            y: page.y + continueSlot.y
            width: page.width
            controller: root.controller
            look: root.look
            compact: root.compact
            above: themeSwitch
            below: cards.count > 0 ? cards.itemAt(0) : null
            onActiveFocusChanged: if (activeFocus) scroll.reveal(continueCard)
        }
    }

    // A label above its value, 4 units apart.
    component StatItem: Column {
        property string label
        property string value
        property var look: ({})
        spacing: 4
        Accessible.role: Accessible.StaticText
        Accessible.name: label + ": " + value
        Label {
            objectName: parent.objectName + "Label"
            anchors.horizontalCenter: parent.horizontalCenter
            text: parent.label
            textFormat: Text.PlainText
            color: Theme.fieldLabel
            font.family: "Segoe UI"
            font.pixelSize: parent.look.labelSize || 11
            font.letterSpacing: parent.look.labelSpacing || 0.8
            font.weight: Font.DemiBold
        }
        Label {
            objectName: parent.objectName + "Value"
            anchors.horizontalCenter: parent.horizontalCenter
            text: parent.value
            textFormat: Text.PlainText
            color: Theme.textOnSurface
            font.family: "Segoe UI"
            font.pixelSize: parent.look.valueSize || 15
            font.letterSpacing: parent.look.textSpacing || 0
            font.weight: Font.DemiBold
        }
    }
}
