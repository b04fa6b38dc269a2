import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Zuv1

// One card of the administrator's home: its image tinted in the accent colour over its title, on a
// rounded card. The whole card is one button: a tap, Enter or Space runs it. A ring in the accent
// colour shows the keyboard focus.
AbstractButton {
    id: card
    property string title
    property url imageSource
    property bool compact: false
    readonly property int imageSize: compact ? 44 : 52
    readonly property bool imageFailed: image.status === Image.Error

    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    hoverEnabled: true
    leftPadding: 8
    rightPadding: 8
    topPadding: compact ? 12 : 16
    bottomPadding: compact ? 12 : 16

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    scale: pressed ? 0.97 : 1
    Behavior on scale { NumberAnimation { duration: 90 } }

    background: Item {
        Card {
            objectName: "adminCardFrame"
            anchors.fill: parent
            surfaceColor: card.hovered ? Qt.tint(Theme.adminCard, Qt.rgba(Theme.adminAccent.r, Theme.adminAccent.g,
                                                                              Theme.adminAccent.b, 0.05))
                                       : Theme.adminCard
            outlineColor: Theme.adminCardOutline
            outlineWidth: 1
        }
        Rectangle {
            objectName: "focusRing"
            anchors.fill: parent
            anchors.margins: -4
            radius: Theme.cardRadius + 4
            color: "transparent"
            border.width: 3
            border.color: Theme.adminAccent
            visible: card.visualFocus
        }
    }

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            width: parent.width
            spacing: card.compact ? 8 : 12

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
                    color: Theme.adminAccent
                    visible: !card.imageFailed
                }
                // In place of an image that could not be loaded.
                Rectangle {
                    objectName: "cardImageError"
                    anchors.fill: parent
                    visible: card.imageFailed
                    radius: width / 2
                    color: Theme.adminImageError
                    Label {
                        anchors.centerIn: parent
                        text: "!"
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: "Lato"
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
                color: Theme.adminText
                font.family: "Segoe UI"
                font.pixelSize: card.compact ? 12 : 14
                font.weight: Font.DemiBold
            }
        }
    }
}
