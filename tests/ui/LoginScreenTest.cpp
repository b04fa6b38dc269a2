// The sign-in screen offscreen against the local server: keyboard, the form, the locked profile,
// the home of each role, the reset and the failure dialog.
#include "login/LoginScreen.h"
#include "DevServer.h"
#include "KeyboardAccess.h"
#include "LogCapture.h"
#include "UiHarness.h"
#include "admin/AdminDashboardPage.h"
#include "dashboard/DashboardPage.h"
#include "data/DatabaseHelper.h"
#include "foundation/DialogService.h"
#include "foundation/ToastService.h"
#include "login/LoginData.h"
#include "session/UserProvider.h"

#include <QFontInfo>
#include <SQLiteCpp/SQLiteCpp.h>

namespace {

// Fixture for every sign-in test: a local server is started, the application context is built
// against its base URL, and the sign-in route is opened; SetUp then waits until a LoginScreen is
// on top with its user name field created, so each test body starts on a ready screen.
class LoginScreenView : public ui::Harness {
protected:
    void SetUp() override {
        ui::Harness::SetUp();
        // An ASSERT here ends the test before any UI exists when the server cannot start, and
        // prints the server's own error text.
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        context(server.baseUrl());
        start("/login");
        ASSERT_TRUE(waitFor([&] { return screen() && item("usernameInput"); }));
    }

    void TearDown() override {
        // The UI goes first and the server stops after it; a failing stop is only reported with
        // EXPECT, so the test result stands.
        ui::Harness::TearDown();
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    }

    // Null whenever another page is on top of the navigator, for example once a sign-in has moved
    // on to a dashboard.
    LoginScreen *screen() { return context()->navigator().top<LoginScreen>(); }
    AppContext &app() { return context().context(); }

    // Counts every recorded request on the token path, whatever its method, so a test can prove
    // how many sign-ins reached the server.
    int loginRequests() {
        int count = 0;
        for (const auto &request : server.requests())
            if (request.toObject().value("path").toString() == "/wp-json/jwt-auth/v1/token") ++count;
        return count;
    }

    // The next sign-in request waits this long at the server, so a test can act while it runs.
    void slowSignIn(int ms) {
        // The rule is matched by method and path, and the "delay" action holds the reply for
        // delayMs milliseconds rather than failing it.
        ASSERT_TRUE(server.injectFault(
            {{"method", "POST"}, {"path", "/wp-json/jwt-auth/v1/token"}, {"action", "delay"}, {"delayMs", ms}}));
    }

    QString text(const char *name) { return item(name)->property("text").toString(); }
    bool enabled(const char *name) { return item(name)->property("enabled").toBool(); }

    // One key click per character until the terminating NUL, so the text goes to whichever item
    // holds the active focus.
    void typeText(const char *text) {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(m_window, *c);
    }

    DevServer server;
};

TEST_F(LoginScreenView, KeyboardMovesOnAndEnterNeverSignsInTwice) {
    ASSERT_TRUE(waitFor([&] { return item("usernameInput")->hasActiveFocus(); }))
        << "the user name has the focus first";
    typeText("learner.af7");
    QTest::keyClick(m_window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return item("passwordInput")->hasActiveFocus(); }));
    // Return with a user name but no password moves the focus on and sets the password error
    // instead of sending a sign-in.
    EXPECT_EQ(app().loginData().passwordError(), "Wagwoord word vereis.") << "Enter checks the fields";

    server.reset();
    ASSERT_TRUE(server.injectFault(
        {{"method", "POST"}, {"path", "/wp-json/jwt-auth/v1/token"}, {"action", "delay"}, {"delayMs", 400}}));
    // The token request is now held for 400 ms, long enough for the extra key presses below to
    // arrive while isLoading is still true.
    typeText(zuv::demo::kPassword);
    QTest::keyClick(m_window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return app().loginData().isLoading(); }));
    // Return and the keypad Enter are both pressed on the password field during the running
    // sign-in; the count of one below shows that neither started a second request.
    item("passwordInput")->forceActiveFocus();
    QTest::keyClick(m_window, Qt::Key_Return);
    QTest::keyClick(m_window, Qt::Key_Enter);
    // The 15 s limit covers the 400 ms delay plus the sign-in work itself.
    ASSERT_TRUE(waitFor([&] { return app().navigator().top<DashboardPage>() != nullptr; }, 15000));
    EXPECT_EQ(loginRequests(), 1);
    // back() fails because the dashboard replaced the sign-in screen instead of being pushed above
    // it.
    EXPECT_FALSE(app().navigator().back()) << "back does not return to the sign-in screen";
}

TEST_F(LoginScreenView, FieldsShowTheFormAndAreLockedWhileSigningIn) {
    // The form outlives its screen: a new sign-in screen shows what it holds, never an empty-looking
    // field over a stored value.
    app().loginData().setUsername("learner.af7");
    app().loginData().setPassword(zuv::demo::kPassword);
    // A fresh sign-in screen over the same LoginData, which must show the stored user name and
    // password in its fields.
    app().navigator().replaceAllNamed("/login");
    ASSERT_TRUE(waitFor([&] { return item("usernameInput") && text("usernameInput") == "learner.af7"; }));
    EXPECT_EQ(text("passwordInput"), zuv::demo::kPassword);

    slowSignIn(400);
    // A click 20 units into the button, which starts the delayed sign-in.
    QTest::mouseClick(m_window, Qt::LeftButton, {}, item("signInButton")->mapToScene(QPointF(20, 20)).toPoint());
    ASSERT_TRUE(waitFor([&] { return app().loginData().isLoading(); }));
    // While loading, both inputs and the reset link are disabled; the support link stays enabled.
    EXPECT_FALSE(enabled("usernameInput"));
    EXPECT_FALSE(enabled("passwordInput"));
    EXPECT_FALSE(enabled("resetLink"));
    EXPECT_TRUE(enabled("supportLink"));
    ASSERT_TRUE(waitFor([&] { return app().navigator().top<DashboardPage>() != nullptr; }, 15000));
    // A successful sign-in empties the form's user name and password.
    EXPECT_EQ(app().loginData().username(), "");
    EXPECT_EQ(app().loginData().password(), "");

    // The next sign-in screen (after a sign-out) starts empty.
    app().navigator().replaceAllNamed("/login");
    ASSERT_TRUE(waitFor([&] { return screen() && item("usernameInput"); }));
    EXPECT_EQ(text("usernameInput"), "");
    EXPECT_EQ(text("passwordInput"), "");
    EXPECT_TRUE(enabled("usernameInput"));

    // Typing reaches the form; clearing the form empties the fields.
    item("usernameInput")->forceActiveFocus();
    // Checked without a wait, so each keystroke reaches LoginData during the key event itself.
    typeText("jan");
    EXPECT_EQ(app().loginData().username(), "jan");
    // The binding also runs the other way: clearing LoginData empties the field on screen.
    app().loginData().clearForm();
    EXPECT_EQ(text("usernameInput"), "");
}

TEST_F(LoginScreenView, EachRoleLandsOnItsHomeAndBackIsRefused) {
    struct Case {
        const char *username;
        // A predicate that is true when the role's home page is on top of the navigator.
        std::function<bool()> landed;
    };
    const Case cases[] = {
        {"admin", [&] { return app().navigator().top<AdminDashboardPage>() != nullptr; }},
        {"learner.af7", [&] { return app().navigator().top<DashboardPage>() != nullptr; }},
    };
    // Every dialog raised during these sign-ins is answered "continue" at once, so no case waits
    // on a dialog.
    app().dialogs().setScriptedAnswerer([](const DialogSpec &) { return QStringLiteral("continue"); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.username);
        app().navigator().replaceAllNamed("/login");
        app().loginData().setUsername(c.username);
        app().loginData().setPassword(zuv::demo::kPassword);
        // launch starts the screen's sign-in routine and returns a task; await runs it to its end
        // before the checks.
        await(screen()->launch(&LoginScreen::_attemptLogin));
        EXPECT_TRUE(c.landed());
        // Depth 1: the home page is alone on the stack.
        EXPECT_EQ(app().navigator().depth(), 1);
        EXPECT_FALSE(app().navigator().back()) << "back does not return to the sign-in screen";
    }
}

TEST_F(LoginScreenView, AResetQuestionClosesWhenTheSignInMovesOn) {
    DatabaseHelper &db = app().database();
    // One stored user and one lesson row, so a reset that did run would show in the counts at the
    // end.
    db.insertZuvUser({{"user_id", qint64(2)}, {"username", "learner.af7"}, {"role", "um_user"}});
    db.database().exec("INSERT INTO lessonslocal (idonserver, userid, daynr) VALUES (900, 2, 1)");

    // A reset cannot start while a sign-in runs; the question is already up when the sign-in starts.
    slowSignIn(400);
    // The reset stops at its question: the dialog is open as soon as launch returns, and the task
    // stays pending.
    auto reset = screen()->launch(&LoginScreen::_handleReset);
    ASSERT_TRUE(app().dialogs().isOpen());
    EXPECT_EQ(app().dialogs().title(), "Stel Terug");
    app().loginData().setUsername("learner.af7");
    app().loginData().setPassword(zuv::demo::kPassword);
    // isLoading is true straight after launch, before any event loop turn.
    auto signIn = screen()->launch(&LoginScreen::_attemptLogin);
    ASSERT_TRUE(app().loginData().isLoading());

    await(std::move(signIn));
    ASSERT_NE(app().navigator().top<DashboardPage>(), nullptr);
    // Moving to the dashboard closed the open question together with the sign-in screen.
    EXPECT_FALSE(app().dialogs().isOpen()) << "the question went with its screen";
    // Answering "yes" after the dialog has gone must not wipe anything; the checks after the reset
    // task ends prove that.
    app().dialogs().answer("yes"); // a late tap on the vanished button
    await(std::move(reset));
    EXPECT_EQ(db.getAllZuvUsers().size(), 1) << "nothing was wiped under the dashboard";
    EXPECT_EQ(db.database().execAndGet("SELECT COUNT(*) FROM lessonslocal").getInt(), 1);
    // The token written by the sign-in is still in secure storage.
    EXPECT_TRUE(context().secureStorage().entries().contains("auth_token"));
    EXPECT_TRUE(app().toasts().history().isEmpty());
}

TEST_F(LoginScreenView, LockedProfileStaysOnTheScreenWithoutASession) {
    app().loginData().setUsername("learner.locked");
    app().loginData().setPassword(zuv::demo::kPassword);
    // Called directly and not awaited; the test waits for the dialog instead.
    screen()->attemptLogin();
    ASSERT_TRUE(waitFor([&] { return app().dialogs().isOpen(); }, 15000));
    EXPECT_EQ(app().dialogs().title(), "Profiel Gesluit");
    // This dialog can only be answered, not dismissed.
    EXPECT_FALSE(app().dialogs().dismissible());
    EXPECT_NE(screen(), nullptr);
    EXPECT_FALSE(app().userProvider().isLoggedIn());
    EXPECT_TRUE(context().secureStorage().entries().isEmpty());
    // After "ok" the sign-in screen is still on top.
    app().dialogs().answer("ok");
    EXPECT_NE(screen(), nullptr);
}

TEST_F(LoginScreenView, ResetAsksFirstThenEmptiesTheDevice) {
    DatabaseHelper &db = app().database();
    // One user, one lesson and two secure storage entries, so the reset's effect on each store can
    // be counted.
    db.insertZuvUser({{"user_id", qint64(9)}, {"username", "jan"}});
    db.database().exec("INSERT INTO lessonslocal (idonserver, userid) VALUES (1, 9)");
    await(context().secureStorage().write("auth_token", "t"));
    await(context().secureStorage().write("user_id", "9"));

    QString answer = "no";
    // The answerer also checks that every dialog raised carries the reset title; answer is
    // captured by reference, so changing it switches the reply for the next run.
    app().dialogs().setScriptedAnswerer([&](const DialogSpec &spec) {
        EXPECT_EQ(spec.title, "Stel Terug");
        return answer;
    });
    // A "no" leaves the users and both storage entries and shows no toast.
    await(screen()->launch(&LoginScreen::_handleReset));
    EXPECT_EQ(db.getAllZuvUsers().size(), 1);
    EXPECT_EQ(context().secureStorage().entries().size(), 2);
    EXPECT_TRUE(app().toasts().history().isEmpty());

    answer = "yes";
    // A "yes" empties users, lessons and secure storage and shows a success toast.
    await(screen()->launch(&LoginScreen::_handleReset));
    EXPECT_TRUE(db.getAllZuvUsers().isEmpty());
    EXPECT_EQ(db.database().execAndGet("SELECT COUNT(*) FROM lessonslocal").getInt(), 0);
    EXPECT_TRUE(context().secureStorage().entries().isEmpty());
    EXPECT_EQ(app().toasts().message(), "Data suksesvol verwyder");
    EXPECT_EQ(app().toasts().kind(), "success");
}

TEST_F(LoginScreenView, FailureDialogShowsTechnicalDetailsAsPlainText) {
    // The task ends when the dialog closes; both detail keys given, so the details toggle is
    // shown.
    auto withDetails = screen()->_showErrorDialog(
        "Jou wagwoord is verkeerd.", {{"errorCode", "EXCEPTION"}, {"rawMessage", "<strong>Error:</strong> wrong"}});
    ASSERT_TRUE(waitFor([&] { return item("dialogDetailsToggle") && item("dialogDetailsToggle")->isVisible(); }));
    QQuickItem *toggle = item("dialogDetailsToggle");
    EXPECT_FALSE(item("dialogDetails")->isVisible()) << "collapsed at first";
    EXPECT_EQ(toggle->property("text").toString(), "▸ Tegniese besonderhede");
    // A screen reader (one that connects after the window is shown) hears the label in the screen's
    // language, without the arrow.
    ui::activateAccessibility();
    // Accessibility is switched on only after the window is shown, and the name is still the label
    // without its arrow.
    EXPECT_EQ(ui::accessibleName(toggle), "Tegniese besonderhede");
    EXPECT_EQ(ui::accessibleRole(toggle), QAccessible::Button);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, toggle->mapToScene(QPointF(10, 10)).toPoint());
    ASSERT_TRUE(waitFor([&] { return item("dialogDetails")->isVisible(); }));
    EXPECT_EQ(toggle->property("text").toString(), "▾ Tegniese besonderhede");
    EXPECT_EQ(ui::accessibleName(item("dialogDetails")), "Tegniese besonderhede");
    const QString details = item("dialogDetails")->property("text").toString();
    // With no time among the details the third line shows N/A; the message keeps its markup as
    // typed.
    EXPECT_EQ(details, "Fout kode: EXCEPTION\nBoodskap: <strong>Error:</strong> wrong\nTyd: N/A");
    // textFormat 0 is Text.PlainText, so the tags show as characters and are never rendered.
    EXPECT_EQ(item("dialogDetails")->property("textFormat").toInt(), 0) << "plain text, never markup";
    // The details use a fixed-pitch font.
    EXPECT_TRUE(QFontInfo(item("dialogDetails")->property("font").value<QFont>()).fixedPitch());
    // The keyboard closes them again: Space on the toggle.
    toggle->forceActiveFocus(Qt::TabFocusReason);
    // The focus is given with TabFocusReason, as Tab would give it, before Space toggles the
    // details closed.
    QTest::keyClick(m_window, Qt::Key_Space);
    EXPECT_TRUE(waitFor([&] { return !item("dialogDetails")->isVisible(); }));
    app().dialogs().answer("ok");
    await(std::move(withDetails));

    // An empty details map: the toggle stays hidden.
    auto without = screen()->_showErrorDialog("Iets het fout gegaan.", {});
    ASSERT_TRUE(waitFor([&] { return app().dialogs().isOpen() && item("dialogTitle"); }));
    EXPECT_TRUE(waitFor([&] { return !item("dialogDetailsToggle")->isVisible(); }));
    // dismiss closes the dialog without an answer, unlike answer("ok") above.
    app().dialogs().dismiss();
    await(std::move(without));
}

TEST_F(LoginScreenView, SmallWindowsUseTheCompactSizes) {
    auto fieldFontSize = [&] { return item("usernameInput")->property("font").value<QFont>().pixelSize(); };
    m_window->resize(800, 700);
    // At 700 high the fields use 16 px; at 500 they switch to the compact 14 px.
    ASSERT_TRUE(waitFor([&] { return fieldFontSize() == 16; }));
    m_window->resize(800, 500);
    EXPECT_TRUE(waitFor([&] { return fieldFontSize() == 14; }));
}

TEST_F(LoginScreenView, SupportLinkOpensTheChat) {
    // Collects log output from here on, for the failed launch checked at the end.
    LogCapture log;
    QQuickItem *link = item("supportLink");
    ASSERT_NE(link, nullptr);
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      link->mapToScene(QPointF(link->width() / 2, link->height() / 2)).toPoint());
    // The launcher records each URL it is asked to open in opened.
    ASSERT_TRUE(waitFor([&] { return !context().urlLauncher().opened.isEmpty(); }));
    // FullyEncoded keeps the space in the query as %20.
    EXPECT_EQ(context().urlLauncher().opened.first().toString(QUrl::FullyEncoded),
              "https://wa.me/27820000000?text=Kontak%20ZUV.");

    // With answer false the launcher reports failure, and the screen logs the URL it could not
    // open.
    context().urlLauncher().answer = false;
    screen()->launchWhatsApp();
    EXPECT_TRUE(log.contains("Could not launch https://wa.me/27820000000?text=Kontak%20ZUV."));
}

} // namespace
