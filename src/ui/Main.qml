import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zuv1

// The window: shows the navigator's top page, the dialog host and the message bar.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: app.title
    width: 1100
    height: 760
    minimumWidth: 360
    minimumHeight: 420
    visible: true
    color: Theme.pageBackground

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.accent
    Material.background: Theme.pageBackground
    Material.foreground: Theme.textOnSurface

    Binding {
        target: Theme
        property: "dark"
        value: app.theme.darkMode
    }

    Loader {
        id: pageLoader
        objectName: "pageLoader"
        anchors.fill: parent
        focus: true
    }

    function showTopPage() {
        const page = app.navigator.currentPage
        pageLoader.source = ""
        if (page)
            pageLoader.setSource(Qt.resolvedUrl("../" + page.viewName), { controller: page })
    }

    Connections {
        target: app.navigator
        function onCurrentPageChanged() { window.showTopPage() }
    }
    Component.onCompleted: {
        Theme.animated = true
        showTopPage()
    }

    // The dialog host is made when the first dialog opens, not before the first frame: the start-up
    // screen usually shows none. Once made it stays.
    Loader {
        id: dialogHostLoader
        objectName: "dialogHostLoader"
        active: false
        readonly property bool wanted: app.dialogs.open
        onWantedChanged: if (wanted) active = true
        Component.onCompleted: if (wanted) active = true
        sourceComponent: Component {
            DialogHost {}
        }
    }
    // The message bar likewise, when the first message shows: it is the only text the start-up
    // screen would carry, and its label alone would load the fonts before the first frame.
    Loader {
        id: toastBarLoader
        objectName: "toastBarLoader"
        active: false
        readonly property bool wanted: app.toasts.visible
        onWantedChanged: if (wanted) active = true
        Component.onCompleted: if (wanted) active = true
        sourceComponent: Component {
            ToastBar {}
        }
    }
}
