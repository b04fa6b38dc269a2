// Requests a careless or hostile client might send: every one gets a WordPress-shaped refusal and
// changes nothing, and a request that breaks a handler gets a 500 rather than a dead connection.
#include "ContractHelpers.h"

#include "tools/devserver/HttpServer.h"

#include <QFile>

namespace {

using BadInputTest = DevServerTest;

// Checks the WordPress error shape: the HTTP status, a JSON content type, the expected code, a
// text message, and data.status repeating the HTTP status.
void expectWordPressError(const DevServer::Reply &reply, int status, const char *code) {
    EXPECT_EQ(reply.status, status) << reply.body.toStdString();
    // startsWith lets a charset parameter follow the media type.
    EXPECT_TRUE(reply.header("Content-Type").startsWith("application/json"))
        << reply.header("Content-Type").toStdString();
    const QJsonObject body = jsonObject(reply);
    EXPECT_EQ(body.value("code").toString(), QString::fromUtf8(code)) << reply.body.toStdString();
    EXPECT_TRUE(body.value("message").isString());
    EXPECT_EQ(body.value("data").toObject().value("status").toInt(), status);
}

// Sends malformed parameters, bodies and value types as admin, then shows by byte comparison that
// no lesson and no user changed.
TEST_F(BadInputTest, RefusesBadParametersBodiesAndTypesAndChangesNothing) {
    const QByteArray admin = tokenOf("admin");
    const QString firstLesson = lessonsPath("1", "Afrikaans", 0, 1, 1);
    // Raw bytes are kept so the comparison after the cases catches any change, down to order and
    // formatting.
    const QByteArray lessonBefore = get(firstLesson, admin).body;
    const QByteArray usersBefore = get("/wp-json/quelto/v1/users", admin).body;
    ASSERT_FALSE(lessonBefore.isEmpty());
    // The id of the first lesson of grade 1 in Afrikaans; per_page 1 and page 1 make the answer a
    // single lesson.
    const int lessonId = jsonObject(get(firstLesson, admin)).value("data").toArray().first()["id"].toInt();
    const QString lesson = QStringLiteral("/wp-json/zuvlessons/v1/zuvlessons/%1").arg(lessonId);
    // The trailing '&' lets each case append exactly one bad parameter to a valid grade filter.
    const QString feed = "/wp-json/zuvlessons/v1/zuvlessons?studentgrade=7&";
    const QString user = "/wp-json/quelto/v1/users/2";
    const QString create = "/wp-json/wp/v2/users";
    const QString signIn = "/wp-json/jwt-auth/v1/token";

    struct Case {
        const char *method;
        QString path;
        QByteArray body;
        int status;
        const char *code;
    };
    // Sign-in bodies that are arrays or cut-short JSON answer with the jwt_auth empty_username
    // code, not rest_invalid_json. Feed numbers must be positive integers in range, so 1e30 and an
    // empty updated_after are refused like -1.
    const Case cases[] = {
        {"GET", feed + "per_page=0", {}, 400, "rest_invalid_param"},
        {"GET", feed + "per_page=-1", {}, 400, "rest_invalid_param"},
        {"GET", feed + "per_page=abc", {}, 400, "rest_invalid_param"},
        {"GET", feed + "page=0", {}, 400, "rest_invalid_param"},
        {"GET", feed + "updated_after=-1", {}, 400, "rest_invalid_param"},
        {"GET", feed + "updated_after=", {}, 400, "rest_invalid_param"},
        {"GET", feed + "updated_after=1e30", {}, 400, "rest_invalid_param"},
        // Arrays where an object belongs.
        {"PUT", lesson, R"([{"lessonstatus":"x"}])", 400, "rest_invalid_json"},
        {"POST", user, R"([{"first_name":"x"}])", 400, "rest_invalid_json"},
        {"POST", create, R"([{"username":"x","password":"y"}])", 400, "rest_invalid_json"},
        {"POST", signIn, R"(["learner.af7","demo-pass-1"])", 400, "[jwt_auth] empty_username"},
        {"POST", signIn, R"({"username":"learner.af7","password":"demo-pass-1")", 400, "[jwt_auth] empty_username"},
        // Values of the wrong type.
        {"POST", create, R"({"username":5,"password":"secret-pass"})", 400, "rest_invalid_param"},
        {"POST", create, R"({"username":"new.one","password":["secret-pass"]})", 400, "rest_invalid_param"},
        {"POST", create, R"({"username":"new.one","password":"secret-pass","email":5})", 400, "rest_invalid_param"},
        {"POST", create, R"({"username":"new.one","password":"secret-pass","first_name":{}})", 400,
         "rest_invalid_param"},
        {"POST", create, R"({"username":"new.one","password":"secret-pass","roles":"um_user"})", 400,
         "rest_invalid_param"},
        {"POST", create, R"({"username":"new.one","password":"secret-pass","roles":[5]})", 400, "rest_invalid_param"},
        {"POST", user, R"({"last_name":"Changed","first_name":{}})", 400, "rest_invalid_param"},
        {"POST", user, R"({"last_name":"Changed","subject1":[]})", 400, "rest_invalid_param"},
        {"POST", user, R"({"last_name":"Changed","role":5})", 400, "rest_invalid_param"},
        {"POST", user, R"({"last_name":"Changed","password":123})", 400, "rest_invalid_param"},
        {"PUT", lesson, R"({"lessonstatus":"changed","daynr":"abc"})", 400, "rest_invalid_param"},
        {"PUT", lesson, R"({"lessonstatus":"changed","daynr":1.5})", 400, "rest_invalid_param"},
        {"PUT", lesson, R"({"lessonstatus":"changed","pagenr":1e30})", 400, "rest_invalid_param"},
        {"PUT", lesson, R"({"lessonstatus":"changed","html":{}})", 400, "rest_invalid_param"},
        {"PUT", lesson, R"({"lessonstatus":[]})", 400, "rest_invalid_param"},
        // Larger than any request of the client.
        {"PUT", lesson, QByteArray(zuv::devserver::kMaxBodyBytes + 1, ' '), 413, "rest_request_too_large"},
    };
    for (const Case &c : cases) {
        // Only the first 80 bytes of the body go into the trace, which keeps the oversized 413
        // body out of failure output.
        SCOPED_TRACE(std::string(c.method) + " " + c.path.toStdString() + " " + c.body.left(80).toStdString());
        // Every case carries the admin token, so each refusal is about the input, never about
        // rights.
        expectWordPressError(server.http(c.method, c.path, c.body, bearer(admin)), c.status, c.code);
    }

    EXPECT_EQ(get(firstLesson, admin).body, lessonBefore);
    EXPECT_EQ(get("/wp-json/quelto/v1/users", admin).body, usersBefore);
    // Several cases carry the demo password; it must not appear anywhere in the request log.
    EXPECT_FALSE(QJsonDocument(server.requests()).toJson().contains("demo-pass-1"));
}

// A data file damaged under the running server makes every store call throw.
TEST_F(BadInputTest, HandlerFailureAnswersAWordPressShaped500AndTheServerGoesOn) {
    // The token is taken while the store still works; signing in after the damage would fail.
    const QByteArray token = tokenOf("learner.af7");
    QFile data(server.dataDir() + "/devserver.sqlite");
    // Truncating the SQLite file to zero bytes under the running server is what makes every store
    // call throw.
    ASSERT_TRUE(data.resize(0));

    // Clears the log so it holds only the two requests below.
    server.reset();
    expectWordPressError(get("/wp-json/quelto/v1/users/2", token), 500, "internal_server_error");
    // Sign-in reads the store too, so it also answers 500 instead of a jwt_auth refusal.
    expectWordPressError(
        server.http("POST", "/wp-json/jwt-auth/v1/token", R"({"username":"learner.af7","password":"demo-pass-1"})"),
        500, "internal_server_error");
    const QJsonArray log = server.requests();
    // Both failed requests are logged with status 500; the server kept its connection handling and
    // log alive through the failures.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].toObject().value("status").toInt(), 500);
    EXPECT_EQ(log[1].toObject().value("status").toInt(), 500);
}

} // namespace
