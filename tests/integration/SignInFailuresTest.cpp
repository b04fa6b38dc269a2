// How a failed sign-in is told to the user, and that it leaves no credentials behind: every kind of
// failure of the sign-in request against the local learning server, and the profile step failing
// after the token was stored.
#include "LogCapture.h"
#include "NoDnsNetwork.h"
#include "SignInFixture.h"
#include "net/ApiService.h"
#include "platform/SecureStorage.h"
#include "session/UserProvider.h"

#include <QTcpServer>

namespace {

using namespace std::chrono_literals;

const QString kLoginPath = QStringLiteral("/wp-json/jwt-auth/v1/token");
// Each expected message is compared whole, so a change to a single character of the user-facing
// text fails the matching rows.
const QString kNoInternet = QStringLiteral("Geen internet konneksie. Kyk asseblief na jou internet en probeer weer.");
const QString kTimedOut = QStringLiteral("Die versoek het verval. Kyk asseblief na jou internet en probeer weer.");
const QString kCloudLookup = QStringLiteral(
    "Daar is 'n probleem in die wolk wat verhoed dat jy kan inteken.\n\nKontak asseblief ZUV ondersteuning:\n"
    "Intussen kan jy probeer:\n• Gebruik mobiele data\n• Probeer 'n ander WiFi-netwerk\n• Kyk dat jou internet werk");
// The leading and trailing spaces belong to the message and are compared as they stand.
const QString kUnknownUser =
    QStringLiteral(" Gebruikersnaam nie gevind nie. Kyk dat jou gebruikersnaam korrek is en probeer weer. ");

// A port that was free a moment ago, so connections to it are refused.
quint16 closedPort() {
    QTcpServer probe;
    // EXPECT rather than ASSERT, since ASSERT cannot return from a function that yields a value;
    // if listening fails, serverPort() gives 0 and that port is used.
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
    // The probe closes when the function returns, so the port is released with nothing listening
    // on it.
    return probe.serverPort();
}

// Adds to SignInFixture the two set-up steps both parameterised suites share: recording the
// sign-in's requests, and planting credentials a failed sign-in must clear.
class SignInFailures : public SignInFixture {
protected:
    // The requests of the sign-in now go through a recording network that resolves no names.
    NoDnsNetwork &recordRequests() {
        // The api service takes ownership of the network; the returned reference stays usable only
        // as long as the service keeps it.
        auto network = std::make_unique<NoDnsNetwork>();
        NoDnsNetwork &recorder = *network;
        (*t)->loginData().apiService().setNetworkAccessManager(std::move(network));
        return recorder;
    }

    // Credentials of an earlier sign-in, which a failed one must not leave behind.
    void storeEarlierCredentials() {
        // One value for each of the three keys; every case later expects secure storage to be
        // empty, so a failed sign-in must remove these earlier values too.
        for (const char *key : {"auth_token", "user_id", "username"})
            await(t->secureStorage().write(QString::fromLatin1(key), QStringLiteral("earlier")));
    }
};

// --- The sign-in request fails ---

enum class Address { DevServer, ClosedPort, UnknownHost };

// One row per kind of request failure, naming where the request goes, how the server answers and
// what the user and the logs must then show.
struct RequestFailure {
    const char *name;
    Address address;
    // Only status, body or action go in a row; the test itself pins the fault to the POST sign-in
    // route.
    QJsonObject fault; // answers the sign-in route; empty: none
    // When set, the sign-in timeout drops to 200 ms, so the server's 10000 ms delay can only end
    // in a timeout.
    bool shortTimeouts;
    const char *username;
    QString message;
    QString rawMessage; // "{port}" stands for the port the request went to
    // How many sign-in requests are sent: 1 when another attempt cannot help, 3 when the attempts
    // run out.
    int attempts;
};

// Lets gtest print a row by its name rather than as raw bytes.
void PrintTo(const RequestFailure &c, std::ostream *out) { *out << c.name; }

class SignInRequestFailures : public SignInFailures, public ::testing::WithParamInterface<RequestFailure> {};

TEST_P(SignInRequestFailures, AreToldByKindAndRetriedOnlyWhenAnotherAttemptMayHelp) {
    const RequestFailure &c = GetParam();
    // The dev server's port unless the row points elsewhere; it fills "{port}" in the expected raw
    // message.
    quint16 port = server.port();
    if (c.address == Address::ClosedPort) {
        port = closedPort();
        useServerAddress(QStringLiteral("http://127.0.0.1:%1").arg(port));
    } else if (c.address == Address::UnknownHost) {
        // The .invalid top-level domain is reserved and never resolves, and the recording network
        // resolves no names anyway.
        useServerAddress(QStringLiteral("http://zuv-devserver.invalid"));
    }
    if (!c.fault.isEmpty()) {
        QJsonObject fault = c.fault;
        fault["method"] = "POST";
        fault["path"] = kLoginPath;
        fault["times"] = -1;
        ASSERT_TRUE(server.injectFault(fault));
    }
    if (c.shortTimeouts) {
        ApiService::Timeouts timeouts;
        timeouts.login = 200ms;
        (*t)->loginData().apiService().setTimeouts(timeouts);
    }
    // Installed after the address and timeouts are chosen and before the sign-in, so every sign-in
    // request is counted.
    const NoDnsNetwork &network = recordRequests();
    storeEarlierCredentials();
    // Capturing starts after set-up, so only the sign-in's own log lines are matched.
    LogCapture log;

    const auto result = signIn(QString::fromLatin1(c.username));

    ASSERT_TRUE(result);
    EXPECT_FALSE(result->value("success").toBool());
    EXPECT_EQ(result->value("message").toString(), c.message);
    EXPECT_EQ(technical(*result, "errorCode"), "EXCEPTION") << "a failed request carries no code of the server";
    const QString raw = QString(c.rawMessage).replace("{port}", QString::number(port));
    EXPECT_EQ(technical(*result, "rawMessage"), raw);
    EXPECT_EQ(network.requestsTo(kLoginPath), c.attempts);
    EXPECT_EQ(log.matching("Login attempt ").size(), c.attempts) << log.joined().toStdString();
    // "Max retries reached." is logged exactly in the rows with three attempts, and in no other.
    EXPECT_EQ(log.contains("Max retries reached."), c.attempts == 3);
    // The test clock records each pause: 3 attempts give two 2 s sleeps, 1 attempt gives an empty
    // list.
    EXPECT_EQ(t->clock().sleeps(), QList<std::chrono::milliseconds>(c.attempts - 1, 2s));
    // Neither the planted earlier credentials nor anything the failed attempt wrote may remain.
    EXPECT_TRUE(t->secureStorage().entries().isEmpty());
    EXPECT_FALSE((*t)->userProvider().isLoggedIn());
    EXPECT_FALSE((*t)->loginData().isLoading());
}

// The last argument names each instance after its row, such as
// SignInRequestFailures.Kinds/serverError.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SignInRequestFailures,
    ::testing::Values(
        RequestFailure{"refusedConnection",
                       Address::ClosedPort,
                       {},
                       false,
                       "learner.af7",
                       kNoInternet,
                       "SocketException: Connection refused (address = 127.0.0.1, port = {port})",
                       1},
        // Qt sends a request again once when its connection closed before any answer.
        RequestFailure{"droppedConnection", Address::DevServer, QJsonObject{{"action", "drop"}}, false, "learner.af7",
                       kNoInternet,
                       "SocketException: Connection closed by the server (address = 127.0.0.1, port = {port})", 1},
        RequestFailure{"timeOut", Address::DevServer, QJsonObject{{"action", "delay"}, {"delayMs", 10000}}, true,
                       "learner.af7", kTimedOut, "TimeoutException after 0:00:00.200000: Future not completed", 1},
        RequestFailure{"failedHostLookup",
                       Address::UnknownHost,
                       {},
                       false,
                       "learner.af7",
                       kCloudLookup,
                       "Failed host lookup: 'zuv-devserver.invalid'",
                       1},
        RequestFailure{"serverError", Address::DevServer,
                       QJsonObject{{"status", 500}, {"contentType", "text/plain"}, {"body", "oops"}}, false,
                       "learner.af7", LoginData::kServerOffline, "Exception: Login failed (Status code: 500) - oops",
                       3},
        RequestFailure{"unknownUser",
                       Address::DevServer,
                       {},
                       false,
                       "nobody.here",
                       kUnknownUser,
                       "Exception: Login failed: <strong>Error:</strong> The username <strong>nobody.here</strong> is "
                       "not registered on this site. If you are unsure of your username, try your email address "
                       "instead. (Code: [jwt_auth] invalid_username, Status: 403)",
                       3}),
    [](const auto &info) { return std::string(info.param.name); });

// --- The profile step fails after the token was stored ---

struct ProfileFailure {
    // One row per way the step after a valid token can fail: a profile that cannot be used, or a
    // local database that refuses the insert.
    const char *name;
    const char *profile;    // the body of the profile route; nullptr: the server's own record
    const char *failingSql; // run before the sign-in; nullptr: none
    // A line that must appear among the captured log lines, naming the cause of the failure.
    QString logLine;
};

void PrintTo(const ProfileFailure &c, std::ostream *out) { *out << c.name; }

class SignInProfileFailures : public SignInFailures, public ::testing::WithParamInterface<ProfileFailure> {};

TEST_P(SignInProfileFailures, RemoveTheStoredCredentials) {
    const ProfileFailure &c = GetParam();
    // The injected profile replaces the stored account's record for every user lookup on that
    // route.
    if (c.profile) {
        ASSERT_TRUE(server.injectFault({{"method", "GET"},
                                        {"path", "/wp-json/quelto/v1/users/*"},
                                        {"status", 200},
                                        {"contentType", "application/json"},
                                        {"body", QString::fromUtf8(c.profile)}}));
    }
    // The trigger makes every insert into zuvuser fail with the given error text, which the
    // expected log line repeats.
    if (c.failingSql) db().exec(c.failingSql);
    LogCapture log;

    const auto result = signIn("learner.af7");

    ASSERT_TRUE(result);
    EXPECT_FALSE(result->value("success").toBool());
    // The user sees the offline message even though the server accepted the credentials.
    EXPECT_EQ(result->value("message").toString(), LoginData::kServerOffline);
    // The server's answer was a valid sign-in; the failure came after it.
    EXPECT_EQ(technical(*result, "errorCode"), "jwt_auth_valid_credential");
    EXPECT_EQ(technical(*result, "rawMessage"), "Credential is valid");
    // Shows the token really was stored before the failure, so the empty storage checked below
    // means it was removed again.
    EXPECT_TRUE(log.contains("LoginData: Token stored in secure storage.")) << log.joined().toStdString();
    EXPECT_TRUE(log.contains(c.logLine)) << log.joined().toStdString();
    EXPECT_TRUE(t->secureStorage().entries().isEmpty());
    EXPECT_FALSE((*t)->userProvider().isLoggedIn());
    // No cached profile and no DayTracker row remain, so nothing half written is left for the next
    // sign-in.
    EXPECT_EQ(rows("zuvuser"), 0);
    EXPECT_EQ(rows("DayTracker"), 0);
    EXPECT_EQ(loginRequests(), 1) << "a failed profile step is not retried";
    EXPECT_FALSE((*t)->loginData().isLoading());
}

// "2a" fails though it starts with a digit, and true and [2] fail though they are not text, so the
// id must be a whole number.
INSTANTIATE_TEST_SUITE_P(
    Steps, SignInProfileFailures,
    ::testing::Values(
        ProfileFailure{"noUserIdNorId", R"({"username":"learner.af7","user_login":"learner.af7","role":"um_user"})",
                       nullptr,
                       "Database operation or DayTracker setup failed: User ID or Username is missing from "
                       "zuvUserDetails"},
        ProfileFailure{"nullUserIdAndNoId", R"({"user_id":null,"username":"learner.af7","role":"um_user"})", nullptr,
                       "Database operation or DayTracker setup failed: User ID or Username is missing from "
                       "zuvUserDetails"},
        ProfileFailure{"noUsernameNorUserLogin", R"({"user_id":2,"id":2,"role":"um_user"})", nullptr,
                       "Database operation or DayTracker setup failed: User ID or Username is missing from "
                       "zuvUserDetails"},
        ProfileFailure{"idIsAWord", R"({"user_id":"twee","username":"learner.af7","role":"um_user"})", nullptr,
                       "Database operation or DayTracker setup failed: User ID from details is invalid or missing "
                       "for database query."},
        ProfileFailure{"idIsTextWithALetter", R"({"user_id":"2a","username":"learner.af7","role":"um_user"})", nullptr,
                       "Database operation or DayTracker setup failed: User ID from details is invalid or missing "
                       "for database query."},
        ProfileFailure{"idIsABoolean", R"({"user_id":true,"username":"learner.af7","role":"um_user"})", nullptr,
                       "Database operation or DayTracker setup failed: User ID from details is invalid or missing "
                       "for database query."},
        ProfileFailure{"idIsAList", R"({"id":[2],"username":"learner.af7","role":"um_user"})", nullptr,
                       "Database operation or DayTracker setup failed: User ID from details is invalid or missing "
                       "for database query."},
        ProfileFailure{"localDatabaseFails", nullptr,
                       "CREATE TRIGGER full BEFORE INSERT ON zuvuser BEGIN SELECT RAISE(FAIL, 'database or disk is "
                       "full'); END",
                       "Database operation or DayTracker setup failed: database or disk is full"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
