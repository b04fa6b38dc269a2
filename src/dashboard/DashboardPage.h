#pragma once

#include "dashboard/GradeAdaptiveStyle.h"
#include "data/DatabaseHelper.h"
#include "foundation/BusyFlag.h"
#include "foundation/Page.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

class ApiService;
class UserProvider;

// The learner's home screen, under "/dashboard": a greeting with the light/dark switch, a stats card
// (where the learner stands in the term's schedule, and when the lessons were last downloaded), the
// continue-reading card and a grid of four cards (Download, Upload, MCQ Review, Log Out). Afrikaans
// or English by the user's language; sizes, corners, colours and shadows by the user's grade
// (GradeAdaptiveStyle).
//
// The continue-reading card, full width between the stats card and the grid, shows where reading
// goes on (reading::continueEntry: the part last read, else the first part of the first subject):
// activating it opens the reader on that part, its "Lesse" / "Lessons" action opens the reader's
// contents. With no lesson page stored it says so and offers the download instead. The place is
// read from the database whenever this screen becomes the top page (shown, or uncovered when the
// reader closes) and, while it is on top, when the user or the sync tracks change (a completed
// download, a wipe); a failed read is logged and shows the empty card. It comes after the grid in
// the keyboard's Tab order, so Tab from the theme switch still reaches Download first and the four
// cards keep their order and arrow keys.
//
// It follows the signed-in user, the theme and the sync tracks: every change of one of them
// notifies the view. Without a user it shows a spinner and, after that frame, replaces the whole
// stack with the sign-in screen. While a sign-out runs it shows only the sign-out spinner.
//
// Upload asks the person at the device to sign in again in a small dialog of this screen
// (UploadSignInDialog.qml, opened and closed through uploadSignInOpen); the token that sign-in
// returns goes only to the exam upload, pushed on top, and the signed-in user stays as it is. The
// two entered texts stay in the dialog's fields and go with them when the dialog closes. Log Out
// needs a connection and a confirmation, then forgets the session and the stored credentials and
// opens an empty sign-in screen; the local database stays as it is.
//
// Every decision is made here; the view only binds to these properties.
class DashboardPage : public Page {
    Q_OBJECT
    Q_PROPERTY(bool isLoggingOut READ isLoggingOut NOTIFY changed)
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY changed)
    Q_PROPERTY(bool afrikaans READ afrikaans NOTIFY changed)
    Q_PROPERTY(QString welcomeText READ welcomeText NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(bool darkMode READ darkMode NOTIFY changed)
    Q_PROPERTY(QString themeSwitchName READ themeSwitchName NOTIFY changed)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString lastSyncLabel READ lastSyncLabel NOTIFY changed)
    Q_PROPERTY(QString lastSyncText READ lastSyncText NOTIFY changed)
    Q_PROPERTY(QVariantList items READ itemsForView NOTIFY changed)
    // The continue-reading card: whether a lesson page is stored to read; the part reading goes on
    // at ("Afrikaans HT · Dag 3 · Deel 2") and its chapter and section names ("" when it has none);
    // the card's accessible name; and its fixed texts (title, lessons, noLessons, download).
    Q_PROPERTY(bool hasLessons READ hasLessons NOTIFY changed)
    Q_PROPERTY(QString continuePlace READ continuePlace NOTIFY changed)
    Q_PROPERTY(QString continueDetail READ continueDetail NOTIFY changed)
    Q_PROPERTY(QString continueName READ continueName NOTIFY changed)
    Q_PROPERTY(QVariantMap continueTexts READ continueTexts NOTIFY changed)
    // The sizes of the grade's style, as lookFor() gives them, under "regular" and "compact".
    Q_PROPERTY(QVariantMap look READ lookForView NOTIFY changed)
    // The upload sign-in dialog: whether it is open, its texts in the user's language (title,
    // usernameLabel, passwordLabel, cancelText, submitText, and busyText for the spinner), and the
    // spinner of its sign-in.
    Q_PROPERTY(bool uploadSignInOpen READ uploadSignInOpen NOTIFY uploadSignInChanged)
    Q_PROPERTY(QVariantMap uploadSignInTexts READ uploadSignInTexts NOTIFY changed)
    Q_PROPERTY(bool uploadSignInBusy READ uploadSignInBusy NOTIFY uploadSignInChanged)

public:
    // One card of the grid.
    struct DashboardItem {
        QString imagePath;
        // Already in the user's language.
        QString title;
        void (DashboardPage::*onTap)();
    };

    // The schedule difference: the days left in the term minus the lessons left, or the term ended.
    struct ScheduleDifference {
        bool termEnded = false;
        qint64 days = 0;
        bool operator==(const ScheduleDifference &) const = default;
    };

    explicit DashboardPage(AppContext &context);
    ~DashboardPage() override;
    QString viewName() const override { return QStringLiteral("dashboard/DashboardPage.qml"); }
    bool canGoBack() const override { return false; }

    // The sign-out sets it before it clears the user, so the screen shows the sign-out spinner and
    // not the redirect; it leaves by its own way.
    bool isLoggingOut() const { return m_isLoggingOut; }
    void setLoggingOut(bool loggingOut);

    // A user map that is present and not empty.
    bool hasUser() const;
    // Afrikaans when preferredlanguage is "Afrikaans" or missing, English for any other value.
    bool afrikaans() const;
    QString welcomeText() const;
    // first_name when it is a non-empty text, else username, else "Gebruiker" or "User".
    QString displayName() const;
    // The two together on one line: "Welkom, Anna".
    QString greeting() const;
    bool darkMode() const;
    // The accessible name of the light/dark switch: what pressing it does.
    QString themeSwitchName() const;
    QString statusLabel() const;
    // The schedule status message for today (the context's clock).
    QString statusText() const;
    QString lastSyncLabel() const;
    // When the last lesson download completed, in local time, or "-".
    QString lastSyncText() const;
    // The style of the user's grade; "Grade 6" when the user map has none.
    GradeAdaptiveStyle style() const;

    // The four cards in grid order (left to right, then top to bottom), titled in the user's language.
    QList<DashboardItem> items() const;

    // From the view: a card was activated (its index in items()), the theme switch was pressed.
    Q_INVOKABLE void tapItem(int index);
    Q_INVOKABLE void toggleTheme();

    // The cards' actions. Download and MCQ Review open their screens on top of this one; Upload
    // opens the upload sign-in dialog (_showAuthDialog); Log Out starts the sign-out.
    Q_INVOKABLE void openDownload();
    Q_INVOKABLE void openUpload() { _showAuthDialog(); }
    Q_INVOKABLE void openMcqReview();
    Q_INVOKABLE void logOut() { launch(_isSigningOut, &DashboardPage::_logoutUser); }

    // The continue-reading card, as last read (refreshContinue).
    bool hasLessons() const { return m_continue.has_value(); }
    std::optional<DatabaseHelper::LessonPartEntry> continueEntry() const { return m_continue; }
    QString continuePlace() const;
    QString continueDetail() const;
    QString continueName() const;
    QVariantMap continueTexts() const;
    // Reads the place again (logged and empty on a failure) and notifies the view.
    void refreshContinue();
    // From the view, like tapItem: the card opens the reader on its part, "Lesse" / "Lessons" the
    // reader's contents, "Laai lesse af" / "Download lessons" the download (openDownload).
    Q_INVOKABLE void continueReading();
    Q_INVOKABLE void openLessons();
    Q_INVOKABLE void downloadLessons();
    // As the reader names the page (reading::placeLabel, reading::placeDetail): "Afrikaans HT · Dag 3
    // · Deel 2" / "Afrikaans HT · Day 3 · Part 2", "Ander" / "Other" for a page without a day; the
    // chapter and section names joined by " · ", those present only.
    static QString partPlace(const DatabaseHelper::LessonPartEntry &entry, bool afrikaans);
    static QString partDetail(const DatabaseHelper::LessonPartEntry &entry);

    bool uploadSignInOpen() const { return m_uploadSignInOpen; }
    QVariantMap uploadSignInTexts() const;
    bool uploadSignInBusy() const { return m_uploadSignInBusy; }
    // Opens the upload sign-in dialog.
    void _showAuthDialog();
    // From the dialog: Cancel, Esc or a tap beside it. Closes it; nothing else happens.
    Q_INVOKABLE void cancelUploadSignIn();
    // From the dialog: its Sign In (the button, or Enter in a field), with the two texts as typed.
    Q_INVOKABLE void submitUploadSignIn(const QString &username, const QString &password) {
        (void)submitUploadSignInTask(username, password);
    }
    // The same; the task ends when the sign-in it starts has ended, at once when the dialog stays
    // open. The user name counts without the blanks around it; the password counts, and is sent,
    // exactly as typed (as on the sign-in screen), so a password that begins or ends with a blank
    // still signs in. Either one empty: the bottom message asks for both and the dialog stays.
    QCoro::Task<> submitUploadSignInTask(QString username, QString password);

    // The flows; a test awaits launch(&DashboardPage::_flow, ...).
    // Signs in against the server with the spinner shown and, with a token, opens the exam upload
    // on top of this screen; otherwise shows why in a dialog. The app's session is not touched.
    QCoro::Task<> _authenticateAndUpload(QString username, QString password);
    // The sign-out.
    QCoro::Task<> _logoutUser();

    // The subject the MCQ review opens on: the user map's subject1 as it is (an empty text too), or
    // "Unknown" when it is missing, null or not text.
    static QString mcqReviewSubject(const UserProvider &users);

    // The schedule difference: none without an end date, without a positive totalLessonDays or
    // without an activeDay; the term ended when the end date is before today; else the whole days
    // from today to the end date minus the lessons left (totalLessonDays - activeDay, at least 0).
    static std::optional<ScheduleDifference> scheduleDifference(std::optional<qint64> activeDay,
                                                                std::optional<qint64> totalLessonDays,
                                                                const std::optional<QDateTime> &endDate,
                                                                const QDate &today);
    static QString scheduleStatus(std::optional<qint64> activeDay, std::optional<qint64> totalLessonDays,
                                  const std::optional<QDateTime> &endDate, const QDate &today, bool afrikaans);
    // An ISO local date and time as the learner reads it ("1 Jun 2026, 09:30"), or "-" when absent
    // or unreadable.
    static QString lastSyncDisplay(const std::optional<QString> &isoLocal, bool afrikaans);

    // The layout, from the height H available to the page and the width of the grid: compact below
    // 650 units; 4 columns above 600 units of width, else 2; the card height
    // max(0, H - 230 compact, H - 280 otherwise) / 2 - 16, at least 120.
    // With the continue-reading card the view passes the height left below it: H minus that card and
    // its spacer, so the four cards still fill what remains of the window. Compactness (the sizes,
    // the spacers and which of 230 or 280 is taken off) stays that of the whole page height: the
    // 230 or 280 stand for the header, the stats card and the spacers, whose sizes follow the page;
    // deciding it on the smaller height would take the compact 230 off a page laid out regular and
    // overflow it.
    Q_INVOKABLE static bool isCompact(qreal availableHeight);
    Q_INVOKABLE static int columnCount(qreal gridWidth);
    Q_INVOKABLE static qreal cardHeight(qreal availableHeight);
    Q_INVOKABLE static qreal cardHeight(qreal availableHeight, bool compact);
    // The sizes under a style: font sizes (scaled and rounded), letter spacings, the four spacers and
    // the one above the continue-reading card (continueSpacer),
    // the card image and its gap to the title, the corner radius and the adapted shadows.
    static QVariantMap lookFor(const GradeAdaptiveStyle &style, bool compact);
    // A gradient colour ("#RRGGBB" or "#AARRGGBB") with its saturation scaled
    // (GradeAdaptiveStyle::adaptGradientColor), as "#AARRGGBB"; any other text comes back as it is.
    Q_INVOKABLE static QString adaptGradientColor(const QString &color, qreal saturationFactor);

    // For tests: the upload sign-in's server client (its time-outs, before a request runs).
    ApiService &apiService() { return _api(); }

signals:
    void changed();
    void uploadSignInChanged();

protected:
    void didMount() override;

private:
    QVariantList itemsForView() const;
    QVariantMap lookForView() const;
    void _onHoldersChanged();
    // Only the shown dashboard acts: not one that a flow covers, nor one under the upload sign-in
    // or a sign-out.
    bool _acts() const;
    void _redirectIfNoUser();
    void _setUploadSignInOpen(bool open);
    void _setUploadSignInBusy(bool busy);
    ApiService &_api();

    bool m_isLoggingOut = false;
    // From the tap on Log Out to the end of the sign-out: no second one starts meanwhile.
    BusyFlag _isSigningOut;
    // From Sign In to the end of the upload sign-in (its error dialog included).
    BusyFlag _isAuthenticating;
    std::optional<DatabaseHelper::LessonPartEntry> m_continue;
    bool m_uploadSignInOpen = false;
    bool m_uploadSignInBusy = false;
    // Made on the first upload sign-in.
    std::unique_ptr<ApiService> m_api;
};
