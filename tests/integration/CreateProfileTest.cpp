// Creating learner profiles from the create form against the local server: what the two requests
// carry, the success dialog and the emptied form, and the failures that must show the error dialog
// and keep the form.
#include "DevServer.h"
#include "TestContext.h"
#include "admin/CreateNewProfilePage.h"
#include "admin/SubjectCatalogue.h"
#include "admin/SubjectChoices.h"
#include "foundation/DialogService.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "session/UserProvider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Account creation path; bodiesTo matches requests by prefix, and this path never starts any
// profile path.
const QString kAccounts = QStringLiteral("/wp-json/wp/v2/users");
// The trailing slash lets a user id be appended directly, as recordOf does; bodiesTo then matches
// every profile write by this prefix.
const QString kProfiles = QStringLiteral("/wp-json/quelto/v1/users/");

class CreateProfile : public ::testing::Test {
protected:
    // The order matters: the admin session must be published before the admin routes are pushed,
    // and the create page is taken from the top of the stack once both pushes are done.
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        adminToken = server.signIn("admin");
        ASSERT_FALSE(adminToken.isEmpty());
        t = std::make_unique<TestContext>(server.baseUrl());
        (*t)->userProvider().setUser(QVariantMap{{"user_id", qint64(1)}, {"username", "admin"}, {"role", "um_admin"}},
                                     QString::fromLatin1(adminToken));
        (*t)->navigator().pushNamed(routes::kAdmin);
        (*t)->navigator().pushNamed(routes::kAdminCreateProfile);
        page = (*t)->navigator().top<CreateNewProfilePage>();
        ASSERT_NE(page, nullptr);
        (*t)->dialogs().setScriptedAnswerer([](const DialogSpec &spec) {
            // The confirmation answers "create" so that every press goes on to send; any other
            // dialog, success or error, is closed with "ok".
            return spec.title == "Verify Details" ? QStringLiteral("create") : QStringLiteral("ok");
        });
        // Clears the request log, so bodiesTo later sees only what a press sends and not the admin
        // sign-in or the screens' opening.
        server.reset();
    }

    void TearDown() override {
        // The context and its pages go before the server stops.
        t.reset();
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    }

    // The name fields are padded with spaces so that each case also checks trimming: the requests
    // must carry "Lindiwe", "Grace" and "Dlamini".
    void fill(const QString &zuvId, const QString &password, const QString &nickname, subjects::Choices choices) {
        page->setZuvId(zuvId);
        page->setPassword(password);
        page->setFirstName("  Lindiwe ");
        page->setMiddleName(" Grace ");
        page->setSurname(" Dlamini  ");
        page->setNickname(nickname);
        page->subjects().setChoices(choices);
    }

    // Runs the same flow as the create button, guarded by _isConfirming, and returns only when the
    // confirmation, both requests and the closing dialog are done.
    void press() { await(page->launch(page->_isConfirming, &CreateNewProfilePage::_showConfirmationDialog)); }

    // The bodies of the requests to a path that starts with pathStart (passwords show as "***").
    QList<QJsonObject> bodiesTo(const QString &pathStart) {
        QList<QJsonObject> bodies;
        for (const QJsonValue &value : server.requests()) {
            const QJsonObject request = value.toObject();
            // Only POSTs count; the logged body is JSON text and is parsed back into an object, so
            // a body that does not parse becomes an empty object.
            if (request.value("method").toString() == "POST" && request.value("path").toString().startsWith(pathStart))
                bodies << QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object();
        }
        return bodies;
    }

    QVariantMap recordOf(int id) {
        const DevServer::Reply reply =
            server.http("GET", kProfiles + QString::number(id), {}, {{"Authorization", "Bearer " + adminToken}});
        EXPECT_EQ(reply.status, 200);
        return QJsonDocument::fromJson(reply.body).object().toVariantMap();
    }

    // Needs at least one dialog in the history.
    const DialogSpec &lastDialog() { return (*t)->dialogs().history().last(); }
    // Choices are compared with a default-built value, so a leftover K53 tick or elective makes
    // the form count as not empty.
    bool formIsEmpty() {
        return page->zuvId().isEmpty() && page->password().isEmpty() && page->firstName().isEmpty() &&
               page->middleName().isEmpty() && page->surname().isEmpty() && page->nickname().isEmpty() &&
               page->subjects().choices() == subjects::Choices{};
    }

    DevServer server;
    QByteArray adminToken;
    std::unique_ptr<TestContext> t;
    // Owned by the navigator inside t; it is valid only while that context lives.
    CreateNewProfilePage *page = nullptr;
};

TEST_F(CreateProfile, SendsTheAccountThenItsProfileAndShowsWhatWasCreated) {
    struct Case {
        const char *what;
        QString zuvId, password, nickname;
        subjects::Choices choices;
        QString sentGrade, sentNickname, shownGrade;
        QStringList subjects;
    };
    // The first case pads the id and password and leaves the nickname blank. The id is sent as
    // "kid_r", the password keeps its spaces, grade R is sent as "13" but shown as "R", and the
    // nickname falls back to the first name.
    const Case cases[] = {
        {"grade R, English, no nickname: sent as 13 with the first name as nickname",
         "  kid_r ",
         "  pass word ",
         "   ",
         {.language = "English", .grade = "R"},
         "13",
         "Lindiwe",
         "R",
         {"Afrikaans EAT", "English HL", "Mathematics", "Life Skills", "Coding & Robotics"}},
        {"grade 10, Afrikaans, every subject chosen and K53 ticked: seven subjects",
         "kid_10",
         "ABCDEFGH",
         " Lindi ",
         {.language = "Afrikaans",
          .grade = "10",
          .mathematics = "Wiskunde",
          .electives = {"Rekeningkunde", "Ekonomie", "Rekenaartoepassingstegnologie – RTT"},
          .k53 = true},
         "10",
         "Lindi",
         "10",
         {"Afrikaans HT", "Engels FAL", "Wiskunde", "Rekeningkunde", "Ekonomie", "Rekenaartoepassingstegnologie – RTT",
          "K53"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.reset();
        fill(c.zuvId, c.password, c.nickname, c.choices);
        // The visibility is flipped before sending, and the check at the end requires it to
        // survive the emptying of the form.
        page->togglePasswordShown();
        const bool shown = page->passwordShown();
        press();

        const QString username = c.zuvId.trimmed();
        const QString email = username + "@zuv1.test";
        const QList<QJsonObject> accounts = bodiesTo(kAccounts);
        ASSERT_EQ(accounts.size(), 1);
        EXPECT_EQ(accounts[0], (QJsonObject{{"username", username},
                                            {"password", "***"},
                                            {"email", email},
                                            {"first_name", "Lindiwe"},
                                            {"last_name", "Dlamini"},
                                            {"nickname", c.sentNickname},
                                            {"roles", QJsonArray{"um_user"}}}));
        const QList<QJsonObject> profiles = bodiesTo(kProfiles);
        ASSERT_EQ(profiles.size(), 1);
        const QJsonObject profile = profiles[0];
        // The stored record is fetched by this id; it must be above 12.
        const qint64 id = profile.value("user_id").toInteger();
        EXPECT_GT(id, 12);
        EXPECT_EQ(profile.value("username"), username);
        EXPECT_EQ(profile.value("first_name"), "Lindiwe");
        EXPECT_EQ(profile.value("middle_name"), "Grace");
        EXPECT_EQ(profile.value("last_name"), "Dlamini");
        EXPECT_EQ(profile.value("studentgrade"), c.sentGrade);
        EXPECT_EQ(profile.value("nickname"), c.sentNickname);
        EXPECT_EQ(profile.value("email"), email);
        EXPECT_EQ(profile.value("preferredlanguage"), c.choices.language);
        EXPECT_EQ(profile.value("role"), "um_user");
        // All fourteen slots are checked. value() yields an empty string past the end of the list,
        // so with five subjects slots 6 to 14 must be empty.
        for (int slot = 1; slot <= 14; ++slot)
            EXPECT_EQ(profile.value(QStringLiteral("subject%1").arg(slot)).toString(), c.subjects.value(slot - 1))
                << slot;

        // Stored as sent, and the password works exactly as typed.
        const QVariantMap stored = recordOf(int(id));
        EXPECT_EQ(stored.value("studentgrade"), c.sentGrade);
        EXPECT_EQ(stored.value("subject1"), c.subjects.first());
        EXPECT_FALSE(server.signIn(username, c.password).isEmpty());
        // A password without outer spaces trims to itself and passes trivially. "  pass word "
        // trims to a different string, so signing in with that must fail.
        EXPECT_TRUE(server.signIn(username, c.password.trimmed()).isEmpty() || c.password == c.password.trimmed());

        EXPECT_EQ(lastDialog().title, "✅ Profile Created");
        EXPECT_FALSE(lastDialog().dismissible);
        ASSERT_EQ(lastDialog().buttons.size(), 1);
        EXPECT_EQ(lastDialog().buttons[0].text, "OK");
        EXPECT_EQ(lastDialog().extra.value("rowsBox"), "success");
        // The password row has one bullet per typed character, spaces included: "  pass word "
        // gives 12 bullets. The subject row shows the count, 5 or 7.
        EXPECT_EQ(lastDialog().extra.value("rows").toList(),
                  (QVariantList{dialogRow("Username:", username),
                                dialogRow("Password:", QString(c.password.size(), QChar(0x2022))),
                                dialogRow("Name:", "Lindiwe Dlamini"), dialogRow("Grade:", c.shownGrade),
                                dialogRow("Subjects:", QString::number(c.subjects.size()))}));
        EXPECT_FALSE(page->isSaving());
        EXPECT_TRUE(formIsEmpty()) << "OK empties the form, K53 included";
        EXPECT_EQ(page->passwordShown(), shown);
    }
}

TEST_F(CreateProfile, FailuresShowTheErrorDialogAndKeepTheForm) {
    struct Case {
        const char *what;
        QString zuvId;
        QJsonObject fault;      // empty: none
        QString body;           // the dialog's text, or its start when it ends in ": "
        int accounts, profiles; // requests sent
        bool accountStays;
    };
    // "Admin" fails with no fault injected, because the server matches names ignoring case against
    // the seeded "admin". The profile-fields failure comes after the account was made, so that
    // account can still sign in. A dropped connection has no fixed text, so only the "Error: "
    // prefix is checked.
    const Case cases[] = {
        {"the account answered 200 instead of 201",
         "kid_200",
         {{"method", "POST"}, {"path", kAccounts}, {"status", 200}, {"body", R"({"id":99})"}},
         "Error: Exception: User creation failed",
         1,
         0,
         false},
        {"the account refused with the server's message",
         "kid_refused",
         {{"method", "POST"}, {"path", kAccounts}, {"status", 400}, {"body", R"({"message":"<b>No</b> way"})"}},
         "Error: Exception: <b>No</b> way",
         1,
         0,
         false},
        {"a user name that exists already (names match ignoring case)",
         "Admin",
         {},
         "Error: Exception: Sorry, that username already exists!",
         1,
         0,
         false},
        {"the profile fields refused: the account stays",
         "kid_meta",
         {{"method", "POST"}, {"path", kProfiles + "*"}, {"status", 500}, {"body", "{}"}},
         "Error: Exception: Metadata update failed",
         1,
         1,
         true},
        {"the connection drops",
         "kid_drop",
         {{"path", kAccounts}, {"action", "drop"}, {"times", -1}},
         "Error: ",
         1,
         0,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.reset();
        // An empty fault means the server answers normally.
        if (!c.fault.isEmpty()) {
            ASSERT_TRUE(server.injectFault(c.fault));
        }
        const subjects::Choices choices{.language = "English", .grade = "7"};
        fill(c.zuvId, "password-1", "", choices);
        press();
        EXPECT_EQ(lastDialog().title, "Error");
        // A body ending in ": " is a prefix, and more text must follow it; any other body must
        // match exactly.
        if (c.body.endsWith(": ")) {
            EXPECT_TRUE(lastDialog().body.startsWith(c.body)) << lastDialog().body.toStdString();
            EXPECT_GT(lastDialog().body.size(), c.body.size()) << "the error's own text follows";
        } else {
            EXPECT_EQ(lastDialog().body, c.body);
        }
        EXPECT_GE(bodiesTo(kAccounts).size(), c.accounts) << "a dropped request may be sent again";
        EXPECT_EQ(bodiesTo(kProfiles).size(), c.profiles);
        EXPECT_FALSE(page->isSaving());
        EXPECT_EQ(page->zuvId(), c.zuvId) << "the form keeps its values";
        EXPECT_EQ(page->password(), "password-1");
        EXPECT_EQ(page->subjects().choices(), choices);
        // Removes the injected fault, so that the sign-in below reaches the server as it normally
        // answers.
        server.reset();
        // An account must exist only where the case says it stays. The "Admin" case uses a
        // password that differs from the seeded admin's, so that sign-in fails.
        EXPECT_EQ(!server.signIn(c.zuvId, "password-1").isEmpty(), c.accountStays);
    }
}

TEST_F(CreateProfile, ClosedWhileSendingShowsNothing) {
    // The 300 ms delay on the account request keeps the flow busy long enough to pop the page
    // while it is saving.
    ASSERT_TRUE(server.injectFault({{"method", "POST"}, {"path", kAccounts}, {"delayMs", 300}}));
    fill("kid_closed", "password-1", "", {.language = "English", .grade = "3"});
    // The flow is started without awaiting it, so the page can be popped while its requests are
    // still running.
    QCoro::Task<> flow = page->launch(page->_isConfirming, &CreateNewProfilePage::_showConfirmationDialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isSaving(); }));
    // This count already includes the confirmation dialog, so any dialog shown after the pop would
    // raise it.
    const int dialogs = int((*t)->dialogs().history().size());
    (*t)->navigator().pop();
    await(std::move(flow));
    EXPECT_EQ((*t)->dialogs().history().size(), dialogs) << "no success dialog for a closed screen";
    EXPECT_EQ(bodiesTo(kProfiles).size(), 1) << "the work already started goes on";
    EXPECT_FALSE(server.signIn("kid_closed", "password-1").isEmpty());
}

} // namespace
