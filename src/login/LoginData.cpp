/*
 * Runs the sign-in from a form that lives as long as the program. login() validates and copies the
 * inputs, probes a host, and lets _checkPreviousUser refuse or wipe another user's local data. It
 * then makes up to three API attempts, each judged by classify() for message and retry. A usable
 * answer stores the credentials and hands over to _runProfileStep, which caches the profile and
 * day tracker and fills the session, writing its findings into one Attempts value. The outcome
 * step reads only that value to build the success map or a _failure map.
 */
#include "LoginData.h"

#include "data/DatabaseHelper.h"
#include "data/RowMaps.h"
#include "foundation/AppContext.h"
#include "foundation/Clock.h"
#include "foundation/DialogService.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "login/ProfileRecord.h"
#include "net/ApiService.h"
#include "platform/Connectivity.h"
#include "platform/SecureStorage.h"
#include "session/EventManagerProvider.h"
#include "session/SignedOutMark.h"
#include "session/SyncInfoProvider.h"
#include "session/UserProvider.h"

#include <QStringList>

namespace {

using namespace std::chrono_literals;

// User-facing failure texts; classify() and login() choose among them by error kind and never
// compare them.
const QString kNoInternet = QStringLiteral("Geen internet konneksie. Kyk asseblief na jou internet en probeer weer.");
const QString kCloudBlocked = QStringLiteral(
    "Daar is 'n probleem in die wolk wat verhoed dat jy kan inteken.\n\nKontak asseblief ZUV ondersteuning:\n"
    "Intussen kan jy probeer:\n• Gebruik mobiele data\n• Probeer 'n ander WiFi-netwerk\n• Probeer weer oor 'n paar "
    "minute");
const QString kCloudLookup = QStringLiteral(
    "Daar is 'n probleem in die wolk wat verhoed dat jy kan inteken.\n\nKontak asseblief ZUV ondersteuning:\n"
    "Intussen kan jy probeer:\n• Gebruik mobiele data\n• Probeer 'n ander WiFi-netwerk\n• Kyk dat jou internet werk");
const QString kTimedOut = QStringLiteral("Die versoek het verval. Kyk asseblief na jou internet en probeer weer.");
const QString kUnknownUser =
    QStringLiteral(" Gebruikersnaam nie gevind nie. Kyk dat jou gebruikersnaam korrek is en probeer weer. ");
const QString kWrongPassword =
    QStringLiteral("Jou wagwoord is verkeerd. Kyk asseblief dat jou wagwoord reg is en probeer weer.");
// The device's own data could not be read or wiped; nothing was sent.
const QString kLocalDataError =
    QStringLiteral("Die data op hierdie toestel kon nie gelees word nie. Probeer asseblief weer of kontak ZUV.");
const QString kSessionExpired = QStringLiteral("Jou sessie het verval. Teken asseblief in om voort te gaan.");

// The secure-storage keys the sign-in writes; deleteStoredCredentials walks them in this order.
const QStringList kCredentialKeys{QStringLiteral("auth_token"), QStringLiteral("user_id"), QStringLiteral("username")};

// Usernames match across case and surrounding spaces, so "  Abc " and "abc" count as the same user
// of this device.
QString comparableName(const QString &name) { return name.trimmed().toLower(); }

// How one failed attempt is told to the user, and whether another attempt may help.
struct Classified {
    QString message;
    bool retry;
};

// Tests run in order and the first match wins. Text markers for a blocked network and for failed
// host lookups come before the transport kind, so a socket error whose text contains
// NETWORK_BLOCKING_API is reported as blocked. Only the two credential markers and the fallback
// allow another attempt.
Classified classify(const std::exception &error) {
    const QString text = errorText(error);
    const auto *transport = dynamic_cast<const TransportError *>(&error);
    if (text.contains("NETWORK_BLOCKING_API")) return {kCloudBlocked, false};
    if (text.contains("Failed host lookup") || text.contains("errno = 11001") || text.contains("errno = 11004"))
        return {kCloudLookup, false};
    if (transport && transport->kind() == TransportError::Kind::Socket) return {kNoInternet, false};
    if (transport && transport->kind() == TransportError::Kind::Timeout) return {kTimedOut, false};
    if (text.contains("invalid_username")) return {kUnknownUser, true};
    if (text.contains("incorrect_password")) return {kWrongPassword, true};
    // Anything unrecognised, including errors thrown by storage writes, is shown as the server
    // being offline and may be retried.
    return {LoginData::kServerOffline, true};
}

} // namespace

// What the attempts and the profile step leave for the outcome.
struct LoginData::Attempts {
    std::optional<LoginResponse> lastResponse;
    std::optional<QString> message;
    std::optional<QString> technicalError;
    std::optional<QVariantMap> userRecord;
    // Set when the profile fetch or the local caching failed; login then reports failure even
    // though the server accepted the credentials.
    bool profileFailed = false;
};

LoginData::LoginData(AppContext &context)
    : m_context(context), m_apiService(std::make_unique<ApiService>(context.settings().serverBaseUrl)) {}

LoginData::~LoginData() = default;

void LoginData::setUsername(const QString &text) { m_username = text.trimmed(); }

void LoginData::setPassword(const QString &text) { m_password = text; }

void LoginData::togglePasswordVisibility() {
    m_isPasswordVisible = !m_isPasswordVisible;
    emit changed();
}

void LoginData::clearErrors() {
    m_usernameError.reset();
    m_passwordError.reset();
    emit changed();
}

void LoginData::validateAllFields() {
    _validateInputs();
    emit changed();
}

// Recomputes both errors from scratch, so an error fixed since the last check disappears.
// setUsername already trimmed the name, so a name made only of spaces fails here. Returns true
// only when both fields are non-empty.
bool LoginData::_validateInputs() {
    m_usernameError.reset();
    m_passwordError.reset();
    if (m_username.isEmpty()) m_usernameError = QStringLiteral("Gebruikersnaam word vereis.");
    if (m_password.isEmpty()) m_passwordError = QStringLiteral("Wagwoord word vereis.");
    emit changed();
    return !m_usernameError && !m_passwordError;
}

// Resets visibility as well as the values. formChanged lets the fields pull the emptied values,
// since edits written back through the setters never notify.
void LoginData::clearForm() {
    m_username.clear();
    m_password.clear();
    m_usernameError.reset();
    m_passwordError.reset();
    m_isPasswordVisible = false;
    emit formChanged();
    emit changed();
}

// The connection counts as present only when the configured probe host resolves within five
// seconds to a list whose first address is non-empty.
QCoro::Task<bool> LoginData::_hasInternetConnection() {
    const QStringList addresses = co_await m_context.connectivity().lookupHost(m_context.settings().probeHost, 5s);
    co_return !addresses.isEmpty() && !addresses.first().isEmpty();
}

// Known codes get fixed texts, the two token codes sharing kSessionExpired. An unknown code, or
// none, falls back to the server's own non-empty message, then to kServerOffline. For example,
// code "some_other_code" with message "x" yields "x".
QString LoginData::_mapErrorCodeToMessage(const std::optional<QString> &code,
                                          const std::optional<QString> &serverMessage) {
    const QString c = code.value_or(QString());
    if (code) {
        if (c == "invalid_username")
            return QStringLiteral("Gebruikersnaam onbekend. Korregeer jou gebruikersnaam en probeer weer.");
        if (c == "incorrect_password") return kWrongPassword;
        if (c == "empty_username") return QStringLiteral("Die gebruikersnaamveld is leeg.");
        if (c == "empty_password") return QStringLiteral("Die wagwoordveld is leeg.");
        if (c == "jwt_auth_invalid_token" || c == "jwt_auth_obsolete_token") return kSessionExpired;
        if (c == "rest_forbidden") return QStringLiteral("Jy het nie toestemming om hierdie aksie uit te voer nie.");
    }
    if (serverMessage && !serverMessage->isEmpty()) return *serverMessage;
    return kServerOffline;
}

// Every failure result has this shape; the timestamp is read from the context clock when the map
// is built.
QVariantMap LoginData::_failure(const QString &message, const QString &errorCode, const QString &rawMessage) const {
    return {{"success", false},
            {"message", message},
            {"technicalDetails", QVariantMap{{"errorCode", errorCode},
                                             {"rawMessage", rawMessage},
                                             {"timestamp", m_context.clock().nowIsoString()}}}};
}

// Clears the session only while the sign-in screen is still shown; once the screen is gone the
// session is left as it is.
void LoginData::_clearSession(const StillShown &screen) {
    if (screen()) m_context.userProvider().clearUser();
}

// Each key is removed inside its own try, so a failing key is logged and the later keys are still
// removed.
QCoro::Task<> LoginData::deleteStoredCredentials() {
    for (const QString &key : kCredentialKeys) {
        try {
            co_await m_context.secureStorage().remove(key);
        } catch (const std::exception &e) {
            zlog::line("LoginData: Could not delete '" + key + "' from secure storage: " + errorText(e));
        }
    }
}

QCoro::Task<std::optional<QVariantMap>> LoginData::login(StillShown screen) {
    // 1. Inputs, and one sign-in at a time. From here on the form may change under the flow (the
    // view locks it, a test may not): the sign-in uses what it held now.
    if (!_validateInputs()) co_return std::nullopt;
    // A running sign-in is refused before any flag is claimed, so the running sign-in keeps its
    // flags.
    if (m_isSigningIn) co_return std::nullopt;
    // The claims are held until the coroutine ends, whichever co_return ends it; a held isLoading
    // also refuses the start.
    const std::optional<BusyFlag::Claim> loading = m_isLoading.claim();
    if (!loading) co_return std::nullopt;
    const std::optional<BusyFlag::Claim> signingIn = m_isSigningIn.claim();
    const QString username = m_username;
    const QString password = m_password;

    // 2. Connectivity.
    if (!co_await _hasInternetConnection()) {
        // Lowered before returning. The failure carries the code NO_INTERNET, and neither the
        // previous-user check nor any attempt runs.
        m_isLoading.set(false);
        _clearSession(screen);
        co_return _failure(kNoInternet, "NO_INTERNET", "No internet connection detected");
    }

    // 3. A different user's data on this device.
    if (auto refused = co_await _checkPreviousUser(screen, username)) co_return refused;

    // 4. Up to three attempts.
    Attempts state;
    // Attempts run 1 to 3 with a two-second pause between them, so there are at most two pauses.
    // Any answer from the server breaks out at once; only a thrown error may loop.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        std::optional<Classified> failed;
        try {
            const LoginResponse answer = co_await m_apiService->login(username, password);
            state.lastResponse = answer;
            // An empty token is no token.
            const bool usable = answer.success == true && answer.data && answer.data->token &&
                                !answer.data->token->isEmpty() && answer.data->id;
            // A reply that parses but lacks success, a non-empty token or an id is final: its code
            // and message pick the text, and no retry follows.
            if (!usable) {
                _clearSession(screen);
                state.message = _mapErrorCodeToMessage(answer.code, answer.message);
                break;
            }
            const QString token = *answer.data->token;
            const qint64 id = *answer.data->id;
            // Token, id and the optional nicename are written in that order before the profile
            // step. A write that throws lands in the catch below and is classified like any other
            // failed attempt.
            co_await m_context.secureStorage().write("auth_token", token);
            zlog::line("LoginData: Token stored in secure storage.");
            co_await m_context.secureStorage().write("user_id", QString::number(id));
            if (answer.data->userNicename)
                co_await m_context.secureStorage().write("username", *answer.data->userNicename);
            // The profile step records its outcome in state instead of throwing, so the loop ends
            // here whether it succeeded or not.
            co_await _runProfileStep(state, screen, id, token);
            break;
        } catch (const std::exception &e) {
            // Each failed attempt clears the session when the screen is shown. It also overwrites
            // the previous attempt's message and technical text, so the outcome reports the last
            // attempt.
            _clearSession(screen);
            const QString text = errorText(e);
            zlog::line("Login attempt " + QString::number(attempt) + " failed: " + text);
            state.technicalError = text;
            failed = classify(e);
            state.message = failed->message;
        }
        // Reached only from the catch, because both paths through the try break, so failed is set
        // here. Example: a timeout on attempt 1 gives retry false and ends the loop; a wrong
        // password on attempt 3 reaches the limit check below.
        if (!failed->retry) break;
        if (attempt == 3) {
            zlog::line("Max retries reached.");
            break;
        }
        co_await m_context.clock().sleep(2s);
    }

    // 5. Outcome.
    m_isLoading.set(false);
    // Success needs all three: the server said success, the profile step stored a record, and
    // nothing in that step failed. A success answer followed by a failed profile step takes the
    // failure path.
    if (state.lastResponse && state.lastResponse->success == true && state.userRecord && !state.profileFailed) {
        const QVariantMap record = *state.userRecord;
        clearForm();
        co_return QVariantMap{{"success", true}, {"zuvUserDetails", record}, {"role", record.value("role")}};
    }
    // Every failure deletes the stored credentials, including those written just before a failed
    // profile step.
    _clearSession(screen);
    co_await deleteStoredCredentials();
    const QString message = state.message.value_or(QStringLiteral("Aanmelding het misluk. Probeer asseblief weer."));
    // The server's own code when its last reply had one, otherwise EXCEPTION. That also covers
    // failures after a successful reply, such as in the profile step.
    const QString errorCode =
        state.lastResponse && state.lastResponse->code ? *state.lastResponse->code : QStringLiteral("EXCEPTION");
    // The raw text prefers the last caught error, then the server's message, then the shown
    // message itself.
    QString rawMessage = message;
    if (state.technicalError)
        rawMessage = *state.technicalError;
    else if (state.lastResponse && state.lastResponse->message)
        rawMessage = *state.lastResponse->message;
    co_return _failure(message, errorCode, rawMessage);
}

// Returns nothing when sign-in may go on, or a failure map that login returns unchanged. No stored
// user, or a stored user with the same comparable name, passes without any dialog.
QCoro::Task<std::optional<QVariantMap>> LoginData::_checkPreviousUser(StillShown screen, QString username) {
    std::optional<QVariantMap> stored;
    int pending = 0;
    try {
        stored = m_context.database().getAnyZuvUser();
        if (!stored || comparableName(stored->value("username").toString()) == comparableName(username))
            co_return std::nullopt;
        // Stays lowered on every failure return below; it is raised again at the end only when the
        // wipe went through.
        m_isLoading.set(false);
        // Pending uploads are counted for the stored user, not for the one signing in.
        pending = m_context.database().countPendingUploadsForUser(stored->value("user_id").toLongLong());
    } catch (const std::exception &e) {
        // The device's own data could not be read: stop here rather than risk another user's work.
        const QString text = errorText(e);
        zlog::line("LoginData: Could not check the previous user: " + text);
        // Any read failure, even one before the names were compared, stops the sign-in with
        // LOCAL_DATA_ERROR and wipes nothing.
        co_return _failure(kLocalDataError, "LOCAL_DATA_ERROR", text);
    }

    // The dialogs belong to the sign-in screen: when it is not shown they are not either, and the
    // answer is empty (nothing confirmed).
    if (pending > 0) {
        // With unsent uploads the old user's data is never wiped. The warning only informs, its
        // answer is ignored, and the sign-in fails with PENDING_SYNC_REQUIRED. For example, 3
        // pending uploads give the raw text "User has 3 pending upload(s)".
        DialogSpec warning{.title = "Sinkroniseer Eers",
                           .body = "Die huidige gebruiker het ongesinkroniseerde data. Sinkroniseer asseblief eers "
                                   "voordat jy met 'n ander gebruiker inteken.",
                           .buttons = {{"ok", "OK"}},
                           .defaultButton = "ok",
                           .variant = "login"};
        co_await m_context.dialogs().show(screen, warning);
        co_return _failure("Inteken geblokkeer. Sinkroniseer eers die huidige gebruiker se data.",
                           "PENDING_SYNC_REQUIRED", "User has " + QString::number(pending) + " pending upload(s)");
    }

    DialogSpec question{.title = "Nuwe gebruiker opgespoor",
                        .body = "Al die data op hierdie toestel sal permanent verwyder word om die nuwe gebruiker "
                                "te akkommodeer. Die nuwe gebruiker sal alles moet sinkroniseer.\n\nGaan voort?",
                        .buttons = {{"cancel", "Kanselleer", "plain"}, {"continue", "Ja, gaan voort"}},
                        .defaultButton = "cancel",
                        .variant = "login"};
    // Only the "continue" button proceeds. Cancel, no press and a screen no longer shown all give
    // another answer and end as USER_CANCELLED, so nothing is deleted without an explicit yes.
    if (co_await m_context.dialogs().show(screen, question) != QLatin1String("continue"))
        co_return _failure("Inteken gekanselleer.", "USER_CANCELLED",
                           "User cancelled login due to different user detection");

    try {
        // A failed wipe stops here, before any credentials or providers are touched.
        m_context.database().nukeAllUserData();
    } catch (const std::exception &e) {
        const QString text = errorText(e);
        zlog::line("LoginData: Wiping the previous user's data failed: " + text);
        co_return _failure(kLocalDataError, "LOCAL_DATA_ERROR", text);
    }
    // Credentials are deleted after the data. The in-memory providers are reset only while the
    // sign-in screen is still shown.
    co_await deleteStoredCredentials();
    if (screen()) {
        m_context.userProvider().clearUser();
        m_context.eventManagerProvider().clearAll();
        m_context.syncInfoProvider().clearSyncInfo();
    }
    // Raised again for the attempts that follow, because it was lowered before the dialogs.
    m_isLoading.set(true);
    co_return std::nullopt;
}

// Writes its result only into state. On success, userRecord gets the raw server record. On
// failure, it sets a message, profileFailed and, for a failed fetch, the technical text; a failed
// fetch also deletes the credentials just stored.
QCoro::Task<> LoginData::_runProfileStep(Attempts &state, StillShown screen, qint64 id, QString token) {
    // 1. The profile from the server.
    zlog::line("Fetching zuvuser details for user ID: " + QString::number(id));
    QVariantMap record;
    std::optional<QString> fetchError;
    try {
        record = co_await m_apiService->getUserDetails(QString::number(id), token);
        zlog::line("zuvuser details fetched: " + profile::forLog(record));
    } catch (const std::exception &e) {
        fetchError = errorText(e);
    }
    if (fetchError) {
        zlog::line("Failed to fetch or process zuvuser details after login: " + *fetchError);
        state.technicalError = *fetchError;
        co_await deleteStoredCredentials();
        _clearSession(screen);
        state.message = kServerOffline;
        state.profileFailed = true;
        co_return;
    }

    // 2 to 9: cache the profile, publish it and set up the day tracker.
    try {
        const auto [userId, name] = profile::identityOf(record);
        DatabaseHelper &db = m_context.database();
        const bool known = db.getZuvUserByIdOrUsername(userId, name).has_value();

        // The cached row is built from the record, with its subjects normalised and user_id set to
        // the id taken from the record.
        QVariantMap user = profile::userMapFrom(record);
        profile::normaliseSubjects(user);
        user.insert("user_id", userId);
        if (known)
            db.updateZuvUserOrReplace(userId, user); // replaces a stored row that carries another id
        else
            db.insertZuvUser(user);

        // The session holds the profile as the cache does: user_id an integer, every other value text.
        UserProvider &users = m_context.userProvider();
        // Reads the stored row back instead of passing user, then clears the signed-out mark in
        // the preferences.
        users.setUser(db.getZuvUserMap(userId), token);
        signed_out::clear(m_context.preferences());

        // An existing tracker is only loaded into the session, not rewritten; its ActiveDay,
        // EndDate and TotalLessonDays may each be absent.
        if (const std::optional<QVariantMap> tracker = db.getDayTrackerData(userId)) {
            users.setDayTrackerFromDb(*tracker);
            users.initializeDayTracker(rowmaps::optionalInt(*tracker, "ActiveDay"),
                                       rowmaps::optionalText(*tracker, "EndDate"),
                                       rowmaps::optionalInt(*tracker, "TotalLessonDays"));
            zlog::line("LoginData: Loaded existing DayTracker for user " + QString::number(userId) + ": " +
                       rowmaps::text(*tracker));
        } else {
            zlog::line("LoginData: No DayTracker for user " + QString::number(userId) + ". Initializing new one.");
            // A new tracker starts at day 1 with no end date. The total is the count the cache
            // returns, or null when it is below 1. Example: a count of 12 gives TotalLessonDays
            // 12; a count of 0 gives null, while the log still prints 0.
            const int count = db.countUniqueLessonDaysForUser(userId);
            const std::optional<qint64> total = count < 1 ? std::nullopt : std::optional<qint64>(count);
            db.upsertDayTrackerForUser(1, std::nullopt, total, userId);
            users.initializeDayTracker(1, std::nullopt, total);
            users.setDayTrackerFromDb({{"UserID", userId},
                                       {"ActiveDay", qint64(1)},
                                       {"EndDate", QVariant::fromValue(nullptr)},
                                       {"TotalLessonDays", rowmaps::fromOptional(total)}});
            zlog::line("LoginData: Created and set new DayTracker for user " + QString::number(userId) +
                       ". ActiveDay: 1, TotalLessonDays: " + QString::number(count));
        }
        // Set last, so a throw anywhere above leaves userRecord empty and login reports failure.
        state.userRecord = record;
    } catch (const std::exception &e) {
        zlog::line("Database operation or DayTracker setup failed: " + errorText(e));
        // Cleared here whether or not the screen is shown, undoing a setUser that may already have
        // run. login's failure path deletes the stored credentials afterwards.
        m_context.userProvider().clearUser();
        state.message = kServerOffline;
        state.profileFailed = true;
    }
}
