import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuv1

// Manage Profiles: the header bar, the search field and one card per user. Loading, the search and
// opening a profile live in UsersListPage; the view binds and forwards. Everything reachable by Tab
// shows its focus and answers Enter and Space.
Rectangle {
    id: root
    objectName: "usersListPage"
    property var controller
    readonly property var users: controller ? controller.users : null

    // The administration look.
    readonly property color accent: Theme.shade("#7C3AED", "#A78BFA")
    readonly property color gradientStart: Theme.shade("#7C3AED", "#A78BFA")
    readonly property color gradientEnd: Theme.shade("#6D28D9", "#8B5CF6")
    readonly property color cardSurface: Theme.shade("#FAFAFA", "#1E293B")
    readonly property color cardBorder: Theme.shade(Qt.rgba(0, 0, 0, 0.08), Qt.rgba(1, 1, 1, 0.10))
    readonly property color textColor: Theme.shade("#1F2937", "#E5E7EB")
    readonly property color mutedText: Theme.shade("#6B7280", "#9CA3AF")
    readonly property color activeColor: "#34D399"
    readonly property color lockedColor: "#F87171"
    color: Theme.shade("#F8F9FA", "#0F172A")

    // A small drawn icon, so it takes any colour: back, refresh, search, clear, error.
    component Glyph: Canvas {
        id: glyph
        property string kind
        property color color: "white"
        implicitWidth: 24
        implicitHeight: 24
        onColorChanged: requestPaint()
        onKindChanged: requestPaint()
        onPaint: {
            const c = getContext("2d")
            const w = width, h = height
            c.reset()
            c.strokeStyle = glyph.color
            c.fillStyle = glyph.color
            c.lineWidth = Math.max(2, w / 12)
            c.lineCap = "round"
            c.lineJoin = "round"
            c.beginPath()
            if (kind === "back") {
                c.moveTo(w * 0.80, h * 0.5); c.lineTo(w * 0.22, h * 0.5)
                c.moveTo(w * 0.45, h * 0.25); c.lineTo(w * 0.20, h * 0.5); c.lineTo(w * 0.45, h * 0.75)
                c.stroke()
            } else if (kind === "refresh") {
                c.arc(w / 2, h / 2, w * 0.32, -Math.PI * 0.35, Math.PI * 1.45)
                c.stroke()
                c.beginPath()
                const ax = w / 2 + w * 0.32 * Math.cos(-Math.PI * 0.35)
                const ay = h / 2 + h * 0.32 * Math.sin(-Math.PI * 0.35)
                c.moveTo(ax - w * 0.20, ay - h * 0.02); c.lineTo(ax + w * 0.03, ay + h * 0.02)
                c.lineTo(ax + w * 0.02, ay - h * 0.22)
                c.stroke()
            } else if (kind === "search") {
                c.arc(w * 0.42, h * 0.42, w * 0.26, 0, Math.PI * 2)
                c.moveTo(w * 0.61, h * 0.61); c.lineTo(w * 0.85, h * 0.85)
                c.stroke()
            } else if (kind === "clear") {
                c.moveTo(w * 0.28, h * 0.28); c.lineTo(w * 0.72, h * 0.72)
                c.moveTo(w * 0.72, h * 0.28); c.lineTo(w * 0.28, h * 0.72)
                c.stroke()
            } else if (kind === "error") {
                c.arc(w / 2, h / 2, w * 0.44, 0, Math.PI * 2)
                c.stroke()
                c.beginPath()
                c.moveTo(w / 2, h * 0.26); c.lineTo(w / 2, h * 0.58)
                c.stroke()
                c.beginPath()
                c.arc(w / 2, h * 0.72, c.lineWidth * 0.7, 0, Math.PI * 2)
                c.fill()
            }
        }
    }

    // A square header button: a translucent white square with a thin border and a white icon; a
    // thicker white border while it has the keyboard focus.
    component HeaderButton: AbstractButton {
        id: headerButton
        property string kind
        width: 40
        height: 40
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.onPressAction: clicked()
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        background: Rectangle {
            radius: 10
            color: Qt.rgba(1, 1, 1, headerButton.down ? 0.32 : headerButton.hovered ? 0.26 : 0.20)
            border.width: headerButton.visualFocus ? 2 : 1
            border.color: headerButton.visualFocus ? "white" : Qt.rgba(1, 1, 1, 0.30)
        }
        contentItem: Item {
            Glyph {
                anchors.centerIn: parent
                width: 22
                height: 22
                kind: headerButton.kind
            }
        }
    }

    // The administration header bar.
    Rectangle {
        id: header
        objectName: "usersListHeader"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 72
        z: 1
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: root.gradientStart }
            GradientStop { position: 1; color: root.gradientEnd }
        }

        HeaderButton {
            id: backButton
            objectName: "backButton"
            kind: "back"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "Back"
            onClicked: root.controller.close()
        }
        Label {
            objectName: "headerTitle"
            anchors.left: backButton.right
            anchors.leftMargin: 12
            anchors.right: refreshButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "Manage Profiles"
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.family: "Segoe UI"
            font.pixelSize: 22
            font.weight: Font.DemiBold
            font.letterSpacing: 0.3
        }
        HeaderButton {
            id: refreshButton
            objectName: "refreshButton"
            kind: "refresh"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "Refresh"
            onClicked: root.controller.refresh()
        }
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        BusyIndicator {
            objectName: "usersListSpinner"
            anchors.centerIn: parent
            visible: root.controller ? root.controller.loading : true
            running: visible
        }

        // The search field and, under it, the list or the empty view.
        Item {
            objectName: "usersListContent"
            anchors.fill: parent
            visible: root.controller ? !root.controller.loading && !root.controller.failed : false
            // A shown list takes the keyboard to the search, unless a header button holds it (a
            // refresh by keyboard keeps its place).
            onVisibleChanged: if (visible && !backButton.activeFocus && !refreshButton.activeFocus)
                                  searchField.forceActiveFocus()

            TextField {
                id: searchField
                objectName: "searchField"
                anchors.top: parent.top
                anchors.topMargin: 24
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(800, parent.width - 48)
                leftPadding: 48
                rightPadding: clearButton.visible ? 48 : 16
                topPadding: 16
                bottomPadding: 16
                placeholderText: "Search by name, username, or grade..."
                placeholderTextColor: root.mutedText
                color: root.textColor
                font.family: "Lato"
                font.pixelSize: 16
                selectByMouse: true
                Accessible.name: "Search users"
                Accessible.description: placeholderText
                text: root.controller ? root.controller.searchText : ""
                onTextChanged: if (root.controller) root.controller.searchText = text
                Keys.onDownPressed: if (userList.count > 0) userList.focusCard(0)
                background: Rectangle {
                    objectName: "searchFrame"
                    radius: 12
                    color: root.cardSurface
                    border.width: searchField.activeFocus ? 2 : 1
                    border.color: searchField.activeFocus ? root.accent : root.cardBorder
                }

                Glyph {
                    kind: "search"
                    color: searchField.activeFocus ? root.accent : root.mutedText
                    width: 22
                    height: 22
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                }

                AbstractButton {
                    id: clearButton
                    objectName: "clearSearchButton"
                    visible: searchField.text.length > 0
                    width: 36
                    height: 36
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: "Clear search"
                    Accessible.onPressAction: clicked()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    background: Rectangle {
                        radius: width / 2
                        color: clearButton.hovered || clearButton.visualFocus
                               ? Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.12) : "transparent"
                        border.width: clearButton.visualFocus ? 2 : 0
                        border.color: root.accent
                    }
                    contentItem: Item {
                        Glyph {
                            anchors.centerIn: parent
                            width: 20
                            height: 20
                            kind: "clear"
                            color: root.mutedText
                        }
                    }
                    onClicked: {
                        searchField.clear()
                        searchField.forceActiveFocus()
                    }
                }
            }

            Item {
                anchors.top: searchField.bottom
                anchors.topMargin: 24
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom

                Label {
                    objectName: "emptyView"
                    anchors.centerIn: parent
                    visible: root.users ? root.users.count === 0 : false
                    text: root.controller ? root.controller.emptyText : ""
                    textFormat: Text.PlainText
                    color: root.mutedText
                    font.family: "Lato"
                    font.pixelSize: 16
                }

                ListView {
                    id: userList
                    objectName: "userList"
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(800, parent.width - 48)
                    visible: root.users ? root.users.count > 0 : false
                    clip: true
                    spacing: 16
                    bottomMargin: 24
                    cacheBuffer: 600
                    boundsBehavior: Flickable.StopAtBounds
                    model: root.users
                    ScrollBar.vertical: ScrollBar {}

                    // Brings the card at index into view and gives it the keyboard focus.
                    function focusCard(index) {
                        positionViewAtIndex(index, ListView.Contain)
                        const card = itemAtIndex(index)
                        if (card)
                            card.forceActiveFocus(Qt.TabFocusReason)
                    }

                    delegate: AbstractButton {
                        id: card
                        required property int index
                        required property string username
                        required property string fullName
                        required property string grade
                        required property string status
                        required property bool locked
                        required property string accessibleName
                        objectName: "userCard_" + index
                        width: ListView.view.width
                        height: cardColumn.implicitHeight + 40
                        focusPolicy: Qt.StrongFocus
                        Accessible.role: Accessible.Button
                        Accessible.name: accessibleName
                        Accessible.onPressAction: clicked()
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        Keys.onUpPressed: index > 0 ? userList.focusCard(index - 1) : searchField.forceActiveFocus()
                        Keys.onDownPressed: if (index + 1 < userList.count) userList.focusCard(index + 1)
                        // A card reached by Tab comes into view, so the next one exists for the next Tab.
                        onActiveFocusChanged: if (activeFocus) userList.positionViewAtIndex(index, ListView.Contain)
                        onClicked: root.controller.openUser(index)

                        background: Item {
                            Rectangle {
                                // A soft shadow under the card.
                                anchors.fill: parent
                                anchors.topMargin: 3
                                anchors.bottomMargin: -3
                                radius: 16
                                color: Theme.shade(Qt.rgba(0, 0, 0, 0.06), Qt.rgba(0, 0, 0, 0.30))
                            }
                            Rectangle {
                                objectName: "cardFrame"
                                anchors.fill: parent
                                radius: 16
                                color: card.down ? Qt.darker(root.cardSurface, 1.04) : root.cardSurface
                                border.width: card.visualFocus ? 2 : 1
                                border.color: card.visualFocus ? root.accent
                                              : card.hovered ? Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.4)
                                                             : root.cardBorder
                            }
                        }

                        contentItem: Item {
                            ColumnLayout {
                                id: cardColumn
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.top: parent.top
                                anchors.margins: 20
                                spacing: 0

                                Label {
                                    objectName: "cardUsername"
                                    Layout.fillWidth: true
                                    text: card.username
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: root.accent
                                    font.family: "Lato"
                                    font.pixelSize: 18
                                    font.weight: Font.DemiBold
                                }
                                Label {
                                    objectName: "cardFullName"
                                    Layout.fillWidth: true
                                    Layout.topMargin: 8
                                    visible: card.fullName.length > 0
                                    text: card.fullName
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: root.textColor
                                    font.family: "Lato"
                                    font.pixelSize: 16
                                }
                                RowLayout {
                                    Layout.fillWidth: true
                                    Layout.topMargin: 8
                                    Label {
                                        objectName: "cardGrade"
                                        Layout.fillWidth: true
                                        text: card.grade
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        color: root.mutedText
                                        font.family: "Lato"
                                        font.pixelSize: 14
                                    }
                                    Rectangle {
                                        objectName: "statusBadge"
                                        readonly property color tone: card.locked ? root.lockedColor : root.activeColor
                                        implicitWidth: badgeText.implicitWidth + 24
                                        implicitHeight: badgeText.implicitHeight + 12
                                        radius: height / 2
                                        color: Qt.rgba(tone.r, tone.g, tone.b, 0.10)
                                        border.width: 1
                                        border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.30)
                                        Label {
                                            id: badgeText
                                            objectName: "statusText"
                                            anchors.centerIn: parent
                                            text: card.status
                                            textFormat: Text.PlainText
                                            color: parent.tone
                                            font.family: "Lato"
                                            font.pixelSize: 12
                                            font.weight: Font.DemiBold
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        // The error view: icon, message, Retry. The message may carry a server's text, so it is
        // shown as it stands, never as markup.
        ColumnLayout {
            objectName: "errorView"
            anchors.centerIn: parent
            width: Math.min(600, parent.width - 48)
            spacing: 0
            visible: root.controller ? root.controller.failed : false

            Glyph {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 60
                Layout.preferredHeight: 60
                kind: "error"
                color: root.lockedColor
            }
            Label {
                objectName: "errorText"
                Layout.fillWidth: true
                Layout.topMargin: 16
                text: root.controller ? root.controller.errorText : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: root.textColor
                font.family: "Lato"
                font.pixelSize: 16
            }
            AbstractButton {
                id: retryButton
                objectName: "retryButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                leftPadding: 32
                rightPadding: 32
                topPadding: 16
                bottomPadding: 16
                focusPolicy: Qt.StrongFocus
                text: "Retry"
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: clicked()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: root.controller.refresh()
                background: Rectangle {
                    radius: 12
                    color: retryButton.down ? Qt.darker(root.accent, 1.1) : root.accent
                    border.width: retryButton.visualFocus ? 2 : 0
                    border.color: root.textColor
                }
                contentItem: Label {
                    text: retryButton.text
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: "Lato"
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }
    }
}
