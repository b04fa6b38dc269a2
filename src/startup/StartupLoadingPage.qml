import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zuv1

// Logo and spinner while the application state is restored.
Rectangle {
    id: root
    property var controller
    color: Theme.startupBackground
    readonly property real shorter: Math.min(width, height)

    Column {
        anchors.centerIn: parent
        spacing: root.height * 0.04
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "../ui/assets/images/ZUVlogo.png"
            width: Math.max(80, Math.min(200, root.shorter * 0.35))
            fillMode: Image.PreserveAspectFit
        }
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: true
            width: Math.max(100, Math.min(180, root.shorter * 0.30))
            height: width
            Material.accent: Theme.startupSpinner
        }
    }
}
