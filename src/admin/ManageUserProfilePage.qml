import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuv1

// One user's profile: four cards and the lock/unlock and update buttons, in the administration look.
// Every text and decision comes from ManageUserProfilePage; the view binds and forwards presses.
Rectangle {
    id: root
    objectName: "manageProfilePage"
    property var controller
    readonly property bool loading: controller ? controller.isLoading : false

    readonly property string bodyFont: "Lato"

    color: Theme.adminBackground
    focus: true

    // A rounded card of the administration look with a soft shadow; children go on the surface.
    component AdminCard: Item {
        id: adminCard
        default property alias content: body.data
        implicitHeight: body.implicitHeight + 40
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        Repeater {
            model: 4
            Rectangle {
                required property int index
                x: -(index + 1)
                y: 2 - (index + 1)
                width: adminCard.width + 2 * (index + 1)
                height: adminCard.height + 2 * (index + 1)
                radius: 16 + index + 1
                color: Qt.rgba(0, 0, 0, Theme.dark ? 0.06 : 0.025)
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: Theme.adminCard
            border.color: Theme.adminCardOutline
            border.width: 1
        }
        ColumnLayout {
            id: body
            anchors.fill: parent
            anchors.margins: 20
            spacing: 0
        }
    }

    // A card title: size 16, semi-bold, 16 units above the content.
    component CardTitle: Label {
        Layout.fillWidth: true
        Layout.bottomMargin: 16
        textFormat: Text.PlainText
        font.family: root.bodyFont
        font.pixelSize: 16
        font.weight: Font.DemiBold
        color: Theme.adminText
    }

    // An information row: the label, 4 units, the value (already "N/A" when empty).
    component InfoRow: ColumnLayout {
        property alias label: labelText.text
        property alias value: valueText.text
        property alias valueName: valueText.objectName
        Layout.fillWidth: true
        spacing: 4
        Label {
            id: labelText
            textFormat: Text.PlainText
            font.family: root.bodyFont
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.adminMutedText
        }
        Label {
            id: valueText
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: root.bodyFont
            font.pixelSize: 14
            color: Theme.adminText
        }
    }

    // A padlock (closed or open) or a pencil, drawn in white.
    component ButtonIcon: Canvas {
        property string shape: "closed"
        width: 20
        height: 20
        onShapeChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = "white"
            ctx.fillStyle = "white"
            ctx.lineWidth = 2
            ctx.lineCap = "round"
            if (shape === "pencil") {
                ctx.beginPath(); ctx.moveTo(4, 16); ctx.lineTo(15, 5); ctx.stroke()
                ctx.beginPath(); ctx.moveTo(13, 3); ctx.lineTo(17, 7); ctx.stroke()
                ctx.beginPath(); ctx.moveTo(3, 17); ctx.lineTo(5, 13); ctx.lineTo(7, 15); ctx.closePath(); ctx.fill()
                return
            }
            ctx.fillRect(4, 9, 12, 9)
            ctx.beginPath()
            if (shape === "open") {
                ctx.moveTo(7, 9); ctx.lineTo(7, 6); ctx.arc(10, 6, 3, Math.PI, 0, false); ctx.lineTo(13, 4)
                ctx.moveTo(7, 6); ctx.arc(10, 6, 3, Math.PI, Math.PI * 1.9, false)
            } else {
                ctx.moveTo(7, 9); ctx.lineTo(7, 6); ctx.arc(10, 6, 3, Math.PI, 0, false); ctx.lineTo(13, 9)
            }
            ctx.stroke()
        }
    }

    // An action button: white semi-bold text of size 16 after its icon, radius 12, 16 units above
    // and below the text; Tab reaches it, a ring shows the keyboard focus, Enter or Space presses it.
    component ActionButton: Button {
        id: action
        property color fill: Theme.adminAccent
        property string iconShape: "closed"
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        topPadding: 16
        bottomPadding: 16
        leftPadding: 16
        rightPadding: 16
        font.family: root.bodyFont
        font.pixelSize: 16
        font.weight: Font.DemiBold
        Accessible.name: text
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        // The buttons sit under the cards, below the fold of most windows: the focus ring must show.
        onActiveFocusChanged: if (activeFocus) scroller.reveal(action)
        contentItem: Item {
            implicitHeight: Math.max(labelText.implicitHeight, 20)
            implicitWidth: row.implicitWidth
            Row {
                id: row
                anchors.centerIn: parent
                spacing: 8
                ButtonIcon {
                    shape: action.iconShape
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    id: labelText
                    text: action.text
                    textFormat: Text.PlainText
                    font: action.font
                    color: "white"
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        background: Rectangle {
            implicitHeight: 52
            radius: 12
            color: action.down ? Qt.darker(action.fill, 1.15) : action.hovered ? Qt.lighter(action.fill, 1.08) : action.fill
            Rectangle {
                objectName: action.objectName + "FocusRing"
                anchors.fill: parent
                anchors.margins: -4
                radius: 16
                color: "transparent"
                border.width: 2
                border.color: Theme.adminFocusRing
                visible: action.visualFocus
            }
        }
    }

    AdminHeaderBar {
        id: header
        objectName: "profileHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        z: 1
        title: "Manage Profile"
        backButton.objectName: "profileBackButton"
        titleLabel.objectName: "profileTitle"
        onBackClicked: root.controller.close()
    }

    BusyIndicator {
        objectName: "profileSpinner"
        anchors.centerIn: body
        visible: root.loading
        running: visible
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    Flickable {
        id: scroller
        objectName: "profileContent"
        anchors.fill: body
        visible: !root.loading
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // Scrolls the least that shows the item whole, with its focus ring.
        function reveal(item) {
            const top = item.mapToItem(contentItem, 0, 0).y - 8
            const bottom = top + item.height + 16
            if (top < contentY)
                contentY = Math.max(0, top)
            else if (bottom > contentY + height)
                contentY = Math.max(0, Math.min(contentHeight - height, bottom - height))
        }

        ColumnLayout {
            id: column
            objectName: "profileColumn"
            x: (scroller.width - width) / 2
            y: 24
            width: Math.min(800, scroller.width - 48)
            spacing: 16

            AdminCard {
                objectName: "basicCard"
                Label {
                    text: "Username"
                    textFormat: Text.PlainText
                    font.family: root.bodyFont
                    font.pixelSize: 12
                    color: Theme.adminMutedText
                }
                Label {
                    objectName: "profileUsername"
                    Layout.topMargin: 8
                    Layout.fillWidth: true
                    text: root.controller ? root.controller.username : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: root.bodyFont
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    color: Theme.adminAccent
                }
                RowLayout {
                    Layout.topMargin: 16
                    spacing: 12
                    Label {
                        text: "Status:"
                        textFormat: Text.PlainText
                        font.family: root.bodyFont
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.adminMutedText
                    }
                    Rectangle {
                        id: badge
                        objectName: "profileStatusBadge"
                        readonly property color tone: root.controller && root.controller.isProfileLocked
                                                      ? Theme.adminLocked : Theme.adminActive
                        implicitWidth: badgeText.implicitWidth + 24
                        implicitHeight: badgeText.implicitHeight + 12
                        radius: height / 2
                        color: Qt.rgba(tone.r, tone.g, tone.b, 0.10)
                        border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.30)
                        border.width: 1
                        Label {
                            id: badgeText
                            objectName: "profileStatusText"
                            anchors.centerIn: parent
                            text: root.controller ? root.controller.statusText : ""
                            textFormat: Text.PlainText
                            font.family: root.bodyFont
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: badge.tone
                        }
                    }
                }
            }

            AdminCard {
                objectName: "personalCard"
                CardTitle { text: "Personal Details" }
                InfoRow {
                    label: "Name"
                    valueName: "profileFirstName"
                    value: root.controller ? root.controller.firstName : ""
                }
                InfoRow {
                    objectName: "profileMiddleNameRow"
                    visible: root.controller ? root.controller.hasMiddleName : false
                    Layout.topMargin: 12
                    label: "Middle Name"
                    valueName: "profileMiddleName"
                    value: root.controller ? root.controller.middleName : ""
                }
                InfoRow {
                    Layout.topMargin: 12
                    label: "Surname"
                    valueName: "profileLastName"
                    value: root.controller ? root.controller.lastName : ""
                }
            }

            AdminCard {
                objectName: "academicCard"
                CardTitle { text: "Academic Information" }
                InfoRow {
                    label: "Grade"
                    valueName: "profileGrade"
                    value: root.controller ? root.controller.grade : ""
                }
                InfoRow {
                    Layout.topMargin: 12
                    label: "Language"
                    valueName: "profileLanguage"
                    value: root.controller ? root.controller.language : ""
                }
            }

            AdminCard {
                objectName: "subjectsCard"
                CardTitle { text: "Subjects" }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: root.controller ? root.controller.subjects : []
                        Label {
                            required property string modelData
                            required property int index
                            objectName: "profileSubject_" + index
                            Layout.fillWidth: true
                            text: "• " + modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: root.bodyFont
                            font.pixelSize: 14
                            color: Theme.adminText
                        }
                    }
                    Label {
                        objectName: "profileNoSubjects"
                        visible: root.controller ? root.controller.subjects.length === 0 : false
                        text: "No subjects assigned"
                        textFormat: Text.PlainText
                        font.family: root.bodyFont
                        font.pixelSize: 14
                        font.italic: true
                        color: Theme.adminMutedText
                    }
                }
            }

            GridLayout {
                id: buttons
                objectName: "profileButtons"
                readonly property bool sideBySide: root.controller ? root.controller.buttonsSideBySide(column.width) : false
                Layout.fillWidth: true
                Layout.topMargin: 8 // with the column's 16: 24 units under the cards
                columns: sideBySide ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16

                ActionButton {
                    objectName: "lockButton"
                    readonly property bool locked: root.controller ? root.controller.isProfileLocked : false
                    text: root.controller ? root.controller.lockButtonText : ""
                    fill: locked ? Theme.adminActive : Theme.adminLocked
                    iconShape: locked ? "open" : "closed"
                    onClicked: root.controller.toggleLockStatus()
                }
                ActionButton {
                    objectName: "updateButton"
                    text: "Update Profile"
                    fill: Theme.adminAccent
                    iconShape: "pencil"
                    onClicked: root.controller.openUpdateForm()
                }
            }
        }
    }
}
