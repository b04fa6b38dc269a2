// The control route: injected faults and the request log.
#include "ContractHelpers.h"

#include "tools/devserver/ControlAccess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace {

using ControlTest = DevServerTest;

const QString kTokenPath = "/wp-json/jwt-auth/v1/token";

// A plain sign-in with the demo password and no bearer header, used to count requests that match a
// fault.
DevServer::Reply signInRequest(DevServer &server) {
    return server.http("POST", kTokenPath, R"({"username":"learner.af7","password":"demo-pass-1"})");
}

TEST_F(ControlTest, InjectedAnswerIsSentVerbatimForTheChosenRequestsOnly) {
    const QByteArray html = "  <!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>";
    // skip 1 lets the first matching request through and times 1 fires the fault once. The
    // odd-case content type and the leading spaces in the body test that both are sent byte for
    // byte.
    ASSERT_TRUE(server.injectFault({{"method", "POST"},
                                    {"path", kTokenPath},
                                    {"skip", 1},
                                    {"times", 1},
                                    {"status", 502},
                                    {"contentType", "Text/HTML; charset=utf-8"},
                                    {"body", QString::fromUtf8(html)}}));

    // The skipped request gets the normal answer.
    EXPECT_EQ(signInRequest(server).status, 200) << "skipped";
    const DevServer::Reply faulted = signInRequest(server);
    EXPECT_EQ(faulted.status, 502);
    EXPECT_EQ(faulted.header("Content-Type"), "Text/HTML; charset=utf-8");
    EXPECT_EQ(faulted.body, html);
    // After one firing the fault is used up and the route answers normally again.
    EXPECT_EQ(signInRequest(server).status, 200) << "used up";

    // The log has each request, with the password and the bearer token hidden.
    const QByteArray token = tokenOf("learner.af7");
    get("/wp-json/quelto/v1/users/2", token);
    const QJsonArray log = server.requests();
    // Three sign-ins, tokenOf's sign-in and the record read make 5; the control calls of the
    // harness are not logged.
    ASSERT_EQ(log.size(), 5);
    const QByteArray logText = QJsonDocument(log).toJson();
    EXPECT_FALSE(logText.contains("demo-pass-1"));
    EXPECT_FALSE(logText.contains(token));
    // Entry 1 is the faulted sign-in; its logged status is the injected 502, not what the handler
    // would have answered.
    const QJsonObject signIn = log[1].toObject();
    EXPECT_EQ(signIn.value("method").toString(), "POST");
    EXPECT_EQ(signIn.value("path").toString(), kTokenPath);
    EXPECT_EQ(signIn.value("status").toInt(), 502);
    // The logged body is a JSON string whose password value is replaced by "***", while the other
    // keys stay.
    EXPECT_EQ(QJsonDocument::fromJson(signIn.value("body").toString().toUtf8()).object().value("password"),
              QJsonValue("***"));
    const QJsonObject read = log[4].toObject();
    // Header names appear lower-cased in the log, and only the token part of Authorization is
    // hidden.
    EXPECT_EQ(read.value("headers").toObject().value("authorization").toString(), "Bearer ***");

    server.reset();
    // reset empties the request log as well as the faults.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ControlTest, DropGarbageDelayAndPrefixFaults) {
    const QByteArray token = tokenOf("learner.af7");
    const QString own = "/wp-json/quelto/v1/users/2";
    // NoBytes: the connection closes without an answer. NotHttp: bytes come that do not parse as
    // HTTP, which the harness reports as status 0. Normal: an ordinary 200.
    enum class Expect { NoBytes, NotHttp, Normal };
    struct Case {
        const char *what;
        QJsonObject fault;
        Expect first;
        int delayMs = 0; // the first answer may not come sooner
    };
    // A trailing star makes a path a prefix; without it a fault path matches only the exact path,
    // so "/wp-json/quelto" leaves user 2 alone. The other method and other path cases show that a
    // fault which does not match changes nothing.
    const Case cases[] = {
        {"drop", {{"path", "/wp-json/quelto/*"}, {"action", "drop"}}, Expect::NoBytes},
        {"garbage", {{"path", own}, {"action", "garbage"}}, Expect::NotHttp},
        {"delay, then the normal answer", {{"path", own}, {"delayMs", 400}}, Expect::Normal, 400},
        {"other method", {{"method", "PUT"}, {"path", own}, {"status", 500}}, Expect::Normal},
        {"other path", {{"path", "/wp-json/quelto/v1/users/3"}, {"status", 500}}, Expect::Normal},
        {"prefix needs the star", {{"path", "/wp-json/quelto"}, {"status", 500}}, Expect::Normal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reset before each case so a fault that did not match in an earlier case cannot fire in
        // this one.
        server.reset();
        ASSERT_TRUE(server.injectFault(c.fault));
        QElapsedTimer clock;
        clock.start();
        const DevServer::Reply first = get(own, token);
        // A lower bound only; delayMs is 0 for every case but the delay, so the check always holds
        // for them.
        EXPECT_GE(clock.elapsed(), c.delayMs);
        switch (c.first) {
        case Expect::NoBytes: EXPECT_TRUE(first.raw.isEmpty()) << first.raw.toStdString(); break;
        case Expect::NotHttp:
            EXPECT_FALSE(first.raw.isEmpty());
            EXPECT_FALSE(first.raw.startsWith("HTTP/"));
            EXPECT_EQ(first.status, 0);
            break;
        case Expect::Normal: EXPECT_EQ(first.status, 200) << first.raw.toStdString(); break;
        }
        // Fault entries without times fire once, so the next request is normal. In the
        // non-matching cases the fault stays armed but still does not match.
        EXPECT_EQ(get(own, token).status, 200) << "a fault fires once by default";
    }

    // times -1 repeats until reset.
    server.reset();
    // times -1 fires on every match until a reset; an empty body still gets the injected status.
    ASSERT_TRUE(server.injectFault({{"path", own}, {"times", -1}, {"status", 503}, {"body", ""}}));
    EXPECT_EQ(get(own, token).status, 503);
    EXPECT_EQ(get(own, token).status, 503);
    server.reset();
    EXPECT_EQ(get(own, token).status, 200);
}

TEST_F(ControlTest, ControlRouteNeedsThisRunsTokenAndALoopbackHost) {
    // The token is read from the file in the data directory that the server writes for this run.
    const QString tokenPath = server.dataDir() + '/' + zuv::devserver::kControlTokenFileName;
    QFile tokenFile(tokenPath);
    ASSERT_TRUE(tokenFile.open(QIODevice::ReadOnly));
    const QByteArray token = tokenFile.readAll().trimmed();
    tokenFile.close();
    // The token is 64 characters; a 64-character wrong token is used below so only its content
    // differs.
    EXPECT_EQ(token.size(), 64);
    // Only owner read and write bits may be set on the token file.
    EXPECT_EQ(QFileInfo(tokenPath).permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
    // One fault stays armed so the count of "id" at the end shows the two refused resets did
    // nothing.
    ASSERT_TRUE(server.injectFault({{"path", "/x"}, {"status", 500}}));

    const QByteArray port = QByteArray::number(server.port());
    const QByteArray header = zuv::devserver::kControlTokenHeader;
    struct Case {
        const char *what;
        // Entries here override the Host or token header the harness would otherwise send.
        QList<QPair<QByteArray, QByteArray>> headers; // beside the harness's own Host and token
        int status;
    };
    // Loopback names and addresses are accepted in any case and with or without a port, and IPv6
    // only in brackets. Names that merely start like loopback or sit under another domain, ports
    // that are not numbers, and public addresses get 403.
    const Case cases[] = {
        {"the run's token", {}, 200},
        {"an empty token", {{header, ""}}, 401},
        {"a wrong token", {{header, QByteArray(64, 'a')}}, 401},
        {"localhost", {{"Host", "localhost:" + port}}, 200},
        {"LOCALHOST without a port", {{"Host", "LOCALHOST"}}, 200},
        {"another loopback address", {{"Host", "127.0.0.2:" + port}}, 200},
        {"IPv6 loopback", {{"Host", "[::1]:" + port}}, 200},
        {"IPv6 loopback without brackets", {{"Host", "::1"}}, 403},
        {"a public name", {{"Host", "evil.example:" + port}}, 403},
        {"a name that starts like loopback", {{"Host", "127.0.0.1.evil.example:" + port}}, 403},
        {"localhost under another domain", {{"Host", "localhost.evil.example"}}, 403},
        {"a port that is not a number", {{"Host", "127.0.0.1:80x"}}, 403},
        {"a public address", {{"Host", "192.0.2.10:" + port}}, 403},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server.http("GET", "/__control/faults", {}, c.headers).status, c.status);
    }
    const QByteArray withoutToken = "POST /__control/reset HTTP/1.1\r\nHost: 127.0.0.1:" + port +
                                    "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    // A raw request is needed to leave out the token entirely, since http always adds it; a
    // missing token is 401.
    EXPECT_EQ(server.raw(withoutToken).status, 401);
    const QByteArray withoutHost = "POST /__control/reset HTTP/1.1\r\n" + header + ": " + token +
                                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    // With the token but without a Host header the route answers 403.
    EXPECT_EQ(server.raw(withoutHost).status, 403);
    const QByteArray complete = "GET /__control/faults HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n" + header + ": " +
                                token + "\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(server.raw(complete).status, 200);
    // The single fault from before still exists, so neither refused reset cleared it.
    EXPECT_EQ(server.http("GET", "/__control/faults").body.count("\"id\""), 1) << "refused resets did nothing";

    // Every run has a token of its own; the file goes with the server.
    ASSERT_TRUE(server.restart()) << server.errorString().toStdString();
    // After a restart the old run's token is refused, so each run writes a new one.
    EXPECT_EQ(server.http("GET", "/__control/requests", {}, {{header, token}}).status, 401);
    // The harness reads the new token, so control calls go on working.
    EXPECT_TRUE(server.injectFault({{"path", "/x"}, {"status", 500}}));
    ASSERT_TRUE(server.stop());
    // Stopping the server deletes the token file.
    EXPECT_FALSE(QFileInfo::exists(tokenPath));
}

// Bodies the log cannot take apart are hidden whole; in JSON every key that names a password or a
// token is hidden, however deep.
TEST_F(ControlTest, LogHidesBodiesThatAreNotJsonAndSecretKeysAtAnyDepth) {
    const QByteArray admin = tokenOf("admin");
    const QByteArray formType = "application/x-www-form-urlencoded";
    server.reset();
    // The JSON is cut short, so it cannot be parsed and the body must be hidden whole.
    server.http("POST", kTokenPath, R"({"username":"learner.af7","password":"demo-pass-1")"); // cut short
    // A form body and a binary body are not parsed as JSON either, so each is hidden whole as
    // well.
    server.http("POST", kTokenPath, "username=learner.af7&pass%77ord=demo-pass-1", {{"Content-Type", formType}});
    server.http("POST", kTokenPath, "\x01\x02password=demo-pass-1\xff", {{"Content-Type", "application/octet-stream"}});
    // Secret keys at several depths and in mixed case: refresh_Token, NewPassword, apiTOKEN,
    // old_Passwd, tokens and JWT must all be hidden.
    server.http("POST", "/wp-json/quelto/v1/users/2",
                R"({"first_name":"Anna","idpassnumber1":"ID-7701","nested":{"refresh_Token":"secret-1",)"
                R"("list":[{"NewPassword":"secret-2"},{"x":{"apiTOKEN":"secret-3"}},{"old_Passwd":"secret-8"}]},)"
                R"("tokens":["secret-4"],"JWT":"secret-9"})",
                bearer(admin));
    // Secrets in query parameters and in a custom header must be hidden as well as the bearer
    // token.
    server.http(
        "GET", "/wp-json/zuvlessons/v1/zuvlessons?studentgrade=7&access_token=secret-5&Password=secret-6", {},
        QList<QPair<QByteArray, QByteArray>>{{"Authorization", "Bearer " + admin}, {"X-Api-Token", "secret-7"}});

    const QJsonArray log = server.requests();
    ASSERT_EQ(log.size(), 5);
    const QByteArray text = QJsonDocument(log).toJson();
    for (const char *secret : {"demo-pass-1", "secret-1", "secret-2", "secret-3", "secret-4", "secret-5", "secret-6",
                               "secret-7", "secret-8", "secret-9"})
        EXPECT_FALSE(text.contains(secret)) << secret;
    EXPECT_FALSE(text.contains(admin));
    // The first three entries are the unparsable bodies, each replaced by text starting with
    // "***".
    for (int i = 0; i < 3; ++i) {
        const QString body = log[i].toObject().value("body").toString();
        EXPECT_TRUE(body.startsWith("***")) << body.toStdString();
        EXPECT_FALSE(body.contains("learner.af7")) << "the whole body is hidden";
    }
    // What is not secret stays readable.
    const QJsonObject edit = QJsonDocument::fromJson(log[3].toObject().value("body").toString().toUtf8()).object();
    EXPECT_EQ(edit.value("first_name").toString(), "Anna");
    EXPECT_EQ(edit.value("idpassnumber1").toString(), "ID-7701");
    // A secret key with an array value is replaced as a whole by the string "***".
    EXPECT_EQ(edit.value("tokens").toString(), "***");
    EXPECT_EQ(edit.value("nested").toObject().value("refresh_Token").toString(), "***");
    // The query string stays in the log, with only its secret values hidden.
    EXPECT_TRUE(log[4].toObject().value("query").toString().startsWith("studentgrade=7&"));
    // The top-level keys in the order sent (the re-serialised body sorts them); none for other bodies.
    EXPECT_EQ(log[3].toObject().value("bodyKeys").toArray(),
              (QJsonArray{"first_name", "idpassnumber1", "nested", "tokens", "JWT"}));
    // Entries that are not JSON and the GET without a body have an empty bodyKeys list.
    for (int i : {0, 1, 2, 4})
        EXPECT_EQ(log[i].toObject().value("bodyKeys").toArray(), QJsonArray()) << i;
}

TEST_F(ControlTest, RefusesFaultsItCannotFollow) {
    // Each spec is missing something or has a bad value: no path, a path without a leading slash,
    // a status out of HTTP range, times 0, an unknown action, nothing to do, and a body that is
    // not text.
    const QJsonObject bad[] = {
        {{"status", 500}}, // no path
        {{"path", "no-slash"}, {"status", 500}},
        {{"path", "/x"}, {"status", 42}},
        {{"path", "/x"}, {"status", 500}, {"times", 0}},
        {{"path", "/x"}, {"action", "explode"}},
        {{"path", "/x"}}, // nothing to do
        {{"path", "/x"}, {"status", 500}, {"body", 12}},
    };
    for (const QJsonObject &fault : bad) {
        SCOPED_TRACE(QJsonDocument(fault).toJson(QJsonDocument::Compact).toStdString());
        const DevServer::Reply reply =
            server.http("POST", "/__control/faults", QJsonDocument(fault).toJson(QJsonDocument::Compact));
        // A refused spec answers 400 with a text error field.
        EXPECT_EQ(reply.status, 400);
        EXPECT_TRUE(jsonObject(reply).value("error").isString());
    }
}

} // namespace
