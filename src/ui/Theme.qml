pragma Singleton
import QtQuick

// The two themes of the application. Every view takes its colours from here, so toggling the theme
// recolours every open screen at once. The colours themselves glide from one theme to the other over
// themeAnimationMs: one animated value, `darkness`, drives them all, and every binding follows it.
QtObject {
    id: theme

    // Bound by the window to ThemeProvider.darkMode.
    property bool dark: true

    readonly property int themeAnimationMs: 200

    // Set by the window once its first theme is in place: that one shows at once, later changes glide.
    property bool animated: false

    // 0 in the light theme, 1 in the dark one, in between while the theme changes.
    property real darkness: dark ? 1 : 0
    Behavior on darkness {
        enabled: theme.animated
        NumberAnimation { duration: theme.themeAnimationMs }
    }

    // The colour of the current theme, given its light and dark value (a colour or a colour name).
    function shade(lightValue, darkValue) {
        const from = typeof lightValue === "string" ? Qt.color(lightValue) : lightValue
        const to = typeof darkValue === "string" ? Qt.color(darkValue) : darkValue
        const t = darkness
        if (t <= 0)
            return from
        if (t >= 1)
            return to
        return Qt.rgba(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                       from.a + (to.a - from.a) * t)
    }

    readonly property color primary: shade("#7C3AED", "#4C1D95")
    readonly property color textOnPrimary: "#FFFFFF"
    readonly property color secondary: shade("#A855F7", "#5B21B6")
    readonly property color textOnSecondary: "#FFFFFF"
    readonly property color accent: shade("#7C3AED", "#A78BFA")
    readonly property color error: "#F87171"
    readonly property color textOnError: shade("#FFFFFF", "#000000")
    readonly property color surface: shade("#FFFFFF", "#242938")
    readonly property color textOnSurface: shade("#1F2937", "#E5E7EB")
    readonly property color background: shade("#FFFFFF", "#121212")
    readonly property color textOnBackground: shade("#000000", "#FFFFFF")
    readonly property color pageBackground: shade("#E0E7FF", "#1A1D29")

    // Cards: one surface colour, a 2 px outline, and a shadow of cardElevation under it.
    readonly property color card: shade("#FFFFFF", "#242938")
    readonly property color cardShadow: shade(Qt.rgba(0x7C / 255, 0x3A / 255, 0xED / 255, 0.12), Qt.rgba(0, 0, 0, 0.30))
    readonly property color cardOutline: shade(Qt.rgba(0x7C / 255, 0x3A / 255, 0xED / 255, 0.15),
                                               Qt.rgba(0x66 / 255, 0x7E / 255, 0xEA / 255, 0.20))
    readonly property int cardOutlineWidth: 2
    readonly property int cardElevation: 4
    readonly property int cardRadius: 16

    readonly property color fieldFill: shade("#FFFFFF", "#242938")
    readonly property color fieldBorder: shade(Qt.rgba(0x7C / 255, 0x3A / 255, 0xED / 255, 0.30),
                                               Qt.rgba(0x66 / 255, 0x7E / 255, 0xEA / 255, 0.30))
    readonly property color fieldBorderFocused: shade("#7C3AED", "#667EEA")
    readonly property color fieldErrorBorder: "#F87171"
    readonly property int fieldBorderFocusedWidth: 2
    readonly property int fieldRadius: 8
    readonly property int fieldPadding: 16
    readonly property color fieldLabel: shade("#6B7280", "#9CA3AF")
    readonly property color fieldHint: shade("#9CA3AF", "#6B7280")

    // The main action button, enabled and disabled.
    readonly property color actionButton: shade("#7C3AED", "#6D28D9")
    readonly property color actionButtonDisabled: shade("#A78BFA", "#4C1D95")

    // Dialogs share one look.
    readonly property color dialogBackground: shade("#FFFFFF", "#242938")
    readonly property color dialogTitle: shade("#000000", "#FFFFFF")
    readonly property color dialogText: shade(Qt.rgba(0, 0, 0, 0.87), Qt.rgba(1, 1, 1, 0.70))
    readonly property color dialogAction: shade("#7C3AED", "#A78BFA")
    readonly property color dialogDetailsBackground: shade("#F3F4F6", "#1A1D29")
    readonly property color dialogDivider: shade("#E0E0E0", "#616161")
    // The dark value is lightened just enough for 4.5:1 on the dark dialog.
    readonly property color destructive: shade("#DC2626", "#E76868")

    // The startup page.
    readonly property color startupBackground: shade("#FFFFFF", "#0F172A")
    readonly property color startupSpinner: shade("#5B21B6", "#C4B5FD")
    // The start-up's own dialog: a bold title and a bold action in the start-up's violet.
    readonly property color startupDialogAction: shade("#5B21B6", "#C4B5FD")

    // The administration screens' own look: a violet accent and gradient, their page background and
    // card surface, the red of an image that could not be loaded, and the status colours.
    readonly property color adminAccent: shade("#7C3AED", "#A78BFA")
    readonly property color adminGradientStart: shade("#7C3AED", "#A78BFA")
    readonly property color adminGradientEnd: shade("#6D28D9", "#8B5CF6")
    readonly property color adminBackground: shade("#F8F9FA", "#0F172A")
    readonly property color adminCard: shade("#FAFAFA", "#1E293B")
    readonly property color adminCardOutline: shade(Qt.rgba(0x7C / 255, 0x3A / 255, 0xED / 255, 0.12),
                                                    Qt.rgba(1, 1, 1, 0.08))
    readonly property color adminText: shade("#1F2937", "#F1F5F9")
    readonly property color adminMutedText: shade("#6B7280", "#94A3B8")
    readonly property color adminImageError: imageError
    // The ring round the control that has the keyboard focus (FocusRing), which must stand out
    // against the page, a card and a filled button alike.
    readonly property color focusRing: shade("#1F2937", "#F8FAFC")
    readonly property color adminFocusRing: focusRing
    // Status colours of a user profile: active (and unlocking) in green, locked (and locking) in red.
    readonly property color adminActive: "#34D399"
    readonly property color adminLocked: "#F87171"

    // The dialogs of the administration screens have the administration card's dark slate.
    readonly property color adminDialogBackground: shade("#FFFFFF", "#1E293B")
    // The grey of a read-only field: readable, yet plainly not for typing.
    readonly property color adminReadOnlyFill: shade("#E0E0E0", "#3A3A3A")
    readonly property color adminReadOnlyText: shade("#616161", "#B0B0B0")
    // The framed box of a success dialog (a profile created): pale green, dark green text.
    readonly property color successFrame: "#D4EDDA"
    readonly property color successFrameBorder: "#C3E6CB"
    readonly property color successFrameText: "#155724"

    // The round mark in place of an image that could not be loaded: dark enough in both themes for
    // the white mark on it to read at 4.5:1.
    readonly property color imageError: shade("#E91C0D", "#DA3A3A")

    // The learner's greeting card: a diagonal violet gradient under white text (the greeting at 90 %),
    // given here before the grade's saturation factor is applied. Deep enough in the light theme for
    // 4.5:1 at every grade's saturation.
    readonly property color dashboardGradientStart: shade("#7936ED", "#5B21B6")
    readonly property color dashboardGradientEnd: shade("#8F24F5", "#3B0764")
    // A card under the pointer: tinted with the accent.
    readonly property color cardHovered: Qt.tint(card, Qt.rgba(accent.r, accent.g, accent.b, 0.06))
    // A tonal button: a deeper (light theme) or paler (dark theme) shade of the accent as its text, on
    // a tint of the accent over the card that grows when hovered and pressed; the text reads on every
    // one of them, over a hovered card too.
    readonly property color tonalButtonText: shade("#6D28D9", "#C4B5FD")
    readonly property color tonalButton: Qt.rgba(accent.r, accent.g, accent.b, 0.08)
    readonly property color tonalButtonHovered: Qt.rgba(accent.r, accent.g, accent.b, 0.14)
    readonly property color tonalButtonPressed: Qt.rgba(accent.r, accent.g, accent.b, 0.20)

    // The learner's study screens (the MCQ review, the reader): their page, and their secondary text
    // on it and on their bars (the surface), a shade darker than the field label's grey to read on
    // the page.
    readonly property color studyPage: shade("#F5F6FA", "#1A1D29")
    readonly property color studyMutedText: shade("#666D7A", "#9CA3AF")
    // The MCQ review's error message, a light red in both themes.
    readonly property color studyError: shade("#EF5350", "#FF8A80")
    // The question's options, alternately.
    readonly property color optionShadeA: shade("#F3F4F6", "#2D3348")
    readonly property color optionShadeB: shade("#E5E7EB", "#374151")
    // The green of a correct answer, the Keep buttons and a success tick, with white on it; a darker
    // green in the dark theme. Green text (a count, a badge on the green's own tint): successText.
    readonly property color success: shade("#15803D", "#166534")
    readonly property color successText: shade("#166534", "#86EFAC")
    // The MCQ review's notification card.
    readonly property color notificationBackground: shade("#FFFFFF", "#2D3348")
    readonly property color notificationText: shade("#1F2937", "#F1F5F9")

    // The lesson download, the sync recovery and the exam upload: their background and text.
    readonly property color progressBackground: shade("#FAFAFA", "#1F2937")
    readonly property color progressText: shade(Qt.rgba(0, 0, 0, 0.87), Qt.rgba(1, 1, 1, 0.90))

    // The bottom message bar, by kind; white text but on the administration's green.
    readonly property color toastError: "#991B1B"
    readonly property color toastSuccess: "#166534"
    readonly property color toastInfo: "#323232"
    readonly property color toastOnAdminSuccess: "#064E3B"

    // Roboto Mono where it is installed, else the platform's own fixed-width face.
    readonly property string monoFamily: {
        const installed = Qt.fontFamilies()
        for (const family of ["Roboto Mono", "DejaVu Sans Mono", "Consolas", "Courier New"])
            if (installed.indexOf(family) >= 0)
                return family
        return "monospace"
    }
}
