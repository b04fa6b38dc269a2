// Where a successful sign-in leads and what it keeps of the device's data.
#include "SignInFixture.h"
#include "admin/AdminDashboardPage.h"
#include "foundation/DialogService.h"
#include "session/UserProvider.h"

namespace {

// Adds nothing to SignInFixture and only gives these tests their own suite name.
class SignInOutcomes : public SignInFixture {};

TEST_F(SignInOutcomes, AnAdministratorLandsOnTheAdministratorsHomeAndCannotGoBack) {
    fillIn("admin");
    // Presses sign-in directly through the screen's login method and waits, so every check below
    // sees the state after navigation has settled.
    await(screen->_attemptLogin());

    Navigator &navigator = (*t)->navigator();
    ASSERT_EQ(navigator.depth(), 1) << "the sign-in screen is replaced, not covered";
    auto *home = navigator.top<AdminDashboardPage>();
    ASSERT_NE(home, nullptr);
    EXPECT_FALSE(screen->mounted());
    EXPECT_TRUE((*t)->dialogs().history().isEmpty());
    EXPECT_EQ((*t)->userProvider().role(), "um_admin");

    // back() returns false at depth 1 and the top stays the same page object, so nothing, and in
    // particular no sign-in screen, lies beneath the dashboard.
    EXPECT_FALSE(navigator.back());
    EXPECT_EQ(navigator.top<AdminDashboardPage>(), home);
}

TEST_F(SignInOutcomes, AReturningUserKeepsTheStoredDayTracker) {
    storeUser(2, "learner.af7");
    // Three downloaded lesson days, so a tracker made anew would count 3 and start at day 1.
    db().exec("INSERT INTO lessonslocal (idonserver, userid, daynr) VALUES (901, 2, 2), (902, 2, 3)");
    // Values that differ from any fresh tracker (day 5, 12 days), so a tracker rebuilt at sign-in
    // would fail at least one check below.
    db().exec("INSERT INTO DayTracker (UserID, ActiveDay, EndDate, TotalLessonDays) VALUES (2, 5, '2027-02-01', 12)");
    // Joins the id with every column into one string, so replacing the row, even with equal values
    // under a new id, also changes it.
    const auto before = db().execAndGet("SELECT id || '|' || ActiveDay || '|' || EndDate || '|' || TotalLessonDays "
                                        "FROM DayTracker")
                            .getString();

    const auto result = signIn("learner.af7");

    ASSERT_TRUE(result && result->value("success").toBool());
    const UserProvider &users = (*t)->userProvider();
    EXPECT_EQ(users.activeDay(), 5);
    EXPECT_EQ(users.endDate(), "2027-02-01");
    EXPECT_EQ(users.totalLessonDays(), 12);
    // One row only: the sign-in neither added a second tracker beside the stored one.
    EXPECT_EQ(rows("DayTracker"), 1);
    EXPECT_EQ(db().execAndGet("SELECT id || '|' || ActiveDay || '|' || EndDate || '|' || TotalLessonDays "
                              "FROM DayTracker")
                  .getString(),
              before);
}

} // namespace
