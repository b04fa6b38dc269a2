import QtQuick
import Zuv1

// A rounded surface of the learner's home with a thin outline and a soft shadow whose blur radius
// and offset the grade's style sets. The shadow is a halo of rings that grow by one unit each, so
// it is densest next to the surface and fades outwards; where all rings overlap they cover exactly
// as much as shadowColor. Children go on the surface.
Item {
    id: frame
    default property alias content: surface.data
    property color surfaceColor: Theme.card
    property color outlineColor: Theme.cardOutline
    property real outlineWidth: 1
    property real radius: 16
    property color shadowColor: Theme.cardShadow
    property real shadowBlur: 12
    property real shadowOffsetX: 0
    property real shadowOffsetY: 4

    readonly property int rings: Math.max(0, Math.round(shadowBlur / 2))
    readonly property real ringAlpha: rings > 0 ? 1 - Math.pow(1 - shadowColor.a, 1 / rings) : 0

    Repeater {
        model: frame.rings
        Rectangle {
            required property int index
            readonly property int grow: index + 1
            x: frame.shadowOffsetX - grow
            y: frame.shadowOffsetY - grow
            width: frame.width + 2 * grow
            height: frame.height + 2 * grow
            radius: frame.radius + grow
            color: Qt.rgba(frame.shadowColor.r, frame.shadowColor.g, frame.shadowColor.b, frame.ringAlpha)
        }
    }

    Rectangle {
        id: surface
        objectName: "surface"
        z: 1
        anchors.fill: parent
        radius: frame.radius
        color: frame.surfaceColor
        border.color: frame.outlineColor
        border.width: frame.outlineWidth
    }
}
