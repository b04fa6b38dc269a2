// The start-up sequence over a real database file and the in-memory secure store: which screen a
// cached user reaches, what the session holds then, the repair that blocks, and the failure path.
#include "startup/StartupLoadingPage.h"
#include "LogCapture.h"
#include "TestContext.h"
#include "app/AppRoutes.h"
#include "dashboard/DashboardPage.h"
#include "data/DatabaseHelper.h"
#include "foundation/DialogService.h"
#include "foundation/Logging.h"
#include "foundation/Navigator.h"
#include "login/LoginScreen.h"
#include "session/EventManagerProvider.h"
#include "session/SignedOutMark.h"
#include "session/SyncInfoProvider.h"
#include "session/UserProvider.h"

#include <QDir>
#include <QTest>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace std::chrono_literals;

// A cached user row; the language defaults to Afrikaans, and last_name is never given, so that
// column stays null for the routing check on left-out columns.
QVariantMap cachedUser(qint64 id, const QString &username, const QVariant &role,
                       const QVariant &language = QStringLiteral("Afrikaans")) {
    return {{"user_id", id},         {"username", username},          {"first_name", "Anna"},
            {"role", role},          {"preferredlanguage", language}, {"studentgrade", "7"},
            {"subject1", "Wiskunde"}};
}

// Each test gets its own context and log capture; SetUp registers the routes so "/" resolves to
// the start-up screen.
class StartupTest : public ::testing::Test {
public:
    void SetUp() override { registerAppRoutes(t.context()); }

    AppContext &app() { return t.context(); }
    DatabaseHelper &db() { return app().database(); }
    UserProvider &session() { return app().userProvider(); }
    Navigator &nav() { return app().navigator(); }

    void storeToken(const QString &token = QStringLiteral("stored-token")) {
        await(t.secureStorage().write("auth_token", token));
    }

    // Shows "/" and waits until the start-up screen has handed over (or a dialog holds it).
    void startUp() {
        // "/" must put the start-up screen on top; the wait then lasts until it is gone, up to 10
        // s, printing the log on failure.
        nav().replaceAllNamed("/");
        ASSERT_NE(nav().top<StartupLoadingPage>(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !nav().top<StartupLoadingPage>(); }, 10000))
            << logs.joined().toStdString();
        // A depth of 1 means the next screen replaced the start-up screen rather than being pushed
        // on top of it.
        EXPECT_EQ(nav().depth(), 1);
    }

    TestContext t;
    LogCapture logs;
};

// Which screen each cache leads to, and what the session holds afterwards.
struct RouteCase {
    const char *name;
    // The order matters for SeveralRowsTheFirstIsUsed.
    QList<QVariantMap> users; // inserted in this order
    bool tokenStored;
    // A key of the views map below; any other value makes views.at throw.
    QString screen; // "login", "dashboard" or "admin"
    std::optional<qint64> sessionUser;
    QStringList lines;      // among the log lines, in this order
    bool signedOut = false; // the last user signed out on this device
};

class StartupRouting : public StartupTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(StartupRouting, ReachesTheHomeOfTheCachedRole) {
    const RouteCase &c = GetParam();
    for (const QVariantMap &user : c.users)
        db().insertZuvUser(user);
    if (c.tokenStored) storeToken();
    // The signed-out mark lives in the preferences, not in the database, so the cached user row is
    // still there.
    if (c.signedOut) signed_out::set(t.preferences());

    startUp();

    const std::map<QString, QString> views{{"login", "login/LoginScreen.qml"},
                                           {"dashboard", "dashboard/DashboardPage.qml"},
                                           {"admin", "admin/AdminDashboardPage.qml"}};
    EXPECT_EQ(nav().currentPage()->viewName(), views.at(c.screen));
    // The test clock records each sleep instead of waiting, so exactly one 1500 ms entry must
    // appear whatever the route.
    EXPECT_EQ(t.clock().sleeps(), QList<std::chrono::milliseconds>{1500ms}) << "the logo shows 1.5 s, once";

    EXPECT_EQ(session().userId(), c.sessionUser);
    if (c.sessionUser) {
        const QVariantMap &user = *session().userData();
        EXPECT_EQ(user.value("user_id").typeId(), QMetaType::LongLong) << "the session's own types";
        EXPECT_FALSE(user.contains("last_name")) << "null columns are left out, as the sign-in publishes them";
        EXPECT_EQ(session().token(), c.tokenStored ? std::optional<QString>("stored-token") : std::nullopt);
    } else {
        EXPECT_FALSE(session().userData());
        EXPECT_FALSE(session().token());
    }
    // Restoring or refusing the user never removes the token from the store.
    EXPECT_EQ(t.secureStorage().entries().contains("auth_token"), c.tokenStored) << "the token is kept";

    // from moves past each line found, so lines A then B pass when A is at 3 and B at 7, but fail
    // when B is only at 2.
    qsizetype from = 0;
    for (const QString &line : c.lines) {
        const qsizetype at = logs.lines().indexOf(line, from);
        EXPECT_GE(at, 0) << "missing or out of order: " << line.toStdString() << "\n" << logs.joined().toStdString();
        if (at >= 0) from = at + 1;
    }
}

// The prefix every start-up line carries.
const QString P = QStringLiteral("StartupLoadingPage: ");

INSTANTIATE_TEST_SUITE_P(
    Cache, StartupRouting,
    ::testing::Values(
        RouteCase{"NoUserWhateverTheStoreHolds",
                  {},
                  true,
                  "login",
                  std::nullopt,
                  {P + "Successfully loaded 0 sync tracks into SyncInfoProvider.", P + "Token found in secure storage.",
                   P + "No local users found in SQLite.", P + "Navigating to login - no previous user."}},
        RouteCase{"StandardUserWithoutToken",
                  {cachedUser(12, "anna", "um_user")},
                  false,
                  "dashboard",
                  12,
                  {P + "No token found in secure storage.", P + "Found local user: anna",
                   P + "UserProvider set with local user and no token.",
                   P + "Fetching EventManager events for User ID: 12",
                   P + "Successfully loaded events for user 12 into EventManagerProvider.",
                   P + "=== SILENT RECOVERY CHECK ===", P + "No DayTracker data for user 12. Initializing defaults.",
                   P + "Standard user detected. Navigating to DashboardPage."}},
        RouteCase{"UserWithoutRole",
                  {cachedUser(12, "anna", QVariant())},
                  true,
                  "dashboard",
                  12,
                  {P + "UserProvider set with local user and retrieved token.",
                   P + "Standard user detected. Navigating to DashboardPage."}},
        RouteCase{"Administrator",
                  {cachedUser(3, "admin", "um_admin", "English")},
                  true,
                  "admin",
                  3,
                  {P + "Admin user detected. Navigating to AdminDashboardPage."}},
        // Signing out keeps the profile for the next sign-in; a restart does not sign the user in again.
        RouteCase{"SignedOutUserIsNotRestored",
                  {cachedUser(12, "anna", "um_user")},
                  false,
                  "login",
                  std::nullopt,
                  {P + "No token found in secure storage.", P + "Last user signed out. Navigating to login."},
                  true},
        RouteCase{"LockedProfileRefused", {cachedUser(12, "anna", "um_closed")}, true, "login", std::nullopt, {}},
        // Rows come back by user_id; the first one returned is the user.
        RouteCase{"SeveralRowsTheFirstIsUsed",
                  {cachedUser(40, "zanele", "um_admin"), cachedUser(9, "anna", "um_user")},
                  false,
                  "dashboard",
                  9,
                  {P + "Found local user: anna"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StartupTest, RestoresTracksEventsAndTheDayTracker) {
    db().insertZuvUser(cachedUser(12, "anna", "um_user"));
    // One lessons sync track whose value the provider must hold after start-up.
    db().upsertSyncTrack({SyncInfoProvider::kLessonsSync, QStringLiteral("1700000000")});
    app().eventManagerProvider().initializeSyncEvents(12);
    // The provider is emptied after its events are set up, so the six it holds afterwards come
    // from what start-up loaded.
    app().eventManagerProvider().clearAll();
    // Active day 4, end date, 20 lesson days, for user 12.
    db().upsertDayTrackerForUser(4, QStringLiteral("2026-12-04"), 20, 12);

    startUp();

    EXPECT_NE(nav().top<DashboardPage>(), nullptr);
    EXPECT_EQ(app().syncInfoProvider().getLastSyncDate(), QStringLiteral("1700000000"));
    EXPECT_EQ(app().eventManagerProvider().events().size(), 6);
    EXPECT_EQ(session().activeDay(), 4);
    EXPECT_EQ(session().endDate(), QStringLiteral("2026-12-04"));
    EXPECT_EQ(session().totalLessonDays(), 20);
    // With both a day and a grade the tasks are read, so no missing-value line appears.
    EXPECT_TRUE(logs.matching(P + "Missing activeDay").isEmpty());
}

TEST_F(StartupTest, WithoutADayTrackerTheDayIsTheFirst) {
    db().insertZuvUser(cachedUser(12, "anna", "um_user"));
    startUp();
    // Without a tracker the day starts at 1 and the end date and total stay unset.
    EXPECT_EQ(session().activeDay(), 1);
    EXPECT_EQ(session().endDate(), std::nullopt);
    EXPECT_EQ(session().totalLessonDays(), std::nullopt);
}

TEST_F(StartupTest, WithoutAGradeNoTasksAreRead) {
    QVariantMap user = cachedUser(12, "anna", "um_user");
    user.remove("studentgrade");
    db().insertZuvUser(user);
    // A failing read of the day's tasks would end on the sign-in screen.
    db().database().exec("DROP TABLE useractivities");
    startUp();
    EXPECT_NE(nav().top<DashboardPage>(), nullptr);
    EXPECT_TRUE(logs.contains(P + "Missing activeDay or studentGrade for tasks. ActiveDay: 1, Grade: null"));
}

// A database file of the previous version, holding a user and lessons, is upgraded at the first start
// in steps with the event loop served between them (the logo keeps turning), and the start goes on
// to the dashboard with the lessons searchable.
TEST_F(StartupTest, AnOlderDatabaseIsUpgradedWhileTheEventLoopRuns) {
    constexpr int kPages = 300;
    {
        TestClock clock;
        // A second helper writes the file at the path the context will open, and is closed at the
        // end of the block before start-up runs.
        DatabaseHelper previous(QDir(t.dataDir()).filePath(DatabaseHelper::kFileName), clock);
        previous.insertZuvUser(cachedUser(12, "anna", "um_user"));
        SQLite::Database &db = previous.database();
        SQLite::Transaction transaction(db);
        // Removing the search tables, their triggers and the reading position, and setting the
        // schema version to 1, makes the file look older, so start-up must upgrade it.
        db.exec("DROP TRIGGER lessonslocal_text_ad; DROP TRIGGER lessonslocal_text_au; DROP TABLE lesson_search; "
                "DROP TABLE lesson_text; DROP TABLE reading_position; PRAGMA user_version = 1");
        SQLite::Statement insert(db, "INSERT INTO lessonslocal (idonserver, userid, studentgrade, lessonsubject, "
                                     "pagetype, html) VALUES (?, 12, '7', 'Wiskunde', 'lesson', ?)");
        for (int i = 1; i <= kPages; ++i) {
            insert.bind(1, i);
            // Each page holds its own word, Bladsy1 to Bladsy300; a search for bladsy300 should
            // find only page 300, as no page 3000 exists.
            insert.bind(2, QStringLiteral("<p>Bladsy%1 oor breuke</p>").arg(i).toStdString());
            insert.exec();
            insert.reset();
        }
        transaction.commit();
    }
    // How often the event loop came round, counted at the upgrade's first and last lines.
    int turns = 0, turnsAtStart = -1, turnsAtEnd = -1;
    QTimer turn;
    // A zero interval fires on every pass of the event loop, so turns counts how often the loop
    // ran.
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&turns] { ++turns; });
    turn.start();
    // The sink notes the turn count when the upgrade's first and last log lines are written.
    const int sink = zlog::addSink([&](const QString &line) {
        if (line == "Database onUpgrade: Upgrading from version 1 to 2") turnsAtStart = turns;
        if (line == "Database upgraded from version 1 to 2.") turnsAtEnd = turns;
    });

    startUp();
    zlog::removeSink(sink);

    EXPECT_NE(nav().top<DashboardPage>(), nullptr);
    ASSERT_GE(turnsAtStart, 0) << logs.joined().toStdString();
    // At least three turns between those lines show the upgrade gave control back to the event
    // loop between its steps.
    EXPECT_GE(turnsAtEnd - turnsAtStart, 3) << "the event loop ran between the upgrade's steps";
    EXPECT_EQ(db().database().execAndGet("PRAGMA user_version").getInt(), 2);
    // Found although searched in lower case, so the rebuilt search holds the pages written before
    // the upgrade.
    EXPECT_EQ(db().searchLessonPages({"7", "Afrikaans"}, "bladsy300").size(), 1);
    EXPECT_TRUE(logs.contains(P + "Successfully loaded 0 sync tracks into SyncInfoProvider."));
}

// The repair of an interrupted download runs before the day tracker; a marker it cannot act on
// stops the start with the recovery-failed dialog in the user's language, and its OK leads to sign-in.
struct MarkerCase {
    const char *name;
    QString marker;
    QVariant language;
    bool hasGrade;
    bool blocks;
    // Used only when blocks is true.
    QString title, message, footnote;
};

class StartupRepair : public StartupTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(StartupRepair, BlocksOnlyOnAMarkerItCannotRepair) {
    const MarkerCase &c = GetParam();
    QVariantMap user = cachedUser(12, "anna", "um_user", c.language);
    if (!c.hasGrade) user.remove("studentgrade");
    db().insertZuvUser(user);
    // The marker names the stage the download was interrupted in.
    db().upsertSyncRecovery(c.marker);
    // Every dialog is answered with OK, so a blocking dialog does not stop the test.
    app().dialogs().setScriptedAnswerer([](const DialogSpec &) { return QStringLiteral("ok"); });

    startUp();

    // A repairable marker leads to the dashboard without any dialog.
    if (!c.blocks) {
        EXPECT_EQ(nav().currentPage()->viewName(), "dashboard/DashboardPage.qml");
        EXPECT_TRUE(app().dialogs().history().isEmpty());
        return;
    }
    EXPECT_EQ(nav().currentPage()->viewName(), "login/LoginScreen.qml");
    ASSERT_EQ(app().dialogs().history().size(), 1);
    const DialogSpec &shown = app().dialogs().history()[0];
    EXPECT_EQ(shown.title, c.title);
    EXPECT_EQ(shown.body, c.message);
    EXPECT_EQ(shown.extra.value("footnote").toString(), c.footnote);
    // The dialog cannot be closed except through its single OK button.
    EXPECT_FALSE(shown.dismissible);
    ASSERT_EQ(shown.buttons.size(), 1);
    EXPECT_EQ(shown.buttons[0].text, "OK");
    EXPECT_TRUE(logs.contains(P + "Silent recovery failed - blocking app startup"));
    EXPECT_TRUE(logs.matching(P + "Standard user detected").isEmpty());
    // Nothing about the day tracker was logged, so the start stopped before it.
    EXPECT_TRUE(logs.matching("UserProvider DayTracker").isEmpty()) << "the start stopped before the day tracker";
    // The marker is kept, so the next start meets the same dialog.
    EXPECT_EQ(db().getSyncRecovery()->value("page_name").toString(), c.marker) << "the marker stays for next time";
}

// The Afrikaans title differs from the English one only in the lower-case f; a user with no
// language gets these texts too.
const QString kAfrikaansTitle = QStringLiteral("Recovery failed");
const QString kAfrikaansMessage = QStringLiteral("Data herstel het misluk. Kontak asseblief ZUV ondersteuning.");
const QString kAfrikaansFootnote = QStringLiteral("Kontak asseblief ZUV om die probleem op te los.");

INSTANTIATE_TEST_SUITE_P(
    Markers, StartupRepair,
    ::testing::Values(MarkerCase{"ReSyncGoesOn", "re_sync", "Afrikaans", true, false, {}, {}, {}},
                      MarkerCase{"UnknownAfrikaans", "half_written_page", "Afrikaans", true, true, kAfrikaansTitle,
                                 kAfrikaansMessage, kAfrikaansFootnote},
                      MarkerCase{"UnknownNoLanguage", "half_written_page", QVariant(), true, true, kAfrikaansTitle,
                                 kAfrikaansMessage, kAfrikaansFootnote},
                      MarkerCase{"UnknownEnglish", "half_written_page", "English", true, true, "Recovery Failed",
                                 "Data recovery failed. Please contact ZUV support.",
                                 "Please contact ZUV to resolve the problem."},
                      // The rebuild stages need the grade; a learner without one cannot be repaired.
                      MarkerCase{"RebuildWithoutGrade", "books_indexes_page", "English", false, true, "Recovery Failed",
                                 "Data recovery failed. Please contact ZUV support.",
                                 "Please contact ZUV to resolve the problem."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StartupTest, ARepairedDownloadStartsAtTheDashboard) {
    db().insertZuvUser(cachedUser(12, "anna", "um_user"));
    // The cursor is 1000: lessons dated 900 and 1000 are kept, 1001 and 2000 lie beyond it and are
    // rolled back.
    db().upsertSyncTrack({SyncInfoProvider::kLessonsSync, QStringLiteral("1000")});
    for (const auto &[server, date] : {std::pair{1, 900}, {2, 1000}, {3, 1001}, {4, 2000}})
        db().database().exec("INSERT INTO lessonslocal (idonserver, userid, syncfilterdate, pagetype) VALUES (" +
                             std::to_string(server) + ", 12, " + std::to_string(date) + ", 'lesson')");
    // The marker of an interrupted lesson download, which start-up repairs by rolling back.
    db().upsertSyncRecovery("lessons_sync_page");

    startUp();

    EXPECT_EQ(nav().currentPage()->viewName(), "dashboard/DashboardPage.qml");
    // Only servers 1 and 2 remain, and the marker moves on to re_sync.
    EXPECT_EQ(db().database().execAndGet("SELECT group_concat(idonserver) FROM lessonslocal").getString(), "1,2");
    EXPECT_EQ(db().getSyncRecovery()->value("page_name").toString(), "re_sync");
    EXPECT_TRUE(logs.contains(P + "Silent recovery completed successfully"));
    EXPECT_EQ(session().activeDay(), 1) << "the start went on after the repair";
}

// A failure after the first step clears the session and the stored token and goes to sign-in; the
// database rows stay.
struct FailureCase {
    const char *name;
    // Prepares the failing condition on the test's context before start-up.
    std::function<void(StartupTest &)> arrange;
    bool userKnown; // the failure came after the user id was read
    bool tokenDeleted;
};

class StartupFailure : public StartupTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailure, ClearsTheSessionAndGoesToSignIn) {
    const FailureCase &c = GetParam();
    // A token is stored in every case, so whether it survives shows whether the failure path
    // deleted it.
    storeToken();
    c.arrange(*this);

    startUp();

    EXPECT_NE(nav().top<LoginScreen>(), nullptr);
    ASSERT_EQ(logs.matching("Error during startup initialization: ").size(), 1) << logs.joined().toStdString();
    EXPECT_TRUE(logs.matching("Error during startup initialization: ")[0].startsWith("Error during"));
    EXPECT_FALSE(session().userData());
    EXPECT_FALSE(session().token());
    // Sync tracks loaded before the failure are dropped from the provider too.
    EXPECT_TRUE(app().syncInfoProvider().syncTracks().isEmpty());
    // The token is gone unless the store itself is failing, when deleting it fails as well.
    EXPECT_EQ(t.secureStorage().entries().contains("auth_token"), !c.tokenDeleted);
    if (!c.tokenDeleted) {
        EXPECT_EQ(logs.matching(P + "Could not delete the stored token: ").size(), 1);
        EXPECT_TRUE(logs.matching("Flow failed").isEmpty()) << "the failure path itself ends cleanly";
    }
    // When the user was known, the user's events are removed from provider and database, but the
    // user row stays cached.
    if (c.userKnown) {
        EXPECT_TRUE(app().eventManagerProvider().events().isEmpty());
        EXPECT_TRUE(db().getEventManagerEventsByUserId(12).isEmpty()) << "the user's events are deleted";
        EXPECT_EQ(db().getAllZuvUsers().size(), 1) << "the cached user stays";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StartupFailure,
    ::testing::Values(
        // The database cannot be opened: a folder stands where its file belongs.
        FailureCase{"DatabaseDoesNotOpen",
                    [](StartupTest &s) { ASSERT_TRUE(QDir(s.t.dataDir()).mkdir(DatabaseHelper::kFileName)); }, false,
                    true},
        // The day's tasks cannot be read, after the user, events and tracker have been restored.
        FailureCase{"TasksCannotBeRead",
                    [](StartupTest &s) {
                        s.db().insertZuvUser(cachedUser(12, "anna", "um_user"));
                        s.db().upsertSyncTrack({SyncInfoProvider::kLessonsSync, QStringLiteral("5")});
                        s.app().eventManagerProvider().initializeSyncEvents(12);
                        // Dropping the tasks table makes the day's task read fail after user,
                        // events and tracker were restored.
                        s.db().database().exec("DROP TABLE useractivities");
                    },
                    true, true},
        // The secure store fails: it can neither read nor delete the token, and the way still
        // leads to the sign-in screen.
        FailureCase{"SecureStoreFails",
                    [](StartupTest &s) {
                        s.db().insertZuvUser(cachedUser(12, "anna", "um_user"));
                        // The store now fails every request, so the token can neither be read nor
                        // deleted.
                        s.t.secureStorage().setFailing(true);
                    },
                    false, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StartupTest, AScreenClosedDuringTheWaitDoesNothing) {
    db().insertZuvUser(cachedUser(12, "anna", "um_user"));
    nav().replaceAllNamed("/");
    QPointer<StartupLoadingPage> startup = nav().top<StartupLoadingPage>();
    // The start-up screen is replaced while its 1.5 s sleep is still running.
    nav().replaceAllNamed("/login"); // before the 1.5 s are over
    // The screen goes away once its flow has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return startup.isNull(); }, 10000));
    EXPECT_NE(nav().top<LoginScreen>(), nullptr);
    EXPECT_FALSE(session().userData()) << "nothing was restored";
    // The flow stopped without logging a single start-up line or restoring a session.
    EXPECT_TRUE(logs.matching(P).isEmpty()) << logs.joined().toStdString();
}

} // namespace
