import QtQuick
import Zuv1
import Zuv1.Items

// The logo and a spinner while the application state is restored; the controller moves on by itself.
Rectangle {
    id: root
    objectName: "startupScreen"
    property var controller
    color: Theme.startupBackground
    readonly property real shorter: Math.min(width, height)

    Item {
        anchors.fill: parent
        anchors.margins: 16

        Column {
            anchors.centerIn: parent
            spacing: root.height * 0.04

            Image {
                objectName: "startupLogo"
                anchors.horizontalCenter: parent.horizontalCenter
                source: "../ui/assets/images/ZUVlogo.png"
                width: Math.max(80, Math.min(200, root.shorter * 0.35))
                fillMode: Image.PreserveAspectFit
                smooth: true
            }

            // A circular indeterminate spinner with a stroke of its own width (the style's spinner
            // derives its stroke from its size).
            Item {
                id: spinner
                objectName: "startupSpinner"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.max(100, Math.min(180, root.shorter * 0.30))
                height: width
                readonly property int strokeWidth: 5
                readonly property color color: Theme.startupSpinner

                ArcSpinner {
                    objectName: "startupArc"
                    anchors.fill: parent
                    color: spinner.color
                    strokeWidth: spinner.strokeWidth
                    RotationAnimator on rotation {
                        from: 0
                        to: 360
                        duration: 1200
                        loops: Animation.Infinite
                        running: root.visible
                    }
                }
            }
        }
    }
}
