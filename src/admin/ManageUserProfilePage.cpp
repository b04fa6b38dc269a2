#include "ManageUserProfilePage.h"

#include "admin/IntegerId.h"

#include "foundation/AppContext.h"
#include "foundation/DialogService.h"
#include "foundation/Errors.h"
#include "foundation/Navigator.h"
#include "foundation/ToastService.h"
#include "net/UserManagerApi.h"
#include "session/UserProvider.h"

#include <optional>

namespace {

const QString kLocked = QStringLiteral("um_closed");
const QString kUnlocked = QStringLiteral("um_user");
const QString kRoleKey = QStringLiteral("role");
const QString kNoToken = QStringLiteral("Authentication token not found. Please log in again.");
const QString kUpdateFailed = QStringLiteral("Error updating profile: ");
const QString kLockedMessage = QStringLiteral("Profile locked successfully");
const QString kUnlockedMessage = QStringLiteral("Profile unlocked successfully");
const QString kSuccessKind = QStringLiteral("admin-success");

// A missing key and a null value read alike: both give the empty text.
QString textOf(const QVariantMap &record, const QString &key) {
    const QVariant value = record.value(key);
    return value.isNull() ? QString() : value.toString();
}

QString orNotAvailable(const QString &text) { return text.isEmpty() ? QStringLiteral("N/A") : text; }

// The id the profile routes take: user_id, or id when user_id is missing; it must be an integer.
qint64 userIdOf(const QVariantMap &record) {
    QVariant value = record.value(QStringLiteral("user_id"));
    if (value.isNull()) value = record.value(QStringLiteral("id"));
    if (value.isNull()) throw ClientError(QStringLiteral("User ID not found"));
    if (const std::optional<qint64> id = admin::integerId(value)) return *id;
    throw ClientError(QStringLiteral("User ID is not an integer"));
}

} // namespace

ManageUserProfilePage::ManageUserProfilePage(AppContext &context, QVariantMap userRecord)
    // The screen's own copy: a lock or unlock changes its role, never the list's record.
    : Page(context), _currentUser(std::move(userRecord)),
      m_api(std::make_unique<UserManagerApi>(context.settings().serverBaseUrl)) {
    connect(this, &Page::mountedChanged, this, [this] {
        if (mounted()) m_wasShown = true;
        signalClosedWhenDone();
    });
}

ManageUserProfilePage::~ManageUserProfilePage() = default;

bool ManageUserProfilePage::_isProfileLocked() const { return textOf(_currentUser, "role") == kLocked; }

QString ManageUserProfilePage::username() const {
    const QVariant value = _currentUser.value(QStringLiteral("username"));
    return value.isNull() ? QStringLiteral("Unknown") : value.toString();
}

QString ManageUserProfilePage::statusText() const {
    return _isProfileLocked() ? QStringLiteral("Locked") : QStringLiteral("Active");
}

QString ManageUserProfilePage::firstName() const { return orNotAvailable(textOf(_currentUser, "first_name")); }

bool ManageUserProfilePage::hasMiddleName() const { return !textOf(_currentUser, "middle_name").trimmed().isEmpty(); }

QString ManageUserProfilePage::middleName() const { return orNotAvailable(textOf(_currentUser, "middle_name")); }

QString ManageUserProfilePage::lastName() const { return orNotAvailable(textOf(_currentUser, "last_name")); }

QString ManageUserProfilePage::grade() const { return orNotAvailable(textOf(_currentUser, "studentgrade")); }

QString ManageUserProfilePage::language() const { return orNotAvailable(textOf(_currentUser, "preferredlanguage")); }

QString ManageUserProfilePage::lockButtonText() const {
    return _isProfileLocked() ? QStringLiteral("Unlock Profile") : QStringLiteral("Lock Profile");
}

QStringList ManageUserProfilePage::_getSubjects() const {
    QStringList subjects;
    for (int slot = 1; slot <= 14; ++slot) {
        const QString text = textOf(_currentUser, QStringLiteral("subject%1").arg(slot));
        if (!text.trimmed().isEmpty()) subjects << text;
    }
    return subjects;
}

void ManageUserProfilePage::setLoading(bool loading) {
    if (_isLoading == loading) return;
    _isLoading = loading;
    emit isLoadingChanged();
}

void ManageUserProfilePage::signalClosedWhenDone() {
    if (!m_wasShown || mounted() || _isTogglingLock.isSet() || m_closedSignalled) return;
    m_closedSignalled = true;
    emit closed();
}

void ManageUserProfilePage::openUpdateForm() {
    // The users list, which opened this screen, opens the update form on top of it.
    if (mounted()) emit updateFormRequested(_currentUser);
}

void ManageUserProfilePage::close() {
    Navigator &navigator = context().navigator();
    if (navigator.currentPage() == this) navigator.pop();
}

// The question asked before a lock (profile not locked) or an unlock (profile locked).
DialogSpec ManageUserProfilePage::confirmationDialog(bool unlocking) {
    DialogSpec confirm{.buttons = {{"cancel", "Cancel", "accent"},
                                   {"confirm", "Confirm", unlocking ? "filled-success" : "filled-danger"}},
                       .defaultButton = "cancel",
                       .dismissible = true,
                       .variant = "admin"};
    if (unlocking) {
        confirm.title = "Unlock Profile?";
        confirm.body = "Are you sure you want to unlock this profile? The user will be able to access the app.";
    } else {
        confirm.title = "Lock Profile?";
        confirm.body = "Are you sure you want to lock this profile? The user will not be able to access the app.";
    }
    return confirm;
}

QCoro::Task<> ManageUserProfilePage::_toggleLockStatus() {
    // The decision rests on this reading, made before the question is asked.
    const bool wasLocked = _isProfileLocked();
    // Closed with the screen is not a yes either.
    if (co_await showDialog(confirmationDialog(wasLocked)) != QLatin1String("confirm") || !mounted()) co_return;

    setLoading(true);
    const std::optional<QString> token = context().userProvider().token();
    if (!token || token->isEmpty()) {
        setLoading(false);
        co_await _showErrorDialog(kNoToken);
        co_return;
    }

    const QString newRole = wasLocked ? kUnlocked : kLocked;
    std::optional<QString> failure;
    try {
        const qint64 userId = userIdOf(_currentUser);
        // The one key role. (Built by insert: g++ 12 rejects a braced list of pairs inside a coroutine.)
        QVariantMap data;
        data.insert(kRoleKey, newRole);
        co_await m_api->updateUser(*token, userId, data);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }

    if (failure) {
        setLoading(false);
        co_await _showErrorDialog(kUpdateFailed + *failure);
        co_return;
    }
    // Closed meanwhile: the server holds the new role, the screen is left alone.
    if (!mounted()) co_return;
    _currentUser.insert(kRoleKey, newRole);
    emit currentUserChanged();
    setLoading(false);
    context().toasts().show(wasLocked ? kUnlockedMessage : kLockedMessage, kSuccessKind, 3000);
}

QCoro::Task<> ManageUserProfilePage::_showErrorDialog(QString message) {
    // Not shown (answered empty at once) when the screen is gone.
    DialogSpec error{.title = "Error",
                     .body = message,
                     .buttons = {{"ok", "OK", "accent"}},
                     .defaultButton = "ok",
                     .dismissible = true,
                     .variant = "admin"};
    co_await showDialog(error);
}
