// The control route: injected faults and the request log.
#include "ContractHelpers.h"

#include <QElapsedTimer>

namespace {

using ControlTest = DevServerTest;

const QString kTokenPath = "/wp-json/jwt-auth/v1/token";

DevServer::Reply signInRequest(DevServer &server) {
    return server.http("POST", kTokenPath, R"({"username":"learner.af7","password":"demo-pass-1"})");
}

TEST_F(ControlTest, InjectedAnswerIsSentVerbatimForTheChosenRequestsOnly) {
    const QByteArray html = "  <!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>";
    ASSERT_TRUE(server.injectFault({{"method", "POST"},
                                    {"path", kTokenPath},
                                    {"skip", 1},
                                    {"times", 1},
                                    {"status", 502},
                                    {"contentType", "Text/HTML; charset=utf-8"},
                                    {"body", QString::fromUtf8(html)}}));

    EXPECT_EQ(signInRequest(server).status, 200) << "skipped";
    const DevServer::Reply faulted = signInRequest(server);
    EXPECT_EQ(faulted.status, 502);
    EXPECT_EQ(faulted.header("Content-Type"), "Text/HTML; charset=utf-8");
    EXPECT_EQ(faulted.body, html);
    EXPECT_EQ(signInRequest(server).status, 200) << "used up";

    // The log has each request, with the password and the bearer token hidden.
    const QByteArray token = tokenOf("learner.af7");
    get("/wp-json/quelto/v1/users/2", token);
    const QJsonArray log = server.requests();
    ASSERT_EQ(log.size(), 5);
    const QByteArray logText = QJsonDocument(log).toJson();
    EXPECT_FALSE(logText.contains("demo-pass-1"));
    EXPECT_FALSE(logText.contains(token));
    const QJsonObject signIn = log[1].toObject();
    EXPECT_EQ(signIn.value("method").toString(), "POST");
    EXPECT_EQ(signIn.value("path").toString(), kTokenPath);
    EXPECT_EQ(signIn.value("status").toInt(), 502);
    EXPECT_EQ(QJsonDocument::fromJson(signIn.value("body").toString().toUtf8()).object().value("password"),
              QJsonValue("***"));
    const QJsonObject read = log[4].toObject();
    EXPECT_EQ(read.value("headers").toObject().value("authorization").toString(), "Bearer ***");

    server.reset();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ControlTest, DropGarbageDelayAndPrefixFaults) {
    const QByteArray token = tokenOf("learner.af7");
    const QString own = "/wp-json/quelto/v1/users/2";
    enum class Expect { NoBytes, NotHttp, Normal };
    struct Case {
        const char *what;
        QJsonObject fault;
        Expect first;
        int delayMs = 0; // the first answer may not come sooner
    };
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
        server.reset();
        ASSERT_TRUE(server.injectFault(c.fault));
        QElapsedTimer clock;
        clock.start();
        const DevServer::Reply first = get(own, token);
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
        EXPECT_EQ(get(own, token).status, 200) << "a fault fires once by default";
    }

    // times -1 repeats until reset.
    server.reset();
    ASSERT_TRUE(server.injectFault({{"path", own}, {"times", -1}, {"status", 503}, {"body", ""}}));
    EXPECT_EQ(get(own, token).status, 503);
    EXPECT_EQ(get(own, token).status, 503);
    server.reset();
    EXPECT_EQ(get(own, token).status, 200);
}

TEST_F(ControlTest, RefusesFaultsItCannotFollow) {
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
        EXPECT_EQ(reply.status, 400);
        EXPECT_TRUE(jsonObject(reply).value("error").isString());
    }
}

} // namespace
