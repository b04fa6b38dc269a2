// Locking and unlocking a profile from the profile screen against the local server: what is written,
// what the screen then shows, and the failures, cancellations and closings that must write or show
// nothing.
#include "DevServer.h"
#include "TestContext.h"
#include "admin/ManageUserProfilePage.h"
#include "foundation/DialogService.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "foundation/ToastService.h"
#include "session/UserProvider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Prefix of every user record path: a profile's URL is this plus its id, and writes() counts only
// POSTs whose path starts with it.
const QString kUsers = QStringLiteral("/wp-json/quelto/v1/users/");

// Each test starts with a running server and a context signed in as the admin on the admin route.
// Its dialog answerer acknowledges any dialog titled "Error" and gives confirmAnswer to every
// other dialog.
class ManageProfile : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed start stops the test here and shows the server's error text.
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        adminToken = server.signIn("admin");
        ASSERT_FALSE(adminToken.isEmpty());
        // The context is built only after sign-in, so its user provider can be seeded with the
        // admin token.
        t = std::make_unique<TestContext>(server.baseUrl());
        (*t)->userProvider().setUser(QVariantMap{{"user_id", qint64(1)}, {"username", "admin"}, {"role", "um_admin"}},
                                     QString::fromLatin1(adminToken));
        (*t)->navigator().pushNamed(routes::kAdmin);
        (*t)->dialogs().setScriptedAnswerer(
            [this](const DialogSpec &spec) { return spec.title == "Error" ? QStringLiteral("ok") : confirmAnswer; });
        // Clears what the server recorded during setup, so writes() sees only the test's own
        // requests.
        server.reset();
    }

    // Released in reverse order of creation: page, then context, then server. A failed stop is
    // reported but does not abort.
    void TearDown() override {
        page.reset();
        t.reset();
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    }

    // The record as the server lists it (JSON numbers as qint64, as the client decodes them).
    QVariantMap recordOf(int id) {
        // Reads straight from the server with the admin bearer token, bypassing the page. A status
        // other than 200 is recorded as a failure, but the parsed body is still returned, which
        // may be an empty map.
        const DevServer::Reply reply =
            server.http("GET", kUsers + QString::number(id), {}, {{"Authorization", "Bearer " + adminToken}});
        EXPECT_EQ(reply.status, 200);
        return QJsonDocument::fromJson(reply.body).object().toVariantMap();
    }
    // Empty when the record has no role key.
    QString storedRole(int id) { return recordOf(id).value("role").toString(); }

    // Makes a profile an administrator's on the server, as a second administrator would be.
    void promote(int id) {
        // A failing ASSERT here returns from promote only; the calling test carries on.
        ASSERT_EQ(server
                      .http("POST", kUsers + QString::number(id), R"({"role":"um_admin"})",
                            {{"Authorization", "Bearer " + adminToken}, {"Content-Type", "application/json"}})
                      .status,
                  200);
        // Drops the promoting POST from the log so writes() counts only the page's writes.
        server.reset();
    }

    std::shared_ptr<ManageUserProfilePage> open(const QVariantMap &record) {
        // Each call replaces the fixture's page, so toggle and the other helpers act on the most
        // recently opened one.
        page = makePage<ManageUserProfilePage>(t->context(), record);
        (*t)->navigator().push(page);
        return page;
    }

    // Runs the lock toggle through the page's launch with its busy flag and waits for it.
    // Confirmation, write and screen update are all finished when toggle returns.
    void toggle() { await(page->launch(page->_isTogglingLock, &ManageUserProfilePage::_toggleLockStatus)); }

    // The profile writes the server received: path and body.
    QList<QPair<QString, QJsonObject>> writes() {
        QList<QPair<QString, QJsonObject>> found;
        for (const QJsonValue &value : server.requests()) {
            const QJsonObject request = value.toObject();
            // The body is parsed again from the recorded text, so a body that is not a JSON object
            // compares as an empty object.
            if (request.value("method").toString() == "POST" && request.value("path").toString().startsWith(kUsers))
                found.append({request.value("path").toString(),
                              QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object()});
        }
        return found;
    }

    QStringList dialogTitles() {
        QStringList titles;
        // The history is never cleared between toggles, so tests compare against the whole
        // sequence since setup.
        for (const DialogSpec &spec : (*t)->dialogs().history())
            titles << spec.title;
        return titles;
    }
    // With no dialog shown the index is -1, and value() gives a default spec with an empty body.
    QString lastDialogBody() { return (*t)->dialogs().history().value((*t)->dialogs().history().size() - 1).body; }

    DevServer server;
    QByteArray adminToken;
    std::unique_ptr<TestContext> t;
    std::shared_ptr<ManageUserProfilePage> page;
    // Tests set this to "cancel" or an empty string to decline the confirmation.
    QString confirmAnswer = QStringLiteral("confirm");
};

// Lock, then unlock, one learner. Each toggle sends exactly one POST whose body holds only the
// role, and the record read at the end equals the one read first.
TEST_F(ManageProfile, LockWritesClosedAndUnlockWritesUserWithTheOneKeyRole) {
    const QVariantMap before = recordOf(4); // learner.en10, um_user
    open(before);
    ASSERT_EQ(page->lockButtonText(), "Lock Profile");

    toggle();
    EXPECT_EQ(storedRole(4), "um_closed");
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes()[0].first, kUsers + "4");
    EXPECT_EQ(writes()[0].second, (QJsonObject{{"role", "um_closed"}})) << "the one key role, nothing else";
    EXPECT_EQ(dialogTitles(), QStringList{"Lock Profile?"});
    EXPECT_EQ(page->statusText(), "Locked");
    EXPECT_EQ(page->lockButtonText(), "Unlock Profile");
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ((*t)->toasts().history(), QStringList{"Profile locked successfully"});
    EXPECT_EQ((*t)->toasts().kind(), "admin-success");

    // Clears the log so the unlock's write is checked alone; dialogs and toasts keep accumulating.
    server.reset();
    toggle();
    EXPECT_EQ(storedRole(4), "um_user");
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes()[0].second, (QJsonObject{{"role", "um_user"}}));
    EXPECT_EQ(dialogTitles(), (QStringList{"Lock Profile?", "Unlock Profile?"}));
    EXPECT_EQ(page->statusText(), "Active");
    EXPECT_EQ((*t)->toasts().history().last(), "Profile unlocked successfully");

    // Only the role changed on the server.
    QVariantMap after = recordOf(4);
    // Equality of the whole map shows the round trip from um_user to um_closed and back left every
    // other field as it was.
    EXPECT_EQ(after, before);
}

// Even with um_admin stored on the server, the page offers Lock, and unlocking writes um_user
// rather than restoring um_admin.
TEST_F(ManageProfile, AnAdministratorsRecordOffersLockAndUnlockingThenWritesUser) {
    promote(9);
    open(recordOf(9));
    EXPECT_EQ(page->statusText(), "Active");
    EXPECT_EQ(page->lockButtonText(), "Lock Profile");

    toggle();
    EXPECT_EQ(storedRole(9), "um_closed");
    toggle();
    EXPECT_EQ(storedRole(9), "um_user") << "unlocking gives a learner's role, not the administrator's";
    // No reset between the two toggles, so both writes are counted and the second is the unlock.
    ASSERT_EQ(writes().size(), 2);
    EXPECT_EQ(writes()[1].second, (QJsonObject{{"role", "um_user"}}));
}

// With user_id removed the page must use the record's id key; the ASSERT checks it holds 7 as a
// qint64 before relying on it.
TEST_F(ManageProfile, ARecordWithOnlyIdIsLockedThroughId) {
    QVariantMap record = recordOf(7);
    record.remove("user_id");
    ASSERT_EQ(record.value("id"), qint64(7));
    open(record);
    toggle();
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes()[0].first, kUsers + "7");
    EXPECT_EQ(storedRole(7), "um_closed");
}

TEST_F(ManageProfile, NoAnswerButConfirmWritesNothing) {
    // Each pass opens a fresh page and pops it at the end, so the two declining answers are
    // checked independently.
    for (const QString &answer : {QStringLiteral("cancel"), QString()}) { // Cancel, or a tap outside
        SCOPED_TRACE(answer.toStdString());
        confirmAnswer = answer;
        open(recordOf(4));
        // Clears the earlier pass's requests so writes() sees only this pass's toggle.
        server.reset();
        toggle();
        EXPECT_TRUE(writes().isEmpty());
        EXPECT_EQ(dialogTitles().last(), "Lock Profile?");
        EXPECT_EQ(page->statusText(), "Active");
        EXPECT_FALSE(page->isLoading());
        EXPECT_TRUE((*t)->toasts().history().isEmpty());
        (*t)->navigator().pop();
    }
    // After both passes the server still holds the learner role.
    EXPECT_EQ(storedRole(4), "um_user");
}

TEST_F(ManageProfile, FailuresShowTheErrorDialogAndLeaveTheProfileAsItWas) {
    struct Case {
        const char *what;
        QVariantMap record;
        QJsonObject fault; // empty: none
        std::optional<QString> token;
        QString body; // the dialog's text, or its start when it ends in ": "
        // Whether a POST should reach the server before the failure shows.
        bool writes;
    };
    const QString admin = QString::fromLatin1(adminToken);
    const QVariantMap learner{{"user_id", qint64(4)}, {"username", "learner.en10"}, {"role", "um_user"}};
    QVariantMap noId = learner;
    noId.remove("user_id");
    QVariantMap textId = learner;
    textId.insert("user_id", "4");
    // The 403 case shows the client's own access-denied text in place of the server's message
    // "no". The 500 case keeps the server's message verbatim, markup and entity included. For the
    // dropped connection only the prefix is fixed.
    const Case cases[] = {
        {"the server refuses", learner,
         QJsonObject{{"path", kUsers + "4"}, {"status", 403}, {"body", R"({"message":"no"})"}}, admin,
         "Error updating profile: Exception: Access denied. You do not have permission to update users.", true},
        {"a server message with markup", learner,
         QJsonObject{{"path", kUsers + "4"}, {"status", 500}, {"body", R"({"message":"<b>Down</b> &amp; out"})"}},
         admin, "Error updating profile: Exception: Server error (500): <b>Down</b> &amp; out", true},
        {"the connection drops", learner, QJsonObject{{"path", kUsers + "4"}, {"action", "drop"}, {"times", -1}}, admin,
         "Error updating profile: ", true},
        {"no token", learner, {}, std::nullopt, "Authentication token not found. Please log in again.", false},
        {"an empty token", learner, {}, QString(), "Authentication token not found. Please log in again.", false},
        {"no id at all", noId, {}, admin, "Error updating profile: Exception: User ID not found", false},
        {"an id that is text",
         textId,
         {},
         admin,
         "Error updating profile: Exception: User ID is not an integer",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.reset();
        // A fault is injected only for cases that name one.
        if (!c.fault.isEmpty()) {
            ASSERT_TRUE(server.injectFault(c.fault));
        }
        (*t)->userProvider().setUser((*t)->userProvider().userData(), c.token);
        (*t)->dialogs().setScriptedAnswerer([](const DialogSpec &spec) {
            return spec.title == "Error" ? QStringLiteral("ok") : QStringLiteral("confirm");
        });
        open(c.record);
        toggle();
        EXPECT_EQ(dialogTitles().last(), "Error");
        // A body ending in ": " is a prefix: the dialog must start with it and carry further text.
        // For example, the dropped-connection case is checked against "Error updating profile: "
        // plus at least one more character.
        if (c.body.endsWith(": ")) {
            EXPECT_TRUE(lastDialogBody().startsWith(c.body)) << lastDialogBody().toStdString();
            EXPECT_GT(lastDialogBody().size(), c.body.size()) << "the error's own text follows";
        } else {
            EXPECT_EQ(lastDialogBody(), c.body);
        }
        // True for the three server-side failures. False for the token and id cases, which stop
        // before anything is sent.
        EXPECT_EQ(writes().size() > 0, c.writes);
        EXPECT_EQ(page->statusText(), "Active");
        // The page's own copy of the record keeps um_user after every failure.
        EXPECT_EQ(page->currentUser().value("role"), "um_user");
        EXPECT_FALSE(page->isLoading());
        EXPECT_TRUE((*t)->toasts().history().isEmpty());
        (*t)->navigator().pop();
    }
    // After all cases the learner is still um_user on the server.
    EXPECT_EQ(storedRole(4), "um_user");
}

// For both a successful and a failing write, the page is popped while the POST is held back.
// closed must fire only once the write answers, and no dialog or toast may follow the
// confirmation.
TEST_F(ManageProfile, ClosedMidRequestShowsNothingAndSignalsClosedAfterTheWrite) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the write fails" : "the write succeeds");
        open(recordOf(4));
        server.reset();
        // A 300 ms delay keeps the POST in flight long enough to pop the page; with status 500 the
        // delayed write also fails.
        QJsonObject fault{{"method", "POST"}, {"path", kUsers + "4"}, {"delayMs", 300}};
        if (fails) fault.insert("status", 500);
        ASSERT_TRUE(server.injectFault(fault));
        QSignalSpy closed(page.get(), &ManageUserProfilePage::closed);
        const int dialogsBefore = (*t)->dialogs().history().size();

        // Launched directly rather than through toggle(), so the test can act while the write is
        // pending.
        QCoro::Task<> flow = page->launch(page->_isTogglingLock, &ManageUserProfilePage::_toggleLockStatus);
        // Loading shows the confirmation was answered and the write has started.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->isLoading(); }));
        (*t)->navigator().pop();
        EXPECT_EQ(closed.count(), 0) << "the list must not reload before the write has its answer";
        await(std::move(flow));

        EXPECT_EQ(closed.count(), 1);
        EXPECT_EQ((*t)->dialogs().history().size(), dialogsBefore + 1) << "only the confirmation";
        EXPECT_TRUE((*t)->toasts().history().isEmpty());
        EXPECT_EQ(page->currentUser().value("role"), "um_user") << "the screen's copy is left alone";
        EXPECT_EQ(storedRole(4), fails ? "um_user" : "um_closed") << "the write itself stands";
        // After a successful lock, the role is set back to um_user directly so the next pass
        // starts from an active learner.
        if (!fails) {
            server.http("POST", kUsers + "4", R"({"role":"um_user"})",
                        {{"Authorization", "Bearer " + adminToken}, {"Content-Type", "application/json"}});
        }
    }
}

// openUpdateForm must emit updateFormRequested once with the current record and not close. close()
// then returns the navigator to depth 1, the admin route from SetUp, and emits closed once.
TEST_F(ManageProfile, UpdateButtonAsksForTheFormAndClosingSignalsOnce) {
    open(recordOf(4));
    QSignalSpy closed(page.get(), &ManageUserProfilePage::closed);
    QSignalSpy update(page.get(), &ManageUserProfilePage::updateFormRequested);
    page->openUpdateForm();
    ASSERT_EQ(update.count(), 1);
    EXPECT_EQ(update[0][0].toMap(), page->currentUser());
    EXPECT_EQ(closed.count(), 0);
    page->close();
    EXPECT_EQ((*t)->navigator().depth(), 1);
    EXPECT_EQ(closed.count(), 1);
}

} // namespace
