// UserManagerApi over real HTTP: against zuv1-devserver (its data, its refusals, and answers it is
// told to give), and against a small canned server of its own where the exact bytes sent matter.
#include "net/UserManagerApi.h"
#include "DevServer.h"
#include "LogCapture.h"
#include "SignInFixture.h"
#include "TestContext.h"
#include "foundation/DialogService.h"
#include "foundation/Errors.h"
#include "net/HttpHelpers.h"
#include "session/UserProvider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// Failure messages show texts, not UTF-16 units.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// The user manager's list and update endpoint; single records are read and written at this path
// plus "/<id>".
const QString kUsersPath = QStringLiteral("/wp-json/quelto/v1/users");
// Account creation goes to this separate endpoint before the profile is written under kUsersPath.
const QString kCreatePath = QStringLiteral("/wp-json/wp/v2/users");
// The text both list and update give on 401, whatever the body, even an HTML page.
const QString kAuthFailed = QStringLiteral("Exception: Authentication failed. Please log in again.");

// The text of what the call threw, or "" when it returned.
QString failureText(const std::function<void()> &call) {
    // Only std::exception subclasses are caught; anything else thrown leaves the test.
    try {
        call();
    } catch (const std::exception &error) {
        return errorText(error);
    }
    // An empty text means the call returned, which is why success cases use {} as their expected
    // failure.
    return {};
}

// What the JSON decoder itself says about a body.
QString decoderError(const QString &body) {
    // Expected texts for non-JSON bodies come from the parser itself, so the tests do not depend
    // on its wording.
    return failureText([&] { (void)http::parseJson(body); });
}

QJsonObject respond(const QString &method, const QString &path, int status, const QString &body,
                    const QString &contentType = QStringLiteral("application/json; charset=UTF-8")) {
    // Builds a fault spec for the dev server: a fixed reply with the given status, content type
    // and body for one method and path.
    return {{"method", method}, {"path", path}, {"status", status}, {"contentType", contentType}, {"body", body}};
}

// Answers each request with the next canned reply and keeps what it received, byte for byte.
class CannedServer {
public:
    // One request as received, kept as raw bytes so tests can compare the exact body sent.
    struct Request {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers; // names in lower case
        QByteArray body;
        // Takes a lower-case name because headers are stored lowered; returns the first match, or
        // empty when absent.
        QByteArray header(const QByteArray &name) const {
            for (const auto &[key, value] : headers)
                if (key == name) return value;
            return {};
        }
    };

    CannedServer() {
        // Listens on an OS-chosen free port, which baseUrl reads back.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // The socket is the lambda's context, so the connection ends when the socket is
                // deleted on disconnect.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // Replies are queued in order, and each complete request takes the front one.
    void answer(int status, const QByteArray &body) { m_replies.push_back({status, body}); }
    const QList<Request> &received() const { return m_received; }

private:
    // Data can arrive in pieces, so bytes gather per socket until the header block and
    // Content-Length body bytes are present. Example: headers ending at offset 100 with
    // Content-Length 20 need 124 buffered bytes before the request is taken.
    void read(QTcpSocket *socket) {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        Request request;
        // Splitting on '\n' leaves a trailing '\r' on each line; trimmed() removes it.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        // A request line such as "POST /wp-json/wp/v2/users HTTP/1.1" yields method and path;
        // value() gives empty bytes if a part is missing.
        const QList<QByteArray> first = lines.first().trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0) continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request.headers.append({name, value});
            // Without a Content-Length header the body is taken as empty.
            if (name == "content-length") length = value.toLongLong();
        }
        // An incomplete body returns early with the buffer kept, and the next readyRead resumes.
        if (buffer.size() < end + 4 + length) return;
        request.body = buffer.mid(end + 4, length);
        m_buffers.remove(socket);
        m_received.append(request);

        // With no reply queued, the server answers 500 with an empty JSON object.
        const auto [status, body] = m_replies.empty() ? std::pair<int, QByteArray>{500, "{}"} : m_replies.front();
        if (!m_replies.empty()) m_replies.erase(m_replies.begin());
        // Each reply closes its connection, so every request arrives on a fresh socket with its
        // own buffer.
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " Canned\r\nContent-Type: application/json\r\n" +
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    std::vector<std::pair<int, QByteArray>> m_replies;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_received;
};

// One dev server and one administrator token serve the whole suite, so each test must leave the
// server usable; SetUp resets it between tests.
class UserManagerApiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_server = new DevServer;
        // SetUp checks the server again, so a failed start fails each test instead of running
        // against a dead server.
        ASSERT_TRUE(s_server->start()) << s_server->errorString().toStdString();
        s_admin = QString::fromUtf8(s_server->signIn("admin"));
        ASSERT_FALSE(s_admin.isEmpty());
    }
    static void TearDownTestSuite() {
        EXPECT_TRUE(s_server->stop()) << s_server->errorString().toStdString();
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_server && s_server->isRunning());
        s_server->reset();
    }

    DevServer &server() { return *s_server; }
    const QString &admin() const { return s_admin; }
    QString usersUrl() const { return s_server->baseUrl() + kUsersPath; }

    static inline DevServer *s_server = nullptr;
    static inline QString s_admin;
};

// The content type is never consulted: an array sent as HTML still parses, and a 401 page gives
// the auth text. Bodies of other statuses are parsed as JSON, so a 503 page gives the decoder's
// error. A missing or null message in a 500 falls back to "Failed to fetch users".
TEST_F(UserManagerApiTest, ListAnswersGiveTheirUsersOrTheirOwnTexts) {
    const QString fetching = "UserManagerApi: Fetching all users from " + usersUrl();
    const QString html = QStringLiteral("<!DOCTYPE html><html><body>Sign in to the Wi-Fi</body></html>");
    const struct {
        const char *name;
        int status;
        QString body;
        QString contentType;
        // A single object also counts, as a list of one.
        int users;         // -1 when the call fails
        QString failure;   // the error's whole text
        // The "single object" case logs only its wrapping line, with no count line after it.
        QStringList after; // the log lines after the status line
    } cases[] = {
        {"array",
         200,
         R"([{"user_id":4,"username":"a"},{"id":5}])",
         "application/json",
         2,
         {},
         {"UserManagerApi: Successfully fetched 2 users"}},
        {"empty array", 200, "[]", "application/json", 0, {}, {"UserManagerApi: Successfully fetched 0 users"}},
        {"single object",
         200,
         R"({"user_id":4,"username":"a"})",
         "application/json",
         1,
         {},
         {"UserManagerApi: Response is a single object, wrapping in list"}},
        {"array with an HTML content type",
         200,
         "[]",
         "text/html; charset=UTF-8",
         0,
         {},
         {"UserManagerApi: Successfully fetched 0 users"}},
        {"JSON text", 200, R"("users")", "application/json", -1, "Exception: Unexpected response format: String", {}},
        {"JSON number", 200, "42", "application/json", -1, "Exception: Unexpected response format: int", {}},
        {"JSON null", 200, "null", "application/json", -1, "Exception: Unexpected response format: Null", {}},
        {"array holding a number",
         200,
         R"([{"id":1},7])",
         "application/json",
         -1,
         "TypeError: user record 1 is int, expected Map",
         {}},
        {"200 not JSON", 200, "users: none", "text/plain", -1, decoderError("users: none"), {}},
        {"401",
         401,
         R"({"code":"jwt_auth_invalid_token","message":"Expired token"})",
         "application/json",
         -1,
         kAuthFailed,
         {}},
        {"401 as an HTML page", 401, html, "text/html", -1, kAuthFailed, {}},
        {"403",
         403,
         R"({"code":"rest_forbidden","message":"Sorry"})",
         "application/json",
         -1,
         "Exception: Access denied. You do not have permission to view users.",
         {}},
        {"500 with message",
         500,
         R"({"code":"x","message":"Database gone"})",
         "application/json",
         -1,
         "Exception: Server error (500): Database gone",
         {}},
        {"500 without message",
         500,
         R"({"code":"x"})",
         "application/json",
         -1,
         "Exception: Server error (500): Failed to fetch users",
         {}},
        {"500 with a null message",
         500,
         R"({"message":null})",
         "application/json",
         -1,
         "Exception: Server error (500): Failed to fetch users",
         {}},
        {"502 not JSON", 502, "Bad Gateway", "text/plain", -1, decoderError("Bad Gateway"), {}},
        {"503 as an HTML page", 503, html, "text/html", -1, decoderError(html), {}},
        {"500 array",
         500,
         R"(["x"])",
         "application/json",
         -1,
         "TypeError: the error response is List, expected Map",
         {}},
    };
    // One client serves every case; only the server's injected reply changes between them.
    UserManagerApi api(server().baseUrl());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server().reset();
        ASSERT_TRUE(server().injectFault(respond("GET", kUsersPath, c.status, c.body, c.contentType)));
        LogCapture log;
        QList<QVariantMap> users;
        // The await runs inside the lambda, so a throw becomes the failure text instead of ending
        // the test.
        const QString failure = failureText([&] { users = await(api.getAllUsers(admin())); });

        EXPECT_EQ(failure, c.failure);
        if (c.users >= 0) {
            EXPECT_EQ(users.size(), c.users);
        }
        // Every call logs its URL and the status first. Example: the "array" case expects the
        // fetch line, "Response status code: 200", then "Successfully fetched 2 users".
        QStringList expected{fetching, "UserManagerApi: Response status code: " + QString::number(c.status)};
        expected << c.after;
        // A failing call logs the same text it throws, behind the "Error fetching users - "
        // prefix.
        if (!c.failure.isEmpty()) expected << "UserManagerApi: Error fetching users - " + c.failure;
        EXPECT_EQ(log.lines(), expected);
    }
}

// Update follows list's rules, but only an object answer is accepted: an array with status 200 is
// a TypeError, and a 500 without a message falls back to "Failed to update user".
TEST_F(UserManagerApiTest, UpdateAnswersGiveTheObjectOrTheirOwnTexts) {
    const QString path = kUsersPath + "/4";
    const struct {
        const char *name;
        int status;
        QString body;
        QString failure; // "" when the call returns
    } cases[] = {
        {"200 object", 200, R"({"user_id":4,"role":"um_closed"})", {}},
        {"200 array", 200, "[]", "TypeError: the update response is List, expected Map"},
        {"200 not JSON", 200, "OK", decoderError("OK")},
        {"401", 401, R"({"message":"Expired token"})", kAuthFailed},
        {"403", 403, R"({"message":"Sorry"})", "Exception: Access denied. You do not have permission to update users."},
        {"400 with message", 400, R"({"message":"Invalid parameter(s): role"})",
         "Exception: Server error (400): Invalid parameter(s): role"},
        {"500 without message", 500, "{}", "Exception: Server error (500): Failed to update user"},
        {"500 not JSON", 500, "oops", decoderError("oops")},
    };
    UserManagerApi api(server().baseUrl());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server().reset();
        ASSERT_TRUE(server().injectFault(respond("POST", path, c.status, c.body)));
        LogCapture log;
        QVariantMap result;
        const QString failure = failureText([&] {
            // The "200 object" reply carries role um_closed, which the success branch reads back
            // from the result.
            result = await(api.updateUser(admin(), 4, {{"role", "um_closed"}}));
        });

        EXPECT_EQ(failure, c.failure);
        QStringList expected{"UserManagerApi: Updating user 4 at " + server().baseUrl() + path,
                             "UserManagerApi: Response status code: " + QString::number(c.status)};
        if (c.failure.isEmpty()) {
            EXPECT_EQ(result.value("role"), "um_closed");
            expected << "UserManagerApi: Successfully updated user 4";
        } else {
            expected << "UserManagerApi: Error updating user - " + c.failure;
        }
        EXPECT_EQ(log.lines(), expected);
    }
}

TEST_F(UserManagerApiTest, AnAdministratorListsEveryUserAndOthersAreRefused) {
    UserManagerApi api(server().baseUrl());
    LogCapture log;
    const QList<QVariantMap> users = await(api.getAllUsers(admin()));
    // The list has one record per demo account, in the server's order: index 3 is user id 4 and
    // index 5 is a closed profile.
    ASSERT_EQ(users.size(), qsizetype(zuv::demo::kAccounts.size()));
    EXPECT_EQ(users[3].value("username"), "learner.en10");
    EXPECT_EQ(users[3].value("user_id"), QVariant(qint64(4)));
    EXPECT_EQ(users[3].value("studentgrade"), "10");
    EXPECT_EQ(users[5].value("role"), "um_closed");
    EXPECT_TRUE(log.contains(QStringLiteral("UserManagerApi: Successfully fetched %1 users").arg(users.size())));
    EXPECT_TRUE(log.matching(admin()).isEmpty()) << "the token is never logged";

    const QJsonArray requests = server().requests();
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject request = requests[0].toObject();
    EXPECT_EQ(request["method"].toString(), "GET");
    EXPECT_EQ(request["path"].toString(), kUsersPath);
    EXPECT_EQ(request["query"].toString(), "");
    // The dev server records the authorization header as "Bearer ***", so the test checks only
    // that the scheme was sent.
    EXPECT_EQ(request["headers"]["authorization"].toString(), "Bearer ***");
    // The client sends a JSON content type even on a GET without a body.
    EXPECT_EQ(request["headers"]["content-type"].toString(), "application/json");

    // Tokens of two non-administrators, one of them locked, are refused with 403 in the same way
    // as each other.
    const QString learner = QString::fromUtf8(server().signIn("learner.en10"));
    const QString locked = QString::fromUtf8(server().signIn("learner.locked"));
    const struct {
        const char *who;
        QString token;
        QString failure;
    } refused[] = {
        {"learner", learner, "Exception: Access denied. You do not have permission to view users."},
        {"locked learner", locked, "Exception: Access denied. You do not have permission to view users."},
        {"no token", QString(), kAuthFailed},
        {"forged token", QStringLiteral("not.a.token"), kAuthFailed},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.who);
        EXPECT_EQ(failureText([&] { (void)await(api.getAllUsers(c.token)); }), c.failure);
        EXPECT_EQ(failureText([&] {
                      (void)await(api.updateUser(c.token, 4, {{"role", "um_closed"}}));
                  }),
                  QString(c.failure).replace("view users", "update users"));
    }
    // Record 4 still has its original role, so none of the refused updates wrote anything.
    EXPECT_EQ(await(api.getAllUsers(admin()))[3].value("role"), "um_user") << "no refused write went through";
}

TEST_F(UserManagerApiTest, AWriteChangesOnlyTheKeysSent) {
    UserManagerApi api(server().baseUrl());
    // Index 6 of the list is user 7, the record written below.
    const QVariantMap before = await(api.getAllUsers(admin()))[6];
    // An empty string is sent as a value, not dropped, and the stored key becomes empty.
    const QVariantMap answer = await(api.updateUser(admin(), 7, {{"nickname", "Sipho"}, {"subject3", ""}}));
    const QVariantMap after = await(api.getAllUsers(admin()))[6];

    EXPECT_EQ(answer, after);
    QVariantMap expected = before;
    expected.insert("nickname", "Sipho");
    expected.insert("subject3", "");
    EXPECT_EQ(after, expected);
    // Request 0 is the first list, so request 1 is the write, with exactly the two keys and in the
    // order sent.
    EXPECT_EQ(server().requests().at(1)["body"].toString(), R"({"nickname":"Sipho","subject3":""})");
    // Puts both keys back to their earlier values.
    await(api.updateUser(admin(), 7, {{"nickname", before.value("nickname")}, {"subject3", before.value("subject3")}}));
}

TEST_F(UserManagerApiTest, NetworkFailuresAreLoggedAndRaisedUnchanged) {
    quint16 closedPort = 0;
    {
        // The probe takes a free local port and closes it when it leaves scope, leaving a port
        // nothing listens on.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    UserManagerApi api(QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
    const QString refused =
        QStringLiteral("SocketException: Connection refused (address = 127.0.0.1, port = %1)").arg(closedPort);
    LogCapture log;
    try {
        (void)await(api.getAllUsers(admin()));
        // Reached only if the call returned instead of throwing.
        ADD_FAILURE() << "no failure";
    } catch (const TransportError &error) {
        // The transport error reaches the caller with its text as produced, naming address and
        // port.
        EXPECT_EQ(error.text(), refused);
    }
    try {
        (void)await(api.updateUser(admin(), 4, {{"role", "um_user"}}));
        ADD_FAILURE() << "no failure";
    } catch (const TransportError &error) {
        EXPECT_EQ(error.text(), refused);
    }
    EXPECT_TRUE(log.contains("UserManagerApi: Error fetching users - " + refused)) << log.joined().toStdString();
    EXPECT_TRUE(log.contains("UserManagerApi: Error updating user - " + refused)) << log.joined().toStdString();
}

// The blanks show the creation rules. User name, first and last names are trimmed, while the
// password is sent as given. A blank middle name becomes "", and a blank nickname takes the
// trimmed first name. Grade "R" is sent as "13". The five subjects fill subject1 to subject5, with
// subject6 to subject14 sent empty.
UserManagerApi::NewProfile thabo() {
    UserManagerApi::NewProfile p;
    p.username = QStringLiteral("  thabo_m ");
    p.password = QStringLiteral(" pass word ");
    p.firstName = QStringLiteral(" Thabo ");
    p.middleName = QStringLiteral(" ");
    p.lastName = QStringLiteral("Mokoena  ");
    p.nickname = QStringLiteral("   ");
    p.studentgrade = QStringLiteral("R");
    p.preferredlanguage = QStringLiteral("English");
    p.subjects = {QStringLiteral("Afrikaans EAT"), QStringLiteral("English HL"), QStringLiteral("Mathematics"),
                  QStringLiteral("Life Skills"), QStringLiteral("Coding & Robotics")};
    return p;
}

// The account step accepts only 201 and reads the new id; the profile step posts to kUsersPath
// plus that id and accepts only 200.
TEST(UserManagerApiCreate, SendsTheOrderedBodiesAndSucceedsOnlyOn201Then200) {
    CannedServer canned;
    canned.answer(201, R"({"id":13,"username":"thabo_m"})");
    canned.answer(200, R"({"user_id":13})");
    UserManagerApi api(canned.baseUrl());
    LogCapture log;

    const qint64 id = await(api.createAccount(QStringLiteral("tok"), thabo(), QStringLiteral("learn.example")));
    EXPECT_EQ(id, 13);
    await(api.writeNewProfile(QStringLiteral("tok"), id, thabo(), QStringLiteral("learn.example")));

    ASSERT_EQ(canned.received().size(), 2);
    const CannedServer::Request &account = canned.received()[0];
    EXPECT_EQ(account.method, "POST");
    EXPECT_EQ(account.path, kCreatePath.toUtf8());
    // The e-mail is the trimmed user name, "@" and the given domain; the key order is fixed, so
    // the bodies compare as exact strings.
    EXPECT_EQ(QString::fromUtf8(account.body),
              R"({"username":"thabo_m","password":" pass word ","email":"thabo_m@learn.example",)"
              R"("first_name":"Thabo","last_name":"Mokoena","nickname":"Thabo","roles":["um_user"]})");
    const CannedServer::Request &profile = canned.received()[1];
    EXPECT_EQ(profile.method, "POST");
    EXPECT_EQ(profile.path, (kUsersPath + "/13").toUtf8());
    EXPECT_EQ(QString::fromUtf8(profile.body),
              R"({"user_id":13,"username":"thabo_m","first_name":"Thabo","last_name":"Mokoena","middle_name":"",)"
              R"("studentgrade":"13","subject1":"Afrikaans EAT","subject2":"English HL","subject3":"Mathematics",)"
              R"("subject4":"Life Skills","subject5":"Coding & Robotics","subject6":"","subject7":"","subject8":"",)"
              R"("subject9":"","subject10":"","subject11":"","subject12":"","subject13":"","subject14":"",)"
              R"("nickname":"Thabo","email":"thabo_m@learn.example","preferredlanguage":"English","role":"um_user"})");
    // Both steps send the caller's token and a JSON content type.
    for (const CannedServer::Request &request : canned.received()) {
        EXPECT_EQ(request.header("authorization"), "Bearer tok");
        EXPECT_EQ(request.header("content-type"), "application/json");
    }
    // Unlike list and update, the creation steps write no log lines.
    EXPECT_TRUE(log.lines().isEmpty()) << log.joined().toStdString();
}

TEST(UserManagerApiCreate, GivenNicknameAndGradeAreSentAsGiven) {
    CannedServer canned;
    canned.answer(201, R"({"id":14})");
    canned.answer(200, "{}");
    UserManagerApi api(canned.baseUrl());
    UserManagerApi::NewProfile p = thabo();
    // A given nickname is trimmed and used in both bodies instead of the first name.
    p.nickname = QStringLiteral(" T-bo ");
    p.studentgrade = QStringLiteral("12");
    p.subjects.clear();
    // The id from the account step's 201 body, 14, becomes the profile's user_id.
    await(api.writeNewProfile(QStringLiteral("tok"), await(api.createAccount(QStringLiteral("tok"), p, "d.example")), p,
                              "d.example"));
    const QJsonObject account = QJsonDocument::fromJson(canned.received()[0].body).object();
    const QJsonObject profile = QJsonDocument::fromJson(canned.received()[1].body).object();
    EXPECT_EQ(account["nickname"].toString(), "T-bo");
    EXPECT_EQ(profile["nickname"].toString(), "T-bo");
    EXPECT_EQ(profile["studentgrade"].toString(), "12");
    // With no subjects, subject1 is sent as an empty string rather than left out.
    EXPECT_EQ(profile["subject1"], QJsonValue(""));
    EXPECT_EQ(profile["user_id"].toInteger(), 14);
}

// Any status but the expected one fails: 200 for the account step, and 201 for the profile step. A
// JSON message from the server is shown as it stands; without one the step's own text is used. A
// 401 here also gives the server's message rather than the authentication text. Non-JSON bodies
// give the decoder's error.
TEST(UserManagerApiCreate, AnyOtherStatusFailsWithTheServersMessageOrItsOwn) {
    const struct {
        const char *name;
        bool accountStep; // else the profile step
        int status;
        QByteArray body;
        QString failure;
    } cases[] = {
        {"account answered 200", true, 200, R"({"id":13})", "Exception: User creation failed"},
        {"account refused with message", true, 400,
         R"({"code":"existing_user_login","message":"Sorry, that username already exists!"})",
         "Exception: Sorry, that username already exists!"},
        {"account 401", true, 401, R"({"message":"Expired token"})", "Exception: Expired token"},
        {"account 201 without a number id", true, 201, R"({"id":"13"})",
         R"(TypeError: "id" of the created user is String, expected int)"},
        {"account 201 not JSON", true, 201, "created", decoderError("created")},
        {"account 500 not JSON", true, 500, "oops", decoderError("oops")},
        {"profile answered 201", false, 201, R"({"user_id":13})", "Exception: Metadata update failed"},
        // A captive portal's page with 200 wrote nothing.
        {"profile answered 200 with a page", false, 200, "<html><body>Wi-Fi</body></html>",
         decoderError("<html><body>Wi-Fi</body></html>")},
        {"profile refused with message", false, 400, R"({"message":"Invalid parameter(s): role"})",
         "Exception: Invalid parameter(s): role"},
        {"profile 500 array", false, 500, "[]", "TypeError: the error response is List, expected Map"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh canned server per case, each holding only that case's reply.
        CannedServer canned;
        canned.answer(c.status, c.body);
        UserManagerApi api(canned.baseUrl());
        LogCapture log;
        const QString failure = failureText([&] {
            if (c.accountStep)
                (void)await(api.createAccount(QStringLiteral("tok"), thabo(), QStringLiteral("d.example")));
            else
                await(api.writeNewProfile(QStringLiteral("tok"), 13, thabo(), QStringLiteral("d.example")));
        });
        EXPECT_EQ(failure, c.failure);
        EXPECT_TRUE(log.lines().isEmpty()) << log.joined().toStdString();
    }
}

TEST_F(UserManagerApiTest, TheCreatePairMakesALearnerWhoSignsInAndIsListed) {
    UserManagerApi api(server().baseUrl());
    UserManagerApi::NewProfile p = thabo();
    p.password = QStringLiteral("fresh-pass-8");
    const qint64 id = await(api.createAccount(admin(), p, QStringLiteral("learn.example")));
    // The dev server gives the new learner the next id after the demo accounts.
    EXPECT_EQ(id, qint64(zuv::demo::kAccounts.size()) + 1);
    await(api.writeNewProfile(admin(), id, p, QStringLiteral("learn.example")));

    // The new record comes last in the list.
    const QVariantMap record = await(api.getAllUsers(admin())).last();
    EXPECT_EQ(record.value("user_id"), QVariant(id));
    EXPECT_EQ(record.value("username"), "thabo_m");
    EXPECT_EQ(record.value("email"), "thabo_m@learn.example");
    EXPECT_EQ(record.value("nickname"), "Thabo");
    EXPECT_EQ(record.value("studentgrade"), "13");
    EXPECT_EQ(record.value("subject5"), "Coding & Robotics");
    EXPECT_EQ(record.value("subject6"), "");
    EXPECT_EQ(record.value("role"), "um_user");
    // The password written at creation signs in, so it reached the server unchanged.
    EXPECT_FALSE(server().signIn("thabo_m", "fresh-pass-8").isEmpty());

    // The same name again: the server's own refusal reaches the caller.
    EXPECT_EQ(failureText([&] { (void)await(api.createAccount(admin(), p, QStringLiteral("other.example"))); }),
              "Exception: Sorry, that username already exists!");
}

// Locking through the client is what the learner meets at the next sign-in.
class UserManagerLock : public SignInFixture {};

// Locking is role um_closed and unlocking is um_user, each sent as the only key of the update
// body.
TEST_F(UserManagerLock, ALockedLearnersNextSignInIsRefusedAndUnlockingLetsThemIn) {
    const QString admin = QString::fromUtf8(server.signIn("admin"));
    ASSERT_FALSE(admin.isEmpty());
    UserManagerApi api(server.baseUrl());
    QStringList dialogs;
    (*t)->dialogs().setScriptedAnswerer([&](const DialogSpec &spec) {
        // Records each dialog's title, so the test can count how many appeared across both
        // sign-ins.
        dialogs << spec.title;
        return QStringLiteral("ok");
    });

    (void)await(api.updateUser(admin, 4, {{"role", "um_closed"}}));
    EXPECT_EQ(server.requests().last()["body"].toString(), R"({"role":"um_closed"})");
    EXPECT_EQ(await(api.getAllUsers(admin))[3].value("role"), "um_closed");

    fillIn("learner.en10");
    await(screen->_attemptLogin());
    // The locked learner's sign-in shows a single dialog, with the closed-profile title.
    EXPECT_EQ(dialogs, QStringList{"Profiel Gesluit"});
    EXPECT_EQ((*t)->navigator().top<LoginScreen>(), screen.get()) << "no session for a locked profile";
    // No role is set, so no session started for the locked profile.
    EXPECT_FALSE((*t)->userProvider().role().has_value());

    (void)await(api.updateUser(admin, 4, {{"role", "um_user"}}));
    EXPECT_EQ(server.requests().last()["body"].toString(), R"({"role":"um_user"})");
    const auto result = signIn("learner.en10");
    ASSERT_TRUE(result && result->value("success").toBool());
    EXPECT_EQ(result->value("role"), "um_user");
    // The unlocked sign-in adds no dialog to the one from the locked attempt.
    EXPECT_EQ(dialogs.size(), 1);
}

} // namespace
