// Every request the program sends to the learning server, answered by every kind of fault the local
// server can inject (an HTML page with 200 and with an error status, an error status with JSON,
// bytes that are not HTTP, a dropped connection, and a time-out where the route has one). Each route
// is driven through the screen a person uses, so the text checked is the text shown; after each
// fault the local database is whole and holds nothing half written, and the server holds no half
// write of the client's. Each route prints its row of the matrix (route × fault → what was shown).
//
// Requests the program makes without a route of their own: the question review reads the
// downloaded lessons locally; the users list's search filters the loaded list; opening a profile
// shows the record the list loaded; the sign-out asks the server nothing.
#include "DevServer.h"
#include "TestContext.h"
#include "admin/AdminUpdateUserProfile.h"
#include "admin/CreateNewProfilePage.h"
#include "admin/ManageUserProfilePage.h"
#include "admin/SubjectChoices.h"
#include "admin/UsersListPage.h"
#include "dashboard/DashboardPage.h"
#include "data/DatabaseHelper.h"
#include "data/Lesson.h"
#include "foundation/DialogService.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "login/LoginData.h"
#include "login/LoginScreen.h"
#include "mcq/McqReviewPage.h"
#include "net/ApiService.h"
#include "session/SyncInfoProvider.h"
#include "session/UserProvider.h"
#include "sync/ExamUploadPage.h"
#include "sync/LessonsSyncPage.h"
#include "sync/SyncRollbackPage.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>

using namespace std::chrono_literals;

namespace {

// --- The faults ---

enum class Fault { HtmlOk, HtmlError, JsonError, Garbage, Dropped, TimedOut };

const char *nameOf(Fault fault) {
    switch (fault) {
    case Fault::HtmlOk: return "HTML page, 200";
    case Fault::HtmlError: return "HTML page, 503";
    case Fault::JsonError: return "JSON error, 500";
    case Fault::Garbage: return "garbage bytes";
    case Fault::Dropped: return "dropped connection";
    case Fault::TimedOut: return "time-out";
    }
    return "?";
}

// A captive portal's page, and WordPress's answer when a handler fails.
const QString kPortalPage =
    QStringLiteral("<!DOCTYPE html><html><head><title>Wi-Fi</title></head><body><h1>Sign in to the Wi-Fi</h1>"
                   "</body></html>");
const QString kCriticalError = QStringLiteral(R"({"code":"internal_server_error","message":"There has been a )"
                                              R"(critical error on this website.","data":{"status":500}})");

// A time-out: the route's own time-out is shortened to this, and the server answers much later.
constexpr auto kShortTimeout = 400ms;
constexpr int kServerDelayMs = 2500;

QJsonObject faultSpec(Fault fault) {
    switch (fault) {
    case Fault::HtmlOk: return {{"status", 200}, {"contentType", "text/html; charset=UTF-8"}, {"body", kPortalPage}};
    case Fault::HtmlError: return {{"status", 503}, {"contentType", "text/html; charset=UTF-8"}, {"body", kPortalPage}};
    case Fault::JsonError:
        return {{"status", 500}, {"contentType", "application/json; charset=UTF-8"}, {"body", kCriticalError}};
    case Fault::Garbage: return {{"action", "garbage"}};
    case Fault::Dropped: return {{"action", "drop"}};
    case Fault::TimedOut: return {{"action", "delay"}, {"delayMs", kServerDelayMs}};
    }
    return {};
}

// --- The routes ---

enum class Route {
    SignInToken,
    SignInProfile,
    DownloadCount,
    DownloadPage,
    UploadSignIn,
    ExamUpload,
    McqCorrection,
    UsersList,
    Lock,
    Unlock,
    UpdateProfile,
    CreateAccount,
    CreateProfileFields,
};

struct RouteInfo {
    Route route;
    const char *name;    // a test name
    const char *request; // method and path
    const char *flow;    // where a person starts it
    bool hasTimeout;     // the route sets a time-out of its own
};

const RouteInfo kRoutes[] = {
    {Route::SignInToken, "signInToken", "POST /jwt-auth/v1/token", "sign-in screen", true},
    {Route::SignInProfile, "signInProfile", "GET /quelto/v1/users/<id>", "sign-in screen", true},
    {Route::DownloadCount, "downloadCount", "GET /zuvlessons/v1/zuvlessons (count)", "Download", true},
    {Route::DownloadPage, "downloadPage", "GET /zuvlessons/v1/zuvlessons (page 2)", "Download", true},
    {Route::UploadSignIn, "uploadSignIn", "POST /jwt-auth/v1/token", "Upload's sign-in", true},
    {Route::ExamUpload, "examUpload", "PUT /zuvlessons/v1/zuvlessons/<id> (exam)", "exam upload", true},
    {Route::McqCorrection, "mcqCorrection", "PUT /zuvlessons/v1/zuvlessons/<id> (correction)", "MCQ review", true},
    {Route::UsersList, "usersList", "GET /quelto/v1/users", "Manage Profiles", false},
    {Route::Lock, "lock", "POST /quelto/v1/users/<id> {role}", "profile: Lock", false},
    {Route::Unlock, "unlock", "POST /quelto/v1/users/<id> {role}", "profile: Unlock", false},
    {Route::UpdateProfile, "updateProfile", "POST /quelto/v1/users/<id>", "Update Profile", false},
    {Route::CreateAccount, "createAccount", "POST /wp/v2/users", "Create Profile", false},
    {Route::CreateProfileFields, "createProfileFields", "POST /quelto/v1/users/<new id>", "Create Profile", false},
};

// --- What each cell must show ---

// "{port}" stands for the server's port.
const QString kBlocked = QStringLiteral("NETWORK_BLOCKING_API: Your network is blocking API requests. Please switch "
                                        "to a different network (WiFi/mobile data) and try again.");
const QString kDropped =
    QStringLiteral("SocketException: Connection closed by the server (address = 127.0.0.1, port = {port})");
// Bytes that are not HTTP, then the end of the connection: the network stack reports the closing.
const QString kNotHttp = kDropped;
const QString kTimeout = QStringLiteral("TimeoutException after 0:00:00.400000: Future not completed");
const QString kHtmlNotJson = QStringLiteral("FormatException: illegal number (at character 1)");

// Sign-in (all Afrikaans).
const QString kCloudBlocked = QStringLiteral(
    "Daar is 'n probleem in die wolk wat verhoed dat jy kan inteken.\n\nKontak asseblief ZUV ondersteuning:\n"
    "Intussen kan jy probeer:\n• Gebruik mobiele data\n• Probeer 'n ander WiFi-netwerk\n• Probeer weer oor 'n paar "
    "minute");
const QString kNoInternet = QStringLiteral("Geen internet konneksie. Kyk asseblief na jou internet en probeer weer.");
const QString kTimedOut = QStringLiteral("Die versoek het verval. Kyk asseblief na jou internet en probeer weer.");

QString signInFailed(const QString &message) { return "Inteken Misluk: " + message; }
// The recovery screen's dialog after a failed download (an Afrikaans learner).
QString syncFailed(const QString &message) {
    return "Sinkronisering Misluk: " + message + "\n\nProbeer asseblief weer om te sinkroniseer.";
}
QString catastrophic(const QString &error) { return syncFailed("Leermateriaal sinkronisering het misluk: " + error); }
QString uploadSignInFailed(const QString &reason) { return "Fout: Kon nie inteken nie: " + reason; }

struct Cell {
    Route route;
    Fault fault;
    QString shown;
};

const QList<Cell> kMatrix = {
    // The sign-in: a blocked network and a broken connection (bytes that are not HTTP included) stop
    // at once; a server's error status is tried three times and is the server-offline text.
    {Route::SignInToken, Fault::HtmlOk, signInFailed(kCloudBlocked)},
    {Route::SignInToken, Fault::HtmlError, signInFailed(kCloudBlocked)},
    {Route::SignInToken, Fault::JsonError, signInFailed(LoginData::kServerOffline)},
    {Route::SignInToken, Fault::Garbage, signInFailed(kNoInternet)},
    {Route::SignInToken, Fault::Dropped, signInFailed(kNoInternet)},
    {Route::SignInToken, Fault::TimedOut, signInFailed(kTimedOut)},
    // Any failure of the profile step is the server-offline text, and the stored token goes.
    {Route::SignInProfile, Fault::HtmlOk, signInFailed(LoginData::kServerOffline)},
    {Route::SignInProfile, Fault::HtmlError, signInFailed(LoginData::kServerOffline)},
    {Route::SignInProfile, Fault::JsonError, signInFailed(LoginData::kServerOffline)},
    {Route::SignInProfile, Fault::Garbage, signInFailed(LoginData::kServerOffline)},
    {Route::SignInProfile, Fault::Dropped, signInFailed(LoginData::kServerOffline)},
    {Route::SignInProfile, Fault::TimedOut, signInFailed(LoginData::kServerOffline)},
    // The total count: a status error (or a body without a count) counts as 0 and the download goes
    // on; only a blocked network and transport failures end it.
    {Route::DownloadCount, Fault::HtmlOk, catastrophic(kBlocked)},
    {Route::DownloadCount, Fault::HtmlError, catastrophic(kBlocked)},
    {Route::DownloadCount, Fault::JsonError, "Sinkronisering Voltooi: Alle vrae is afgelaai."},
    {Route::DownloadCount, Fault::Garbage, catastrophic(kNotHttp)},
    {Route::DownloadCount, Fault::Dropped, catastrophic(kDropped)},
    {Route::DownloadCount, Fault::TimedOut, catastrophic(kTimeout)},
    // A failed page hands over to the recovery screen; without a saved cursor it deletes nothing.
    {Route::DownloadPage, Fault::HtmlOk, syncFailed("Fetch error: Exception: " + kBlocked)},
    {Route::DownloadPage, Fault::HtmlError, syncFailed("Fetch error: Exception: " + kBlocked)},
    {Route::DownloadPage, Fault::JsonError,
     syncFailed("Fetch error: Exception: Failed to load Zuv Lessons: There has been a critical error on this "
                "website. (Code: internal_server_error, Status: 500)")},
    {Route::DownloadPage, Fault::Garbage, syncFailed("Fetch error: " + kNotHttp)},
    {Route::DownloadPage, Fault::Dropped, syncFailed("Fetch error: " + kDropped)},
    {Route::DownloadPage, Fault::TimedOut, syncFailed("Fetch error: " + kTimeout)},
    // The upload's sign-in: the reason without its first "Exception: ".
    {Route::UploadSignIn, Fault::HtmlOk, uploadSignInFailed(kBlocked)},
    {Route::UploadSignIn, Fault::HtmlError, uploadSignInFailed(kBlocked)},
    {Route::UploadSignIn, Fault::JsonError,
     uploadSignInFailed("Login failed: There has been a critical error on this website. (Code: "
                        "internal_server_error, Status: 500)")},
    {Route::UploadSignIn, Fault::Garbage, uploadSignInFailed(kNotHttp)},
    {Route::UploadSignIn, Fault::Dropped, uploadSignInFailed(kDropped)},
    {Route::UploadSignIn, Fault::TimedOut, uploadSignInFailed(kTimeout)},
    // The exam upload counts each failed question and says how many failed (an English learner).
    {Route::ExamUpload, Fault::HtmlOk, "Upload Complete: 0 questions uploaded successfully, 2 failed."},
    {Route::ExamUpload, Fault::HtmlError, "Upload Complete: 0 questions uploaded successfully, 2 failed."},
    {Route::ExamUpload, Fault::JsonError, "Upload Complete: 0 questions uploaded successfully, 2 failed."},
    {Route::ExamUpload, Fault::Garbage, "Upload Complete: 0 questions uploaded successfully, 2 failed."},
    {Route::ExamUpload, Fault::Dropped, "Upload Complete: 0 questions uploaded successfully, 2 failed."},
    {Route::ExamUpload, Fault::TimedOut, "Upload Complete: 0 questions uploaded successfully, 2 failed."},
    // A correction: "Error: " and the error's text.
    {Route::McqCorrection, Fault::HtmlOk, "Error: Exception: " + kBlocked},
    {Route::McqCorrection, Fault::HtmlError, "Error: Exception: " + kBlocked},
    {Route::McqCorrection, Fault::JsonError, "Error: Exception: Failed to update lesson (Status: 500)"},
    {Route::McqCorrection, Fault::Garbage, "Error: " + kNotHttp},
    {Route::McqCorrection, Fault::Dropped, "Error: " + kDropped},
    {Route::McqCorrection, Fault::TimedOut, "Error: " + kTimeout},
    // The administrator's routes have no HTML check and no time-out of their own: an HTML page is a
    // body the decoder refuses.
    {Route::UsersList, Fault::HtmlOk, "Error loading users: " + kHtmlNotJson},
    {Route::UsersList, Fault::HtmlError, "Error loading users: " + kHtmlNotJson},
    {Route::UsersList, Fault::JsonError,
     "Error loading users: Exception: Server error (500): There has been a critical error on this website."},
    {Route::UsersList, Fault::Garbage, "Error loading users: " + kNotHttp},
    {Route::UsersList, Fault::Dropped, "Error loading users: " + kDropped},
    {Route::Lock, Fault::HtmlOk, "Error: Error updating profile: " + kHtmlNotJson},
    {Route::Lock, Fault::HtmlError, "Error: Error updating profile: " + kHtmlNotJson},
    {Route::Lock, Fault::JsonError,
     "Error: Error updating profile: Exception: Server error (500): There has been a critical error on this "
     "website."},
    {Route::Lock, Fault::Garbage, "Error: Error updating profile: " + kNotHttp},
    {Route::Lock, Fault::Dropped, "Error: Error updating profile: " + kDropped},
    {Route::Unlock, Fault::HtmlOk, "Error: Error updating profile: " + kHtmlNotJson},
    {Route::Unlock, Fault::HtmlError, "Error: Error updating profile: " + kHtmlNotJson},
    {Route::Unlock, Fault::JsonError,
     "Error: Error updating profile: Exception: Server error (500): There has been a critical error on this "
     "website."},
    {Route::Unlock, Fault::Garbage, "Error: Error updating profile: " + kNotHttp},
    {Route::Unlock, Fault::Dropped, "Error: Error updating profile: " + kDropped},
    {Route::UpdateProfile, Fault::HtmlOk, "Error: Error updating profile: " + kHtmlNotJson},
    {Route::UpdateProfile, Fault::HtmlError, "Error: Error updating profile: " + kHtmlNotJson},
    {Route::UpdateProfile, Fault::JsonError,
     "Error: Error updating profile: Exception: Server error (500): There has been a critical error on this "
     "website."},
    {Route::UpdateProfile, Fault::Garbage, "Error: Error updating profile: " + kNotHttp},
    {Route::UpdateProfile, Fault::Dropped, "Error: Error updating profile: " + kDropped},
    // Creation: "Error: " and the error's text; only 201 (then 200) is a success.
    {Route::CreateAccount, Fault::HtmlOk, "Error: Error: " + kHtmlNotJson},
    {Route::CreateAccount, Fault::HtmlError, "Error: Error: " + kHtmlNotJson},
    {Route::CreateAccount, Fault::JsonError,
     "Error: Error: Exception: There has been a critical error on this website."},
    {Route::CreateAccount, Fault::Garbage, "Error: Error: " + kNotHttp},
    {Route::CreateAccount, Fault::Dropped, "Error: Error: " + kDropped},
    {Route::CreateProfileFields, Fault::HtmlOk, "Error: Error: " + kHtmlNotJson},
    {Route::CreateProfileFields, Fault::HtmlError, "Error: Error: " + kHtmlNotJson},
    {Route::CreateProfileFields, Fault::JsonError,
     "Error: Error: Exception: There has been a critical error on this website."},
    {Route::CreateProfileFields, Fault::Garbage, "Error: Error: " + kNotHttp},
    {Route::CreateProfileFields, Fault::Dropped, "Error: Error: " + kDropped},
};

const QString kLessonsPath = QStringLiteral("/wp-json/zuvlessons/v1/zuvlessons");
const QString kTokenPath = QStringLiteral("/wp-json/jwt-auth/v1/token");
const QString kUsersPath = QStringLiteral("/wp-json/quelto/v1/users");
const QString kAccountsPath = QStringLiteral("/wp-json/wp/v2/users");
const QString kCorrected = QStringLiteral("QUESTION: How much is 6 x 7?\nA: 42\nB: 36\nC: 48\nD: 13\n");

// What one cell did: the text shown, and what was found wrong with the data afterwards.
struct Outcome {
    QString shown;
    QStringList problems;
};

class FaultMatrix : public ::testing::TestWithParam<RouteInfo> {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.errorString().toStdString(); }

    void TearDown() override {
        closeDevice();
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    }

    // --- The device of one cell ---

    void newDevice() {
        closeDevice();
        server.reset();
        t = std::make_unique<TestContext>(server.baseUrl());
        // The confirmations go ahead; every other dialog is closed with its OK.
        app().dialogs().setScriptedAnswerer([](const DialogSpec &spec) {
            for (const char *yes : {"create", "update", "confirm", "continue", "yes"})
                for (const DialogButton &button : spec.buttons)
                    if (button.id == QLatin1String(yes)) return button.id;
            return QStringLiteral("ok");
        });
    }

    void closeDevice() {
        if (!t) return;
        nav().clear();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        t.reset();
    }

    AppContext &app() { return t->context(); }
    Navigator &nav() { return app().navigator(); }
    DatabaseHelper &db() { return app().database(); }
    SQLite::Database &sql() { return db().database(); }
    int rows(const std::string &table) { return sql().execAndGet("SELECT COUNT(*) FROM " + table).getInt(); }

    void inject(const QString &path, const QString &method, Fault fault, int skip = 0, int times = -1) {
        QJsonObject spec = faultSpec(fault);
        spec["path"] = path;
        spec["method"] = method;
        spec["skip"] = skip;
        spec["times"] = times;
        ASSERT_TRUE(server.injectFault(spec));
    }

    static ApiService::Timeouts shortened(std::chrono::milliseconds ApiService::Timeouts::*route) {
        ApiService::Timeouts timeouts;
        timeouts.*route = kShortTimeout;
        return timeouts;
    }

    // The last dialog as "title: body"; empty when none was shown.
    QString lastDialog() {
        const QList<DialogSpec> &history = app().dialogs().history();
        return history.isEmpty() ? QString() : history.last().title + ": " + history.last().body;
    }

    // The checks every cell shares: the database file is whole.
    void checkDatabase(Outcome &outcome) {
        const std::string integrity = sql().execAndGet("PRAGMA integrity_check").getString();
        if (integrity != "ok") outcome.problems << "integrity_check: " + QString::fromStdString(integrity);
    }

    QVariantMap recordOf(int id, const QByteArray &token) {
        const DevServer::Reply reply =
            server.http("GET", kUsersPath + "/" + QString::number(id), {}, {{"Authorization", "Bearer " + token}});
        return QJsonDocument::fromJson(reply.body).object().toVariantMap();
    }

    // --- The flows ---

    Outcome run(Route route, Fault fault) {
        newDevice();
        Outcome outcome;
        switch (route) {
        case Route::SignInToken:
        case Route::SignInProfile: signIn(route == Route::SignInProfile, fault, outcome); break;
        case Route::DownloadCount:
        case Route::DownloadPage: download(route == Route::DownloadPage, fault, outcome); break;
        case Route::UploadSignIn: uploadSignIn(fault, outcome); break;
        case Route::ExamUpload: examUpload(fault, outcome); break;
        case Route::McqCorrection: correction(fault, outcome); break;
        case Route::UsersList: usersList(fault, outcome); break;
        case Route::Lock: toggleLock(4, fault, outcome); break;   // learner.en10, active
        case Route::Unlock: toggleLock(6, fault, outcome); break; // learner.locked
        case Route::UpdateProfile: updateProfile(fault, outcome); break;
        case Route::CreateAccount:
        case Route::CreateProfileFields: create(route == Route::CreateProfileFields, fault, outcome); break;
        }
        checkDatabase(outcome);
        return outcome;
    }

    // learner.af7 signs in on the sign-in screen of an empty device.
    void signIn(bool profileRoute, Fault fault, Outcome &outcome) {
        auto screen = makePage<LoginScreen>(app());
        nav().push(screen);
        if (fault == Fault::TimedOut)
            app().loginData().apiService().setTimeouts(
                shortened(profileRoute ? &ApiService::Timeouts::userDetails : &ApiService::Timeouts::login));
        if (profileRoute)
            inject(kUsersPath + "/*", "GET", fault);
        else
            inject(kTokenPath, "POST", fault);
        app().loginData().setUsername("learner.af7");
        app().loginData().setPassword(zuv::demo::kPassword);

        await(screen->launch(&LoginScreen::_attemptLogin));

        outcome.shown = lastDialog();
        if (!t->secureStorage().entries().isEmpty()) outcome.problems << "credentials left in secure storage";
        if (app().userProvider().isLoggedIn()) outcome.problems << "a session was published";
        if (rows("zuvuser") != 0) outcome.problems << "a profile was cached";
        if (rows("DayTracker") != 0) outcome.problems << "a day tracker was written";
        if (nav().top<LoginScreen>() != screen.get()) outcome.problems << "the sign-in screen was left";
        if (app().loginData().isLoading()) outcome.problems << "still loading";
    }

    // learner.r (Afrikaans, grade R: 300 lessons, three pages, all of her subjects) downloads onto an
    // empty device. The page route fails the second page, after the first was written.
    void download(bool pageRoute, Fault fault, Outcome &outcome) {
        QVariantMap user{{"user_id", qint64(5)},
                         {"username", "learner.r"},
                         {"role", "um_user"},
                         {"studentgrade", "13"},
                         {"preferredlanguage", "Afrikaans"}};
        const QStringList subjects{"Afrikaans HT", "English FAL", "Wiskunde", "Lewensvaardighede", "Coding & Robotics"};
        for (int i = 0; i < subjects.size(); ++i)
            user.insert(QStringLiteral("subject%1").arg(i + 1), subjects[i]);
        db().insertZuvUser(user);
        app().userProvider().setUser(db().getZuvUserMap(5), QString::fromLatin1(learnerToken("learner.r")));
        nav().replaceAllNamed(routes::kDashboard);
        auto page = makePage<LessonsSyncPage>(app());
        if (fault == Fault::TimedOut)
            page->apiService().setTimeouts(
                shortened(pageRoute ? &ApiService::Timeouts::lessons : &ApiService::Timeouts::totalCount));
        // The count is the first request. Any fault but a status error ends the run there, so it may
        // answer every request (the network stack sends one whose connection closed again by itself);
        // after a status error the count is taken as 0 and the pages must pass.
        if (pageRoute)
            inject(kLessonsPath, "GET", fault, 2);
        else
            inject(kLessonsPath, "GET", fault, 0, fault == Fault::JsonError ? 1 : -1);
        nav().push(page);
        await(page->synchronize());
        page.reset();
        if (!QTest::qWaitFor([&] { return !nav().top<SyncRollbackPage>() && !nav().top<LessonsSyncPage>(); }, 20000))
            outcome.problems << "the download or its recovery did not end";

        outcome.shown = lastDialog();
        const auto marker = db().getSyncRecovery();
        const std::optional<SyncTrack> cursor = db().getSyncTrack(SyncInfoProvider::kLessonsSync);
        if (outcome.shown.startsWith("Sinkronisering Voltooi")) {
            // The whole feed, and its cursor.
            if (rows("lessonslocal") != 300) outcome.problems << QString("%1 lessons stored").arg(rows("lessonslocal"));
            if (!cursor || !cursor->lastSyncDate) outcome.problems << "no cursor after a complete download";
        } else {
            // No cursor was saved, so the rollback deletes nothing: what stays is the first page, whole
            // (written in one transaction), when the second failed, and nothing when the count failed.
            // The next download starts again from the beginning and replaces those rows.
            const int expected = pageRoute ? 100 : 0;
            if (rows("lessonslocal") != expected || rows("(SELECT DISTINCT idonserver FROM lessonslocal)") != expected)
                outcome.problems << QString("%1 lessons left after the rollback").arg(rows("lessonslocal"));
            if (!marker || marker->value("page_name") != "re_sync") outcome.problems << "the marker is not re_sync";
            if (cursor && cursor->lastSyncDate) outcome.problems << "a cursor was saved";
        }
        if (!nav().top<DashboardPage>() || nav().depth() != 1) outcome.problems << "not back on the dashboard";
        if (t->wakeLock().isEnabled()) outcome.problems << "the display is kept awake";
    }

    // learner.af7 signs in again for the upload from her dashboard.
    void uploadSignIn(Fault fault, Outcome &outcome) {
        app().userProvider().setUser(QVariantMap{{"user_id", qint64(2)},
                                                 {"username", "learner.af7"},
                                                 {"role", "um_user"},
                                                 {"preferredlanguage", "Afrikaans"}},
                                     QStringLiteral("session-token"));
        await(t->secureStorage().write("auth_token", "session-token"));
        auto dashboard = makePage<DashboardPage>(app());
        nav().push(dashboard);
        if (fault == Fault::TimedOut) dashboard->apiService().setTimeouts(shortened(&ApiService::Timeouts::login));
        inject(kTokenPath, "POST", fault);

        dashboard->openUpload();
        await(dashboard->submitUploadSignInTask("learner.af7", zuv::demo::kPassword));

        outcome.shown = lastDialog();
        if (nav().top<DashboardPage>() != dashboard.get()) outcome.problems << "left the dashboard";
        if (app().userProvider().token() != QStringLiteral("session-token"))
            outcome.problems << "the session's token changed";
        if (t->secureStorage().entries() != QHash<QString, QString>{{"auth_token", "session-token"}})
            outcome.problems << "secure storage changed";
        if (dashboard->uploadSignInBusy()) outcome.problems << "the spinner stays";
    }

    // learner.en10 (English) uploads two kept questions.
    void examUpload(Fault fault, Outcome &outcome) {
        app().userProvider().setUser(QVariantMap{{"user_id", qint64(4)},
                                                 {"username", "learner.en10"},
                                                 {"role", "um_user"},
                                                 {"studentgrade", "10"},
                                                 {"preferredlanguage", "English"}},
                                     QStringLiteral("the-device-token"));
        db().batchUpsertLessons(keptQuestions());
        const QList<QVariantMap> before = allLessonRows();
        const int selectionsBefore = int(server.examSelections(4).size());
        nav().replaceAllNamed(routes::kDashboard);
        auto page = makePage<ExamUploadPage>(app(), QString::fromLatin1(learnerToken("learner.en10")));
        if (fault == Fault::TimedOut) page->apiService().setTimeouts(shortened(&ApiService::Timeouts::update));
        inject(kLessonsPath + "/*", "PUT", fault);
        nav().push(page);
        page.reset();
        if (!QTest::qWaitFor([&] { return !nav().top<ExamUploadPage>(); }, 20000))
            outcome.problems << "the upload did not end";

        outcome.shown = lastDialog();
        if (allLessonRows() != before) outcome.problems << "the kept rows changed";
        // A delayed answer is written by the server after the client gave up on it.
        if (fault != Fault::TimedOut && server.examSelections(4).size() != selectionsBefore)
            outcome.problems << "the server recorded a choice";
    }

    // An administrator's token corrects a question of learner.en4 from her review.
    void correction(Fault fault, Outcome &outcome) {
        app().userProvider().setUser(QVariantMap{{"user_id", qint64(7)},
                                                 {"username", "learner.en4"},
                                                 {"role", "um_user"},
                                                 {"studentgrade", "4"},
                                                 {"preferredlanguage", "English"},
                                                 {"subject1", "Mathematics"}},
                                     QStringLiteral("the-device-token"));
        db().batchUpsertLessons(mathematicsQuestions());
        const QList<QVariantMap> before = allLessonRows();
        const int correctionsBefore = int(server.corrections().size());
        nav().pushNamed(routes::kDashboard);
        auto page = makePage<McqReviewPage>(app(), QStringLiteral("Mathematics"));
        nav().push(page);
        if (!QTest::qWaitFor([&] { return !page->isLoading(); }, 5000) || !page->hasCurrentMcq()) {
            outcome.problems << "no question to correct: " + page->errorMessage();
            return;
        }
        QStringList notifications;
        int lastSerial = 0;
        const QMetaObject::Connection watch =
            QObject::connect(page.get(), &McqReviewPage::notificationChanged, page.get(), [&] {
                if (page->notificationVisible() && !page->notificationHiding() &&
                    page->notificationSerial() != lastSerial) {
                    lastSerial = page->notificationSerial();
                    notifications << page->notificationMessage();
                }
            });
        if (fault == Fault::TimedOut) page->apiService().setTimeouts(shortened(&ApiService::Timeouts::update));
        inject(kLessonsPath + "/*", "PUT", fault);

        page->setCombinedText(kCorrected);
        page->setTokenFieldText(QString::fromLatin1(adminToken()));
        page->saveToken();
        await(page->startSave());

        outcome.shown = notifications.value(notifications.size() - 1);
        if (allLessonRows() != before) outcome.problems << "the local rows changed";
        if (page->isSaving()) outcome.problems << "still saving";
        if (fault != Fault::TimedOut && server.corrections().size() != correctionsBefore)
            outcome.problems << "the server applied a correction";
        QObject::disconnect(watch);
    }

    void signInAdministrator() {
        app().userProvider().setUser(QVariantMap{{"user_id", qint64(1)}, {"username", "admin"}, {"role", "um_admin"}},
                                     QString::fromLatin1(adminToken()));
        nav().pushNamed(routes::kAdmin);
    }

    void usersList(Fault fault, Outcome &outcome) {
        signInAdministrator();
        inject(kUsersPath, "GET", fault);
        nav().pushNamed(routes::kAdminUsers);
        auto *list = nav().top<UsersListPage>();
        if (!QTest::qWaitFor([&] { return !list->loading(); }, 20000)) outcome.problems << "still loading";
        outcome.shown = list->errorText();
        if (!list->failed()) outcome.problems << "the list shows as loaded";
    }

    void toggleLock(int userId, Fault fault, Outcome &outcome) {
        signInAdministrator();
        const QVariantMap record = recordOf(userId, adminToken());
        auto page = makePage<ManageUserProfilePage>(app(), record);
        nav().push(page);
        const QString statusBefore = page->statusText();
        inject(kUsersPath + "/" + QString::number(userId), "POST", fault);

        await(page->launch(page->_isTogglingLock, &ManageUserProfilePage::_toggleLockStatus));

        outcome.shown = lastDialog();
        if (page->statusText() != statusBefore) outcome.problems << "the screen shows the other status";
        if (recordOf(userId, adminToken()).value("role") != record.value("role"))
            outcome.problems << "the server's role changed";
    }

    void updateProfile(Fault fault, Outcome &outcome) {
        signInAdministrator();
        const QVariantMap record = recordOf(4, adminToken());
        nav().push(makePage<ManageUserProfilePage>(app(), record));
        auto form = makePage<AdminUpdateUserProfile>(app(), record);
        nav().push(form);
        form->setNickname(QStringLiteral("Renamed"));
        inject(kUsersPath + "/4", "POST", fault);

        await(form->launch(form->_isSubmitting, &AdminUpdateUserProfile::_showConfirmationDialog));

        outcome.shown = lastDialog();
        if (nav().top<AdminUpdateUserProfile>() != form.get()) outcome.problems << "the form closed";
        if (form->nickname() != "Renamed") outcome.problems << "the form lost the edit";
        if (recordOf(4, adminToken()) != record) outcome.problems << "the server's record changed";
    }

    // A new learner from the create form; the profile-fields route fails the second request, after the
    // account was made (which then stays, as the two requests are not undone together).
    void create(bool fieldsRoute, Fault fault, Outcome &outcome) {
        signInAdministrator();
        nav().pushNamed(routes::kAdminCreateProfile);
        auto *page = nav().top<CreateNewProfilePage>();
        const QString username = QStringLiteral("matrix_%1_%2").arg(fieldsRoute ? "fields" : "account").arg(int(fault));
        const QString password = QStringLiteral("pass-word-1");
        page->setZuvId(username);
        page->setPassword(password);
        page->setFirstName("Lindiwe");
        page->setSurname("Dlamini");
        page->subjects().setChoices({.language = "English", .grade = "R"});
        if (fieldsRoute)
            inject(kUsersPath + "/*", "POST", fault);
        else
            inject(kAccountsPath, "POST", fault);

        await(page->launch(page->_isConfirming, &CreateNewProfilePage::_showConfirmationDialog));

        outcome.shown = lastDialog();
        if (page->zuvId() != username || page->password() != password) outcome.problems << "the form lost its values";
        const QByteArray token = server.signIn(username, password);
        if (!fieldsRoute && !token.isEmpty()) outcome.problems << "an account was made";
        if (fieldsRoute) {
            if (token.isEmpty())
                outcome.problems << "no account was made";
            else if (!recordOf(int(accountId(username)), adminToken()).value("studentgrade").toString().isEmpty())
                outcome.problems << "the profile fields were written";
        }
    }

    // --- Fixtures read from the server once per route ---

    QByteArray learnerToken(const QString &username) {
        QByteArray &token = m_tokens[username];
        if (token.isEmpty()) token = server.signIn(username);
        EXPECT_FALSE(token.isEmpty()) << username.toStdString();
        return token;
    }
    QByteArray adminToken() { return learnerToken(QStringLiteral("admin")); }

    qint64 accountId(const QString &username) {
        const DevServer::Reply reply =
            server.http("GET", kUsersPath, {}, {{"Authorization", "Bearer " + adminToken()}});
        for (const QJsonValue &user : QJsonDocument::fromJson(reply.body).array())
            if (user.toObject().value("username").toString() == username)
                return user.toObject().value("user_id").toInteger();
        return 0;
    }

    // Lesson rows as the download stores them, of the first MCQs of a grade, language and subject.
    QList<QVariantMap> questions(const QString &grade, const QString &language, const QString &subject, qint64 userId) {
        ApiService api(server.baseUrl());
        QList<QVariantMap> found;
        qint64 cursor = 0;
        for (int page = 0; page < 10 && found.size() < 2; ++page) {
            const QVariantList lessons = await(api.getZuvLessons(language, grade, adminToken(), cursor));
            if (lessons.isEmpty()) break;
            for (const QVariant &lesson : lessons) {
                const QVariantMap map = lesson.toMap();
                cursor = std::max(cursor, map.value("updated").toLongLong());
                if (map.value("pagetype") == "mcq" && map.value("lessonsubject") == subject && found.size() < 2)
                    found << Lesson::fromApiMap(map, userId).toRowMap();
            }
        }
        EXPECT_EQ(found.size(), 2);
        return found;
    }
    QList<QVariantMap> keptQuestions() {
        if (m_kept.isEmpty()) {
            m_kept = questions("10", "English", "Mathematics", 4);
            for (QVariantMap &row : m_kept)
                row["pagetype"] = QStringLiteral("exam");
        }
        return m_kept;
    }
    QList<QVariantMap> mathematicsQuestions() {
        if (m_mathematics.isEmpty()) m_mathematics = questions("4", "English", "Mathematics", 7);
        return m_mathematics;
    }

    QList<QVariantMap> allLessonRows() {
        QList<QVariantMap> found;
        SQLite::Statement query(sql(), "SELECT id, idonserver, pagetype, lessonquestion, optiontexta FROM "
                                       "lessonslocal ORDER BY id");
        while (query.executeStep())
            found << QVariantMap{{"id", qint64(query.getColumn(0).getInt64())},
                                 {"idonserver", qint64(query.getColumn(1).getInt64())},
                                 {"pagetype", QString::fromStdString(query.getColumn(2).getString())},
                                 {"lessonquestion", QString::fromStdString(query.getColumn(3).getString())},
                                 {"optiontexta", QString::fromStdString(query.getColumn(4).getString())}};
        return found;
    }

    DevServer server;
    std::unique_ptr<TestContext> t;
    QHash<QString, QByteArray> m_tokens;
    QList<QVariantMap> m_kept;
    QList<QVariantMap> m_mathematics;
};

// One row of the matrix: the route under every fault it can meet.
TEST_P(FaultMatrix, EveryFaultShowsItsMessageAndLeavesNoHalfWrite) {
    const RouteInfo &route = GetParam();
    const QString port = QString::number(server.port());
    int cells = 0;
    std::cout << "\n[matrix] " << route.request << "  (through " << route.flow << ")\n";
    for (const Cell &cell : kMatrix) {
        if (cell.route != route.route) continue;
        ++cells;
        SCOPED_TRACE(nameOf(cell.fault));
        const Outcome outcome = run(cell.route, cell.fault);
        const QString expected = QString(cell.shown).replace("{port}", port);
        EXPECT_EQ(outcome.shown.toStdString(), expected.toStdString());
        EXPECT_TRUE(outcome.problems.isEmpty()) << outcome.problems.join("; ").toStdString();
        const bool ok = outcome.shown == expected && outcome.problems.isEmpty();
        std::cout << "[matrix]   " << (ok ? "ok   " : "FAIL ") << nameOf(cell.fault) << " -> "
                  << QString(outcome.shown).replace('\n', "\\n").toStdString()
                  << (outcome.problems.isEmpty() ? "" : "  [" + outcome.problems.join("; ").toStdString() + "]")
                  << "\n";
    }
    if (!route.hasTimeout)
        std::cout << "[matrix]   --   " << nameOf(Fault::TimedOut) << " -> none: the route sets no time-out\n";
    // Every fault is covered, the time-out only where the route has one.
    EXPECT_EQ(cells, route.hasTimeout ? 6 : 5);
    std::cout.flush();
}

INSTANTIATE_TEST_SUITE_P(Routes, FaultMatrix, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<RouteInfo> &info) { return std::string(info.param.name); });

} // namespace
