import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Zuv1

// The continue-reading card of the learner's home, full width: "Lees verder" / "Continue reading"
// over the part reading goes on at and its chapter and section names, and the "Lesse" / "Lessons"
// action. The card itself is a button that opens the reader on that part. With no lesson page stored
// it says so and offers the download instead, and the card itself does nothing. Texts, sizes and
// actions come from DashboardPage (controller) and the grade's look; the card's own surface, corner,
// shadow and focus ring are those of the grid's cards.
AbstractButton {
    id: card
    property var controller
    property var look: ({})
    property bool compact: false
    readonly property bool hasLessons: controller ? controller.hasLessons : false
    readonly property var texts: controller ? controller.continueTexts : ({})
    // Where Up and Down lead from the card's controls.
    property Item above
    property Item below

    focusPolicy: hasLessons ? Qt.StrongFocus : Qt.NoFocus
    activeFocusOnTab: hasLessons
    hoverEnabled: hasLessons
    leftPadding: 20
    rightPadding: 20
    topPadding: compact ? 12 : 16
    bottomPadding: compact ? 12 : 16
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding

    // Without lessons the card does nothing: left out for a screen reader, which reads its texts and
    // the download in its place (a control is always heard as its type, whatever role it is given).
    Accessible.role: Accessible.Button
    Accessible.ignored: !hasLessons
    Accessible.name: controller ? controller.continueName : ""
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Keys.onRightPressed: lessonsButton.forceActiveFocus(Qt.TabFocusReason)
    Keys.onUpPressed: if (above) above.forceActiveFocus(Qt.TabFocusReason)
    Keys.onDownPressed: if (below) below.forceActiveFocus(Qt.TabFocusReason)
    onClicked: if (hasLessons) controller.continueReading()

    background: Item {
        DashboardSurface {
            objectName: "continueFrame"
            anchors.fill: parent
            radius: card.look.radius || 16
            surfaceColor: card.hovered ? Theme.cardHovered : Theme.card
            outlineColor: Theme.cardOutline
            shadowColor: Theme.cardShadow
            shadowBlur: card.look.cardShadow ? card.look.cardShadow.blur : 12
            shadowOffsetX: card.look.cardShadow ? card.look.cardShadow.offsetX : 0
            shadowOffsetY: card.look.cardShadow ? card.look.cardShadow.offsetY : 4
        }
        Rectangle {
            objectName: "continueFocusRing"
            anchors.fill: parent
            anchors.margins: -4
            radius: (card.look.radius || 16) + 4
            color: "transparent"
            border.width: 3
            border.color: Theme.accent
            visible: card.visualFocus
        }
    }

    contentItem: RowLayout {
        spacing: 16

        // A book on a soft accent tile.
        Rectangle {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: (card.look.imageSize || 52) + 4
            implicitHeight: implicitWidth
            radius: (card.look.radius || 16) - 4
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
            IconImage {
                objectName: "continueImage"
                anchors.centerIn: parent
                width: parent.width * 0.6
                height: width
                sourceSize: Qt.size(width * 2, height * 2)
                source: "../ui/assets/images/Lessons.png"
                color: Theme.accent
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 4
            Label {
                objectName: "continueTitle"
                Layout.fillWidth: true
                text: card.texts.title || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.accent
                font.family: "Segoe UI"
                font.pixelSize: card.look.titleSize || 14
                font.letterSpacing: card.look.textSpacing || 0
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "continuePlace"
                Layout.fillWidth: true
                text: card.hasLessons ? (card.controller ? card.controller.continuePlace : "") : (card.texts.noLessons || "")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textOnSurface
                font.family: "Segoe UI"
                font.pixelSize: card.look.welcomeSize || 18
                font.letterSpacing: card.look.textSpacing || 0
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "continueDetail"
                Layout.fillWidth: true
                visible: text.length > 0
                text: card.hasLessons && card.controller ? card.controller.continueDetail : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.fieldLabel
                font.family: "Segoe UI"
                font.pixelSize: card.look.titleSize || 14
                font.letterSpacing: card.look.textSpacing || 0
            }
        }

        CardAction {
            id: lessonsButton
            objectName: "lessonsButton"
            visible: card.hasLessons
            filled: false
            text: card.texts.lessons || ""
            onClicked: card.controller.openLessons()
            Keys.onLeftPressed: card.forceActiveFocus(Qt.TabFocusReason)
        }
        CardAction {
            id: downloadButton
            objectName: "downloadLessonsButton"
            visible: !card.hasLessons
            text: card.texts.download || ""
            onClicked: card.controller.downloadLessons()
        }
    }

    // A pill-shaped action of the card: filled in the accent colour, or a tint of it. Tab reaches it,
    // Enter or Space presses it, and a ring shows while it has the keyboard focus.
    component CardAction: AbstractButton {
        id: action
        property bool filled: true
        Layout.alignment: Qt.AlignVCenter
        implicitHeight: Math.max(40, actionLabel.implicitHeight + 16)
        implicitWidth: actionLabel.implicitWidth + 32
        focusPolicy: Qt.StrongFocus
        activeFocusOnTab: visible
        hoverEnabled: true
        font.family: "Segoe UI"
        font.pixelSize: card.look.titleSize || 14
        font.letterSpacing: card.look.textSpacing || 0
        font.weight: Font.DemiBold

        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: clicked()
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Keys.onUpPressed: if (card.above) card.above.forceActiveFocus(Qt.TabFocusReason)
        Keys.onDownPressed: if (card.below) card.below.forceActiveFocus(Qt.TabFocusReason)

        background: Rectangle {
            radius: height / 2
            color: action.filled ? (action.pressed ? Qt.darker(Theme.actionButton, 1.15)
                                                   : action.hovered ? Qt.lighter(Theme.actionButton, 1.08)
                                                                    : Theme.actionButton)
                                 : action.pressed ? Theme.tonalButtonPressed
                                 : action.hovered ? Theme.tonalButtonHovered
                                                  : Theme.tonalButton
            Rectangle {
                objectName: action.objectName + "FocusRing"
                anchors.fill: parent
                anchors.margins: -4
                radius: height / 2
                color: "transparent"
                border.width: 3
                border.color: Theme.accent
                visible: action.visualFocus
            }
        }
        contentItem: Label {
            id: actionLabel
            text: action.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font: action.font
            color: action.filled ? "white" : Theme.tonalButtonText
        }
    }
}
