// Admin writes: creating users, editing records, locking and unlocking accounts.
#include "ContractHelpers.h"

namespace {

using AdminTest = DevServerTest;

// Creates a user through the WordPress create route, checks three refusals, then restarts the
// server and signs the new user in. The restart shows the account outlived the server process and
// was not only held in memory.
TEST_F(AdminTest, CreatesUsersWhoCanSignInAndRefusesDuplicates)
{
    const QByteArray admin = tokenOf("admin");
    const QJsonObject fresh{{"username", "new.learner"},
                            {"password", "fresh-pass-7"},
                            {"email", "new.learner@example.invalid"},
                            {"first_name", "Nomsa"},
                            {"last_name", "Nuut"},
                            {"nickname", "Nomsa"},
                            {"roles", QJsonArray{"um_user"}}};
    const DevServer::Reply created = send("POST", "/wp-json/wp/v2/users", fresh, admin);
    ASSERT_EQ(created.status, 201) << created.body.toStdString();
    const int id = jsonObject(created).value("id").toInt();
    // New ids follow the seed accounts: with N entries in zuv::demo::kAccounts, the first created
    // user must get id N + 1.
    EXPECT_EQ(id, static_cast<int>(zuv::demo::kAccounts.size()) + 1);
    EXPECT_EQ(jsonObject(created).value("username").toString(), "new.learner");

    struct Case
    {
        const char *what;
        QJsonObject body;
        const char *code;
    };
    // The username differs from the stored one only in case and surrounding spaces. The email is
    // changed so that only the username can clash, which means the server must trim and compare
    // without case to answer existing_user_login.
    QJsonObject sameNameOtherCase = fresh;
    sameNameOtherCase["username"] = " New.LEARNER ";
    sameNameOtherCase["email"] = "other@example.invalid";
    QJsonObject noPassword = fresh;
    noPassword.remove("password");
    // The username is changed so the refusal can only come from the missing password, not from a
    // clash with new.learner.
    noPassword["username"] = "another.one";
    QJsonObject noUsername = fresh;
    noUsername.remove("username");
    // Every refused body reaches the server with the admin token, so each 400 comes from the body
    // and never from missing rights.
    const Case refused[] = {
        {"same username in other case", sameNameOtherCase, "existing_user_login"},
        {"no password", noPassword, "rest_missing_callback_param"},
        {"no username", noUsername, "rest_missing_callback_param"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        const DevServer::Reply reply = send("POST", "/wp-json/wp/v2/users", c.body, admin);
        EXPECT_EQ(reply.status, 400) << reply.body.toStdString();
        EXPECT_EQ(jsonObject(reply).value("code").toString(), QString::fromUtf8(c.code));
    }
    // Sends the duplicate again to check the message text, which the loop does not look at; the
    // WordPress wording must match exactly.
    EXPECT_EQ(jsonObject(send("POST", "/wp-json/wp/v2/users", sameNameOtherCase, admin))
                  .value("message").toString(),
              "Sorry, that username already exists!");

    // The new user signs in with the given password, after a restart too.
    ASSERT_TRUE(server.restart()) << server.errorString().toStdString();
    // Uses the password given at creation rather than the demo one, so the stored password is the
    // one sent in the create body.
    const QByteArray token = server.signIn("new.learner", "fresh-pass-7");
    ASSERT_FALSE(token.isEmpty());
    // The id comes from the create answer, so this read also shows the create reply and the stored
    // record agree.
    const DevServer::Reply own = get(QStringLiteral("/wp-json/quelto/v1/users/%1").arg(id), token);
    ASSERT_EQ(own.status, 200);
    const QJsonObject record = jsonObject(own);
    expectUserRecordShape(record);
    EXPECT_EQ(record.value("role").toString(), "um_user");
    EXPECT_EQ(record.value("email").toString(), "new.learner@example.invalid");
    EXPECT_EQ(record.value("first_name").toString(), "Nomsa");
    // An empty token is how signIn reports a refused sign-in; a wrong password must not fall back
    // to any default.
    EXPECT_TRUE(server.signIn("new.learner", "wrong").isEmpty());
}

// An admin edits a learner record. Setting role to um_closed locks the account, and the lock
// reaches a token issued before the edit.
TEST_F(AdminTest, EditsRecordsAndLockingTakesEffectOnExistingTokens)
{
    const QByteArray admin = tokenOf("admin");
    const QByteArray learner = tokenOf("learner.af7");
    const QString record = "/wp-json/quelto/v1/users/2";
    const QString lessons = lessonsPath("7", "Afrikaans", 0, 1);

    // Mixes kinds of write in one request: a role change that locks, text fields, a null that must
    // clear cell_no, and a user_id that must be ignored.
    const QJsonObject edit{{"role", "um_closed"}, {"studentgrade", "8"}, {"subject9", "Geskiedenis"},
                           {"cell_no", QJsonValue::Null}, {"user_id", 77}};
    const DevServer::Reply edited = send("POST", record, edit, admin);
    ASSERT_EQ(edited.status, 200) << edited.body.toStdString();
    QJsonObject after = jsonObject(edited);
    expectUserRecordShape(after);
    EXPECT_EQ(after.value("role").toString(), "um_closed");
    EXPECT_EQ(after.value("studentgrade").toString(), "8");
    EXPECT_EQ(after.value("subject9").toString(), "Geskiedenis");
    EXPECT_TRUE(after.value("cell_no").isNull());
    // The write still answers 200, so a read-only key is dropped silently rather than refused.
    EXPECT_EQ(after.value("user_id").toInt(), 2) << "the id is not writable";

    // Locked: the learner's token still reads the own record, nothing else.
    EXPECT_EQ(get(record, learner).status, 200);
    // The learner's token was issued before the lock, so a 403 here means the role is checked on
    // each request, not only at sign-in.
    EXPECT_EQ(get(lessons, learner).status, 403);
    ASSERT_EQ(send("POST", record, {{"role", "um_user"}}, admin).status, 200);
    // Unlocking gives the same old token its access back without a new sign-in.
    EXPECT_EQ(get(lessons, learner).status, 200);

    // A bad value is refused whole and leaves the record as it was.
    const DevServer::Reply bad = send("POST", record, {{"role", "king"}, {"first_name", "Changed"}}, admin);
    // The whole request is refused, so the valid first_name in the same body must not be written
    // either.
    EXPECT_EQ(bad.status, 400);
    // "Anna" is the first name user 2 already had; it is unchanged, so the body is checked in full
    // before anything is stored.
    EXPECT_EQ(jsonObject(get(record, admin)).value("first_name").toString(), "Anna");
    // An unknown user id answers 404 rather than creating a record.
    EXPECT_EQ(send("POST", "/wp-json/quelto/v1/users/9999", {{"first_name", "X"}}, admin).status, 404);
}

TEST_F(AdminTest, AProfileWriteChangesOnlyTheKeysSentAndTheRoleReachesSignIn)
{
    const QByteArray admin = tokenOf("admin");
    const QString record = "/wp-json/quelto/v1/users/4";
    // Snapshot of the full record, compared whole later so that any key changed by mistake shows
    // up.
    const QJsonObject before = jsonObject(get(record, admin));
    ASSERT_EQ(before.value("role").toString(), "um_user");

    // A lock is a write of the one key "role"; every other key stays as it was.
    ASSERT_EQ(send("POST", record, {{"role", "um_closed"}}, admin).status, 200);
    QJsonObject expected = before;
    expected["role"] = "um_closed";
    // Whole-object equality with the snapshot proves the write touched the role and nothing else.
    EXPECT_EQ(jsonObject(get(record, admin)), expected);
    // The list route must show the same record. Index 3 is user 4, because the list is expected in
    // id order starting at 1.
    EXPECT_EQ(QJsonDocument::fromJson(get("/wp-json/quelto/v1/users", admin).body).array().at(3).toObject(), expected);

    // What a sign-in reads: the token answer and the learner's own record carry the new role.
    const DevServer::Reply signIn = server.http(
        "POST", "/wp-json/jwt-auth/v1/token",
        QJsonDocument(QJsonObject{{"username", "learner.en10"}, {"password", zuv::demo::kPassword}}).toJson(),
        {{"Content-Type", "application/json"}});
    // The sign-in goes through http rather than server.signIn so the whole token answer, including
    // data.role, can be read.
    ASSERT_EQ(signIn.status, 200);
    const QJsonObject data = jsonObject(signIn).value("data").toObject();
    // A locked account can still sign in; the answer reports the closed role instead of refusing.
    EXPECT_EQ(data.value("role").toString(), "um_closed");
    const QByteArray learner = data.value("token").toString().toUtf8();
    // The locked learner can still read its own record.
    EXPECT_EQ(jsonObject(get(record, learner)).value("role").toString(), "um_closed");

    ASSERT_EQ(send("POST", record, {{"role", "um_user"}}, admin).status, 200);
    // After unlocking, the record equals the first snapshot, so the lock round trip leaves no
    // trace.
    EXPECT_EQ(jsonObject(get(record, learner)), before);
}

} // namespace
