// The recovery screen offscreen: its layout and colours in both themes, the percentage and phase it
// ends on, and its closing dialogs (texts, divider, support text, colours) closed by Enter on OK,
// which leaves a fresh dashboard alone on the stack.
#include "sync/SyncRollbackPage.h"
#include "UiHarness.h"
#include "dashboard/DashboardPage.h"
#include "data/DatabaseHelper.h"
#include "foundation/DialogService.h"
#include "login/LoginScreen.h"
#include "session/ThemeProvider.h"
#include "session/UserProvider.h"

#include <QFont>
#include <SQLiteCpp/SQLiteCpp.h>

namespace {

// The message carries markup, so each check of a plain-text format below, and each dialog body
// that starts with this text verbatim, shows the tags being kept as literal characters and not
// rendered.
const QString kMessage = QStringLiteral("Fetch error: Exception: <b>Server</b> error 500");

// The recovery screen without its automatic start, so it stays while the test looks at it.
using StillRollback = ui::Still<SyncRollbackPage>;

// Fixture for the recovery screen. It adds a signed-in learner on top of the real start route and
// gives short readers for an item's text, font and colour, looked up by objectName.
class RollbackView : public ui::Harness {
protected:
    // The real start route first (with nothing cached it hands over to the sign-in screen), then a
    // learner and the recovery screen on top of the screen below it.
    void startSignedIn(const QVariant &language) {
        start();
        ASSERT_TRUE(waitFor([&] { return context()->navigator().top<LoginScreen>() && pageItem(); }));
        QVariantMap user{{"user_id", qint64(7)}, {"username", "anna"}, {"role", "um_user"}, {"studentgrade", "6"}};
        // With an invalid language the key is left out entirely; the Afrikaans case below passes
        // QVariant() and expects Afrikaans texts.
        if (language.isValid()) user.insert("preferredlanguage", language);
        // The learner is stored in the database and made the current user with no token.
        context()->database().insertZuvUser(user);
        context()->userProvider().setUser(user, std::nullopt);
    }
    // replaceAll leaves the recovery page as the only page, so the later depth check of 1 measures
    // what the page pushes. The returned raw pointer relies on the navigator keeping the page it
    // was handed.
    template <typename P> P *show(const QString &message) {
        auto page = makePage<P>(context().context(), message);
        context()->navigator().replaceAll(page);
        EXPECT_TRUE(waitFor([&] { return item("syncRollbackScreen") != nullptr; }));
        return page.get();
    }
    // property defaults to "color"; the dialog background passes its own name with the default.
    QColor colour(const char *name, const char *property = "color") const {
        return item(name)->property(property).value<QColor>();
    }
    QString text(const char *name) const { return item(name)->property("text").toString(); }
    QFont font(const char *name) const { return item(name)->property("font").value<QFont>(); }
    // The button's text colour is read from its contentItem, the item the button draws its label
    // with.
    QColor okColour() const {
        return item("dialogButton_ok")
            ->property("contentItem")
            .value<QQuickItem *>()
            ->property("color")
            .value<QColor>();
    }
    // The null check comes first so a dialog that is not yet built reads as not ready. Active
    // focus on OK means later key clicks reach that button.
    bool dialogReady() const { return item("dialogButton_ok") && item("dialogButton_ok")->hasActiveFocus(); }
};

TEST_F(RollbackView, LayoutAndColoursOfBothThemes) {
    startSignedIn(QStringLiteral("English"));
    StillRollback *page = show<StillRollback>(kMessage);
    EXPECT_EQ(text("rollbackPhase"), "Initializing recovery...");
    EXPECT_EQ(text("rollbackPercent"), "0%");
    // Still skips didMount, so the test drives the display itself: 29.5 is shown as "30%", rounded
    // to the nearest whole percent.
    page->_updatePercentage("Rolling back data...", 29.5);
    EXPECT_EQ(text("rollbackPercent"), "30%");
    EXPECT_EQ(text("rollbackPhase"), "Rolling back data...");
    EXPECT_EQ(item("rollbackPercent")->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(item("rollbackPhase")->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(font("rollbackPercent").family(), "Lato");
    EXPECT_EQ(font("rollbackPercent").pixelSize(), 64);
    EXPECT_TRUE(font("rollbackPercent").bold());
    EXPECT_EQ(font("rollbackPhase").family(), "Lato");
    EXPECT_EQ(font("rollbackPhase").pixelSize(), 18);
    EXPECT_EQ(font("rollbackPhase").weight(), QFont::Normal);

    context()->themeProvider().toggleTheme(true);
    // The wait covers a theme change that reaches the item only after toggleTheme returns.
    ASSERT_TRUE(waitFor([&] { return colour("syncRollbackScreen") == QColor("#1F2937"); }));
    EXPECT_EQ(colour("rollbackPercent").rgba(), QColor::fromRgbF(1, 1, 1, 0.90).rgba());
    context()->themeProvider().toggleTheme(false);
    ASSERT_TRUE(waitFor([&] { return colour("syncRollbackScreen") == QColor("#FAFAFA"); }));
    EXPECT_EQ(colour("rollbackPhase").rgba(), QColor::fromRgbF(0, 0, 0, 0.87).rgba());

    // Compact below 500 of height: a smaller logo circle and smaller gaps.
    struct Size {
        int height;
        qreal circle, gapAboveThePercent;
    };
    // 800 is above the compact limit of 500 and 450 is below it. The circle shrinks from 240 to
    // 160 and the gap from 60 to 40.
    for (const Size &s : {Size{800, 240, 60}, Size{450, 160, 40}}) {
        SCOPED_TRACE(s.height);
        // The width stays 900 so that only the height decides compactness.
        m_window->resize(900, s.height);
        ASSERT_TRUE(waitFor([&] { return item("syncRollbackScreen")->height() == s.height; }));
        const QQuickItem *circle = item("rollbackLogoCircle");
        EXPECT_EQ(circle->width(), s.circle);
        // The logo sits 16 inside its circle: 240 gives 224, 160 gives 144.
        EXPECT_EQ(item("rollbackLogo")->width(), s.circle - 16);
        // The gap is measured from the circle's bottom edge to the top of the percentage. The 0.5
        // tolerance absorbs fractional layout positions.
        EXPECT_NEAR(item("rollbackPercent")->y() - (circle->y() + circle->height()), s.gapAboveThePercent, 0.5);
    }
}

// One closing outcome. marker is the stored recovery stage, and percent and phase are where the
// screen stops. An empty footnote means neither the footnote nor the divider shows.
struct DialogCase {
    const char *name;
    QVariant language;
    QString marker;
    QString title, body, footnote, percent, phase;
};

class ClosingDialog : public RollbackView, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(ClosingDialog, ShowsItsTextsAndEnterLeadsToAFreshDashboard) {
    const DialogCase &c = GetParam();
    startSignedIn(c.language);
    context()->themeProvider().toggleTheme(true);
    // The stored marker picks the stage recovery works on, and so which dialog ends it and at what
    // percentage.
    context()->database().upsertSyncRecovery(c.marker);
    // For the day tracker: the disk went read-only, so the stage cannot finish.
    if (c.marker == "daytracker_processing_page") context()->database().database().exec("PRAGMA query_only = ON");
    // This is the real page, not Still, so the recovery flow runs by itself once the page shows.
    SyncRollbackPage *page = show<SyncRollbackPage>(kMessage);

    // By the time OK has focus, recovery has ended, so the percent and phase are final.
    ASSERT_TRUE(waitFor([&] { return dialogReady(); }));
    EXPECT_FALSE(page->isRecovering());
    EXPECT_EQ(text("rollbackPercent"), c.percent);
    EXPECT_EQ(text("rollbackPhase"), c.phase);
    EXPECT_EQ(text("dialogTitle"), c.title);
    EXPECT_EQ(font("dialogTitle").weight(), QFont::Bold);
    EXPECT_EQ(colour("dialogTitle"), QColor("#FFFFFF"));
    EXPECT_EQ(text("dialogBody"), c.body);
    EXPECT_EQ(item("dialogBody")->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(colour("dialogBody").rgba(), QColor::fromRgbF(1, 1, 1, 0.70).rgba());
    EXPECT_EQ(colour("dialogBackground"), QColor("#242938"));
    EXPECT_EQ(item("dialogFootnote")->isVisible(), !c.footnote.isEmpty());
    EXPECT_EQ(item("dialogDivider")->isVisible(), !c.footnote.isEmpty());
    if (!c.footnote.isEmpty()) {
        EXPECT_EQ(text("dialogFootnote"), c.footnote);
        EXPECT_EQ(font("dialogFootnote").pixelSize(), 13);
        EXPECT_EQ(colour("dialogDivider"), QColor("#616161"));
    }
    EXPECT_EQ(text("dialogButton_ok"), "OK");
    EXPECT_EQ(okColour(), QColor("#C4B5FD"));
    EXPECT_EQ(font("dialogButton_ok").weight(), QFont::Bold);

    // Escape must leave the dialog open. processEvents lets any close it triggered happen before
    // the check.
    QTest::keyClick(m_window, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(context()->dialogs().isOpen()) << "a tap outside does not close it";

    // Return on the focused OK closes the dialog and replaces the whole stack with a dashboard.
    QTest::keyClick(m_window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return context()->navigator().top<DashboardPage>() != nullptr; }));
    EXPECT_EQ(context()->navigator().depth(), 1) << "nothing below the dashboard";
    EXPECT_FALSE(context()->dialogs().isOpen());
}

// The lessons stage fails and stops at 100%. With the database made query-only, the day-tracker
// stage stops at 90% and shows the support footnote in Afrikaans, because no language is set.
// re_sync stops at 10% with nothing repaired. The name field is not given to a name generator.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ClosingDialog,
    ::testing::Values(
        DialogCase{"SyncFailed", QStringLiteral("English"), "lessons_sync_page", "Sync Failed",
                   kMessage + "\n\nPlease try again to synchronise.", "", "100%", "Finalizing recovery..."},
        DialogCase{
            "RecoveryFailedAfrikaans", QVariant(), "daytracker_processing_page", "Herstel Misluk",
            "Dagspoorder herberekening het misluk. Kontak asseblief ZUV ondersteuning.",
            "Kontak asseblief ZUV tegniese ondersteuning:\n\nE-pos: support@zuv1.test\nTelefoon: +27 XX XXX XXXX",
            "90%", "Herbereken vordering..."},
        DialogCase{"NothingRepaired", QStringLiteral("English"), "re_sync", "Sync Failed",
                   kMessage + "\n\nNothing was repaired. Please try again to synchronise.", "", "10%",
                   "Initializing recovery..."}));

TEST_F(RollbackView, TheLightThemesDialog) {
    startSignedIn(QStringLiteral("English"));
    context()->themeProvider().toggleTheme(false);
    context()->database().upsertSyncRecovery("useractivities_sync_page");
    // A storage-full message gets its own title and body; the raw message does not appear in the
    // body.
    show<SyncRollbackPage>(QStringLiteral("Database error: database or disk is full (the device storage is full)"));
    ASSERT_TRUE(waitFor([&] { return dialogReady(); }));
    EXPECT_EQ(text("dialogTitle"), "Storage full");
    EXPECT_EQ(text("dialogBody"), "Your device storage is full. Please free up space and retry to synchronise.");
    EXPECT_EQ(colour("dialogBackground"), QColor("#FFFFFF"));
    EXPECT_EQ(colour("dialogTitle"), QColor("#000000"));
    EXPECT_EQ(colour("dialogBody").rgba(), QColor::fromRgbF(0, 0, 0, 0.87).rgba());
    EXPECT_EQ(okColour(), QColor("#5B21B6"));
    // Key_Enter, as well as Return in the cases above, closes the dialog through OK.
    QTest::keyClick(m_window, Qt::Key_Enter);
    ASSERT_TRUE(waitFor([&] { return context()->navigator().top<DashboardPage>() != nullptr; }));
    EXPECT_EQ(context()->navigator().depth(), 1);
}

} // namespace
