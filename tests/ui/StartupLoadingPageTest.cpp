// The start-up screen offscreen: the logo and spinner sizes and colours in both themes, and the
// recovery-failed dialog in both languages, closed by Enter on its way to the sign-in screen.
#include "startup/StartupLoadingPage.h"
#include "UiHarness.h"
#include "app/ArcSpinnerItem.h"
#include "foundation/DialogService.h"
#include "login/LoginScreen.h"
#include "session/ThemeProvider.h"
#include "session/UserProvider.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QtMath>

namespace {

// The start-up screen without its sequence, so it stays while the test looks at it.
using StillStartup = ui::Still<StartupLoadingPage>;

class StartupView : public ui::Harness {
protected:
    // The real start route first (with nothing cached it hands over to the sign-in screen), then a
    // start-up screen that stays.
    StillStartup *showStill() {
        start();
        EXPECT_TRUE(waitFor([&] { return context()->navigator().top<LoginScreen>() && pageItem(); }));
        auto page = makePage<StillStartup>(context().context());
        context()->navigator().replaceAll(page);
        EXPECT_TRUE(waitFor([&] { return item("startupScreen") != nullptr; }));
        return page.get();
    }
    QColor colour(const char *name, const char *property = "color") const {
        return item(name)->property(property).value<QColor>();
    }
};

TEST_F(StartupView, LogoAndSpinnerFollowTheShorterSide) {
    showStill();
    struct Size {
        QSize window;
        qreal logo, spinner;
    };
    // 35 % and 30 % of the shorter side, kept within 80..200 and 100..180 (the window's minimum size
    // keeps it above the lower bounds).
    for (const Size &s : {Size{{1280, 800}, 200, 180}, Size{{600, 480}, 168, 144}, Size{{440, 400}, 140, 120}}) {
        SCOPED_TRACE(s.window.width());
        m_window->resize(s.window);
        ASSERT_TRUE(waitFor([&] { return item("startupScreen")->height() == s.window.height(); }));
        EXPECT_EQ(item("startupLogo")->width(), s.logo);
        EXPECT_EQ(item("startupSpinner")->width(), s.spinner);
        EXPECT_EQ(item("startupSpinner")->height(), s.spinner);
        // A gap of 4 % of the height between them.
        const QQuickItem *logo = item("startupLogo");
        const qreal gap = item("startupSpinner")->y() - (logo->y() + logo->height());
        EXPECT_NEAR(gap, s.window.height() * 0.04, 0.01);
    }
    EXPECT_EQ(item("startupSpinner")->property("strokeWidth").toInt(), 5);
}

TEST_F(StartupView, ColoursOfBothThemes) {
    showStill();
    context()->themeProvider().toggleTheme(true);
    ASSERT_TRUE(waitFor([&] { return colour("startupScreen") == QColor("#0F172A"); }));
    EXPECT_EQ(colour("startupSpinner"), QColor("#C4B5FD"));
    context()->themeProvider().toggleTheme(false);
    ASSERT_TRUE(waitFor([&] { return colour("startupScreen") == QColor("#FFFFFF"); }));
    EXPECT_EQ(colour("startupSpinner"), QColor("#5B21B6"));
}

// The spinner's arc as painted in each theme: three quarters of a ring of the spinner's colour and
// stroke, from three o'clock clockwise to twelve, the quarter between twelve and three left empty.
TEST_F(StartupView, SpinnerPaintsThreeQuartersOfARingInTheThemeColour) {
    showStill();
    m_window->resize(1280, 800);
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        context()->themeProvider().toggleTheme(dark);
        const QColor expected(dark ? "#C4B5FD" : "#5B21B6");
        auto *arc = qobject_cast<ArcSpinnerItem *>(item("startupArc"));
        ASSERT_NE(arc, nullptr);
        ASSERT_TRUE(waitFor([&] { return arc->color() == expected && arc->width() == 180; }));
        EXPECT_EQ(arc->strokeWidth(), 5);

        QImage image(180, 180, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        arc->paint(&painter);
        painter.end();
        // Points at a radius around the centre, by clock angle; the stroke's centre line is at 87.5.
        const auto at = [&](qreal degreesClockwiseFromThree, qreal radius) {
            const qreal a = qDegreesToRadians(degreesClockwiseFromThree);
            return image.pixelColor(qRound(90 + radius * qCos(a)), qRound(90 + radius * qSin(a)));
        };
        const auto onRing = [&](qreal degrees) { return at(degrees, 87.5); };
        for (const qreal angle : {1.0, 45.0, 90.0, 180.0, 225.0, 269.0}) {
            SCOPED_TRACE(angle);
            EXPECT_EQ(onRing(angle).rgb(), expected.rgb());
            EXPECT_EQ(onRing(angle).alpha(), 255);
        }
        for (const qreal angle : {300.0, 315.0, 330.0})
            EXPECT_EQ(onRing(angle).alpha(), 0) << angle;
        EXPECT_EQ(image.pixelColor(90, 90).alpha(), 0);
        // The stroke is 5 wide: counted straight down and straight left from the centre.
        int down = 0, left = 0;
        for (int step = 0; step < 90; ++step) {
            down += image.pixelColor(90, 90 + step).alpha() >= 128;
            left += image.pixelColor(89 - step, 90).alpha() >= 128;
        }
        EXPECT_NEAR(down, 5, 1);
        EXPECT_NEAR(left, 5, 1);
    }
}

struct DialogCase {
    QVariant language; // the cached user's preferredlanguage
    QString title, footnote;
};

class RecoveryFailedDialog : public StartupView, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(RecoveryFailedDialog, ShowsItsTextsAndEnterLeadsToSignIn) {
    const DialogCase &c = GetParam();
    StillStartup *page = showStill();
    context()->userProvider().setUser(
        QVariantMap{{"user_id", qint64(12)}, {"username", "anna"}, {"preferredlanguage", c.language}}, std::nullopt);
    context()->themeProvider().toggleTheme(true);

    auto shown = page->launch(&StartupLoadingPage::_showRecoveryFailedDialog, QStringLiteral("The message."));
    ASSERT_TRUE(waitFor([&] { return item("dialogButton_ok") && item("dialogButton_ok")->hasActiveFocus(); }));
    EXPECT_EQ(item("dialogTitle")->property("text").toString(), c.title);
    EXPECT_EQ(item("dialogTitle")->property("font").value<QFont>().weight(), QFont::Bold);
    EXPECT_EQ(item("dialogBody")->property("text").toString(), "The message.");
    EXPECT_EQ(item("dialogFootnote")->property("text").toString(), c.footnote);
    EXPECT_TRUE(item("dialogFootnote")->isVisible());
    EXPECT_EQ(item("dialogFootnote")->property("font").value<QFont>().pixelSize(), 13);
    EXPECT_TRUE(item("dialogDivider")->isVisible());
    EXPECT_EQ(colour("dialogDivider"), QColor("#616161"));
    EXPECT_EQ(item("dialogButton_ok")->property("text").toString(), "OK");
    QQuickItem *okLabel = item("dialogButton_ok")->property("contentItem").value<QQuickItem *>();
    EXPECT_EQ(okLabel->property("color").value<QColor>(), QColor("#C4B5FD"));

    QTest::keyClick(m_window, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(context()->dialogs().isOpen()) << "a tap outside does not close it";

    QTest::keyClick(m_window, Qt::Key_Return);
    await(std::move(shown));
    EXPECT_NE(context()->navigator().top<LoginScreen>(), nullptr);
    EXPECT_EQ(context()->navigator().depth(), 1) << "the start-up screen is replaced, not covered";
}

INSTANTIATE_TEST_SUITE_P(Languages, RecoveryFailedDialog,
                         ::testing::Values(DialogCase{QStringLiteral("Afrikaans"), "Recovery failed",
                                                      "Kontak asseblief ZUV om die probleem op te los."},
                                           DialogCase{QVariant(), "Recovery failed",
                                                      "Kontak asseblief ZUV om die probleem op te los."},
                                           DialogCase{QStringLiteral("English"), "Recovery Failed",
                                                      "Please contact ZUV to resolve the problem."}));

TEST_F(StartupView, OtherDialogsHaveNoFootnote) {
    StillStartup *page = showStill();
    auto shown = context()->dialogs().show(*page, DialogSpec{.title = "T", .body = "B", .buttons = {{"ok", "OK"}}});
    ASSERT_TRUE(waitFor([&] { return item("dialogButton_ok") && item("dialogButton_ok")->hasActiveFocus(); }));
    EXPECT_FALSE(item("dialogFootnote")->isVisible());
    EXPECT_FALSE(item("dialogDivider")->isVisible());
    EXPECT_EQ(item("dialogTitle")->property("font").value<QFont>().weight(), QFont::DemiBold);
    QTest::keyClick(m_window, Qt::Key_Return);
    EXPECT_EQ(await(std::move(shown)), "ok");
}

} // namespace
