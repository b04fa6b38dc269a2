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

    color: Theme.adminBackground

    // A small drawn icon, so it takes any colour: search, clear, error.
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
            if (kind === "search") {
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

    AdminHeaderBar {
        id: header
        objectName: "usersListHeader"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        z: 1
        title: "Manage Profiles"
        backButton.objectName: "backButton"
        onBackClicked: root.controller.close()

        AdminIconButton {
            id: refreshButton
            objectName: "refreshButton"
            iconSource: "../ui/assets/images/refresh.png"
            accessibleName: "Refresh"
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
            onVisibleChanged: if (visible && !header.backButton.activeFocus && !refreshButton.activeFocus)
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
                placeholderTextColor: Theme.adminMutedText
                color: Theme.adminText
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
                    color: Theme.adminCard
                    border.width: searchField.activeFocus ? 2 : 1
                    border.color: searchField.activeFocus ? Theme.adminAccent : Theme.adminCardOutline
                }

                Glyph {
                    kind: "search"
                    color: searchField.activeFocus ? Theme.adminAccent : Theme.adminMutedText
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
                               ? Qt.rgba(Theme.adminAccent.r, Theme.adminAccent.g, Theme.adminAccent.b, 0.12) : "transparent"
                        border.width: clearButton.visualFocus ? 2 : 0
                        border.color: Theme.adminAccent
                    }
                    contentItem: Item {
                        Glyph {
                            anchors.centerIn: parent
                            width: 20
                            height: 20
                            kind: "clear"
                            color: Theme.adminMutedText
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
                    color: Theme.adminMutedText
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
                                color: card.down ? Qt.darker(Theme.adminCard, 1.04) : Theme.adminCard
                                border.width: card.visualFocus ? 2 : 1
                                border.color: card.visualFocus ? Theme.adminAccent
                                              : card.hovered ? Qt.rgba(Theme.adminAccent.r, Theme.adminAccent.g, Theme.adminAccent.b, 0.4)
                                                             : Theme.adminCardOutline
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
                                    wrapMode: Text.Wrap
                                    color: Theme.adminAccent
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
                                    wrapMode: Text.Wrap
                                    color: Theme.adminText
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
                                        wrapMode: Text.Wrap
                                        color: Theme.adminMutedText
                                        font.family: "Lato"
                                        font.pixelSize: 14
                                    }
                                    Rectangle {
                                        objectName: "statusBadge"
                                        readonly property color tone: card.locked ? Theme.adminLocked : Theme.adminActive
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
                color: Theme.adminLocked
            }
            Label {
                objectName: "errorText"
                Layout.fillWidth: true
                Layout.topMargin: 16
                text: root.controller ? root.controller.errorText : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.adminText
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
                    color: retryButton.down ? Qt.darker(Theme.adminAccent, 1.1) : Theme.adminAccent
                    border.width: retryButton.visualFocus ? 2 : 0
                    border.color: Theme.adminText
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
