import QtQuick
import QtQuick.Controls
import Zuv1

// The floating message bar at the bottom of the window.
Rectangle {
    id: bar
    objectName: "toastBar"
    readonly property var toasts: app.toasts
    parent: Overlay.overlay
    z: 1000
    visible: toasts.visible
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 24
    width: Math.min(parent ? parent.width - 32 : 400, Math.max(240, label.implicitWidth + 40))
    height: label.implicitHeight + 28
    radius: 8
    // "admin-success": the administration screens' status green, with dark text to stay legible.
    readonly property bool light: toasts.kind === "admin-success"
    // Screen readers announce it as it shows.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: toasts.message
    color: toasts.kind === "error" ? Theme.toastError : toasts.kind === "success" ? Theme.toastSuccess
         : light ? Theme.adminActive : Theme.toastInfo

    Label {
        id: label
        objectName: "toastText"
        anchors.centerIn: parent
        width: parent.width - 40
        text: bar.toasts.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: bar.light ? Theme.toastOnAdminSuccess : "white"
        font.family: "Lato"
        font.pixelSize: 15
    }
}
