#include "AdminDashboardPage.h"

#include "foundation/AppContext.h"
#include "foundation/DialogService.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "login/LoginData.h"
#include "platform/Connectivity.h"
#include "platform/SecureStorage.h"
#include "session/SignedOutMark.h"
#include "session/ThemeProvider.h"
#include "session/UserProvider.h"

#include <QTimer>
#include <algorithm>

namespace {

// The stored credentials of a sign-in, deleted in this order.
const QString kStoredKeys[] = {QStringLiteral("auth_token"), QStringLiteral("user_id"), QStringLiteral("username")};

} // namespace

AdminDashboardPage::AdminDashboardPage(AppContext &context) : Page(context) {
    connect(&context.userProvider(), &UserProvider::changed, this, &AdminDashboardPage::_onHoldersChanged);
    connect(&context.themeProvider(), &ThemeProvider::themeChanged, this, &AdminDashboardPage::_onHoldersChanged);
}

const QList<AdminDashboardPage::AdminDashboardItem> &AdminDashboardPage::items() {
    static const QList<AdminDashboardItem> list{
        {"assets/images/Synchronize.png", "Create Profile", &AdminDashboardPage::openCreateProfile},
        {"assets/images/Lessons.png", "Manage Profiles", &AdminDashboardPage::openUsersList},
        {"assets/images/Books.png", "Reports and Memos", &AdminDashboardPage::openReportsAndMemos},
        {"assets/images/out.png", "Log Out", &AdminDashboardPage::logoutUser},
    };
    return list;
}

QVariantList AdminDashboardPage::itemsForView() const {
    QVariantList list;
    for (const AdminDashboardItem &item : items())
        list.append(QVariantMap{{"title", item.title}, {"imagePath", item.imagePath}});
    return list;
}

bool AdminDashboardPage::hasUser() const {
    const std::optional<QVariantMap> &user = context().userProvider().userData();
    return user && !user->isEmpty();
}

QString AdminDashboardPage::displayName() const {
    // A READ accessor: only readers that never throw.
    return context().userProvider().displayName(QStringLiteral("User"));
}

QString AdminDashboardPage::greeting() const { return "Welcome, " + displayName(); }

bool AdminDashboardPage::darkMode() const { return context().themeProvider().isDarkMode(); }

void AdminDashboardPage::tapItem(int index) {
    if (index < 0 || index >= items().size() || m_isLoggingOut || !mounted()) return;
    (this->*items()[index].onTap)();
}

void AdminDashboardPage::toggleTheme() {
    ThemeProvider &theme = context().themeProvider();
    theme.toggleTheme(!theme.isDarkMode());
}

void AdminDashboardPage::openCreateProfile() { context().navigator().pushNamed(routes::kAdminCreateProfile); }

void AdminDashboardPage::openUsersList() { context().navigator().pushNamed(routes::kAdminUsers); }

void AdminDashboardPage::openReportsAndMemos() { context().navigator().pushNamed(routes::kAdminReports); }

void AdminDashboardPage::didMount() { _redirectIfNoUser(); }

void AdminDashboardPage::_onHoldersChanged() {
    emit changed();
    // The view shows the redirect spinner first; the redirect follows once that frame is drawn.
    QTimer::singleShot(0, this, &AdminDashboardPage::_redirectIfNoUser);
}

void AdminDashboardPage::_redirectIfNoUser() {
    // Mounted first: a page awaiting deletion may outlive its context. A sign-out clears the user
    // itself and then leaves by its own way.
    if (!mounted() || m_isLoggingOut || hasUser()) return;
    context().navigator().replaceAllNamed(routes::kLogin);
}

QCoro::Task<> AdminDashboardPage::_logoutUser() {
    if (m_isLoggingOut || !mounted()) co_return;
    UserProvider &users = context().userProvider();

    const QStringList kinds = context().connectivity().connectionKinds();
    const bool online = kinds.contains(QLatin1String("mobile")) || kinds.contains(QLatin1String("wifi")) ||
                        kinds.contains(QLatin1String("ethernet"));
    if (!mounted()) co_return;
    // Both questions of the sign-out keep the shared dialog look (#242938 in the dark theme), not the
    // card colour of the profile screens' dialogs.
    if (!online) {
        DialogSpec noInternet{.title = "No Internet",
                              .body = "You must be connected to the internet to log out.",
                              .buttons = {{"ok", "OK"}},
                              .defaultButton = "ok",
                              .dismissible = true};
        co_await showDialog(noInternet);
        co_return;
    }

    DialogSpec confirm{.title = "Log Out?",
                       .body = "You will have to sign in again to use the app. Log out?",
                       .buttons = {{"no", "No"}, {"yes", "Yes"}},
                       .defaultButton = "no",
                       .dismissible = true};
    const QString answer = co_await showDialog(confirm);
    // A tap outside, Esc, or the screen closing under the question is not a yes.
    if (answer != QLatin1String("yes") || !mounted()) co_return;

    // Before the user is cleared, so the screen shows the sign-out spinner and not its redirect.
    m_isLoggingOut = true;
    emit changed();
    Navigator &navigator = context().navigator();

    users.clearUser();
    // The next sign-in screen starts empty.
    context().loginData().clearForm();
    // The cached profile stays for the next sign-in; this keeps a restart from restoring it.
    signed_out::set(context().preferences());
    try {
        for (const QString &key : kStoredKeys)
            co_await context().secureStorage().remove(key);
    } catch (const std::exception &e) {
        zlog::line("AdminDashboardPage: Error during logout cleanup: " + errorText(e));
    }
    if (mounted()) navigator.replaceAllNamed(routes::kLogin);
}

bool AdminDashboardPage::isCompact(qreal availableHeight) { return availableHeight < 650; }

int AdminDashboardPage::columnCount(qreal gridWidth) { return gridWidth > 600 ? 4 : 2; }

qreal AdminDashboardPage::cardHeight(qreal availableHeight) {
    const qreal rest = std::max<qreal>(0, availableHeight - (isCompact(availableHeight) ? 140 : 180));
    return std::max<qreal>(120, rest / 2 - 16);
}
