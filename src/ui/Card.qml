import QtQuick
import Zuv1

// A card of the theme: a rounded surface with a thin outline, lifted by the theme's elevation. The
// shadow is a soft halo in the theme's shadow colour, moved down by half the elevation as light from
// above would cast it. Children go on the surface.
Item {
    id: card
    default property alias content: surface.data
    // The surface and its outline; the theme's card look unless a screen has its own.
    property color surfaceColor: Theme.card
    property color outlineColor: Theme.cardOutline
    property int outlineWidth: Theme.cardOutlineWidth
    readonly property int elevation: Theme.cardElevation
    readonly property color shadowColor: Theme.cardShadow
    readonly property int radius: Theme.cardRadius
    // How far the shadow reaches beyond the card's edges, and how far down it is moved.
    readonly property int shadowSpread: elevation * 2
    readonly property real shadowOffset: elevation / 2

    // Rings that grow by one unit each: where they overlap the shadow is densest, so it fades
    // from the edge outwards. Each ring's alpha is chosen so that where all of them overlap, next
    // to the card, together they cover exactly as much as the theme's shadow colour.
    readonly property real ringAlpha: 1 - Math.pow(1 - shadowColor.a, 1 / shadowSpread)
    Repeater {
        model: card.shadowSpread
        Rectangle {
            required property int index
            readonly property int grow: index + 1
            x: -grow
            y: card.shadowOffset - grow
            width: card.width + 2 * grow
            height: card.height + 2 * grow
            radius: card.radius + grow
            color: Qt.rgba(card.shadowColor.r, card.shadowColor.g, card.shadowColor.b, card.ringAlpha)
        }
    }

    Rectangle {
        id: surface
        objectName: "cardSurface"
        z: 1
        anchors.fill: parent
        radius: card.radius
        color: card.surfaceColor
        border.color: card.outlineColor
        border.width: card.outlineWidth
    }
}
