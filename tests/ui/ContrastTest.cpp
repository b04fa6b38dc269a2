// Text contrast of the theme: every pair of a text colour and the background it is drawn on, in both
// themes, reaches the 4.5:1 of WCAG 2 for body text. The pairs whose colours the design fixes (the
// hint text on white, the status badges on their tints, white on the dark theme's light violet, ...)
// are listed as known, with their ratio printed; a known pair that reaches 4.5:1 fails too, so the
// list says only what is true.
#include "KeyboardAccess.h"
#include "UiHarness.h"
#include "dashboard/GradeAdaptiveStyle.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <cstdio>

namespace {

// A colour of the theme by property name, or a literal "#RRGGBB", at an opacity over another colour
// (a translucent text or a tint is seen as it blends with what is under it).
struct Paint {
    const char *colour;
    double opacity = 1.0;
    const char *over = nullptr;
};

struct Pair {
    const char *name;
    Paint text;
    Paint background;
};

// The text colours of the theme on the backgrounds the views draw them on.
const Pair kPairs[] = {
    // Material roles.
    {"on primary / primary", {"textOnPrimary"}, {"primary"}},
    {"on secondary / secondary", {"textOnSecondary"}, {"secondary"}},
    {"on error / error", {"textOnError"}, {"error"}},
    {"on surface / surface", {"textOnSurface"}, {"surface"}},
    {"on surface / card", {"textOnSurface"}, {"card"}},
    {"on surface / page background", {"textOnSurface"}, {"pageBackground"}},
    {"on background / background", {"textOnBackground"}, {"background"}},
    {"accent / surface", {"accent"}, {"surface"}},
    {"accent / page background", {"accent"}, {"pageBackground"}},
    // Text fields and the sign-in button.
    {"field text / field fill", {"textOnSurface"}, {"fieldFill"}},
    {"field label / field fill", {"fieldLabel"}, {"fieldFill"}},
    {"field hint / field fill", {"fieldHint"}, {"fieldFill"}},
    {"error text / field fill", {"error"}, {"fieldFill"}},
    {"action button text / action button", {"textOnPrimary"}, {"actionButton"}},
    // Dialogs.
    {"dialog title / dialog", {"dialogTitle"}, {"dialogBackground"}},
    {"dialog text / dialog", {"dialogText", 1.0, "dialogBackground"}, {"dialogBackground"}},
    {"dialog text / details", {"dialogText", 1.0, "dialogDetailsBackground"}, {"dialogDetailsBackground"}},
    {"dialog action / dialog", {"dialogAction"}, {"dialogBackground"}},
    {"filled dialog button", {"#FFFFFF"}, {"dialogAction"}},
    {"destructive action / dialog", {"destructive"}, {"dialogBackground"}},
    {"start-up dialog action / dialog", {"startupDialogAction"}, {"dialogBackground"}},
    // The administration screens.
    {"admin text / admin background", {"adminText"}, {"adminBackground"}},
    {"admin text / admin card", {"adminText"}, {"adminCard"}},
    {"admin muted text / admin background", {"adminMutedText"}, {"adminBackground"}},
    {"admin muted text / admin card", {"adminMutedText"}, {"adminCard"}},
    {"admin accent / admin background", {"adminAccent"}, {"adminBackground"}},
    {"admin accent / admin card", {"adminAccent"}, {"adminCard"}},
    {"admin button text / admin accent", {"#FFFFFF"}, {"adminAccent"}},
    {"admin header text / gradient start", {"#FFFFFF", 0.9, "adminGradientStart"}, {"adminGradientStart"}},
    {"admin header text / gradient end", {"#FFFFFF", 0.9, "adminGradientEnd"}, {"adminGradientEnd"}},
    {"image error mark / its circle", {"#FFFFFF"}, {"imageError"}}, // both homes' cards
    {"active badge", {"adminActive"}, {"adminActive", 0.10, "adminCard"}},
    {"locked badge", {"adminLocked"}, {"adminLocked", 0.10, "adminCard"}},
    {"confirm unlock button", {"#FFFFFF"}, {"adminActive"}},
    {"confirm lock button", {"#FFFFFF"}, {"adminLocked"}},
    {"dialog title / admin dialog", {"dialogTitle"}, {"adminDialogBackground"}},
    {"dialog text / admin dialog", {"dialogText", 1.0, "adminDialogBackground"}, {"adminDialogBackground"}},
    {"dialog action / admin dialog", {"dialogAction"}, {"adminDialogBackground"}},
    {"destructive action / admin dialog", {"destructive"}, {"adminDialogBackground"}},
    {"success frame text / its frame", {"successFrameText"}, {"successFrame"}},
    {"read-only field text / its fill", {"adminReadOnlyText"}, {"adminReadOnlyFill"}},
    {"read-only field label / admin card", {"adminReadOnlyText"}, {"adminCard"}},
    {"read-only field label / admin background", {"adminReadOnlyText"}, {"adminBackground"}},
    // The learner's home: the continue-reading card's tonal button.
    {"tonal button text / tonal button", {"tonalButtonText"}, {"tonalButton", 1.0, "card"}},
    {"tonal button text / hovered tonal button", {"tonalButtonText"}, {"tonalButtonHovered", 1.0, "cardHovered"}},
    {"tonal button text / pressed tonal button", {"tonalButtonText"}, {"tonalButtonPressed", 1.0, "cardHovered"}},
    // The study screens (the MCQ review, the reader): page, bars (the surface), question and notification.
    {"text / study page", {"textOnSurface"}, {"studyPage"}},
    {"muted text / study page", {"studyMutedText"}, {"studyPage"}},
    {"muted text / study bar", {"studyMutedText"}, {"surface"}},
    {"error message / study page", {"studyError"}, {"studyPage"}},
    {"kept count / study page", {"successText"}, {"studyPage"}},
    {"kept badge / study bar", {"successText"}, {"success", 0.15, "surface"}},
    {"correct badge, keep button, success tick", {"#FFFFFF"}, {"success"}},
    {"option text / first option shade", {"textOnSurface"}, {"optionShadeA"}},
    {"option text / second option shade", {"textOnSurface"}, {"optionShadeB"}},
    {"notification text / notification", {"notificationText"}, {"notificationBackground"}},
    // The lesson download, the sync recovery and the exam upload.
    {"progress screen text / its background", {"progressText", 1.0, "progressBackground"}, {"progressBackground"}},
    // The bottom message bar.
    {"message bar: error", {"#FFFFFF"}, {"toastError"}},
    {"message bar: success", {"#FFFFFF"}, {"toastSuccess"}},
    {"message bar: information", {"#FFFFFF"}, {"toastInfo"}},
    {"message bar: administration success", {"toastOnAdminSuccess"}, {"adminActive"}},
};

// Pairs below 4.5:1 whose colours the design fixes, by name and theme.
struct Known {
    const char *pair;
    bool dark;
};
const Known kKnown[] = {
    // White on the secondary violet and on the error red, the fixed Material roles of the light theme.
    {"on secondary / secondary", false},
    {"on error / error", false},
    // The hint text's grey on the field's white, and on the dark field.
    {"field hint / field fill", false},
    {"field hint / field fill", true},
    // The error red on white, and the MCQ review's light red error message on its light page.
    {"error text / field fill", false},
    {"error message / study page", false},
    // White on the dark theme's violet accent (filled buttons, the header's gradient).
    {"filled dialog button", true},
    {"admin button text / admin accent", true},
    {"admin header text / gradient start", true},
    {"admin header text / gradient end", true},
    // The status colours: badges on their own tint, and white on the filled Confirm buttons.
    {"active badge", false},
    {"locked badge", false},
    {"confirm unlock button", false},
    {"confirm unlock button", true},
    {"confirm lock button", false},
    {"confirm lock button", true},
};

class Contrast : public ui::Harness {
protected:
    void SetUp() override {
        ui::Harness::SetUp();
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine);
        component.setData("import QtQml\nimport Zuv1\nQtObject { readonly property QtObject theme: Theme }", QUrl());
        m_holder.reset(component.create());
        ASSERT_NE(m_holder, nullptr) << component.errorString().toStdString();
        m_theme = m_holder->property("theme").value<QObject *>();
        ASSERT_NE(m_theme, nullptr);
    }

    void setDark(bool dark) {
        m_theme->setProperty("dark", dark);
        ASSERT_EQ(m_theme->property("darkness").toDouble(), dark ? 1.0 : 0.0);
    }

    QColor opaque(const Paint &paint) const {
        QColor colour = paint.colour[0] == '#' ? QColor(QString::fromLatin1(paint.colour))
                                               : m_theme->property(paint.colour).value<QColor>();
        EXPECT_TRUE(colour.isValid()) << paint.colour;
        const double alpha = colour.alphaF() * paint.opacity;
        if (alpha >= 1.0) return colour;
        // Translucent: blended over what is under it (the theme gives no translucent backgrounds
        // without saying what they lie on).
        EXPECT_NE(paint.over, nullptr) << paint.colour << " is translucent; say what it lies on";
        const QColor under = paint.over ? opaque(Paint{paint.over}) : QColor(Qt::white);
        return QColor::fromRgbF(colour.redF() * alpha + under.redF() * (1 - alpha),
                                colour.greenF() * alpha + under.greenF() * (1 - alpha),
                                colour.blueF() * alpha + under.blueF() * (1 - alpha));
    }

    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_holder;
    QObject *m_theme = nullptr;
};

TEST_F(Contrast, EveryTextOnItsBackgroundReachesFourAndAHalfToOneUnlessTheDesignFixesIt) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setDark(dark);
        for (const Pair &pair : kPairs) {
            const QColor text = opaque(pair.text), background = opaque(pair.background);
            const double ratio = ui::contrastRatio(text, background);
            const bool known = std::any_of(std::begin(kKnown), std::end(kKnown), [&](const Known &k) {
                return k.dark == dark && QByteArray(k.pair) == pair.name;
            });
            if (known) {
                std::printf("known pair below 4.5:1, %s theme: %s (%s on %s): %.2f:1\n", dark ? "dark" : "light",
                            pair.name, qPrintable(text.name()), qPrintable(background.name()), ratio);
                EXPECT_LT(ratio, 4.5) << pair.name << " now reaches 4.5:1: take it off the known list";
            } else {
                EXPECT_GE(ratio, 4.5) << pair.name << ": " << text.name().toStdString() << " on "
                                      << background.name().toStdString() << " is only " << ratio << ":1";
            }
        }
    }
}

// The learner's greeting card: white text (the greeting at 90 %) on either end of its violet gradient,
// whose saturation each grade scales.
TEST_F(Contrast, TheGreetingReadsOnEveryGradesGreetingCard) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setDark(dark);
        for (const char *grade : {"1", "4", "7", "10"}) {
            const GradeAdaptiveStyle style = GradeAdaptiveStyle::fromGrade(QString::fromLatin1(grade));
            for (const char *end : {"dashboardGradientStart", "dashboardGradientEnd"}) {
                const std::optional<Rgba> colour =
                    Rgba::fromText(m_theme->property(end).value<QColor>().name(QColor::HexArgb));
                ASSERT_TRUE(colour) << end;
                const Rgba adapted = style.adaptGradientColor(*colour);
                const QColor background = QColor::fromRgbF(adapted.r, adapted.g, adapted.b);
                const QColor greeting = QColor::fromRgbF(0.9 + 0.1 * background.redF(), 0.9 + 0.1 * background.greenF(),
                                                         0.9 + 0.1 * background.blueF());
                for (const QColor &text : {greeting, QColor(Qt::white)})
                    EXPECT_GE(ui::contrastRatio(text, background), 4.5)
                        << "grade " << grade << ", " << end << ": " << text.name().toStdString() << " on "
                        << background.name().toStdString();
            }
        }
    }
}

// The known list names only pairs of the table.
TEST_F(Contrast, EveryKnownPairIsInTheTable) {
    for (const Known &k : kKnown)
        EXPECT_TRUE(std::any_of(std::begin(kPairs), std::end(kPairs), [&](const Pair &pair) {
            return QByteArray(k.pair) == pair.name;
        })) << k.pair;
}

} // namespace
