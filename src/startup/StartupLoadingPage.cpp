/*
 * Runs the start-up sequence behind the loading logo and picks the first real screen. didMount
 * launches _initializeAppDataAndNavigate. It waits, opens the database and loads the sync tracks,
 * reads the token, and restores the first cached user unless the signed-out mark is set. It then
 * loads events, runs silent recovery, restores the day tracker and the day's tasks, and replaces
 * the route with the role's home. Any exception clears the session state, removes the stored token
 * and goes to sign-in. mounted() is checked after each await, so a page that is gone neither
 * navigates nor changes state.
 */
#include "StartupLoadingPage.h"

#include "data/DatabaseHelper.h"
#include "data/RowMaps.h"
#include "foundation/AppContext.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "platform/SecureStorage.h"
#include "session/EventManagerProvider.h"
#include "session/SignedOutMark.h"
#include "session/SyncInfoProvider.h"
#include "session/UserProvider.h"
#include "sync/SilentRecovery.h"

#include <QCoroTimer>
#include <chrono>
#include <optional>

namespace {

const QString kTokenKey = QStringLiteral("auth_token");

void log(const QString &text) { zlog::line("StartupLoadingPage: " + text); }

} // namespace

void StartupLoadingPage::didMount() {
    // didMount runs after the first frame, so the logo is drawn once before any work starts.
    launch(&StartupLoadingPage::_initializeAppDataAndNavigate);
}

bool StartupLoadingPage::_isAfrikaans() const {
    const std::optional<QString> language = context().userProvider().textOrNull(QStringLiteral("preferredlanguage"));
    // No language, or exactly "Afrikaans", gives Afrikaans; any other text gives English.
    return !language || *language == QLatin1String("Afrikaans");
}

QCoro::Task<> StartupLoadingPage::_initializeAppDataAndNavigate() {
    if (!mounted()) co_return;
    AppContext &app = context();
    UserProvider &userProvider = app.userProvider();
    SyncInfoProvider &syncInfoProvider = app.syncInfoProvider();
    EventManagerProvider &eventManagerProvider = app.eventManagerProvider();
    DatabaseHelper &database = app.database();

    // The logo stays on screen at least this long.
    co_await app.clock().sleep(std::chrono::milliseconds(1500));
    if (!mounted()) co_return;

    std::optional<qint64> userId;
    // The exception is kept and handled after the try block because the cleanup awaits the token
    // removal, and C++ does not allow co_await inside a catch handler.
    std::exception_ptr failure;
    try {
        co_await _loadSyncInformation();
        if (!mounted()) co_return;

        const std::optional<QString> token = co_await app.secureStorage().read(kTokenKey);
        if (!mounted()) co_return;
        log(token ? "Token found in secure storage." : "No token found in secure storage.");

        const QList<QVariantMap> users = database.getAllZuvUsers();
        // With no cached user there is nothing to restore, whether or not a token was found.
        if (users.isEmpty()) {
            log("No local users found in SQLite.");
            log("Navigating to login - no previous user.");
            app.navigator().replaceNamed(routes::kLogin);
            co_return;
        }
        // The cached profile of a user who signed out stays for their next sign-in; it does not sign
        // them in again.
        if (signed_out::isSet(app.preferences())) {
            log("Last user signed out. Navigating to login.");
            app.navigator().replaceNamed(routes::kLogin);
            co_return;
        }

        // Only the first row is restored; any other cached rows are left untouched.
        const QVariantMap &first = users.first();
        log("Found local user: " + rowmaps::text(first.value(QStringLiteral("username"))));
        // userId is set here so that the failure path can drop this user's events if a later step
        // throws.
        userId = rowmaps::requireInt(first, QStringLiteral("user_id"));

        // The row as the session holds it (user_id an integer, null columns left out), as the
        // sign-in publishes it.
        userProvider.setUser(database.getZuvUserMap(*userId), token);
        log(QStringLiteral("UserProvider set with local user and ") + (token ? "retrieved token" : "no token") + ".");

        const QString id = QString::number(*userId);
        log("Fetching EventManager events for User ID: " + id);
        // An event-load error is only logged; start-up goes on without the events.
        try {
            eventManagerProvider.fetchEventsForUser(*userId);
            log("Successfully loaded events for user " + id + " into EventManagerProvider.");
        } catch (const std::exception &e) {
            log("Error loading EventManager events: " + errorText(e));
        }

        log("=== SILENT RECOVERY CHECK ===");
        const bool mayStart = co_await _performSilentRecovery(*userId, &userProvider);
        // On refusal the page stays where it is; the dialog shown by _performSilentRecovery leads
        // to sign-in when OK is pressed.
        if (!mayStart) {
            log("Silent recovery failed - blocking app startup");
            co_return;
        }
        if (!mounted()) co_return;

        // Without a DayTracker row, day 1 with no end date and no total is assumed.
        if (const std::optional<QVariantMap> tracker = database.getDayTrackerData(*userId)) {
            userProvider.setDayTrackerFromDb(*tracker);
            userProvider.initializeDayTracker(rowmaps::optionalInt(*tracker, QStringLiteral("ActiveDay")),
                                              rowmaps::optionalText(*tracker, QStringLiteral("EndDate")),
                                              rowmaps::optionalInt(*tracker, QStringLiteral("TotalLessonDays")));
        } else {
            log("No DayTracker data for user " + id + ". Initializing defaults.");
            userProvider.initializeDayTracker(1, std::nullopt, std::nullopt);
        }

        const std::optional<qint64> activeDay = userProvider.activeDay();
        const std::optional<QString> grade = userProvider.studentGrade();
        // The day's tasks need both values; missing either one only skips the tasks, and start-up
        // continues.
        if (!activeDay || !grade) {
            log("Missing activeDay or studentGrade for tasks. ActiveDay: " + rowmaps::text(activeDay) +
                ", Grade: " + rowmaps::text(grade));
        } else {
            userProvider.setUserActivitiesForCurrentDayFromDb(database.getDayTasksForDay(*activeDay, *grade, *userId));
        }

        if (!mounted()) co_return;
        const QString role = userProvider.role().value_or(QString());
        const QString home = routes::homeForRole(role);
        // routes::homeForRole maps the role to a route. The login route means the profile may not
        // enter, so the session is cleared before going there.
        if (home == routes::kAdmin) {
            log("Admin user detected. Navigating to AdminDashboardPage.");
        } else if (home == routes::kLogin) {
            // A locked profile is not admitted from the cache either.
            userProvider.clearUser();
        } else {
            log("Standard user detected. Navigating to DashboardPage.");
        }
        app.navigator().replaceNamed(home);
    } catch (...) {
        failure = std::current_exception();
    }
    // Success and the early returns above all end here without cleanup.
    if (!failure) co_return;

    zlog::line("Error during startup initialization: " + errorText(failure));
    if (!mounted()) co_return;
    // Memory is cleared first, so the state is empty even if the token removal below fails.
    userProvider.clearUser();
    syncInfoProvider.clearSyncInfo();
    // userId is only set once the cached user was read, so an earlier failure has no events to
    // drop.
    if (userId) eventManagerProvider.clearEventsForUser(*userId);
    try {
        co_await app.secureStorage().remove(kTokenKey);
    } catch (const std::exception &e) {
        // The sign-in screen is still the way on: a store that cannot delete must not keep the
        // user on the loading screen.
        log("Could not delete the stored token: " + errorText(e));
    }
    // Checked again because the token removal awaited and the page may have gone meanwhile.
    if (mounted()) app.navigator().replaceNamed(routes::kLogin);
}

QCoro::Task<> StartupLoadingPage::_loadSyncInformation() {
    SyncInfoProvider &syncInfoProvider = context().syncInfoProvider();
    try {
        // The database's first use: a file of the previous version is upgraded now, which takes
        // seconds on a large one. It runs in short steps with a turn of the event loop between them,
        // so the logo keeps turning; nothing else uses the database before this screen is done.
        DatabaseHelper &database = context().database();
        // openStep returns true once opening is finished; each false result yields through a
        // zero-length sleep before the next step.
        while (!database.openStep())
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        const QList<SyncTrack> tracks = database.getAllSyncTracks();
        syncInfoProvider.setAllSyncTracks(tracks);
        log("Successfully loaded " + QString::number(tracks.size()) + " sync tracks into SyncInfoProvider.");
    } catch (const std::exception &e) {
        log("Error loading sync information: " + errorText(e));
        // The in-memory tracks are emptied, so getLastSyncDate reports no cursor rather than an
        // old one, and start-up continues.
        syncInfoProvider.clearSyncInfo();
    }
    co_return;
}

QCoro::Task<bool> StartupLoadingPage::_performSilentRecovery(qint64 userId, UserProvider *userProvider) {
    const bool mayStart = co_await runSilentRecovery(context(), StillShown(*this), userId, *userProvider);
    // The dialog appears only on refusal while the page is still mounted; the answer is returned
    // either way.
    if (!mayStart && mounted()) {
        co_await _showRecoveryFailedDialog(_isAfrikaans()
                                               ? QStringLiteral("Data herstel het misluk. Kontak asseblief ZUV "
                                                                "ondersteuning.")
                                               : QStringLiteral("Data recovery failed. Please contact ZUV support."));
    }
    co_return mayStart;
}

// The dialog cannot be dismissed and has a single OK button, so OK is the only way on; the
// footnote travels in extra in the chosen language.
DialogSpec StartupLoadingPage::recoveryFailedDialog(const QString &message, bool afrikaans) {
    DialogSpec spec{.title = afrikaans ? QStringLiteral("Recovery failed") : QStringLiteral("Recovery Failed"),
                    .body = message,
                    .buttons = {{QStringLiteral("ok"), QStringLiteral("OK")}},
                    .defaultButton = QStringLiteral("ok"),
                    .dismissible = false,
                    .variant = QStringLiteral("startup")};
    spec.extra.insert(QStringLiteral("footnote"),
                      afrikaans ? QStringLiteral("Kontak asseblief ZUV om die probleem op te los.")
                                : QStringLiteral("Please contact ZUV to resolve the problem."));
    return spec;
}

QCoro::Task<> StartupLoadingPage::_showRecoveryFailedDialog(QString message) {
    if (!mounted()) co_return;
    const QString answer = co_await showDialog(recoveryFailedDialog(message, _isAfrikaans()));
    // Only the OK answer navigates, and only while the page is still mounted.
    if (answer == QLatin1String("ok") && mounted()) context().navigator().replaceNamed(routes::kLogin);
}
