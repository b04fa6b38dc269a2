import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuv1

// The question on a card: its text, and under it one box per option shown, in letter order. The
// boxes alternate between two shades; the correct one has a green bar along its left edge.
Card {
    id: card
    objectName: "mcqQuestionCard"
    property string question
    // Each {"letter", "text", "correct", "shade"}, as the controller gives them.
    property var options: []
    property color correctColor: "#22C55E"
    implicitHeight: column.implicitHeight + 40

    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: card.width - 40
        spacing: 12

        Label {
            objectName: "mcqQuestion"
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            text: card.question
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: "Lato"
            font.pixelSize: 22
            font.weight: Font.DemiBold
            color: Theme.textOnSurface
        }

        Repeater {
            model: card.options
            delegate: Rectangle {
                id: box
                required property var modelData
                required property int index
                objectName: "mcqOption_" + index
                readonly property bool correct: modelData.correct === true
                readonly property int shade: modelData.shade
                Layout.fillWidth: true
                implicitHeight: optionText.implicitHeight + 28
                radius: 10
                clip: true
                color: shade === 0 ? Theme.optionShadeA : Theme.optionShadeB
                Accessible.role: Accessible.StaticText
                Accessible.name: optionText.text

                Rectangle {
                    objectName: "mcqOptionBar_" + box.index
                    visible: box.correct
                    width: 6
                    height: parent.height
                    color: card.correctColor
                }
                Label {
                    id: optionText
                    objectName: "mcqOptionText_" + box.index
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 18
                    anchors.rightMargin: 14
                    text: box.modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: "Lato"
                    font.pixelSize: 18
                    color: Theme.textOnSurface
                }
            }
        }
    }
}
