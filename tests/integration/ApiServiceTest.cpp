// ApiService against zuv1-devserver over real HTTP: what each route sends, what it returns, and how
// every kind of failure reaches the caller.
#include "DevServer.h"
#include "LogCapture.h"
#include "NoDnsNetwork.h"
#include "TestContext.h"
#include "foundation/Errors.h"
#include "net/ApiService.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

// Failure messages show texts, not UTF-16 units.
inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The tests below pass user id "2", grade "7" and language "Afrikaans" as literals that match this
// account, so changing the account means changing them too.
const QString kLearner = QStringLiteral("learner.af7"); // user 2, grade 7, Afrikaans
// Every answer detected as HTML must fail with exactly this text, whatever the route or status.
// The comparison is on the whole string, so any change in wording fails every HTML case.
const QString kBlocked = QStringLiteral(
    "Exception: NETWORK_BLOCKING_API: Your network is blocking API requests. Please switch to a "
    "different network (WiFi/mobile data) and try again.");
// These are the paths as the server records them, without the query. The lessons path serves both
// the list and the total count, and an update adds "/<id>" to it.
const QString kLoginPath = QStringLiteral("/wp-json/jwt-auth/v1/token");
const QString kUserPath = QStringLiteral("/wp-json/quelto/v1/users/2");
const QString kLessonsPath = QStringLiteral("/wp-json/zuvlessons/v1/zuvlessons");

// One awaited call of a route, its result dropped.
using Call = std::function<void(ApiService &, const QString &token)>;

// Each Call drops its result, so only a thrown error leaves it and the cases can share one
// failureText or try/catch. The login call ignores the token argument because it signs in with the
// demo password itself.
const Call callLogin = [](ApiService &api, const QString &) {
    (void)await(api.login(kLearner, QString::fromLatin1(zuv::demo::kPassword)));
};
const Call callUserDetails = [](ApiService &api, const QString &token) {
    (void)await(api.getUserDetails(QStringLiteral("2"), token));
};
const Call callLessons = [](ApiService &api, const QString &token) {
    (void)await(api.getZuvLessons(QStringLiteral("Afrikaans"), QStringLiteral("7"), token, 0));
};
const Call callTotalCount = [](ApiService &api, const QString &token) {
    (void)await(api.getZuvLessonsTotalCount(QStringLiteral("Afrikaans"), QStringLiteral("7"), token, 0));
};
// The update targets lesson 1, so faults aimed at this call are injected on kLessonsPath + "/1".
const Call callUpdate = [](ApiService &api, const QString &token) {
    (void)await(api.updateZuvLesson({{QStringLiteral("selectedoption"), QStringLiteral("b")}}, 1, token));
};

// Builds the description that DevServer::injectFault takes: a request with this method and path is
// answered with the given status, content type and body instead of the server's own answer.
QJsonObject respond(const QString &method, const QString &path, int status, const QString &contentType,
                    const QString &body) {
    return {{"method", method}, {"path", path}, {"status", status}, {"contentType", contentType}, {"body", body}};
}

// The text of what the call threw, or "" when it returned.
QString failureText(const std::function<void()> &call) {
    // Only errors derived from std::exception are turned into text, through errorText. Returning
    // an empty string when the call succeeds means an EXPECT_EQ against an expected message also
    // fails when nothing was thrown.
    try {
        call();
    } catch (const std::exception &error) {
        return errorText(error);
    }
    return {};
}

class ApiServiceTest : public ::testing::Test {
protected:
    // One server runs for the whole suite, and one token is got once through signIn and shared by
    // every test. An ASSERT here only ends this function, so SetUp checks the server again before
    // each test.
    static void SetUpTestSuite() {
        s_server = new DevServer;
        ASSERT_TRUE(s_server->start()) << s_server->errorString().toStdString();
        s_token = QString::fromUtf8(s_server->signIn(kLearner));
        ASSERT_FALSE(s_token.isEmpty());
    }
    // Stop is checked before the delete, and the pointer is nulled so a later SetUp fails its
    // assertion instead of using freed memory.
    static void TearDownTestSuite() {
        EXPECT_TRUE(s_server->stop()) << s_server->errorString().toStdString();
        delete s_server;
        s_server = nullptr;
    }
    // The reset before each test lets the exact request counts and fault cases start from a fresh
    // server state rather than from what an earlier test left behind.
    void SetUp() override {
        ASSERT_TRUE(s_server && s_server->isRunning());
        s_server->reset();
    }

    DevServer &server() { return *s_server; }
    const QString &token() const { return s_token; }
    // The match is on the exact path alone. Both the list call and the total-count call land here
    // whatever their queries, while update paths ending in "/<id>" do not.
    QJsonArray requestsTo(const QString &path) {
        QJsonArray matching;
        for (const QJsonValue &request : server().requests())
            if (request[QStringLiteral("path")].toString() == path) matching.append(request);
        return matching;
    }

    static inline DevServer *s_server = nullptr;
    static inline QString s_token;
};

// Runs login, user details, lessons, total count and update in order, then checks what the server
// recorded and what ApiService logged.
TEST_F(ApiServiceTest, EveryRouteSendsItsRequestAndReturnsTheServersAnswerWithoutLoggingTheToken) {
    ApiService api(server().baseUrl());
    // The given base URL gets "/wp-json" appended, and the route URLs in the log below are built
    // on that root.
    EXPECT_EQ(api.baseUrl(), server().baseUrl() + "/wp-json");
    // The capture is created before the first call, so lines from all five calls land in it.
    LogCapture log;

    const LoginResponse login = await(api.login(kLearner, QString::fromLatin1(zuv::demo::kPassword)));
    EXPECT_EQ(login.success, true);
    ASSERT_TRUE(login.data && login.data->token);
    EXPECT_EQ(login.data->id, 2);
    EXPECT_EQ(login.data->role, "um_user");
    EXPECT_EQ(login.data->userNicename, "learner-af7");
    // The token from this login is used instead of the suite token, so the log checks at the end
    // look for this exact value.
    const QString token = *login.data->token;

    const QVariantMap user = await(api.getUserDetails(QStringLiteral("2"), token));
    EXPECT_EQ(user.value("username"), kLearner);
    // JSON numbers reach the map as qint64, so the expected QVariant is built with that type.
    EXPECT_EQ(user.value("user_id"), QVariant(qint64(2)));
    EXPECT_EQ(user.value("studentgrade"), "7");

    const QVariantList lessons = await(api.getZuvLessons(QStringLiteral("Afrikaans"), QStringLiteral("7"), token, 0));
    ASSERT_FALSE(lessons.isEmpty());
    // The list request asks for per_page=100, so one page holds at most 100 lessons.
    EXPECT_LE(lessons.size(), 100);
    const QVariantMap first = lessons.first().toMap();
    EXPECT_EQ(first.value("studentgrade"), "7");
    EXPECT_EQ(first.value("preferredlanguage"), "Afrikaans");
    EXPECT_EQ(first.value("id").typeId(), QMetaType::LongLong);

    const qint64 total = await(api.getZuvLessonsTotalCount(QStringLiteral("Afrikaans"), QStringLiteral("7"), token, 0));
    // The total comes from a separate per_page=1 request. It must equal the total_count carried on
    // the first lesson of the full page.
    EXPECT_EQ(total, first.value("total_count").toLongLong());
    EXPECT_GE(total, lessons.size());

    // Changing a lesson takes an administrator's token; minted here, so no sign-in request is added.
    const qint64 lessonId = first.value("id").toLongLong();
    // Mints a token for user 1 that expires an hour from now without any request, which keeps the
    // recorded count at five.
    const QString adminToken = QString::fromUtf8(server().makeToken(1, QDateTime::currentSecsSinceEpoch() + 3600));
    const QVariantMap updated = await(api.updateZuvLesson(
        {{QStringLiteral("selectedoption"), QStringLiteral("b")}, {QStringLiteral("daynr"), qint64(3)}}, lessonId,
        adminToken));
    EXPECT_EQ(updated.value("id").toLongLong(), lessonId);
    EXPECT_EQ(updated.value("selectedoption"), "b");
    EXPECT_EQ(updated.value("daynr").toLongLong(), 3);

    // What reached the server, in order.
    const QJsonArray requests = server().requests();
    // Exactly one request per call: login, user details, lessons, total count and update.
    ASSERT_EQ(requests.size(), 5);
    const QString lessonPath = kLessonsPath + "/" + QString::number(lessonId);
    // The queries are compared as whole strings, so parameter order matters: per_page, then page,
    // studentgrade, updated_after and preferredlanguage last.
    const struct {
        const char *method;
        QString path;
        const char *query;
        const char *authorization;
    } expected[] = {
        {"POST", kLoginPath, "", nullptr},
        {"GET", kUserPath, "", "Bearer ***"},
        {"GET", kLessonsPath, "per_page=100&studentgrade=7&updated_after=0&preferredlanguage=Afrikaans", "Bearer ***"},
        {"GET", kLessonsPath, "per_page=1&page=1&studentgrade=7&updated_after=0&preferredlanguage=Afrikaans", "Bearer ***"},
        {"PUT", lessonPath, "", "Bearer ***"},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject request = requests[i].toObject();
        const QJsonObject headers = request["headers"].toObject();
        EXPECT_EQ(request["method"].toString(), expected[i].method);
        EXPECT_EQ(request["path"].toString(), expected[i].path);
        EXPECT_EQ(request["query"].toString(), expected[i].query);
        EXPECT_EQ(headers["content-type"].toString(), "application/json; charset=UTF-8");
        // Only login goes without an authorization header. The recorded value shows the token
        // masked, so only the scheme and whether the header is present can be checked.
        EXPECT_EQ(headers.contains("authorization"), expected[i].authorization != nullptr);
        if (expected[i].authorization) {
            EXPECT_EQ(headers["authorization"].toString(), expected[i].authorization);
        }
    }
    // The recorded bodies have their keys in sorted order and the password masked, and the update
    // body keeps daynr as the number 3, not a string.
    EXPECT_EQ(requests[0]["body"].toString(), R"({"password":"***","username":"learner.af7"})");
    EXPECT_EQ(requests[4]["body"].toString(), R"({"daynr":3,"selectedoption":"b"})");

    const QString root = api.baseUrl();
    // Each expected line must appear somewhere in the capture. On failure the whole log is printed
    // next to the missing line.
    for (const QString &line : {
             "Requesting User Details from: " + root + "/quelto/v1/users/2",
             "Requesting Zuv Lessons from: " + root +
                 "/zuvlessons/v1/zuvlessons?per_page=100&studentgrade=7&updated_after=0&preferredlanguage=Afrikaans",
             QStringLiteral("Cursor (updated_after): 0"),
             "API Response: Received " + QString::number(lessons.size()) + " lessons",
             "Requesting Zuv Lessons Total Count from: " + root +
                 "/zuvlessons/v1/zuvlessons?per_page=1&page=1&studentgrade=7&updated_after=0&preferredlanguage=Afrikaans",
             "Total lessons to sync: " + QString::number(total),
             "Updating Zuv Lesson: " + root + "/zuvlessons/v1/zuvlessons/" + QString::number(lessonId),
         })
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.joined().toStdString();
    // Neither token nor the password may appear in any logged line.
    EXPECT_TRUE(log.matching(token).isEmpty());
    EXPECT_TRUE(log.matching(adminToken).isEmpty());
    EXPECT_TRUE(log.matching(QString::fromLatin1(zuv::demo::kPassword)).isEmpty());
}

// An empty language leaves preferredlanguage out of the query. Values are percent-encoded: "Grade
// 7+&x=1" becomes "Grade%207%2B%26x%3D1", with the space as %20, "+" as %2B, "&" as %26 and "=" as
// %3D.
TEST_F(ApiServiceTest, LessonQueriesCarryTheLanguageOnlyWhenGivenAndEscapeTheirValues) {
    ApiService api(server().baseUrl());
    const struct {
        const char *language;
        const char *grade;
        qint64 cursor;
        const char *pageQuery;
    } cases[] = {
        {"", "7", 0, "per_page=100&studentgrade=7&updated_after=0"},
        {"English", "Grade 7+&x=1", 1717000000, "per_page=100&studentgrade=Grade%207%2B%26x%3D1&updated_after=1717000000&preferredlanguage=English"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pageQuery);
        // Reset inside the loop so that each case sees only its own two lesson requests.
        server().reset();
        (void)await(api.getZuvLessons(QString::fromLatin1(c.language), QString::fromLatin1(c.grade), token(), c.cursor));
        (void)await(api.getZuvLessonsTotalCount(QString::fromLatin1(c.language), QString::fromLatin1(c.grade), token(), c.cursor));
        const QJsonArray requests = requestsTo(kLessonsPath);
        ASSERT_EQ(requests.size(), 2);
        const QString pageQuery = QString::fromLatin1(c.pageQuery);
        EXPECT_EQ(requests[0]["query"].toString(), pageQuery);
        // The total-count query is the page query with per_page=100 swapped for per_page=1&page=1,
        // and everything else stays the same.
        EXPECT_EQ(requests[1]["query"].toString(), QString(pageQuery).replace("per_page=100", "per_page=1&page=1"));
    }
}

// Two detectors are in play. One is a Content-Type containing html in any case; the other is a
// body that, after leading whitespace, starts with "<!DOCTYPE", "<html", "<HTML" or "<?xml". The
// status never matters: 200, 403, 404 and 503 all count as a blocked network.
TEST_F(ApiServiceTest, AnHtmlAnswerOnAnyRouteAndStatusIsABlockedNetwork) {
    ApiService api(server().baseUrl());
    const QString doctype = QStringLiteral("  \n\t<!DOCTYPE html><html><body>Sign in to the hotspot</body></html>");
    const struct {
        const char *name;
        Call call;
        QJsonObject fault;
        const char *detectedBy;
    } cases[] = {
        {"login, 200, HTML content type in mixed case", callLogin,
         respond("POST", kLoginPath, 200, "Text/HTML; charset=utf-8", "{\"success\":true}"), "Content-Type"},
        {"user details, 200, JSON type, spaces then a document type", callUserDetails,
         respond("GET", kUserPath, 200, "application/json", doctype), "Body starts with HTML"},
        {"lessons, 503, HTML page", callLessons, respond("GET", kLessonsPath, 503, "text/html", "<p>down</p>"), "Content-Type"},
        {"total count, 200, <html", callTotalCount, respond("GET", kLessonsPath, 200, "application/json", "<html></html>"),
         "Body starts with HTML"},
        {"update, 404, <?xml", callUpdate,
         respond("PUT", kLessonsPath + "/1", 404, "application/json", "<?xml version=\"1.0\"?><x/>"), "Body starts with HTML"},
        {"login, 403, <HTML", callLogin, respond("POST", kLoginPath, 403, "text/plain", "<HTML></HTML>"), "Body starts with HTML"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh server, so only its own fault is active.
        server().reset();
        ASSERT_TRUE(server().injectFault(c.fault));
        LogCapture log;
        EXPECT_EQ(failureText([&] { c.call(api, token()); }), kBlocked);
        // The marker names the detector that fired. The first case fails on its content type even
        // though its body is a valid JSON success.
        EXPECT_TRUE(log.contains(QStringLiteral("=== HTML RESPONSE DETECTED (%1) ===").arg(QLatin1String(c.detectedBy))))
            << log.joined().toStdString();
    }
}

// When both detectors apply (an html type and a body starting with "<!DOCTYPE"), the Content-Type
// one is named. The body is logged in full here, unlike the 200-character cut used for status
// errors.
TEST_F(ApiServiceTest, TheBlockedNetworkLogShowsTheWholeAnswer) {
    ApiService api(server().baseUrl());
    const QString page = QStringLiteral("<!DOCTYPE html>\n<html><body>") + QString(300, QLatin1Char('x')) + "</body></html>";
    ASSERT_TRUE(server().injectFault(respond("GET", kUserPath, 200, "text/html; charset=UTF-8", page)));
    LogCapture log;
    EXPECT_EQ(failureText([&] { callUserDetails(api, token()); }), kBlocked);
    const QStringList expected = {
        QStringLiteral("=== HTML RESPONSE DETECTED (Content-Type) ==="),
        QStringLiteral("========================================"),
        QStringLiteral("NETWORK BLOCKING DETECTED"),
        QStringLiteral("Endpoint: getUserDetails"),
        QStringLiteral("Status Code: 200"),
        QStringLiteral("Content-Type: text/html; charset=UTF-8"),
        QStringLiteral("FULL Response Body:"),
        page,
        QStringLiteral("========================================"),
    };
    // Everything after the first captured line must match exactly: the marker, the banner, the
    // route name, the status, the type and all of the 300-x page, with nothing else.
    EXPECT_EQ(log.lines().mid(1), expected) << log.joined().toStdString();
}

// A leading space with "<Html" matches neither the exact-case body prefixes nor an html type. The
// answer therefore falls through to JSON parsing and fails as a bad format.
TEST_F(ApiServiceTest, AMixedCaseHtmlTagIsNotABlockedNetwork) {
    ApiService api(server().baseUrl());
    ASSERT_TRUE(server().injectFault(respond("GET", kUserPath, 200, "application/json", " <Html><body>hi</body></Html>")));
    LogCapture log;
    EXPECT_EQ(failureText([&] { callUserDetails(api, token()); }),
              "Exception: Failed to parse user details: Unexpected response format.");
    EXPECT_TRUE(log.matching("HTML RESPONSE DETECTED").isEmpty());
    // The trailing "..." is added even though this short body was not cut.
    EXPECT_TRUE(log.contains("User details response was not a Map:  <Html><body>hi</body></Html>..."));
}

TEST_F(ApiServiceTest, StatusAndFormatFailuresCarryTheirRoutesMessages) {
    ApiService api(server().baseUrl());
    // This is a worked cut: 200 a's followed by 100 b's come out as the first 200 characters plus
    // "...", so no b reaches the message or the log.
    const QString long300 = QString(200, QLatin1Char('a')) + QString(100, QLatin1Char('b'));
    const QString long200 = QString(200, QLatin1Char('a')) + "...";
    const Call wrongToken = [](ApiService &a, const QString &) {
        (void)await(a.getZuvLessons(QStringLiteral("Afrikaans"), QStringLiteral("7"), QStringLiteral("not-a-token"), 0));
    };
    const Call otherUser = [](ApiService &a, const QString &t) { (void)await(a.getUserDetails(QStringLiteral("1"), t)); };
    const Call missingLesson = [](ApiService &a, const QString &t) {
        (void)await(a.updateZuvLesson({{QStringLiteral("selectedoption"), QStringLiteral("a")}}, 999999999, t));
    };
    // A JSON error body becomes "<message> (Code: <code or null>, Status: N)". For login a missing
    // message is replaced by the whole body; for the other routes it is replaced by "Unknown error
    // ...". A body that is not JSON becomes "(Status code: N) - <body>".
    const struct {
        const char *name;
        Call call;
        // With no fault, the server answers on its own: 403 for another user's details, 401 for a
        // malformed token and 404 for an unknown lesson id.
        QJsonObject fault; // empty: the server's own answer
        QString text;
        QString logLine; // empty: none checked
    } cases[] = {
        {"login 500, plain text", callLogin, respond("POST", kLoginPath, 500, "text/plain", "oops"),
         "Exception: Login failed (Status code: 500) - oops", {}},
        {"login 502, JSON without message", callLogin, respond("POST", kLoginPath, 502, "application/json", R"({"code":"bad_gateway"})"),
         R"(Exception: Login failed: {"code":"bad_gateway"} (Code: bad_gateway, Status: 502))", {}},
        {"login 401, JSON without code", callLogin, respond("POST", kLoginPath, 401, "application/json", R"({"message":"No"})"),
         "Exception: Login failed: No (Code: null, Status: 401)", {}},
        {"user details of another user", otherUser, {},
         "Exception: Failed to load user details: Sorry, you are not allowed to do that. (Code: rest_forbidden, Status: 403)",
         "Failed to load user details. Status: 403, Body: "
         R"({"code":"rest_forbidden","data":{"status":403},"message":"Sorry, you are not allowed to do that."}...)"},
        {"user details 500, 300 characters", callUserDetails, respond("GET", kUserPath, 500, "text/plain", long300),
         "Exception: Failed to load user details (Status code: 500) - " + long200,
         "Failed to load user details. Status: 500, Body: " + long200},
        {"user details 500, empty object", callUserDetails, respond("GET", kUserPath, 500, "application/json", "{}"),
         "Exception: Failed to load user details: Unknown error getting user details. (Code: null, Status: 500)", {}},
        {"user details 200, a list", callUserDetails, respond("GET", kUserPath, 200, "application/json", "[1]"),
         "Exception: Failed to parse user details: Unexpected response format.", "User details response was not a Map: [1]..."},
        {"lessons with a wrong token", wrongToken, {},
         "Exception: Failed to load Zuv Lessons: Wrong number of segments (Code: jwt_auth_invalid_token, Status: 401)", {}},
        {"lessons 500, 300 characters", callLessons, respond("GET", kLessonsPath, 500, "text/plain", long300),
         "Exception: Failed to load Zuv Lessons (Status code: 500) - " + long200,
         "Failed to load Zuv Lessons. Status: 500, Body: " + long200},
        {"lessons 400, message without code", callLessons, respond("GET", kLessonsPath, 400, "application/json", R"({"message":"Bad"})"),
         "Exception: Failed to load Zuv Lessons: Bad (Code: null, Status: 400)", {}},
        {"lessons 500, no message", callLessons, respond("GET", kLessonsPath, 500, "application/json", R"({"code":"x"})"),
         "Exception: Failed to load Zuv Lessons: Unknown error getting Zuv Lessons. (Code: x, Status: 500)", {}},
        {"lessons 200, data not a list", callLessons, respond("GET", kLessonsPath, 200, "application/json", R"({"data":"none"})"),
         "Exception: Failed to parse Zuv Lessons: \"data\" field is not a list.", "Zuv Lessons 'data' field was not a List: String"},
        {"lessons 200, a text", callLessons, respond("GET", kLessonsPath, 200, "application/json", R"("lessons")"),
         "Exception: Failed to parse Zuv Lessons: Unexpected response structure.",
         "Zuv Lessons response was not a Map with a 'data' key: \"lessons\"..."},
        {"update of a missing lesson", missingLesson, {}, "Exception: Failed to update lesson (Status: 404)",
         R"(Failed to update lesson. Status: 404, Body: {"code":"rest_lesson_invalid_id","data":{"status":404},"message":"Invalid lesson ID."})"},
        {"update 200, a list", callUpdate, respond("PUT", kLessonsPath + "/1", 200, "application/json", "[]"),
         "Exception: Unexpected response format from update.", {}},
    };
    // The fault is injected only when the case defines one; otherwise the server's own answer is
    // tested.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server().reset();
        if (!c.fault.isEmpty()) {
            ASSERT_TRUE(server().injectFault(c.fault));
        }
        LogCapture log;
        EXPECT_EQ(failureText([&] { c.call(api, token()); }), c.text);
        // Cases without a log line skip the log check rather than requiring an empty log.
        if (!c.logLine.isEmpty()) {
            EXPECT_TRUE(log.contains(c.logLine)) << log.joined().toStdString();
        }
    }
}

// Only the code and the status are pinned here; the rest of the server's message is not compared.
TEST_F(ApiServiceTest, AWrongPasswordFailsWithTheServersCodeAndStatus) {
    ApiService api(server().baseUrl());
    const QString text = failureText([&] { (void)await(api.login(kLearner, QStringLiteral("wrong"))); });
    EXPECT_TRUE(text.startsWith("Exception: Login failed: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("incorrect_password")) << text.toStdString();
    EXPECT_TRUE(text.contains("Status: 403")) << text.toStdString();
}

// An answer with success false is returned as a value with its code and no data, not thrown.
TEST_F(ApiServiceTest, SignInAnswersAreReturnedAsTheyAreAndAMalformedOneFailsToParse) {
    ApiService api(server().baseUrl());
    ASSERT_TRUE(server().injectFault(respond("POST", kLoginPath, 200, "application/json",
                                             R"({"success":false,"code":"rest_forbidden","message":"Nee"})")));
    const LoginResponse refused = await(api.login(kLearner, QStringLiteral("x")));
    EXPECT_EQ(refused.success, false);
    EXPECT_EQ(refused.code, "rest_forbidden");
    EXPECT_FALSE(refused.data);

    // These bodies fail to parse and throw JsonError: text that is not JSON, an id given as the
    // string "2", and a top-level array.
    for (const char *body : {"not json", R"({"data":{"id":"2"}})", "[]"}) {
        SCOPED_TRACE(body);
        server().reset();
        ASSERT_TRUE(server().injectFault(respond("POST", kLoginPath, 200, "application/json", QString::fromLatin1(body))));
        EXPECT_THROW((void)await(api.login(kLearner, QStringLiteral("x"))), JsonError);
    }
}

// A page can arrive as an object with a "data" list, with other keys such as "total" ignored, or
// as a bare list. Both forms yield the same single lesson.
TEST_F(ApiServiceTest, LessonsComeFromTheDataListOrABareList) {
    ApiService api(server().baseUrl());
    for (const char *body : {R"({"data":[{"id":5,"html":"<p>a</p>"}],"total":1})", R"([{"id":5,"html":"<p>a</p>"}])"}) {
        SCOPED_TRACE(body);
        server().reset();
        ASSERT_TRUE(server().injectFault(respond("GET", kLessonsPath, 200, "application/json", QString::fromLatin1(body))));
        const QVariantList lessons = await(api.getZuvLessons(QStringLiteral("Afrikaans"), QStringLiteral("7"), token(), 0));
        ASSERT_EQ(lessons.size(), 1);
        EXPECT_EQ(lessons[0].toMap().value("id"), QVariant(qint64(5)));
        EXPECT_EQ(lessons[0].toMap().value("html"), "<p>a</p>");
    }
}

// The total count never throws in these cases. A missing or non-numeric total_count gives 0 with
// the usual line. The string "250" is read as 250. An empty data list, an item that is not an
// object, a bare list, a body that is not JSON, or status 500 gives the default line and 0.
TEST_F(ApiServiceTest, TotalCountIsZeroWheneverTheServerDoesNotSay) {
    ApiService api(server().baseUrl());
    const struct {
        int status;
        const char *body;
        qint64 count;
        const char *logLine;
    } cases[] = {
        {200, R"({"data":[]})", 0, "Unable to get total count, defaulting to 0"},
        {200, R"({"data":[{"total_count":250}]})", 250, "Total lessons to sync: 250"},
        {200, R"({"data":[{"total_count":"250"}]})", 250, "Total lessons to sync: 250"},
        {200, R"({"data":[{"id":1}]})", 0, "Total lessons to sync: 0"},
        {200, R"({"data":[{"total_count":"many"}]})", 0, "Total lessons to sync: 0"},
        {200, R"({"data":[250]})", 0, "Unable to get total count, defaulting to 0"},
        {200, R"([{"total_count":250}])", 0, "Unable to get total count, defaulting to 0"},
        {200, "not json", 0, "Unable to get total count, defaulting to 0"},
        {500, R"({"data":[{"total_count":250}]})", 0, "Unable to get total count, defaulting to 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        server().reset();
        ASSERT_TRUE(server().injectFault(respond("GET", kLessonsPath, c.status, "application/json", QString::fromLatin1(c.body))));
        LogCapture log;
        EXPECT_EQ(await(api.getZuvLessonsTotalCount(QStringLiteral("Afrikaans"), QStringLiteral("7"), token(), 0)), c.count);
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.logLine))) << log.joined().toStdString();
    }
}

// A missing charset is read as UTF-8. When ISO-8859-1 is declared, each UTF-8 byte becomes its own
// character, so the two-byte "ë" reads as two characters.
TEST_F(ApiServiceTest, BodiesAreDecodedByTheirDeclaredCharset) {
    ApiService api(server().baseUrl());
    // The server sends UTF-8 bytes; declared as Latin-1 they must read as Latin-1.
    const struct {
        const char *contentType;
        QString expected;
    } cases[] = {
        {"application/json; charset=utf-8", QStringLiteral("Lewensoriëntering")},
        {"application/json", QStringLiteral("Lewensoriëntering")},
        {"application/json; charset=ISO-8859-1", QString::fromLatin1(QStringLiteral("Lewensoriëntering").toUtf8())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.contentType);
        server().reset();
        ASSERT_TRUE(server().injectFault(
            respond("GET", kUserPath, 200, QString::fromLatin1(c.contentType), QStringLiteral(R"({"subject4":"Lewensoriëntering"})"))));
        EXPECT_EQ(await(api.getUserDetails(QStringLiteral("2"), token())).value("subject4").toString(), c.expected);
    }
}

TEST_F(ApiServiceTest, RequestsThatGetNoAnswerReachTheCallerAsTransportErrors) {
    // A port that was free a moment ago refuses connections.
    quint16 closedPort = 0;
    {
        // The probe takes a free port and releases it when it goes out of scope, so connecting to
        // that port afterwards is expected to be refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    const QString closedUrl = QStringLiteral("http://127.0.0.1:%1").arg(closedPort);
    // Used only for the time-out cases, where 200 ms shows up in the text as "0:00:00.200000". The
    // injected 10000 ms delays are far longer than that.
    ApiService::Timeouts shortTimeouts;
    shortTimeouts.login = shortTimeouts.userDetails = shortTimeouts.lessons = shortTimeouts.totalCount =
        shortTimeouts.update = 200ms;

    const struct {
        const char *name;
        QString baseUrl;
        Call call;
        QJsonObject fault;
        TransportError::Kind kind;
        QString text; // the whole text, or its start when it ends in "*"
    } cases[] = {
        {"refused", closedUrl, callLogin, {}, TransportError::Kind::Socket,
         QStringLiteral("SocketException: Connection refused (address = 127.0.0.1, port = %1)").arg(closedPort)},
        {"unknown host", QStringLiteral("http://zuv-devserver.invalid"), callUserDetails, {}, TransportError::Kind::HostLookup,
         QStringLiteral("Failed host lookup: 'zuv-devserver.invalid'")},
        {"no answer in time", server().baseUrl(), callLogin,
         QJsonObject{{"method", "POST"}, {"path", kLoginPath}, {"action", "delay"}, {"delayMs", 10000}},
         TransportError::Kind::Timeout, QStringLiteral("TimeoutException after 0:00:00.200000: Future not completed")},
        {"total count in time-out", server().baseUrl(), callTotalCount,
         QJsonObject{{"method", "GET"}, {"path", kLessonsPath}, {"action", "delay"}, {"delayMs", 10000}},
         TransportError::Kind::Timeout, QStringLiteral("TimeoutException after 0:00:00.200000: Future not completed")},
        // Qt itself re-sends a request whose connection closed before any answer, so these fire on
        // every attempt.
        {"dropped connection", server().baseUrl(), callLessons,
         QJsonObject{{"method", "GET"}, {"path", kLessonsPath}, {"action", "drop"}, {"times", -1}},
         TransportError::Kind::Socket, QStringLiteral("SocketException: *")},
        {"bytes that are not HTTP", server().baseUrl(), callUpdate,
         QJsonObject{{"method", "PUT"}, {"path", kLessonsPath + "/1"}, {"action", "garbage"}, {"times", -1}},
         TransportError::Kind::Socket, QStringLiteral("SocketException: *")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server().reset();
        if (!c.fault.isEmpty()) {
            ASSERT_TRUE(server().injectFault(c.fault));
        }
        // The other cases keep the default timeouts, so a slow refusal or drop is not reported as
        // a time-out instead.
        ApiService api(c.baseUrl, c.kind == TransportError::Kind::Timeout ? shortTimeouts : ApiService::Timeouts{});
        // The name fails without asking the resolver, which on a machine without DNS can wait longer
        // than the test may take.
        const NoDnsNetwork *noDns = nullptr;
        // Ownership of the manager moves into api. The raw pointer is kept only to read
        // requested() after the call, while api is still alive in the same loop pass.
        if (c.kind == TransportError::Kind::HostLookup) {
            auto network = std::make_unique<NoDnsNetwork>();
            noDns = network.get();
            api.setNetworkAccessManager(std::move(network));
        }
        try {
            c.call(api, token());
            ADD_FAILURE() << "no error";
        } catch (const TransportError &error) {
            EXPECT_EQ(error.kind(), c.kind);
            // A trailing "*" means the socket message varies with how the connection failed. Only
            // its prefix and the dev server's address and port at the end are checked.
            if (c.text.endsWith('*')) {
                EXPECT_TRUE(error.text().startsWith(c.text.chopped(1))) << error.text().toStdString();
                EXPECT_TRUE(error.text().endsWith(QStringLiteral("(address = 127.0.0.1, port = %1)").arg(server().port())))
                    << error.text().toStdString();
            } else {
                EXPECT_EQ(error.text(), c.text);
            }
            // For a transport error, errorText gives the bare error text, with no "Exception: "
            // prefix as the other failures carry.
            EXPECT_EQ(errorText(error), error.text());
        } catch (const std::exception &error) {
            ADD_FAILURE() << "not a transport error: " << error.what();
        }
        if (noDns) {
            // Exactly one request was handed to the manager, for the full user-details URL.
            EXPECT_EQ(noDns->requested(), QList<QUrl>{QUrl(c.baseUrl + "/wp-json/quelto/v1/users/2")});
        }
    }
}

// Timeouts differ by route: 15 s for login and user details, 60 s for the lessons list and total
// count, and 30 s for updates. Only the configured values are read here.
TEST(ApiServiceTimeoutsTest, DefaultToTheRoutesDurations) {
    const ApiService api(QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(api.timeouts().login, 15s);
    EXPECT_EQ(api.timeouts().userDetails, 15s);
    EXPECT_EQ(api.timeouts().lessons, 60s);
    EXPECT_EQ(api.timeouts().totalCount, 60s);
    EXPECT_EQ(api.timeouts().update, 30s);
}

} // namespace
