import QtQuick
import Zuv1

// The ring that shows which control has the keyboard focus, the same on every screen: 2 px in the
// theme's focus colour, drawn round its parent with a gap, so it stands out against a filled
// control and the page alike and moves or resizes nothing. Put it inside the control (or its
// background) and bind shown to the control's visualFocus.
Rectangle {
    property bool shown: false
    // The corner radius of what it surrounds; the ring follows it at its distance.
    property real baseRadius: 0
    readonly property real gap: 3
    anchors.fill: parent
    anchors.margins: -gap
    radius: baseRadius > 0 ? baseRadius + gap : 0
    color: "transparent"
    border.width: 2
    border.color: Theme.focusRing
    visible: shown
    z: 1
}
