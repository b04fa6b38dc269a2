// Sign-in: every demo account, and the WordPress-style refusals the client tells apart.
#include "ContractHelpers.h"

namespace {

using SignInTest = DevServerTest;

// The body is posted as compact JSON to the token route with no Authorization header, as a sign-in
// request has none.
DevServer::Reply postToken(DevServer &server, const QJsonObject &body)
{
    return server.http("POST", "/wp-json/jwt-auth/v1/token",
                       QJsonDocument(body).toJson(QJsonDocument::Compact));
}

TEST_F(SignInTest, EveryDemoAccountSignsInAndReadsTheRecordTheSeederWrote)
{
    // Every entry in kAccounts is signed in with the shared demo password and must succeed.
    for (const zuv::demo::Account &account : zuv::demo::kAccounts) {
        SCOPED_TRACE(account.username);
        const DevServer::Reply reply =
            postToken(server, {{"username", account.username}, {"password", zuv::demo::kPassword}});
        ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
        const QJsonObject body = jsonObject(reply);
        EXPECT_EQ(body.value("success"), QJsonValue(true));
        EXPECT_EQ(body.value("code"), QJsonValue("jwt_auth_valid_credential"));
        EXPECT_TRUE(body.value("message").isString());

        const QJsonObject data = body.value("data").toObject();
        // isDouble checks that the id is a JSON number and not a string.
        EXPECT_TRUE(data.value("id").isDouble());
        EXPECT_EQ(data.value("id").toInt(), account.id);
        for (const char *key : {"token", "user_email", "user_nicename", "first_name", "last_name",
                                "user_display_name", "role"})
            EXPECT_TRUE(data.value(QLatin1String(key)).isString()) << key;
        EXPECT_EQ(data.value("role").toString(), QString::fromUtf8(account.role));
        EXPECT_EQ(data.value("first_name").toString(), QString::fromUtf8(account.firstName));
        EXPECT_EQ(data.value("last_name").toString(), QString::fromUtf8(account.lastName));

        // A real HS256 JWT: three base64url parts, the header naming HS256.
        const QList<QByteArray> parts = data.value("token").toString().toUtf8().split('.');
        ASSERT_EQ(parts.size(), 3);
        const QJsonObject header = QJsonDocument::fromJson(QByteArray::fromBase64(
                                                               parts[0], QByteArray::Base64UrlEncoding))
                                       .object();
        EXPECT_EQ(header.value("alg"), QJsonValue("HS256"));

        // Every account, the locked one too, reads its own record, and the record holds what
        // DemoAccounts.h says.
        const DevServer::Reply own =
            get(QStringLiteral("/wp-json/quelto/v1/users/%1").arg(account.id),
                data.value("token").toString().toUtf8());
        ASSERT_EQ(own.status, 200) << own.body.toStdString();
        const QJsonObject record = jsonObject(own);
        expectUserRecordShape(record);
        EXPECT_EQ(record.value("user_id").toInt(), account.id);
        EXPECT_EQ(record.value("username").toString(), QString::fromUtf8(account.username));
        EXPECT_EQ(record.value("role").toString(), QString::fromUtf8(account.role));
        EXPECT_EQ(record.value("studentgrade").toString(), QString::fromUtf8(account.grade));
        EXPECT_EQ(record.value("preferredlanguage").toString(), QString::fromUtf8(account.language));
        // Slots are numbered from 1 in the record. A null slot in the account table must be stored
        // as JSON null, not as an empty string.
        for (std::size_t slot = 0; slot < account.subjects.size(); ++slot) {
            const QJsonValue stored = record.value(QStringLiteral("subject%1").arg(slot + 1));
            if (account.subjects[slot]) {
                EXPECT_EQ(stored.toString(), QString::fromUtf8(account.subjects[slot])) << slot;
            } else {
                EXPECT_TRUE(stored.isNull()) << slot;
            }
        }
    }
}

TEST_F(SignInTest, AnswersEachKindOfBadCredentialAsWordPressDoes)
{
    // Each case pairs the credentials sent with the expected HTTP status and code. message is a
    // substring checked only when it is not null.
    struct Case
    {
        const char *username;
        const char *password;
        int status;
        const char *code;
        const char *message; // part of the message, or null
    };
    // The cases check that passwords match case exactly (the upper-case variant is refused) and
    // that a username made only of spaces counts as empty.
    const Case cases[] = {
        {"learner.af7", "wrong-pass", 403, "[jwt_auth] incorrect_password",
         "<strong>Error:</strong> The password you entered for the username <strong>learner.af7"
         "</strong> is incorrect."},
        {"learner.af7", "DEMO-PASS-1", 403, "[jwt_auth] incorrect_password", nullptr},
        {"nobody.here", "demo-pass-1", 403, "[jwt_auth] invalid_username", "nobody.here"},
        {"", "demo-pass-1", 400, "[jwt_auth] empty_username", nullptr},
        {"   ", "demo-pass-1", 400, "[jwt_auth] empty_username", nullptr},
        {"learner.af7", "", 400, "[jwt_auth] empty_password", nullptr},
        // Usernames match ignoring case and surrounding spaces.
        {"  LEARNER.Af7 ", "demo-pass-1", 200, "jwt_auth_valid_credential", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.username) + " / " + c.password);
        const DevServer::Reply reply =
            postToken(server, {{"username", c.username}, {"password", c.password}});
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        const QJsonObject body = jsonObject(reply);
        EXPECT_EQ(body.value("code").toString(), QString::fromUtf8(c.code));
        EXPECT_TRUE(body.value("message").isString());
        // The message check is a substring test, so the text around the expected fragment may
        // vary.
        if (c.message) {
            EXPECT_TRUE(body.value("message").toString().contains(QString::fromUtf8(c.message)))
                << body.value("message").toString().toStdString();
        }
        // The one success case must resolve to the account with id 2. Every refusal repeats its
        // HTTP status in data.status.
        if (c.status == 200) {
            EXPECT_EQ(body.value("data").toObject().value("id").toInt(), 2);
        } else {
            EXPECT_EQ(body.value("data").toObject().value("status").toInt(), c.status);
        }
    }
}

} // namespace
