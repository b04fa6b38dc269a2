// The sign-in screen offscreen against the local server: keyboard, the locked profile, the reset
// and the failure dialog.
#include "login/LoginScreen.h"
#include "DevServer.h"
#include "LogCapture.h"
#include "UiHarness.h"
#include "dashboard/DashboardPage.h"
#include "data/DatabaseHelper.h"
#include "foundation/DialogService.h"
#include "foundation/ToastService.h"
#include "login/LoginData.h"
#include "session/UserProvider.h"

#include <QFontInfo>
#include <SQLiteCpp/SQLiteCpp.h>

namespace {

class LoginScreenView : public ui::Harness {
protected:
    void SetUp() override {
        ui::Harness::SetUp();
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        context(server.baseUrl());
        start("/login");
        ASSERT_TRUE(waitFor([&] { return screen() && item("usernameInput"); }));
    }

    LoginScreen *screen() { return context()->navigator().top<LoginScreen>(); }
    AppContext &app() { return context().context(); }

    int loginRequests() {
        int count = 0;
        for (const auto &request : server.requests())
            if (request.toObject().value("path").toString() == "/wp-json/jwt-auth/v1/token") ++count;
        return count;
    }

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
    EXPECT_EQ(app().loginData().passwordError(), "Wagwoord word vereis.") << "Enter checks the fields";

    server.reset();
    ASSERT_TRUE(server.injectFault(
        {{"method", "POST"}, {"path", "/wp-json/jwt-auth/v1/token"}, {"action", "delay"}, {"delayMs", 400}}));
    typeText(zuv::demo::kPassword);
    QTest::keyClick(m_window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return app().loginData().isLoading(); }));
    item("passwordInput")->forceActiveFocus();
    QTest::keyClick(m_window, Qt::Key_Return);
    QTest::keyClick(m_window, Qt::Key_Enter);
    ASSERT_TRUE(waitFor([&] { return app().navigator().top<DashboardPage>() != nullptr; }, 15000));
    EXPECT_EQ(loginRequests(), 1);
    EXPECT_FALSE(app().navigator().back()) << "back does not return to the sign-in screen";
}

TEST_F(LoginScreenView, LockedProfileStaysOnTheScreenWithoutASession) {
    app().loginData().setUsername("learner.locked");
    app().loginData().setPassword(zuv::demo::kPassword);
    screen()->attemptLogin();
    ASSERT_TRUE(waitFor([&] { return app().dialogs().isOpen(); }, 15000));
    EXPECT_EQ(app().dialogs().title(), "Profiel Gesluit");
    EXPECT_FALSE(app().dialogs().dismissible());
    EXPECT_NE(screen(), nullptr);
    EXPECT_FALSE(app().userProvider().isLoggedIn());
    EXPECT_TRUE(context().secureStorage().entries().isEmpty());
    app().dialogs().answer("ok");
    EXPECT_NE(screen(), nullptr);
}

TEST_F(LoginScreenView, ResetAsksFirstThenEmptiesTheDevice) {
    DatabaseHelper &db = app().database();
    db.insertZuvUser({{"user_id", qint64(9)}, {"username", "jan"}});
    db.database().exec("INSERT INTO lessonslocal (idonserver, userid) VALUES (1, 9)");
    await(context().secureStorage().write("auth_token", "t"));
    await(context().secureStorage().write("user_id", "9"));

    QString answer = "no";
    app().dialogs().setScriptedAnswerer([&](const DialogSpec &spec) {
        EXPECT_EQ(spec.title, "Stel Terug");
        return answer;
    });
    await(screen()->_handleReset());
    EXPECT_EQ(db.getAllZuvUsers().size(), 1);
    EXPECT_EQ(context().secureStorage().entries().size(), 2);
    EXPECT_TRUE(app().toasts().history().isEmpty());

    answer = "yes";
    await(screen()->_handleReset());
    EXPECT_TRUE(db.getAllZuvUsers().isEmpty());
    EXPECT_EQ(db.database().execAndGet("SELECT COUNT(*) FROM lessonslocal").getInt(), 0);
    EXPECT_TRUE(context().secureStorage().entries().isEmpty());
    EXPECT_EQ(app().toasts().message(), "Data suksesvol verwyder");
    EXPECT_EQ(app().toasts().kind(), "success");
}

TEST_F(LoginScreenView, FailureDialogShowsTechnicalDetailsAsPlainText) {
    auto withDetails = screen()->_showErrorDialog(
        "Jou wagwoord is verkeerd.", {{"errorCode", "EXCEPTION"}, {"rawMessage", "<strong>Error:</strong> wrong"}});
    ASSERT_TRUE(waitFor([&] { return item("dialogDetailsToggle") && item("dialogDetailsToggle")->isVisible(); }));
    EXPECT_FALSE(item("dialogDetails")->isVisible()) << "collapsed at first";
    QTest::mouseClick(m_window, Qt::LeftButton, {}, item("dialogDetailsToggle")->mapToScene(QPointF(10, 10)).toPoint());
    ASSERT_TRUE(waitFor([&] { return item("dialogDetails")->isVisible(); }));
    const QString details = item("dialogDetails")->property("text").toString();
    EXPECT_EQ(details, "Fout kode: EXCEPTION\nBoodskap: <strong>Error:</strong> wrong\nTyd: N/A");
    EXPECT_EQ(item("dialogDetails")->property("textFormat").toInt(), 0) << "plain text, never markup";
    EXPECT_TRUE(QFontInfo(item("dialogDetails")->property("font").value<QFont>()).fixedPitch());
    app().dialogs().answer("ok");
    await(std::move(withDetails));

    auto without = screen()->_showErrorDialog("Iets het fout gegaan.", {});
    ASSERT_TRUE(waitFor([&] { return app().dialogs().isOpen() && item("dialogTitle"); }));
    EXPECT_TRUE(waitFor([&] { return !item("dialogDetailsToggle")->isVisible(); }));
    app().dialogs().dismiss();
    await(std::move(without));
}

TEST_F(LoginScreenView, SmallWindowsUseTheCompactSizes) {
    auto fieldFontSize = [&] { return item("usernameInput")->property("font").value<QFont>().pixelSize(); };
    m_window->resize(800, 700);
    ASSERT_TRUE(waitFor([&] { return fieldFontSize() == 16; }));
    m_window->resize(800, 500);
    EXPECT_TRUE(waitFor([&] { return fieldFontSize() == 14; }));
}

TEST_F(LoginScreenView, SupportLinkOpensTheChat) {
    LogCapture log;
    QQuickItem *link = item("supportLink");
    ASSERT_NE(link, nullptr);
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      link->mapToScene(QPointF(link->width() / 2, link->height() / 2)).toPoint());
    ASSERT_TRUE(waitFor([&] { return !context().urlLauncher().opened.isEmpty(); }));
    EXPECT_EQ(context().urlLauncher().opened.first().toString(QUrl::FullyEncoded),
              "https://wa.me/27820000000?text=Kontak%20ZUV.");

    context().urlLauncher().answer = false;
    screen()->launchWhatsApp();
    EXPECT_TRUE(log.contains("Could not launch https://wa.me/27820000000?text=Kontak%20ZUV."));
}

} // namespace
