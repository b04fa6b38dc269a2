import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuv1

// The administrator's home: the greeting card with the light/dark switch over the grid of four
// cards. All decisions live in AdminDashboardPage. Tab moves from the switch through the cards, the
// arrow keys move within the grid, Enter or Space operates the focused one.
Rectangle {
    id: root
    objectName: "adminDashboard"
    property var controller
    readonly property bool compact: controller ? controller.isCompact(height) : false
    readonly property bool showsUser: controller ? controller.hasUser && !controller.isLoggingOut : false
    color: Theme.adminBackground

    BusyIndicator {
        objectName: "admin_dashboard_logging_out_spinner"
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

    Flickable {
        id: scroll
        objectName: "adminDashboardScroll"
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

            Item { width: 1; height: root.compact ? 8 : 16 }

            Card {
                id: headerCard
                objectName: "adminHeaderCard"
                width: parent.width
                height: headerRow.implicitHeight + (root.compact ? 32 : 40)
                surfaceColor: "transparent"
                outlineColor: "transparent"

                AdminGradient {
                    objectName: "adminHeaderGradient"
                    anchors.fill: parent
                    radius: Theme.cardRadius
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
                            text: "Welcome,"
                            textFormat: Text.PlainText
                            color: Qt.rgba(1, 1, 1, 0.9)
                            font.family: "Segoe UI"
                            font.pixelSize: root.compact ? 16 : 18
                        }
                        Label {
                            objectName: "displayName"
                            Layout.fillWidth: true
                            text: root.controller ? root.controller.displayName : ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: "white"
                            font.family: "Segoe UI"
                            font.pixelSize: root.compact ? 22 : 26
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
                        accessibleName: dark ? "Switch to light theme" : "Switch to dark theme"
                        onClicked: root.controller.toggleTheme()
                        onActiveFocusChanged: if (activeFocus) scroll.reveal(headerCard)
                    }
                }
            }

            Item { width: 1; height: root.compact ? 16 : 24 }

            Grid {
                id: grid
                objectName: "adminCardGrid"
                width: parent.width
                columns: root.controller ? root.controller.columnCount(width) : 2
                spacing: 16
                readonly property real cardWidth: (width - spacing * (columns - 1)) / columns
                readonly property real cardHeight: root.controller ? root.controller.cardHeight(root.height) : 120

                Repeater {
                    id: cards
                    model: root.controller ? root.controller.items : []
                    delegate: AdminDashboardCard {
                        id: dashboardCard
                        required property var modelData
                        required property int index
                        objectName: "adminCard" + index
                        width: grid.cardWidth
                        height: grid.cardHeight
                        compact: root.compact
                        title: modelData.title
                        imageSource: "../ui/" + modelData.imagePath
                        onClicked: root.controller.tapItem(index)
                        onActiveFocusChanged: if (activeFocus) scroll.reveal(dashboardCard)
                        Keys.onLeftPressed: grid.moveFocus(index, -1)
                        Keys.onRightPressed: grid.moveFocus(index, 1)
                        Keys.onUpPressed: grid.moveFocus(index, -grid.columns)
                        Keys.onDownPressed: grid.moveFocus(index, grid.columns)
                    }
                }

                function moveFocus(from, step) {
                    const to = from + step
                    if (to >= 0 && to < cards.count)
                        cards.itemAt(to).forceActiveFocus(Qt.TabFocusReason)
                }
            }

            Item { width: 1; height: root.compact ? 8 : 16 }
        }
    }
}
