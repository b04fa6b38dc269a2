import QtQuick
import Zuv1

// An administrator's screen that is not built yet: its header bar only.
Rectangle {
    id: root
    objectName: "adminPlaceholderPage"
    property var controller
    color: Theme.adminBackground

    AdminHeaderBar {
        width: parent.width
        title: root.controller ? root.controller.title : ""
        onBackClicked: root.controller.goBack()
    }
}
