// The download screen offscreen: the sizes of its two layouts, its colours, and the session message
// with its way out (OK, or the back key) when no one is signed in.
#include "UiHarness.h"
#include "dashboard/DashboardPage.h"
#include "login/LoginScreen.h"
#include "session/ThemeProvider.h"
#include "session/UserProvider.h"
#include "sync/LessonsSyncPage.h"

namespace {

class LessonsSyncView : public ui::Harness {
protected:
    // The download over the sign-in screen, with no one signed in: it stops at the session message.
    LessonsSyncPage *showDownload() {
        start();
        EXPECT_TRUE(waitFor([&] { return context()->navigator().top<LoginScreen>() && pageItem(); }));
        auto page = makePage<LessonsSyncPage>(context().context());
        context()->navigator().push(page);
        EXPECT_TRUE(waitFor([&] { return item("lessonsSyncScreen") != nullptr && page->sessionExpired(); }));
        return page.get();
    }
    QString text(const char *name) const { return item(name)->property("text").toString(); }
};

TEST_F(LessonsSyncView, SessionMessageShowsWithItsOkAndTheLargeLayout) {
    showDownload();
    EXPECT_EQ(text("lessonsSyncPercentage"), "0%");
    EXPECT_EQ(text("lessonsSyncStatus"),
              "Dit lyk of jou sessie verval het. Teken asseblief in om te sinkroniseer. (token/graad/ID ontbreek).");
    EXPECT_EQ(item("lessonsSyncStatus")->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_TRUE(item("lessonsSyncOkButton")->isVisible());
    EXPECT_EQ(item("lessonsSyncLogo")->width(), 240); // radius 120 at 760 high

    m_window->resize(m_window->width(), 450);
    EXPECT_TRUE(waitFor([&] { return item("lessonsSyncLogo")->width() == 160; })); // radius 80 below 500
}

TEST_F(LessonsSyncView, BackgroundFollowsTheTheme) {
    showDownload();
    const bool dark = context()->themeProvider().isDarkMode();
    EXPECT_EQ(item("lessonsSyncScreen")->property("color").value<QColor>(), QColor(dark ? "#1F2937" : "#FAFAFA"));
}

TEST_F(LessonsSyncView, TheBackKeyLeavesTheSessionMessage) {
    showDownload();
    QTest::keyClick(m_window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return context()->navigator().top<LoginScreen>() != nullptr; }));
}

TEST_F(LessonsSyncView, EnterOnOkOpensAFreshDashboard) {
    showDownload();
    // A user without a token: the dashboard then stays instead of sending her to the sign-in screen.
    context()->userProvider().setUser(QVariantMap{{"user_id", qint64(4)}, {"studentgrade", "10"}}, std::nullopt);
    EXPECT_TRUE(waitFor([&] { return item("lessonsSyncOkButton")->hasActiveFocus(); }));
    QTest::keyClick(m_window, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return context()->navigator().top<DashboardPage>() != nullptr; }));
    EXPECT_EQ(context()->navigator().depth(), 1);
}

} // namespace
