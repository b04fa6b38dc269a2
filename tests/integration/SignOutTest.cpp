// Signing a learner out from the home screen, after a real sign-in against the local learning
// server: the connection and the confirmation first, then the session and the stored credentials
// go and an empty sign-in screen takes over, while the data on the device stays for the next
// sign-in.
#include "LogCapture.h"
#include "SignInFixture.h"
#include "dashboard/DashboardPage.h"
#include "foundation/DialogService.h"
#include "foundation/Routes.h"
#include "session/SignedOutMark.h"
#include "session/SyncInfoProvider.h"
#include "session/UserProvider.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace {

// Every test starts already signed in as learner.af7 through the sign-in screen, with dashboard
// pointing at the page that sign-in led to.
class SignOut : public SignInFixture {
protected:
    void SetUp() override {
        SignInFixture::SetUp();
        // A fatal failure in the base setup stops here, so no sign-in is attempted on a half-built
        // context.
        if (HasFatalFailure()) return;
        signInThroughTheScreen("learner.af7");
        ASSERT_NE(dashboard, nullptr);
    }
    void TearDown() override {
        // Drops the fixture's reference to the page before the base fixture tears the context
        // down.
        dashboard.reset();
        SignInFixture::TearDown();
    }

    // Types the credentials into the sign-in screen on top and presses "Teken in".
    void pressSignIn() {
        // static_pointer_cast assumes the top of the stack is a LoginScreen; callers use this only
        // when the sign-in screen is on top.
        auto shown = std::static_pointer_cast<LoginScreen>((*t)->navigator().stack().back());
        await(shown->launch(&LoginScreen::_attemptLogin));
    }
    void signInThroughTheScreen(const QString &username) {
        fillIn(username);
        pressSignIn();
        // dynamic_pointer_cast yields null when the sign-in did not end on a dashboard, which
        // SetUp and the tests assert against.
        dashboard = std::dynamic_pointer_cast<DashboardPage>((*t)->navigator().stack().back());
    }

    // Answers every dialog with answer and notes its title.
    void answerWith(const QString &answer) {
        (*t)->dialogs().setScriptedAnswerer([this, answer](const DialogSpec &spec) {
            // Titles are kept in the order asked, so tests compare against exact sequences of
            // dialogs.
            asked << spec.title;
            return answer;
        });
    }
    // Runs the dashboard's logout method through launch and waits until it has finished.
    void signOut() { await(dashboard->launch(&DashboardPage::_logoutUser)); }

    // A snapshot of the secure storage, compared before and after to show nothing was deleted.
    QHash<QString, QString> storedCredentials() { return t->secureStorage().entries(); }

    // What a learner keeps on the device: lessons, two of them kept for the exam.
    void keepLessons() {
        // Ids 5000 and 5001 get pagetype "exam", 5002 and 5003 "mcq", so the kept count for
        // Wiskunde grade 7 is 2.
        for (int i = 0; i < 4; ++i)
            db().exec("INSERT INTO lessonslocal (idonserver, userid, lessonsubject, studentgrade, pagetype) VALUES (" +
                      std::to_string(5000 + i) + ", 2, 'Wiskunde', '7', '" + (i < 2 ? "exam" : "mcq") + "')");
    }

    std::shared_ptr<DashboardPage> dashboard;
    QStringList asked;
};

TEST_F(SignOut, OfflineSaysSoBeforeAnyQuestionAndChangesNothing) {
    const QHash<QString, QString> credentials = storedCredentials();
    // The sign-in in SetUp left three entries; each case compares the whole map against this copy.
    ASSERT_EQ(credentials.size(), 3);
    // Connection kinds paired with whether they count as online: empty, "none" and bluetooth with
    // vpn are offline; ethernet, wifi, and "mobile" even beside "none" are online.
    const struct {
        QStringList kinds;
        bool online;
    } cases[] = {
        {{}, false},          {{"none"}, false}, {{"bluetooth", "vpn"}, false},
        {{"ethernet"}, true}, {{"wifi"}, true},  {{"none", "mobile"}, true},
    };
    // "no" stops every online case at the confirmation, so no case changes state for the next one.
    answerWith("no");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kinds.join(',').toStdString());
        asked.clear();
        t->connectivity().kinds = c.kinds;
        signOut();
        // Exactly one dialog per attempt, either the offline notice or the confirmation, never
        // both.
        EXPECT_EQ(asked, QStringList{c.online ? "Teken uit?" : "Geen Internet"});
        EXPECT_TRUE((*t)->userProvider().isLoggedIn());
        EXPECT_FALSE(dashboard->isLoggingOut());
        EXPECT_EQ(storedCredentials(), credentials);
        EXPECT_EQ((*t)->navigator().top<DashboardPage>(), dashboard.get());
    }
    // Index 2 is the third case, {"bluetooth","vpn"}, the last of the three offline ones at the
    // start of the history.
    const DialogSpec &offline = (*t)->dialogs().history()[2];
    EXPECT_EQ(offline.body, "Jy moet gekonnekteer wees aan die internet om te kan uitteken.");
    ASSERT_EQ(offline.buttons.size(), 1);
    EXPECT_EQ(offline.buttons[0].text, "OK");
}

TEST_F(SignOut, OnlyAYesSignsOutAndEscOrATapBesideTheQuestionIsANo) {
    const QHash<QString, QString> credentials = storedCredentials();
    // "" is the answer of Esc, a tap beside the dialog, or the dialog closing with its screen.
    for (const QString answer : {"no", ""}) {
        answerWith(answer);
        signOut();
        EXPECT_TRUE((*t)->userProvider().isLoggedIn()) << answer.toStdString();
        EXPECT_EQ(storedCredentials(), credentials);
        EXPECT_EQ((*t)->navigator().top<DashboardPage>(), dashboard.get());
    }
    const DialogSpec &confirm = (*t)->dialogs().history().last();
    EXPECT_EQ(confirm.title, "Teken uit?");
    EXPECT_EQ(confirm.body, "Jy sal weer moet inteken om die app te gebruik. Teken uit?");
    ASSERT_EQ(confirm.buttons.size(), 2);
    EXPECT_EQ(confirm.buttons[0].text, "Nee");
    EXPECT_EQ(confirm.buttons[1].text, "Ja");
    // Dismissible is what lets Esc or a tap beside the dialog close it, giving the "" answer
    // tested above.
    EXPECT_TRUE(confirm.dismissible);

    // In English.
    QVariantMap user = *(*t)->userProvider().userData();
    user["preferredlanguage"] = "English";
    (*t)->userProvider().setUser(user, (*t)->userProvider().token());
    asked.clear();
    t->connectivity().kinds = {"none"};
    signOut();
    t->connectivity().kinds = {"wifi"};
    signOut();
    EXPECT_EQ(asked, (QStringList{"No Internet", "Log Out?"}));
    const QList<DialogSpec> &history = (*t)->dialogs().history();
    // With the offline notice followed by the confirmation, the notice is second to last and the
    // confirmation last.
    EXPECT_EQ(history[history.size() - 2].body, "You must be connected to the internet to log out.");
    EXPECT_EQ(history.last().body, "You will have to sign in again to use the app. Log out?");
    EXPECT_EQ(history.last().buttons[0].text, "No");
    EXPECT_EQ(history.last().buttons[1].text, "Yes");
}

// Two taps on item 3 and a direct logOut each request the confirmation; while it is open no second
// dialog is added.
TEST_F(SignOut, ASecondTapWhileTheQuestionIsOpenAsksNothingMore) {
    dashboard->tapItem(3);
    dashboard->tapItem(3);
    dashboard->logOut();
    ASSERT_TRUE((*t)->dialogs().isOpen());
    EXPECT_EQ((*t)->dialogs().history().size(), 1);
    (*t)->dialogs().dismiss();
    QCoreApplication::processEvents();
    EXPECT_TRUE((*t)->userProvider().isLoggedIn());
    dashboard->tapItem(3);
    // Once the first dialog has closed, a tap opens a new one.
    EXPECT_EQ((*t)->dialogs().history().size(), 2) << "the next tap asks again";
    (*t)->dialogs().answer("no");
    QCoreApplication::processEvents();
}

TEST_F(SignOut, AYesForgetsTheSessionAndOpensAnEmptySignInScreen) {
    LogCapture log;
    keepLessons();
    const int lessons = rows("lessonslocal");
    // Whatever a sign-in form still holds goes with the session.
    fillIn("someone.else", "their password");
    // Records isLoggingOut at each change that leaves the user signed out; a single true entry
    // shows the user is cleared once, after the spinner flag is set.
    std::vector<bool> loggingOutWhenCleared;
    QObject::connect(&(*t)->userProvider(), &UserProvider::changed, [&] {
        if (!(*t)->userProvider().isLoggedIn()) loggingOutWhenCleared.push_back(dashboard->isLoggingOut());
    });
    answerWith("yes");
    signOut();

    EXPECT_EQ(loggingOutWhenCleared, std::vector<bool>{true}) << "the spinner is set before the user is cleared";
    EXPECT_FALSE((*t)->userProvider().isLoggedIn());
    EXPECT_EQ((*t)->userProvider().token(), std::nullopt);
    EXPECT_TRUE(storedCredentials().isEmpty());
    ASSERT_EQ((*t)->navigator().depth(), 1) << "no route remains below the sign-in screen";
    EXPECT_NE((*t)->navigator().top<LoginScreen>(), nullptr);
    EXPECT_FALSE(dashboard->mounted());
    EXPECT_TRUE(log.contains("UserProvider: User cleared."));
    // No log line from DashboardPage means the cleanup logged no error, unlike the failing-store
    // test below.
    EXPECT_TRUE(log.matching("DashboardPage:").isEmpty());
    EXPECT_EQ((*t)->loginData().username(), "");
    EXPECT_EQ((*t)->loginData().password(), "");
    EXPECT_TRUE(signed_out::isSet(t->preferences())) << "a restart does not restore the signed-out user";

    // The device keeps its data: the cached profile, the lessons and the kept questions.
    EXPECT_EQ(rows("zuvuser"), 1);
    EXPECT_EQ(rows("lessonslocal"), lessons);
    EXPECT_EQ((*t)->database().getKeptCountForSubject("Wiskunde", "7"), 2);

    // "Teken in" on the empty form signs nobody in.
    const int before = loginRequests();
    pressSignIn();
    EXPECT_EQ(loginRequests(), before);
    EXPECT_FALSE((*t)->userProvider().isLoggedIn());
    EXPECT_NE((*t)->navigator().top<LoginScreen>(), nullptr);
    EXPECT_EQ((*t)->loginData().usernameError(), "Gebruikersnaam word vereis.");

    // The same learner signing in again finds everything still there.
    signInThroughTheScreen("learner.af7");
    ASSERT_NE(dashboard, nullptr);
    EXPECT_EQ((*t)->userProvider().userId(), 2);
    EXPECT_EQ(rows("lessonslocal"), lessons);
    EXPECT_EQ((*t)->database().getKeptCountForSubject("Wiskunde", "7"), 2);
    EXPECT_EQ((*t)->database().getExamRecords().size(), 2);
    EXPECT_FALSE(signed_out::isSet(t->preferences()));
}

// With secure storage failing, the cleanup logs one non-empty error, yet the user is still cleared
// and a lone sign-in screen remains.
TEST_F(SignOut, AFailingStoreIsLoggedAndTheSignOutStillReachesTheSignInScreen) {
    LogCapture log;
    t->secureStorage().setFailing(true);
    answerWith("yes");
    signOut();
    const QStringList lines = log.matching("DashboardPage: Error during logout cleanup: ");
    ASSERT_EQ(lines.size(), 1) << "the first failure skips the rest";
    EXPECT_GT(lines[0].size(), QString("DashboardPage: Error during logout cleanup: ").size());
    EXPECT_FALSE((*t)->userProvider().isLoggedIn());
    EXPECT_NE((*t)->navigator().top<LoginScreen>(), nullptr);
    EXPECT_EQ((*t)->navigator().depth(), 1);
    // Failure is switched off first so the entries can be read; three of them show no deletion
    // happened.
    t->secureStorage().setFailing(false);
    EXPECT_EQ(storedCredentials().size(), 3) << "nothing was deleted";
}

// The answerer replaces the whole stack with a new dashboard before returning "yes", so the
// original dashboard is gone when the answer arrives.
TEST_F(SignOut, AScreenClosedUnderTheQuestionSignsNobodyOut) {
    (*t)->dialogs().setScriptedAnswerer([this](const DialogSpec &) {
        (*t)->navigator().replaceAllNamed(routes::kDashboard);
        return QStringLiteral("yes");
    });
    signOut();
    EXPECT_TRUE((*t)->userProvider().isLoggedIn());
    EXPECT_EQ(storedCredentials().size(), 3);
    // The spinner on the original dashboard was never set, so the logout stopped before any
    // cleanup began.
    EXPECT_FALSE(dashboard->isLoggingOut());
}

} // namespace
