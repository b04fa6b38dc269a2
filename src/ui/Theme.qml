pragma Singleton
import QtQuick

// The two themes of the application. Every view takes its colours from here, so toggling the theme
// recolours every open screen at once.
QtObject {
    // Bound by the window to ThemeProvider.darkMode.
    property bool dark: true

    readonly property color primary: dark ? "#4C1D95" : "#7C3AED"
    readonly property color textOnPrimary: "#FFFFFF"
    readonly property color secondary: dark ? "#5B21B6" : "#A855F7"
    readonly property color textOnSecondary: "#FFFFFF"
    readonly property color error: "#F87171"
    readonly property color textOnError: dark ? "#000000" : "#FFFFFF"
    readonly property color surface: dark ? "#242938" : "#FFFFFF"
    readonly property color textOnSurface: dark ? "#E5E7EB" : "#1F2937"
    readonly property color background: dark ? "#121212" : "#FFFFFF"
    readonly property color textOnBackground: dark ? "#FFFFFF" : "#000000"
    readonly property color pageBackground: dark ? "#1A1D29" : "#E0E7FF"
    readonly property color card: dark ? "#242938" : "#FFFFFF"
    readonly property color cardShadow: dark ? Qt.rgba(0, 0, 0, 0.30) : Qt.rgba(0x7C / 255, 0x3A / 255, 0xED / 255, 0.12)
    readonly property color cardOutline: dark ? Qt.rgba(0x66 / 255, 0x7E / 255, 0xEA / 255, 0.20) : Qt.rgba(0x7C / 255, 0x3A / 255, 0xED / 255, 0.15)
    readonly property int cardOutlineWidth: 2
    readonly property int cardElevation: 4
    readonly property int cardRadius: 16
    readonly property color fieldFill: dark ? "#242938" : "#FFFFFF"
    readonly property color fieldBorder: dark ? Qt.rgba(0x66 / 255, 0x7E / 255, 0xEA / 255, 0.30) : Qt.rgba(0x7C / 255, 0x3A / 255, 0xED / 255, 0.30)
    readonly property color fieldBorderFocused: dark ? "#667EEA" : "#7C3AED"
    readonly property color fieldErrorBorder: "#F87171"
    readonly property int fieldBorderFocusedWidth: 2
    readonly property int fieldRadius: 8
    readonly property int fieldPadding: 16
    readonly property color fieldLabel: dark ? "#9CA3AF" : "#6B7280"
    readonly property color fieldHint: dark ? "#6B7280" : "#9CA3AF"

    // Dialogs share one look.
    readonly property color dialogBackground: dark ? "#242938" : "#FFFFFF"
    readonly property color dialogTitle: dark ? "#FFFFFF" : "#000000"
    readonly property color dialogText: dark ? Qt.rgba(1, 1, 1, 0.70) : Qt.rgba(0, 0, 0, 0.87)
    readonly property color dialogAction: dark ? "#A78BFA" : "#7C3AED"
    readonly property color destructive: "#DC2626"

    readonly property int themeAnimationMs: 200

    // Roboto Mono where it is installed, else the platform's own fixed-width face.
    readonly property string monoFamily: {
        const installed = Qt.fontFamilies()
        for (const family of ["Roboto Mono", "DejaVu Sans Mono", "Consolas", "Courier New"])
            if (installed.indexOf(family) >= 0)
                return family
        return "monospace"
    }
}
