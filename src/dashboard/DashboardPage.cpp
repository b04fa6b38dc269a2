#include "DashboardPage.h"

#include "data/RowMaps.h"
#include "foundation/AppContext.h"
#include "foundation/Clock.h"
#include "foundation/DialogService.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "foundation/ToastService.h"
#include "login/LoginData.h"
#include "net/ApiService.h"
#include "platform/Connectivity.h"
#include "platform/SecureStorage.h"
#include "session/ReadingPlace.h"
#include "session/SignedOutMark.h"
#include "session/SyncInfoProvider.h"
#include "session/ThemeProvider.h"
#include "session/UserProvider.h"

#include <QLocale>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// The base shadows, before the grade's style deepens or softens them (their colours are the theme's).
const Shadow kHeaderShadow{.offsetY = 8, .blurRadius = 20};
const Shadow kCardShadow{.offsetY = 4, .blurRadius = 12};
const qreal kBaseRadius = 16;

QVariantMap shadowForView(const Shadow &shadow) {
    return {{"offsetX", shadow.offsetX}, {"offsetY", shadow.offsetY}, {"blur", shadow.blurRadius}};
}

// "N dag"/"N dae" or "N day"/"N days".
QString dayCount(qint64 n, bool afrikaans) {
    const QString unit = afrikaans ? (n == 1 ? "dag" : "dae") : (n == 1 ? "day" : "days");
    return QString::number(n) + ' ' + unit;
}

// The stored credentials of a sign-in, deleted at sign-out in this order.
const QString kStoredKeys[] = {QStringLiteral("auth_token"), QStringLiteral("user_id"), QStringLiteral("username")};

QCoro::Task<> nothingToDo() { co_return; }

} // namespace

DashboardPage::DashboardPage(AppContext &context)
    : Page(context), _isAuthenticating([this] { emit uploadSignInChanged(); }) {
    connect(&context.userProvider(), &UserProvider::changed, this, &DashboardPage::_onHoldersChanged);
    // Another user, grade or language reads other lesson pages.
    connect(&context.userProvider(), &UserProvider::changed, this, [this] {
        if (this->context().navigator().currentPage() == this) refreshContinue();
    });
    connect(&context.themeProvider(), &ThemeProvider::themeChanged, this, &DashboardPage::_onHoldersChanged);
    // A download that completes while this screen stays below it shows its time on return. A
    // completed download or a wipe changes the tracks, and what there is to read with them.
    connect(&context.syncInfoProvider(), &SyncInfoProvider::changed, this, [this] {
        if (this->context().navigator().currentPage() == this) refreshContinue();
        emit changed();
    });
    // Shown, or uncovered when the reader closes: where reading goes on may have moved meanwhile.
    connect(&context.navigator(), &Navigator::currentPageChanged, this, [this] {
        if (this->context().navigator().currentPage() == this) refreshContinue();
    });
    // The dialog belongs to the screen: it does not come back when a later screen of the same
    // controller would show again.
    connect(this, &Page::mountedChanged, this, [this] {
        if (!mounted()) _setUploadSignInOpen(false);
    });
}

DashboardPage::~DashboardPage() = default;

void DashboardPage::setLoggingOut(bool loggingOut) {
    if (m_isLoggingOut == loggingOut) return;
    m_isLoggingOut = loggingOut;
    emit changed();
}

// The READ accessors below use only readers that never throw.

bool DashboardPage::hasUser() const { return context().userProvider().isLoggedIn(); }

bool DashboardPage::afrikaans() const {
    const std::optional<QVariantMap> &user = context().userProvider().userData();
    const QVariant language = user ? user->value(QStringLiteral("preferredlanguage")) : QVariant();
    return rowmaps::isNull(language) ||
           (language.typeId() == QMetaType::QString && language.toString() == QLatin1String("Afrikaans"));
}

QString DashboardPage::welcomeText() const { return afrikaans() ? "Welkom," : "Welcome,"; }

QString DashboardPage::displayName() const {
    return context().userProvider().displayName(afrikaans() ? "Gebruiker" : "User");
}

QString DashboardPage::greeting() const { return welcomeText() + ' ' + displayName(); }

bool DashboardPage::darkMode() const { return context().themeProvider().isDarkMode(); }

QString DashboardPage::themeSwitchName() const {
    if (afrikaans()) return darkMode() ? "Skakel oor na ligte tema" : "Skakel oor na donker tema";
    return darkMode() ? "Switch to light theme" : "Switch to dark theme";
}

QString DashboardPage::statusLabel() const { return QStringLiteral("STATUS"); }

QString DashboardPage::statusText() const {
    const UserProvider &users = context().userProvider();
    return scheduleStatus(users.activeDay(), users.totalLessonDays(), users.endDateAsDateTime(),
                          context().clock().today(), afrikaans());
}

QString DashboardPage::lastSyncLabel() const { return afrikaans() ? "LAASTE SINK" : "LAST SYNC"; }

QString DashboardPage::lastSyncText() const {
    const QMap<QString, SyncTrack> &tracks = context().syncInfoProvider().syncTracks();
    const auto it = tracks.constFind(SyncInfoProvider::kLessonsSyncCompletedAt);
    return lastSyncDisplay(it == tracks.cend() ? std::nullopt : it->lastSyncDate, afrikaans());
}

GradeAdaptiveStyle DashboardPage::style() const {
    return GradeAdaptiveStyle::fromGrade(
        context().userProvider().textOrNull(QStringLiteral("studentgrade")).value_or(QStringLiteral("Grade 6")));
}

QList<DashboardPage::DashboardItem> DashboardPage::items() const {
    const bool af = afrikaans();
    return {
        {"assets/images/Synchronize.png", "Download", &DashboardPage::openDownload},
        {"assets/images/Books.png", af ? "Oplaai" : "Upload", &DashboardPage::openUpload},
        {"assets/images/Lessons.png", af ? "MCQ Hersiening" : "MCQ Review", &DashboardPage::openMcqReview},
        {"assets/images/out.png", af ? "Teken uit" : "Log Out", &DashboardPage::logOut},
    };
}

QVariantList DashboardPage::itemsForView() const {
    QVariantList list;
    for (const DashboardItem &item : items())
        list.append(QVariantMap{{"title", item.title}, {"imagePath", item.imagePath}});
    return list;
}

QVariantMap DashboardPage::lookForView() const {
    const GradeAdaptiveStyle current = style();
    return {{"regular", lookFor(current, false)}, {"compact", lookFor(current, true)}};
}

bool DashboardPage::_acts() const {
    // One that a flow covers has handed the screen on, and so has one under the upload sign-in or a
    // sign-out.
    return !m_isLoggingOut && !_isSigningOut && !m_uploadSignInOpen && !_isAuthenticating && hasUser() && mounted() &&
           context().navigator().currentPage() == this;
}

void DashboardPage::tapItem(int index) {
    const QList<DashboardItem> list = items();
    if (index < 0 || index >= list.size() || !_acts()) return;
    (this->*list[index].onTap)();
}

// The continue-reading card.

QString DashboardPage::partPlace(const DatabaseHelper::LessonPartEntry &entry, bool afrikaans) {
    return reading::placeLabel(entry, afrikaans);
}

QString DashboardPage::partDetail(const DatabaseHelper::LessonPartEntry &entry) { return reading::placeDetail(entry); }

QString DashboardPage::continuePlace() const { return m_continue ? partPlace(*m_continue, afrikaans()) : QString(); }

QString DashboardPage::continueDetail() const { return m_continue ? partDetail(*m_continue) : QString(); }

QString DashboardPage::continueName() const {
    const QVariantMap texts = continueTexts();
    if (!m_continue) return texts["title"].toString() + ": " + texts["noLessons"].toString();
    return texts["title"].toString() + ": " + continuePlace();
}

QVariantMap DashboardPage::continueTexts() const {
    const bool af = afrikaans();
    return {
        {"title", af ? "Lees verder" : "Continue reading"},
        {"lessons", af ? "Lesse" : "Lessons"},
        {"noLessons", af ? "Nog geen lesse afgelaai nie" : "No lessons downloaded yet"},
        {"download", af ? "Laai lesse af" : "Download lessons"},
    };
}

void DashboardPage::refreshContinue() {
    std::optional<DatabaseHelper::LessonPartEntry> place;
    if (hasUser()) {
        try {
            place = reading::continueEntry(context().database(), context().userProvider());
        } catch (const std::exception &e) {
            zlog::line("DashboardPage: Error reading where reading goes on: " + errorText(e));
        }
    }
    if (place == m_continue) return;
    m_continue = std::move(place);
    emit changed();
}

void DashboardPage::continueReading() {
    if (!m_continue || !_acts()) return;
    context().navigator().pushNamed(routes::kReader, QString::number(m_continue->idOnServer));
}

void DashboardPage::openLessons() {
    if (!m_continue || !_acts()) return;
    context().navigator().pushNamed(routes::kReader, QString());
}

void DashboardPage::downloadLessons() {
    if (_acts()) openDownload();
}

void DashboardPage::toggleTheme() {
    ThemeProvider &theme = context().themeProvider();
    theme.toggleTheme(!theme.isDarkMode());
}

void DashboardPage::openDownload() { context().navigator().pushNamed(routes::kLessonsSync); }

void DashboardPage::openMcqReview() {
    context().navigator().pushNamed(routes::kMcqReview, mcqReviewSubject(context().userProvider()));
}

QString DashboardPage::mcqReviewSubject(const UserProvider &users) {
    return users.textOrNull(QStringLiteral("subject1")).value_or(QStringLiteral("Unknown"));
}

std::optional<DashboardPage::ScheduleDifference>
DashboardPage::scheduleDifference(std::optional<qint64> activeDay, std::optional<qint64> totalLessonDays,
                                  const std::optional<QDateTime> &endDate, const QDate &today) {
    if (!endDate || !endDate->isValid() || !totalLessonDays || *totalLessonDays == 0 || !activeDay) return std::nullopt;
    // Calendar days, so a change to or from summer time in between does not cost a day.
    const qint64 daysLeft = today.daysTo(endDate->date());
    if (daysLeft < 0) return ScheduleDifference{.termEnded = true};
    const qint64 lessonsLeft = std::max<qint64>(0, *totalLessonDays - *activeDay);
    return ScheduleDifference{.days = daysLeft - lessonsLeft};
}

QString DashboardPage::scheduleStatus(std::optional<qint64> activeDay, std::optional<qint64> totalLessonDays,
                                      const std::optional<QDateTime> &endDate, const QDate &today, bool afrikaans) {
    if (activeDay && totalLessonDays && *totalLessonDays > 0 && *activeDay > *totalLessonDays)
        return afrikaans ? "Alle lesse voltooi" : "All lessons completed";
    const std::optional<ScheduleDifference> difference = scheduleDifference(activeDay, totalLessonDays, endDate, today);
    if (!difference) return afrikaans ? "Status onbeskikbaar" : "Status unavailable";
    if (difference->termEnded) return afrikaans ? QString::fromUtf8("Termyn geëindig") : "Term ended";
    const qint64 days = difference->days;
    if (days == 0) return afrikaans ? "Op skedule" : "On schedule";
    if (days < 0) return dayCount(-days, afrikaans) + (afrikaans ? " agter" : " behind");
    return dayCount(days, afrikaans) + (afrikaans ? " voor" : " ahead");
}

QString DashboardPage::lastSyncDisplay(const std::optional<QString> &isoLocal, bool afrikaans) {
    if (!isoLocal) return QStringLiteral("-");
    // Written without a zone, so read as local time; a zone, if one is there, is turned into local.
    const QDateTime when = QDateTime::fromString(isoLocal->trimmed(), Qt::ISODateWithMs);
    if (!when.isValid()) return QStringLiteral("-");
    const QLocale locale(afrikaans ? QLocale::Afrikaans : QLocale::English, QLocale::SouthAfrica);
    return locale.toString(when.toLocalTime(), QStringLiteral("d MMM yyyy, HH:mm"));
}

bool DashboardPage::isCompact(qreal availableHeight) { return availableHeight < 650; }

int DashboardPage::columnCount(qreal gridWidth) { return gridWidth > 600 ? 4 : 2; }

qreal DashboardPage::cardHeight(qreal availableHeight) {
    return cardHeight(availableHeight, isCompact(availableHeight));
}

qreal DashboardPage::cardHeight(qreal availableHeight, bool compact) {
    const qreal rest = std::max<qreal>(0, availableHeight - (compact ? 230 : 280));
    return std::max<qreal>(120, rest / 2 - 16);
}

QVariantMap DashboardPage::lookFor(const GradeAdaptiveStyle &style, bool compact) {
    const auto font = [&](qreal base) { return int(std::lround(base * style.fontScale)); };
    const auto spacing = [&](qreal base) { return base + style.letterSpacingDelta; };
    return {
        {"welcomeSize", font(compact ? 16 : 18)},
        {"nameSize", font(compact ? 22 : 26)},
        {"labelSize", font(compact ? 10 : 11)},
        {"valueSize", font(compact ? 13 : 15)},
        {"titleSize", font(compact ? 12 : 14)},
        {"textSpacing", spacing(0)},
        {"nameSpacing", spacing(0.3)},
        {"labelSpacing", spacing(0.8)},
        {"spacers", compact ? QVariantList{8, 12, 16, 8} : QVariantList{16, 16, 24, 16}},
        {"continueSpacer", compact ? 12 : 16},
        {"imageSize", compact ? 44 : 52},
        {"titleGap", compact ? 8 : 12},
        {"radius", kBaseRadius + style.radiusDelta},
        {"headerShadow", shadowForView(style.adaptShadow(kHeaderShadow))},
        {"cardShadow", shadowForView(style.adaptShadow(kCardShadow))},
        {"saturationFactor", style.saturationFactor},
    };
}

QString DashboardPage::adaptGradientColor(const QString &color, qreal saturationFactor) {
    const std::optional<Rgba> rgba = Rgba::fromText(color);
    if (!rgba) return color;
    GradeAdaptiveStyle style;
    style.saturationFactor = saturationFactor;
    return style.adaptGradientColor(*rgba).toText();
}

void DashboardPage::didMount() { _redirectIfNoUser(); }

void DashboardPage::_onHoldersChanged() {
    emit changed();
    // The view shows the redirect spinner first; the redirect follows once that frame is drawn.
    QTimer::singleShot(0, this, &DashboardPage::_redirectIfNoUser);
}

void DashboardPage::_redirectIfNoUser() {
    // A sign-out clears the user itself and then leaves by its own way. Off the stack first: a page
    // waiting for its deletion may outlive the context it reads.
    if (!mounted() || m_isLoggingOut || hasUser()) return;
    context().navigator().replaceAllNamed(routes::kLogin);
}

// The upload sign-in.

QVariantMap DashboardPage::uploadSignInTexts() const {
    const bool af = afrikaans();
    return {
        {"title", af ? "Teken In" : "Sign In"},
        {"usernameLabel", af ? "Gebruikersnaam" : "Username"},
        {"passwordLabel", af ? "Wagwoord" : "Password"},
        {"cancelText", af ? "Kanselleer" : "Cancel"},
        {"submitText", af ? "Teken In" : "Sign In"},
        // The spinner's accessible name while the sign-in asks the server.
        {"busyText", af ? "Besig om in te teken" : "Signing in"},
    };
}

void DashboardPage::_setUploadSignInOpen(bool open) {
    if (m_uploadSignInOpen == open) return;
    m_uploadSignInOpen = open;
    emit uploadSignInChanged();
}

void DashboardPage::_setUploadSignInBusy(bool busy) {
    if (m_uploadSignInBusy == busy) return;
    m_uploadSignInBusy = busy;
    emit uploadSignInChanged();
}

ApiService &DashboardPage::_api() {
    if (!m_api) m_api = std::make_unique<ApiService>(context().settings().serverBaseUrl);
    return *m_api;
}

void DashboardPage::_showAuthDialog() {
    if (!mounted() || _isAuthenticating) return;
    _setUploadSignInOpen(true);
}

void DashboardPage::cancelUploadSignIn() { _setUploadSignInOpen(false); }

QCoro::Task<> DashboardPage::submitUploadSignInTask(QString username, QString password) {
    if (!m_uploadSignInOpen || !mounted()) return nothingToDo();
    const QString name = username.trimmed();
    if (name.isEmpty() || password.isEmpty()) {
        context().toasts().show(afrikaans() ? QStringLiteral("Voer asseblief gebruikersnaam en wagwoord in")
                                            : QStringLiteral("Please enter username and password"));
        return nothingToDo();
    }
    // The view drops its fields with the dialog; the flow holds its own copies until it ends.
    _setUploadSignInOpen(false);
    return launch(_isAuthenticating, &DashboardPage::_authenticateAndUpload, name, password);
}

QCoro::Task<> DashboardPage::_authenticateAndUpload(QString username, QString password) {
    const bool af = afrikaans();
    // 1. The spinner covers the screen until the answer is in; nothing closes it but this flow.
    _setUploadSignInBusy(true);

    // 2.-4. Sign in; only a token counts.
    QString token;
    std::optional<QString> failure;
    try {
        const LoginResponse answer = co_await _api().login(username, password);
        if (answer.success != true || !answer.data)
            // An empty message says no more than a missing one.
            failure = answer.message.value_or(QString()).isEmpty() ? QStringLiteral("Login failed") : *answer.message;
        else if (!answer.data->token || answer.data->token->isEmpty())
            failure = QStringLiteral("No token received from server");
        else
            token = *answer.data->token;
    } catch (const std::exception &e) {
        failure = errorText(e);
    }

    _setUploadSignInBusy(false);
    if (!mounted()) co_return;

    // 5. The token goes to the upload and nowhere else.
    if (!failure) {
        context().navigator().pushNamed(routes::kExamUpload, token);
        co_return;
    }

    // 6. Why not, from the error's text without the client error's "Exception: " (a transport error's
    // "SocketException: " stays whole).
    const QLatin1String prefix("Exception: ");
    const QString reason = failure->startsWith(prefix) ? failure->mid(prefix.size()) : *failure;
    DialogSpec error{.title = af ? "Fout" : "Error",
                     .body = (af ? "Kon nie inteken nie: " : "Could not sign in: ") + reason,
                     .buttons = {{"ok", "OK"}},
                     .defaultButton = "ok",
                     .dismissible = true};
    co_await showDialog(error);
}

// The sign-out.

QCoro::Task<> DashboardPage::_logoutUser() {
    // 1. One at a time, and only from the shown screen.
    if (m_isLoggingOut || !mounted()) co_return;
    const bool af = afrikaans();

    // 2. Online is a mobile, Wi-Fi or Ethernet connection.
    const QStringList kinds = context().connectivity().connectionKinds();
    const bool online = kinds.contains(QLatin1String("mobile")) || kinds.contains(QLatin1String("wifi")) ||
                        kinds.contains(QLatin1String("ethernet"));
    if (!mounted()) co_return;

    // 3. Offline: say so and change nothing.
    if (!online) {
        DialogSpec noInternet{.title = af ? "Geen Internet" : "No Internet",
                              .body = af ? "Jy moet gekonnekteer wees aan die internet om te kan uitteken."
                                         : "You must be connected to the internet to log out.",
                              .buttons = {{"ok", "OK"}},
                              .defaultButton = "ok",
                              .dismissible = true};
        co_await showDialog(noInternet);
        co_return;
    }

    // 4. Only a yes goes on; Esc, a tap beside the dialog or the screen closing under it is a no.
    DialogSpec confirm{.title = af ? "Teken uit?" : "Log Out?",
                       .body = af ? "Jy sal weer moet inteken om die app te gebruik. Teken uit?"
                                  : "You will have to sign in again to use the app. Log out?",
                       .buttons = {{"no", af ? "Nee" : "No"}, {"yes", af ? "Ja" : "Yes"}},
                       .defaultButton = "no",
                       .dismissible = true};
    const QString answer = co_await showDialog(confirm);
    if (answer != QLatin1String("yes") || !mounted()) co_return;

    // 5. Before the user is cleared, so the screen shows the sign-out spinner and not its redirect.
    setLoggingOut(true);
    Navigator &navigator = context().navigator();

    // 6. The session goes, and with it whatever a sign-in form still holds, so the next sign-in
    // screen starts empty.
    context().userProvider().clearUser();
    context().loginData().clearForm();
    // The cached profile stays for the next sign-in; this keeps a restart from restoring it.
    signed_out::set(context().preferences());

    // 7. The stored credentials, in order; a failing store skips the rest and the sign-out goes on.
    try {
        for (const QString &key : kStoredKeys)
            co_await context().secureStorage().remove(key);
    } catch (const std::exception &e) {
        zlog::line("DashboardPage: Error during logout cleanup: " + errorText(e));
    }

    // 8. The sign-in screen alone. The local database stays as it is for the next sign-in.
    if (mounted()) navigator.replaceAllNamed(routes::kLogin);
}
