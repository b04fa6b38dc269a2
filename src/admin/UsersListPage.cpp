#include "UsersListPage.h"

#include "admin/AdminUpdateUserProfile.h"
#include "admin/ManageUserProfilePage.h"
#include "foundation/AppContext.h"
#include "foundation/Errors.h"
#include "foundation/Navigator.h"
#include "foundation/StillShown.h"
#include "net/UserManagerApi.h"
#include "session/UserProvider.h"

UsersListPage::UsersListPage(AppContext &context)
    : Page(context), m_api(std::make_unique<UserManagerApi>(context.settings().serverBaseUrl)) {
    m_source = [api = m_api.get()](QString token) { return api->getAllUsers(std::move(token)); };
}

UsersListPage::~UsersListPage() = default;

QString UsersListPage::errorText() const { return m_errorMessage.value_or(QStringLiteral("An error occurred")); }

QString UsersListPage::emptyText() const {
    return m_searchText.trimmed().isEmpty() ? QStringLiteral("No users found")
                                            : QStringLiteral("No users match your search");
}

void UsersListPage::setSearchText(const QString &text) {
    if (m_searchText == text) return;
    m_searchText = text;
    emit searchTextChanged();
    _filterUsers();
}

void UsersListPage::_filterUsers() { m_users.applySearch(m_searchText); }

QCoro::Task<> UsersListPage::_fetchUsers() {
    const quint64 serial = ++m_loadSerial;
    m_loading = true;
    m_errorMessage.reset();
    emit stateChanged();

    // An empty token is no token either: a request with it could only be refused.
    const std::optional<QString> token = context().userProvider().token();
    if (!token || token->isEmpty()) {
        m_loading = false;
        m_errorMessage = QStringLiteral("Authentication token not found. Please log in again.");
        emit stateChanged();
        co_return;
    }

    std::optional<QList<QVariantMap>> loaded;
    QString failure;
    try {
        loaded = co_await m_source(*token);
    } catch (...) {
        failure = ::errorText(std::current_exception());
    }
    // A closed screen, or a newer load started meanwhile (the refresh button stays usable), leaves
    // the screen to whoever is still in charge of it.
    if (!mounted() || serial != m_loadSerial) co_return;

    if (loaded) {
        // The whole list shows, even while a search text is entered, until that text next changes.
        m_users.setUsers(*loaded);
    } else {
        m_errorMessage = "Error loading users: " + failure;
    }
    m_loading = false;
    emit stateChanged();
}

void UsersListPage::openUser(int row) {
    Navigator &navigator = context().navigator();
    // A second tap before the profile shows, or a tap on a list that is no longer shown, opens nothing.
    if (navigator.currentPage() != this || m_loading || failed()) return;
    if (row < 0 || row >= m_users.rowCount()) return;
    auto profile = makePage<ManageUserProfilePage>(context(), m_users.record(row));
    // However the profile screen closes, the list loads again, so a change made there shows at once.
    // closed() comes once, after a lock write that was still running has its answer.
    connect(profile.get(), &ManageUserProfilePage::closed, this, [this] {
        if (mounted()) refresh();
    });
    // The update form opens on top of the profile screen; it closes both when it is done.
    connect(profile.get(), &ManageUserProfilePage::updateFormRequested, this,
            [this, shown = StillShown(profile)](const QVariantMap &record) {
                Navigator &stack = context().navigator();
                if (!shown() || stack.currentPage() != shown.page()) return;
                stack.push(makePage<AdminUpdateUserProfile>(context(), record));
            });
    navigator.push(std::move(profile));
}

void UsersListPage::close() {
    Navigator &navigator = context().navigator();
    if (navigator.currentPage() == this) navigator.pop();
}
