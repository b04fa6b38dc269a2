/*
 * Drives the sign-in screen's actions on top of LoginData, which holds the form state and runs the
 * sign-in itself. A password submit or the view's login action runs _attemptLogin. That flow
 * awaits LoginData::login, then moves to the role's home page, turns a closed profile away, or
 * shows a failure dialog with optional technical details. The reset flow asks for confirmation,
 * wipes the database and the stored credentials, and clears the session providers. Most steps
 * after an await recheck mounted(), since the screen can be left while a flow is suspended.
 */
#include "LoginScreen.h"

#include "data/DatabaseHelper.h"
#include "foundation/AppContext.h"
#include "foundation/DialogService.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "foundation/ToastService.h"
#include "login/LoginData.h"
#include "platform/SecureStorage.h"
#include "platform/UrlLauncher.h"
#include "session/EventManagerProvider.h"
#include "session/SyncInfoProvider.h"
#include "session/UserProvider.h"

#include <QUrl>

namespace {

// Null variants and values whose text is empty both become "N/A", so each line of technical detail
// shows something. For example, a missing errorCode gives "Fout kode: N/A".
QString orNotAvailable(const QVariant &value) {
    const QString text = value.isNull() ? QString() : value.toString();
    return text.isEmpty() ? QStringLiteral("N/A") : text;
}

} // namespace

// The form state lives in the shared AppContext, not in the screen, so this is the same LoginData
// the view binds to through the loginData property.
LoginData &LoginScreen::loginData() const { return context().loginData(); }

QObject *LoginScreen::loginDataObject() const { return &context().loginData(); }

void LoginScreen::usernameSubmitted() { loginData().validateAllFields(); }

// Validates first so the fields show their errors, then starts a sign-in only if none is running.
// The validation result does not gate the attempt, and _attemptLogin repeats the running check
// itself.
void LoginScreen::passwordSubmitted() {
    loginData().validateAllFields();
    if (!loginData().isSigningIn()) attemptLogin();
}

QCoro::Task<> LoginScreen::_attemptLogin() {
    // A press while LoginData is loading or signing in is dropped, not queued, so two sign-ins
    // never overlap from this screen.
    if (loginData().isLoading() || loginData().isSigningIn()) co_return;
    emit focusCleared();
    // An empty optional ends the flow with no dialog, and so does leaving the screen during this
    // await.
    const std::optional<QVariantMap> result = co_await loginData().login(*this);
    if (!mounted() || !result) co_return;

    // The result map is read by key: success, role, message and technicalDetails. Only a success
    // with a role other than um_closed leads to navigation.
    if (result->value("success").toBool()) {
        const QString role = result->value("role").toString();
        if (role == QLatin1String("um_closed")) {
            // A locked profile gets no session; its cached row stays and startup refuses it.
            context().userProvider().clearUser();
            // The stored credentials are removed as well. The dialog is shown only if the screen
            // is still mounted after that await.
            co_await loginData().deleteStoredCredentials();
            if (mounted()) co_await _showClosedProfileDialog();
            co_return;
        }
        // The role's home route replaces this one rather than being pushed on top of it.
        if (mounted()) context().navigator().replaceNamed(routes::homeForRole(role));
        co_return;
    }

    QString message = result->value("message").toString();
    // A missing or null message falls back to LoginData::kServerOffline. A message that is present
    // but empty stays empty.
    if (!result->contains("message") || result->value("message").isNull()) message = LoginData::kServerOffline;
    co_await _showErrorDialog(message, result->value("technicalDetails").toMap());
}

// Builds a dismissible single-OK dialog. A non-empty details map adds a label and a three-line
// text (code, message, time) through extra.
QCoro::Task<> LoginScreen::_showErrorDialog(QString message, QVariantMap technicalDetails) {
    DialogSpec failure{.title = "Inteken Misluk",
                       .body = message,
                       .buttons = {{"ok", "OK"}},
                       .defaultButton = "ok",
                       .dismissible = true,
                       .variant = "login"};
    if (!technicalDetails.isEmpty()) {
        failure.extra.insert("detailsLabel", QStringLiteral("Tegniese besonderhede"));
        // For example, with only {errorCode: 503} the text reads "Fout kode: 503\nBoodskap:
        // N/A\nTyd: N/A".
        failure.extra.insert("detailsText", "Fout kode: " + orNotAvailable(technicalDetails.value("errorCode")) +
                                                "\nBoodskap: " + orNotAvailable(technicalDetails.value("rawMessage")) +
                                                "\nTyd: " + orNotAvailable(technicalDetails.value("timestamp")));
    }
    co_await showDialog(failure);
}

// Unlike the failure dialog, this one sets no dismissible flag, so that field keeps DialogSpec's
// default.
QCoro::Task<> LoginScreen::_showClosedProfileDialog() {
    DialogSpec closed{.title = "Profiel Gesluit",
                      .body = "Jou profiel is gesluit. Kontak asseblief vir ZUV om jou profiel te ontsluit.",
                      .buttons = {{"ok", "OK"}},
                      .defaultButton = "ok",
                      .variant = "login"};
    co_await showDialog(closed);
}

QCoro::Task<> LoginScreen::_handleReset() {
    // The sign-in may be about to wipe or fill the database itself.
    if (loginData().isSigningIn()) co_return;
    DialogSpec confirm{.title = "Stel Terug",
                       .body = "Al die data op hierdie toestel sal permanent verwyder word. Hierdie aksie kan nie "
                               "ongedaan gemaak word nie.\n\nGaan voort?",
                       .buttons = {{"no", "Kanselleer", "plain"}, {"yes", "Ja, stel terug", "destructive"}},
                       .defaultButton = "no",
                       .variant = "login"};
    // Closed with the screen (a sign-in that moved on) is not a yes.
    if (co_await showDialog(confirm) != QLatin1String("yes")) co_return;

    // The error text is captured in the catch and reported after it, so the logging and the error
    // toast sit in one place.
    std::optional<QString> failure;
    try {
        // The database wipe runs first, then the three secure-storage keys are removed one by one.
        // A throw from any step skips the rest, including the provider clearing and the success
        // toast.
        context().database().nukeAllUserData();
        for (const char *key : {"auth_token", "user_id", "username"})
            co_await context().secureStorage().remove(QString::fromLatin1(key));
        // If the screen closed during the storage awaits, the providers are not cleared, while
        // clearErrors below still runs.
        if (mounted()) {
            context().userProvider().clearUser();
            context().eventManagerProvider().clearAll();
            context().syncInfoProvider().clearSyncInfo();
        }
        loginData().clearErrors();
        if (mounted()) _showToast(QStringLiteral("Data suksesvol verwyder"), false);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (failure) {
        zlog::line("Reset failed: " + *failure);
        if (mounted()) _showToast(QStringLiteral("Stel terug het misluk"), true);
    }
}

// Joins the base and the number with no separator, then appends the greeting percent-encoded, so
// its spaces become %20 and its trailing dot stays as it is.
QString LoginScreen::supportChatAddress() const {
    const Settings &settings = context().settings();
    return settings.supportChatLinkBase + settings.supportChatNumber +
           "?text=" + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Kontak ZUV.")));
}

void LoginScreen::launchWhatsApp() {
    const QString address = supportChatAddress();
    try {
        // StrictMode stops a malformed address from being silently corrected. A false return from
        // open and any exception are only logged, so the view gets no feedback either way.
        if (!context().urlLauncher().open(QUrl(address, QUrl::StrictMode))) zlog::line("Could not launch " + address);
    } catch (const std::exception &e) {
        zlog::line("Error launching URL: " + errorText(e));
    }
}

// The toast kind is the text "error" or "success".
void LoginScreen::_showToast(const QString &message, bool isError) {
    context().toasts().show(message, isError ? QStringLiteral("error") : QStringLiteral("success"));
}
