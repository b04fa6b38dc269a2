// Bearer tokens and roles: who may read and write what.
#include "ContractHelpers.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>

namespace {

using AccessTest = DevServerTest;

// Base64url without trailing '=', the encoding of each JWT segment, so hand-built segments look
// like the server's own.
QByteArray b64(const QByteArray &data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Compact JSON of o, encoded as a JWT header or payload segment.
QByteArray part(const QJsonObject &o)
{
    return b64(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

TEST_F(AccessTest, RefusesMissingForgedAndExpiredTokens)
{
    // A real token split at its dots into header, payload and signature; the forged cases reuse
    // these parts.
    const QByteArray valid = tokenOf("learner.af7");
    const QList<QByteArray> parts = valid.split('.');
    ASSERT_EQ(parts.size(), 3);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The forged payload claims user id 1 and expires an hour ahead, so expiry cannot be the
    // reason it is refused.
    const QByteArray adminPayload = part({{"exp", now + 3600},
                                          {"data", QJsonObject{{"user", QJsonObject{{"id", 1}}}}}});
    QByteArray flipped = parts[2];
    // The sixth signature character always changes: 'A' becomes 'B', anything else becomes 'A'.
    flipped[5] = flipped[5] == 'A' ? 'B' : 'A';
    const QByteArray otherSecret = "another-secret-that-is-long-enough";
    const QByteArray hs256 = part({{"alg", "HS256"}, {"typ", "JWT"}});
    // Signed below with the server's own secret, so the "alg HS512" case is refused for its
    // algorithm alone, not for a wrong signature.
    const QByteArray hs512 = part({{"alg", "HS512"}, {"typ", "JWT"}});

    struct Case
    {
        const char *what;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    // Every case must get 401 with code "jwt_auth_invalid_token", whatever the fault.
    const Case cases[] = {
        {"no Authorization header", {}},
        {"not a bearer token", {{"Authorization", "Basic bGVhcm5lcjpkZW1v"}}},
        {"not a JWT", bearer("not-a-token")},
        {"tampered signature", bearer(parts[0] + '.' + parts[1] + '.' + flipped)},
        {"payload swapped for the admin's", bearer(parts[0] + '.' + adminPayload + '.' + parts[2])},
        {"alg none", bearer(part({{"alg", "none"}, {"typ", "JWT"}}) + '.' + adminPayload + '.')},
        {"alg HS512, right secret", bearer(hs512 + '.' + adminPayload + '.' +
                                            b64(QMessageAuthenticationCode::hash(
                                                hs512 + '.' + adminPayload, server.secret(),
                                                QCryptographicHash::Sha512)))},
        {"signed with another secret",
         bearer(hs256 + '.' + adminPayload + '.' +
                b64(QMessageAuthenticationCode::hash(hs256 + '.' + adminPayload, otherSecret,
                                                     QCryptographicHash::Sha256)))},
        {"expired", bearer(server.makeToken(2, now - 5))},
    };
    for (const Case &c : cases) {
        // Names the case in any failure reported inside this iteration.
        SCOPED_TRACE(c.what);
        const DevServer::Reply reply = server.http("GET", "/wp-json/quelto/v1/users/2", {}, c.headers);
        EXPECT_EQ(reply.status, 401) << reply.body.toStdString();
        EXPECT_EQ(jsonObject(reply).value("code").toString(), "jwt_auth_invalid_token");
    }

    // The same request goes through with the real token and with one minted the same way as the
    // expired one, so the refusals above come from the faults alone.
    EXPECT_EQ(get("/wp-json/quelto/v1/users/2", valid).status, 200);
    // Minted by makeToken exactly like the expired token, only with an expiry ten minutes ahead.
    EXPECT_EQ(get("/wp-json/quelto/v1/users/2", server.makeToken(2, now + 600)).status, 200);
}

TEST_F(AccessTest, EnforcesRolesOnEveryRoute)
{
    const QByteArray admin = tokenOf("admin");
    const QByteArray learner = tokenOf("learner.af7");
    const QByteArray locked = tokenOf("learner.locked");
    // The lessons path shared by the lesson cases of the three accounts.
    const QString lessons = lessonsPath("7", "Afrikaans", 0, 5);
    const QJsonObject newUser{{"username", "someone"}, {"password", "pass-word-1"}};

    struct Case
    {
        const char *who;
        QByteArray token;
        QByteArray method;
        QString path;
        QJsonObject body;
        int status;
        const char *code; // null for successes
    };
    // The table pins each role's reach: a learner reads only its own record and may PUT a lesson
    // only as an exam upload; the locked account reads its own record and nothing else; no token
    // is refused with 401; the admin reaches everything, with 404 for unknown ids.
    const Case cases[] = {
        {"learner, own record", learner, "GET", "/wp-json/quelto/v1/users/2", {}, 200, nullptr},
        {"learner, another's record", learner, "GET", "/wp-json/quelto/v1/users/3", {}, 403, "rest_forbidden"},
        {"learner, admin's record", learner, "GET", "/wp-json/quelto/v1/users/1", {}, 403, "rest_forbidden"},
        {"learner, user list", learner, "GET", "/wp-json/quelto/v1/users", {}, 403, "rest_forbidden"},
        {"learner, own role", learner, "POST", "/wp-json/quelto/v1/users/2", {{"role", "um_admin"}}, 403, "rest_forbidden"},
        {"learner, new user", learner, "POST", "/wp-json/wp/v2/users", newUser, 403, "rest_forbidden"},
        {"learner, another's profile", learner, "POST", "/wp-json/quelto/v1/users/3", {{"role", "um_closed"}}, 403, "rest_forbidden"},
        {"no token, user list", {}, "GET", "/wp-json/quelto/v1/users", {}, 401, "jwt_auth_invalid_token"},
        {"no token, profile write", {}, "POST", "/wp-json/quelto/v1/users/2", {{"role", "um_closed"}}, 401, "jwt_auth_invalid_token"},
        {"no token, new user", {}, "POST", "/wp-json/wp/v2/users", newUser, 401, "jwt_auth_invalid_token"},
        {"learner, lessons", learner, "GET", lessons, {}, 200, nullptr},
        {"learner, lesson update", learner, "PUT", "/wp-json/zuvlessons/v1/zuvlessons/1", {{"lessonstatus", "x"}}, 403, "rest_cannot_edit"},
        {"learner, exam upload", learner, "PUT", "/wp-json/zuvlessons/v1/zuvlessons/1", {{"pagetype", "exam"}}, 200, nullptr},
        {"admin, lesson update", admin, "PUT", "/wp-json/zuvlessons/v1/zuvlessons/1", {{"lessonstatus", "x"}}, 200, nullptr},
        {"locked, own record", locked, "GET", "/wp-json/quelto/v1/users/6", {}, 200, nullptr},
        {"locked, another's record", locked, "GET", "/wp-json/quelto/v1/users/2", {}, 403, "rest_forbidden"},
        {"locked, lessons", locked, "GET", lessons, {}, 403, "rest_forbidden"},
        {"locked, user list", locked, "GET", "/wp-json/quelto/v1/users", {}, 403, "rest_forbidden"},
        {"locked, own role", locked, "POST", "/wp-json/quelto/v1/users/6", {{"role", "um_user"}}, 403, "rest_forbidden"},
        {"locked, lesson update", locked, "PUT", "/wp-json/zuvlessons/v1/zuvlessons/1", {{"lessonstatus", "x"}}, 403, "rest_forbidden"},
        {"locked, exam upload", locked, "PUT", "/wp-json/zuvlessons/v1/zuvlessons/1", {{"pagetype", "exam"}}, 403, "rest_forbidden"},
        {"admin, a learner's record", admin, "GET", "/wp-json/quelto/v1/users/3", {}, 200, nullptr},
        {"admin, unknown user", admin, "GET", "/wp-json/quelto/v1/users/9999", {}, 404, "rest_user_invalid_id"},
        {"admin, user list", admin, "GET", "/wp-json/quelto/v1/users", {}, 200, nullptr},
        {"admin, lessons", admin, "GET", lessons, {}, 200, nullptr},
        {"admin, unknown lesson", admin, "PUT", "/wp-json/zuvlessons/v1/zuvlessons/999999", {{"lessonstatus", "x"}}, 404, nullptr},
        {"learner, unknown route", learner, "GET", "/wp-json/quelto/v1/nothing", {}, 404, "rest_no_route"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        // GET goes through get with no body; the other methods go through send with the case's
        // body.
        const DevServer::Reply reply =
            c.method == "GET" ? get(c.path, c.token) : send(c.method, c.path, c.body, c.token);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        // The code is checked only when the case gives one; "admin, unknown lesson" fixes the 404
        // status but not its code.
        if (c.code) {
            EXPECT_EQ(jsonObject(reply).value("code").toString(), QString::fromUtf8(c.code));
        }
    }
}

TEST_F(AccessTest, AdminListsEveryUserInIdOrder)
{
    const DevServer::Reply reply = get("/wp-json/quelto/v1/users", tokenOf("admin"));
    ASSERT_EQ(reply.status, 200);
    const QJsonArray users = QJsonDocument::fromJson(reply.body).array();
    // One record per entry of the demo account table, no more and no fewer.
    ASSERT_EQ(users.size(), static_cast<qsizetype>(zuv::demo::kAccounts.size()));
    for (qsizetype i = 0; i < users.size(); ++i) {
        const QJsonObject user = users[i].toObject();
        expectUserRecordShape(user);
        // Compared index by index, so the i-th record must carry the id and username of the i-th
        // demo account.
        EXPECT_EQ(user.value("id").toInt(), zuv::demo::kAccounts[i].id);
        EXPECT_EQ(user.value("username").toString(), QString::fromUtf8(zuv::demo::kAccounts[i].username));
    }
}

} // namespace
