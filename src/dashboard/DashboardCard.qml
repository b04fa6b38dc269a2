import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Zuv1

// One card of the learner's home: its image tinted violet over its title, on a rounded surface
// whose corner, shadow and title size follow the grade's style (look, from DashboardPage). The whole
// card is one button: a tap, Enter or Space runs it. A ring in the accent colour shows the
// keyboard focus.
AbstractButton {
    id: card
    property string title
    property url imageSource
    property var look: ({})
    readonly property int imageSize: look.imageSize || 52
    readonly property bool imageFailed: image.status === Image.Error

    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    hoverEnabled: true
    leftPadding: 8
    rightPadding: 8
    topPadding: 12
    bottomPadding: 12

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    scale: pressed ? 0.97 : 1
    Behavior on scale { NumberAnimation { duration: 90 } }

    background: Item {
        DashboardSurface {
            objectName: "cardFrame"
            anchors.fill: parent
            radius: card.look.radius || 16
            surfaceColor: card.hovered ? Qt.tint(Theme.card, Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.06))
                                       : Theme.card
            outlineColor: Theme.cardOutline
            shadowColor: Theme.cardShadow
            shadowBlur: card.look.cardShadow ? card.look.cardShadow.blur : 12
            shadowOffsetX: card.look.cardShadow ? card.look.cardShadow.offsetX : 0
            shadowOffsetY: card.look.cardShadow ? card.look.cardShadow.offsetY : 4
        }
        Rectangle {
            objectName: "focusRing"
            anchors.fill: parent
            anchors.margins: -4
            radius: (card.look.radius || 16) + 4
            color: "transparent"
            border.width: 3
            border.color: Theme.accent
            visible: card.visualFocus
        }
    }

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            width: parent.width
            spacing: card.look.titleGap || 12

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: card.imageSize
                height: card.imageSize
                IconImage {
                    id: image
                    objectName: "cardImage"
                    anchors.fill: parent
                    sourceSize: Qt.size(card.imageSize * 2, card.imageSize * 2)
                    source: card.imageSource
                    color: Theme.accent
                    visible: !card.imageFailed
                }
                // In place of an image that could not be loaded.
                Rectangle {
                    objectName: "cardImageError"
                    anchors.fill: parent
                    visible: card.imageFailed
                    radius: width / 2
                    color: Theme.imageError
                    Label {
                        anchors.centerIn: parent
                        text: "!"
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: "Segoe UI"
                        font.pixelSize: parent.height * 0.6
                        font.weight: Font.Bold
                    }
                }
            }

            Label {
                objectName: "cardTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: card.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.textOnSurface
                font.family: "Segoe UI"
                font.pixelSize: card.look.titleSize || 14
                font.letterSpacing: card.look.textSpacing || 0
                font.weight: Font.DemiBold
            }
        }
    }
}
