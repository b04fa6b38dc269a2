import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuv1

// The review's notification, laid over the top of the screen: an information icon, the message
// and a close button. The controller says what to show and when to hide; this item only animates:
// a new notification (a new serial) slides down from one height above while it fades in, replacing
// the one on screen at once; when the controller turns it to hiding, the same animation runs
// backwards and the controller hears when it is done.
Item {
    id: note
    objectName: "mcqNotification"
    property var controller
    property var labels: ({})
    // 0 above its place and transparent, 1 in place.
    property real progress: 0
    property int shownSerial: -1
    property int hidingSerial: -1
    readonly property int animationMs: 300

    visible: shownSerial >= 0
    opacity: progress
    implicitHeight: frame.implicitHeight
    height: implicitHeight
    transform: Translate { y: -(1 - note.progress) * note.height }

    Accessible.role: Accessible.AlertMessage
    Accessible.name: message.text

    NumberAnimation {
        id: showAnimation
        target: note
        property: "progress"
        from: 0
        to: 1
        duration: note.animationMs
        easing.type: Easing.OutCubic
    }
    // Backwards: the ease-out run in reverse is an ease-in from where the notification stands.
    NumberAnimation {
        id: hideAnimation
        target: note
        property: "progress"
        to: 0
        duration: note.animationMs
        easing.type: Easing.InCubic
        onFinished: {
            const serial = note.hidingSerial
            note.shownSerial = -1
            if (note.controller)
                note.controller.notificationHidden(serial)
        }
    }

    function sync() {
        if (!controller || !controller.notificationVisible) {
            showAnimation.stop()
            hideAnimation.stop()
            progress = 0
            shownSerial = -1
            return
        }
        if (controller.notificationSerial !== shownSerial) {
            // A newer one replaces the one on screen without hiding it first.
            hideAnimation.stop()
            shownSerial = controller.notificationSerial
            hidingSerial = -1
            showAnimation.restart()
        }
        if (controller.notificationHiding && hidingSerial !== shownSerial) {
            showAnimation.stop()
            hidingSerial = shownSerial
            hideAnimation.from = progress
            hideAnimation.duration = Math.max(1, Math.round(animationMs * progress))
            hideAnimation.restart()
        }
    }
    Connections {
        target: note.controller
        function onNotificationChanged() { note.sync() }
    }
    Component.onCompleted: sync()

    Rectangle {
        id: frame
        anchors.left: parent.left
        anchors.right: parent.right
        implicitHeight: Math.max(52, content.implicitHeight + 20)
        radius: 12
        color: Theme.notificationBackground
        border.width: 1
        border.color: Theme.shade(Qt.rgba(0x7C / 255, 0x3A / 255, 0xED / 255, 0.25), Qt.rgba(1, 1, 1, 0.12))

        // A soft shadow under the card.
        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.topMargin: 3
            anchors.bottomMargin: -3
            radius: parent.radius
            color: Theme.shade(Qt.rgba(0, 0, 0, 0.12), Qt.rgba(0, 0, 0, 0.40))
        }

        RowLayout {
            id: content
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 6
            spacing: 12
            McqIcon {
                objectName: "mcqNotificationIcon"
                Layout.alignment: Qt.AlignVCenter
                name: "info"
                size: 22
                color: Theme.shade("#7C3AED", "#A78BFA")
            }
            Label {
                id: message
                objectName: "mcqNotificationMessage"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: note.controller ? note.controller.notificationMessage : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: "Lato"
                font.pixelSize: 14
                color: Theme.notificationText
            }
            McqIconButton {
                objectName: "mcqNotificationClose"
                Layout.alignment: Qt.AlignVCenter
                iconName: "close"
                iconSize: 18
                iconColor: Theme.shade("#6B7280", "#CBD5E1")
                accessibleName: note.labels.closeNotification || ""
                onClicked: if (note.controller) note.controller.closeNotification()
            }
        }
    }
}
