// The upload's own sign-in from the learner's home, against the local learning server: the fields'
// check, the password sent as typed, the token that goes only to the upload, the reasons shown when
// no token comes, and the signed-in session that stays as it was throughout.
#include "DevServer.h"
#include "LogCapture.h"
#include "TestContext.h"
#include "dashboard/DashboardPage.h"
#include "data/DatabaseHelper.h"
#include "foundation/DialogService.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "foundation/ToastService.h"
#include "session/UserProvider.h"

#include <QJsonDocument>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace {

// Token endpoint of the learning server; tokenRequests counts requests to it, and the fault
// injections in the tests below target it.
const QString kTokenPath = QStringLiteral("/wp-json/jwt-auth/v1/token");

// Stands in for the exam upload under its route: the test sees which token the upload got.
class UploadStandIn : public Page {
public:
    // Keeps the token the upload route was called with, so a test can read through upload()->token
    // exactly what the dashboard passed on.
    UploadStandIn(AppContext &context, QString token) : Page(context), token(std::move(token)) {}
    QString viewName() const override { return QStringLiteral("sync/ExamUploadPage.qml"); }
    const QString token;
};

// Every test starts with the server running and a signed-in Afrikaans session with its stored
// credentials. The dashboard is the only page on the navigator (depth 1), and the server's request
// log holds nothing from setup.
class UploadSignIn : public ::testing::Test {
protected:
    void SetUp() override {
        // The server must be up before TestContext is built, since the context takes its base URL.
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        t = std::make_unique<TestContext>(server.baseUrl());
        (*t)->navigator().registerRoute(
            routes::kExamUpload, [this](const QString &token) { return makePage<UploadStandIn>(t->context(), token); });
        // The session is set before the dashboard is made and pushed, so the page starts from a
        // signed-in learner.
        signInAs(QStringLiteral("Afrikaans"));
        // The session's stored credentials, as a sign-in leaves them.
        await(t->secureStorage().write("auth_token", "session-token"));
        await(t->secureStorage().write("user_id", "2"));
        // Storage keeps the user name with a hyphen while the provider's has a dot;
        // expectSessionUnchanged compares storage to exactly these three entries, so both places
        // must change together.
        await(t->secureStorage().write("username", "learner-af7"));
        // The error dialog's OK, unless a test answers itself.
        (*t)->dialogs().setScriptedAnswerer([](const DialogSpec &) { return QStringLiteral("ok"); });
        // This push gives depth 1, the baseline every test compares the navigator against.
        page = makePage<DashboardPage>(t->context());
        (*t)->navigator().push(page);
        // Clears what setup sent, so tokenRequests and the request history count only what the
        // test itself causes.
        server.reset();
    }

    void TearDown() override {
        // The page is released before the context it was made from, and the server is stopped
        // last.
        page.reset();
        t.reset();
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    }

    // The session of learner.af7, in the given language.
    void signInAs(const QString &language) {
        (*t)->userProvider().setUser(QVariantMap{{"user_id", qint64(2)},
                                                 {"username", "learner.af7"},
                                                 {"first_name", "Anna"},
                                                 {"role", "um_user"},
                                                 {"preferredlanguage", language}},
                                     QStringLiteral("session-token"));
    }

    // Upload, then Sign In with the two texts as typed; ends when the sign-in has ended.
    void submit(const QString &username, const QString &password) {
        // An ASSERT inside a helper only leaves the helper; the calling test carries on after a
        // failure here.
        page->openUpload();
        ASSERT_TRUE(page->uploadSignInOpen());
        // Waits for the whole sign-in task, so any error dialog or pushed upload page already
        // exists when submit returns.
        await(page->submitUploadSignInTask(username, password));
    }

    // Counts only token requests since the last server.reset(), whichever credentials they
    // carried.
    int tokenRequests() {
        int count = 0;
        for (const auto &request : server.requests())
            if (request.toObject().value("path").toString() == kTokenPath) ++count;
        return count;
    }

    UploadStandIn *upload() { return (*t)->navigator().top<UploadStandIn>(); }
    // The history grows across cases within a test, so looping tests compare its size before and
    // after a submit.
    const QList<DialogSpec> &dialogs() { return (*t)->dialogs().history(); }

    // The token's owner may read their own record, and no one else's.
    int recordStatus(const QString &token, int userId) {
        // A bearer-token read of one user record: tests expect 200 for the token owner's own id
        // and 403 for another id.
        return server
            .http("GET", "/wp-json/quelto/v1/users/" + QString::number(userId), {},
                  {{"Authorization", "Bearer " + token.toUtf8()}})
            .status;
    }

    // The session as the first sign-in left it.
    void expectSessionUnchanged() {
        // Checks the provider, the greeting name, the stored credentials and the database
        // together; any of them changing would mean the upload's sign-in leaked into the session.
        const UserProvider &users = (*t)->userProvider();
        EXPECT_EQ(users.userId(), 2);
        EXPECT_EQ(users.token(), "session-token");
        EXPECT_EQ(page->displayName(), "Anna");
        EXPECT_EQ(
            t->secureStorage().entries(),
            (QHash<QString, QString>{{"auth_token", "session-token"}, {"user_id", "2"}, {"username", "learner-af7"}}));
        // A sign-in made only for the upload must leave no learner profile in the local database.
        EXPECT_EQ((*t)->database().getAnyZuvUser(), std::nullopt) << "no profile cached";
    }

    // One server per test, started in SetUp and stopped in TearDown.
    DevServer server;
    std::unique_ptr<TestContext> t;
    std::shared_ptr<DashboardPage> page;
};

TEST_F(UploadSignIn, TheDialogSpeaksTheUsersLanguage) {
    const struct {
        const char *language;
        QVariantMap texts;
    } cases[] = {
        {"Afrikaans",
         {{"title", "Teken In"},
          {"usernameLabel", "Gebruikersnaam"},
          {"passwordLabel", "Wagwoord"},
          {"cancelText", "Kanselleer"},
          {"submitText", "Teken In"}}},
        {"English",
         {{"title", "Sign In"},
          {"usernameLabel", "Username"},
          {"passwordLabel", "Password"},
          {"cancelText", "Cancel"},
          {"submitText", "Sign In"}}},
    };
    // The texts are read again after each language change on the same page, so they follow the
    // current session's language rather than the one the page was built with.
    for (const auto &c : cases) {
        signInAs(c.language);
        QVariantMap texts = page->uploadSignInTexts();
        // The busy text is dropped so the comparison covers only the five keys listed per
        // language.
        texts.remove("busyText");
        EXPECT_EQ(texts, c.texts) << c.language;
    }

    // The Upload card opens it; Cancel (or Esc, or a tap beside it) closes it and nothing is sent.
    page->tapItem(1);
    EXPECT_TRUE(page->uploadSignInOpen());
    // A card tapped while the dialog is open must not push a page.
    page->tapItem(0);
    EXPECT_EQ((*t)->navigator().depth(), 1) << "the dialog covers the cards";
    page->cancelUploadSignIn();
    EXPECT_FALSE(page->uploadSignInOpen());
    // Submitting after Cancel must neither send a request nor open the upload.
    await(page->submitUploadSignInTask("learner.en10", zuv::demo::kPassword));
    EXPECT_EQ((*t)->navigator().depth(), 1) << "a closed dialog submits nothing";
    EXPECT_EQ(tokenRequests(), 0);
}

// Only the user name is trimmed before the emptiness check: a name of blanks and a tab counts as
// empty, while a password counts as empty only when it has no characters.
TEST_F(UploadSignIn, AnEmptyFieldAsksForBothAndTheDialogStays) {
    const struct {
        const char *language, *username, *password, *message;
    } cases[] = {
        {"Afrikaans", "", zuv::demo::kPassword, "Voer asseblief gebruikersnaam en wagwoord in"},
        {"Afrikaans", "  \t ", zuv::demo::kPassword, "Voer asseblief gebruikersnaam en wagwoord in"},
        {"Afrikaans", "learner.en10", "", "Voer asseblief gebruikersnaam en wagwoord in"},
        {"English", "", "", "Please enter username and password"},
        {"English", "learner.en10", "", "Please enter username and password"},
    };
    for (const auto &c : cases) {
        // Labels any failure with the case's language and both texts, quoted so blanks stay
        // visible.
        SCOPED_TRACE(std::string(c.language) + " '" + c.username + "' '" + c.password + "'");
        signInAs(c.language);
        submit(c.username, c.password);
        EXPECT_EQ((*t)->toasts().message(), c.message);
        EXPECT_TRUE((*t)->toasts().visible());
        EXPECT_TRUE(page->uploadSignInOpen()) << "the dialog stays open";
        // Each case closes the dialog, so the next submit opens it afresh.
        page->cancelUploadSignIn();
    }
    EXPECT_EQ(tokenRequests(), 0);
    EXPECT_TRUE(dialogs().isEmpty());
    EXPECT_EQ((*t)->navigator().depth(), 1);
    // Five refused attempts in a row leave the session as setup left it.
    expectSessionUnchanged();
}

TEST_F(UploadSignIn, APasswordWithBlanksAroundItIsSentAsTyped) {
    // The administrator gives learner.en10 a password that begins and ends with blanks.
    const QByteArray adminToken = server.signIn("admin");
    // The administrator's token authorizes the change of learner 4's password below.
    ASSERT_FALSE(adminToken.isEmpty());
    const QString spaced = QStringLiteral("  spaced pass ");
    const auto changed =
        server.http("POST", "/wp-json/quelto/v1/users/4", QJsonDocument(QJsonObject{{"password", spaced}}).toJson(),
                    {{"Authorization", "Bearer " + adminToken}, {"Content-Type", "application/json"}});
    ASSERT_EQ(changed.status, 200) << changed.body.toStdString();
    // Drops the administrator's traffic, so the count of 3 below covers only the three submits.
    server.reset();

    // The password without its blanks is someone else's password: refused.
    submit("learner.en10", spaced.trimmed());
    EXPECT_EQ(upload(), nullptr);
    ASSERT_EQ(dialogs().size(), 1);
    EXPECT_TRUE(dialogs().last().body.startsWith("Kon nie inteken nie: Login failed: "))
        << dialogs().last().body.toStdString();

    // As typed, around the user name's blanks: the upload opens with learner.en10's token. A password
    // of blanks only is a password too, and is sent.
    submit("  learner.en10 ", spaced);
    // The user name's surrounding blanks are trimmed while the password's are kept, and together
    // they sign in.
    ASSERT_NE(upload(), nullptr) << dialogs().last().body.toStdString();
    EXPECT_EQ(recordStatus(upload()->token, 4), 200);
    (*t)->navigator().pop();
    // Blanks alone pass the local check because the password is not trimmed; the server then
    // refuses them.
    submit("learner.en10", "   ");
    EXPECT_EQ(upload(), nullptr);
    // Three token requests: the trimmed password, the password as typed, and the blanks-only
    // password.
    EXPECT_EQ(tokenRequests(), 3);
    // Two refusal dialogs, one for the trimmed password and one for the blanks-only password; the
    // successful sign-in added none.
    EXPECT_EQ(dialogs().size(), 2);
}

TEST_F(UploadSignIn, AnotherPersonsCredentialsOpenTheUploadWithTheirTokenAndTheSessionStays) {
    LogCapture log;
    // Records the busy flag each time the dialog state changes, so the test can see the spinner
    // was on at some point.
    std::vector<bool> busy;
    QObject::connect(page.get(), &DashboardPage::uploadSignInChanged,
                     [&] { busy.push_back(page->uploadSignInBusy()); });
    submit("learner.en10", zuv::demo::kPassword);

    ASSERT_NE(upload(), nullptr) << (dialogs().isEmpty() ? "" : dialogs().last().body.toStdString());
    // The upload is pushed above the dashboard, not in place of it, so the dashboard stays mounted
    // beneath it.
    EXPECT_EQ((*t)->navigator().depth(), 2) << "on top of the dashboard";
    EXPECT_TRUE(page->mounted());
    const QString token = upload()->token;
    EXPECT_EQ(recordStatus(token, 4), 200) << "learner.en10's own token";
    // 403 on the session learner's own record shows the upload got the other learner's token, not
    // the session's.
    EXPECT_EQ(recordStatus(token, 2), 403);
    EXPECT_EQ(tokenRequests(), 1);
    EXPECT_TRUE(dialogs().isEmpty());
    EXPECT_FALSE(page->uploadSignInOpen());
    EXPECT_FALSE(page->uploadSignInBusy());
    EXPECT_NE(std::find(busy.begin(), busy.end(), true), busy.end()) << "the spinner showed while it signed in";

    expectSessionUnchanged();
    EXPECT_EQ(page->greeting(), "Welkom, Anna");
    // Neither the new token nor the typed password may appear in any log line written during the
    // sign-in.
    EXPECT_FALSE(log.joined().contains(token));
    EXPECT_FALSE(log.joined().contains(zuv::demo::kPassword));
}

// The table fixes the order of reasons. A missing success flag counts as a refusal even when a
// token is present. For a refusal, a non-empty message is shown, otherwise "Login failed". A
// success without data shows its message or "Login failed". A data part without a non-empty token
// shows "No token received from server".
TEST_F(UploadSignIn, WithoutATokenTheDialogSaysWhyAndTheDashboardStays) {
    const struct {
        const char *name;
        int status;
        const char *body;
        const char *reason;
    } cases[] = {
        {"refused with a message", 200, R"({"success":false,"message":"Rekening opgeskort"})", "Rekening opgeskort"},
        {"refused without a message", 200, R"({"success":false})", "Login failed"},
        {"refused with an empty message", 200, R"({"success":false,"message":""})", "Login failed"},
        {"no success flag", 200, R"({"data":{"token":"t.t.t","id":4}})", "Login failed"},
        {"success without a data part", 200, R"({"success":true,"message":"Geen data"})", "Geen data"},
        {"success without a data part or message", 200, R"({"success":true})", "Login failed"},
        {"no token", 200, R"({"success":true,"data":{"id":4}})", "No token received from server"},
        {"an empty token", 200, R"({"success":true,"data":{"token":"","id":4}})", "No token received from server"},
        // Only the first "Exception: " goes.
        {"refused by status", 403, R"({"code":"[jwt_auth] incorrect_password","message":"Exception: wrong"})",
         "Login failed: Exception: wrong (Code: [jwt_auth] incorrect_password, Status: 403)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's fault and requests before injecting this case's reply.
        server.reset();
        ASSERT_TRUE(
            server.injectFault({{"method", "POST"}, {"path", kTokenPath}, {"status", c.status}, {"body", c.body}}));
        bool spinnerClosedBeforeTheDialog = false;
        (*t)->dialogs().setScriptedAnswerer([&](const DialogSpec &) {
            // Runs when the error dialog appears, so it shows whether the spinner had already
            // stopped by then.
            spinnerClosedBeforeTheDialog = !page->uploadSignInBusy();
            return QStringLiteral("ok");
        });
        // The dialog history spans all cases, so each case expects exactly one more entry.
        const qsizetype before = dialogs().size();
        submit("learner.en10", zuv::demo::kPassword);
        ASSERT_EQ(dialogs().size(), before + 1);
        const DialogSpec &error = dialogs().last();
        EXPECT_EQ(error.title, "Fout");
        EXPECT_EQ(error.body, QString("Kon nie inteken nie: ") + c.reason);
        ASSERT_EQ(error.buttons.size(), 1);
        EXPECT_EQ(error.buttons[0].text, "OK");
        EXPECT_TRUE(spinnerClosedBeforeTheDialog);
        EXPECT_EQ((*t)->navigator().depth(), 1);
        EXPECT_EQ((*t)->navigator().top<DashboardPage>(), page.get());
    }
    expectSessionUnchanged();

    // English, and a real refusal of the server.
    signInAs("English");
    // The fault reset leaves the real server to answer the wrong password with its own refusal.
    server.reset();
    submit("learner.en10", "not-the-password");
    const DialogSpec &error = dialogs().last();
    EXPECT_EQ(error.title, "Error");
    EXPECT_TRUE(error.body.startsWith("Could not sign in: Login failed: ")) << error.body.toStdString();
    EXPECT_TRUE(error.body.contains("incorrect_password")) << error.body.toStdString();
    // The server's incorrect_password code reaches the English dialog, but the "Exception: "
    // prefix does not.
    EXPECT_FALSE(error.body.contains("Exception: "));
    EXPECT_EQ(upload(), nullptr);
}

TEST_F(UploadSignIn, NoServerIsAReasonToo) {
    // The token request is dropped without an answer, so the reason comes from the transport
    // failure and not from a server reply.
    ASSERT_TRUE(server.injectFault({{"method", "POST"}, {"path", kTokenPath}, {"action", "drop"}, {"times", -1}}));
    submit("learner.en10", zuv::demo::kPassword);
    ASSERT_EQ(dialogs().size(), 1);
    EXPECT_TRUE(dialogs().last().body.startsWith("Kon nie inteken nie: ")) << dialogs().last().body.toStdString();
    // Something follows the prefix, whatever text the transport error carries.
    EXPECT_GT(dialogs().last().body.size(), QString("Kon nie inteken nie: ").size());
    EXPECT_EQ(upload(), nullptr);
    expectSessionUnchanged();
}

TEST_F(UploadSignIn, WhileItSignsInNothingElseStartsAndAClosedScreenOpensNothing) {
    // The server takes its time; the test acts on the turn after the spinner shows, while the
    // request is out.
    ASSERT_TRUE(server.injectFault({{"method", "POST"}, {"path", kTokenPath}, {"delayMs", 300}}));
    bool busyMeanwhile = false;
    // Each action below would otherwise open a dialog or push a page; while busy, none of them may
    // do anything.
    std::function<void()> meanwhile = [&] {
        busyMeanwhile = page->uploadSignInBusy();
        page->openUpload();
        page->tapItem(1);
        page->tapItem(0);
        page->tapItem(3);
    };
    QObject::connect(page.get(), &DashboardPage::uploadSignInChanged, [&] {
        // std::exchange empties meanwhile, so the actions are scheduled once per arming even if
        // the busy flag is reported again; the zero-delay timer runs them on the next event-loop
        // turn, inside the pending await.
        if (page->uploadSignInBusy() && meanwhile) QTimer::singleShot(0, std::exchange(meanwhile, nullptr));
    });
    submit("learner.en10", zuv::demo::kPassword);
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_FALSE(page->uploadSignInOpen()) << "no second dialog under the spinner";
    EXPECT_EQ((*t)->navigator().depth(), 2);
    EXPECT_NE(upload(), nullptr);
    // The message names a sign-out question among the things that must not appear.
    EXPECT_TRUE(dialogs().isEmpty()) << "no sign-out question";
    (*t)->navigator().pop();

    // The screen goes while the server answers: neither the upload nor a dialog follows.
    server.reset();
    ASSERT_TRUE(server.injectFault({{"method", "POST"}, {"path", kTokenPath}, {"delayMs", 300}}));
    // Re-arms the connected handler: this time every page is replaced by the login route while the
    // token request is still out.
    meanwhile = [&] { (*t)->navigator().replaceAllNamed(routes::kLogin); };
    submit("learner.en10", zuv::demo::kPassword);
    EXPECT_EQ(upload(), nullptr);
    // Only the login page remains, and the late answer must push nothing on top of it.
    EXPECT_EQ((*t)->navigator().depth(), 1);
    EXPECT_TRUE(dialogs().isEmpty());
    // The spinner is off even though its screen went away before the answer arrived.
    EXPECT_FALSE(page->uploadSignInBusy());
}

} // namespace
