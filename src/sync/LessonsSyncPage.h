#pragma once

#include "foundation/BusyFlag.h"
#include "foundation/DialogService.h"
#include "foundation/Page.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class ApiService;

// The lesson download, pushed on top of the learner's home under "/lessons-sync". It starts by itself
// after its first frame and fetches, page by page, every lesson changed on the server since the
// cursor (the "lessons_sync" track), keeping those of the learner's subjects. Before the first request
// it writes the recovery marker "lessons_sync_page"; the cursor is saved after every third page and at
// the end, so a failed or interrupted run is repaired by deleting what came after the last saved
// cursor (the recovery screen, which replaces this page on a failure, or the next start).
//
// The display is kept awake from the start of the run until the page leaves the stack (after the
// completion dialog's OK) or the run fails. The back action is refused while the page works; after the
// session message (no token, grade or user id) it returns to the dashboard, as does the message's OK.
class LessonsSyncPage : public Page {
    Q_OBJECT
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    // 0 to 100, as the last progress step set it.
    Q_PROPERTY(double percentage READ percentage NOTIFY changed)
    // The percentage as shown: rounded to a whole number, followed by "%".
    Q_PROPERTY(QString percentageText READ percentageText NOTIFY changed)
    // The session message is shown: the view offers its OK and the back action works.
    Q_PROPERTY(bool sessionExpired READ sessionExpired NOTIFY changed)

public:
    static inline const QString kLessonsSyncPage = QStringLiteral("lessons_sync_page");

    explicit LessonsSyncPage(AppContext &context);
    ~LessonsSyncPage() override;
    QString viewName() const override { return QStringLiteral("sync/LessonsSyncPage.qml"); }
    bool canGoBack() const override { return m_sessionExpired; }

    bool isSyncing() const { return _isSyncing.isSet(); }
    QString statusMessage() const { return _statusMessage; }
    double percentage() const { return _percentage; }
    QString percentageText() const;
    bool sessionExpired() const { return m_sessionExpired; }

    // From the view: the session message's OK (a fresh dashboard), and the back key.
    Q_INVOKABLE void returnToDashboard();
    Q_INVOKABLE bool goBack();

    // The run; refused while one is going. A test awaits launch(page->_isSyncing, ...) or this.
    QCoro::Task<> synchronize() { return launch(_isSyncing, &LessonsSyncPage::_synchronizeLessons); }
    QCoro::Task<> _synchronizeLessons();

    // The cursor: the provider's "lessons_sync" date, else the database's (then kept in the provider).
    QCoro::Task<std::optional<QString>> _getLessonsLastSyncTimestamp();
    // Saves the cursor; the write's error, or nothing when it was saved (or the page has left).
    QCoro::Task<std::optional<QString>> _setLessonsLastSyncTimestamp(QString value);
    void _updatePercentage(double fraction);
    void _enableWakelock();
    void _disableWakelock();
    QCoro::Task<> _showCompletionDialog(bool isAfrikaans);

    static DialogSpec completionDialog(bool isAfrikaans);
    // The session message in the user's language.
    static QString sessionExpiredMessage(bool isAfrikaans);
    // The message handed to the recovery screen for a failure of the run: "Fetch error: " or
    // "Database error: " and the error; a full disk also names the device storage.
    static QString failureMessage(const QString &kind, const QString &error);
    // The first step of the fraction for a lesson looked at: processed / total × 0.9 + 0.01, held
    // between 0.05 and 0.95.
    static double progressFraction(qint64 processed, qint64 total);

    // For tests: the page's server client (its time-outs, before a request runs).
    ApiService &apiService() { return *_api; }

    // The flag a second start is refused by (launch claims it).
    BusyFlag _isSyncing;

signals:
    void changed();

protected:
    void didMount() override;

private:
    bool _isAfrikaans() const;
    void _setStatusMessage(const QString &message);
    // Replaces this page by the recovery screen with that message, while it is shown.
    void _handOverToRecovery(const QString &message);

    QString _statusMessage;
    double _percentage = 0;
    // A change of _percentage not yet announced to the view.
    bool m_percentageNoticePending = false;
    bool m_sessionExpired = false;
    std::unique_ptr<ApiService> _api;
};
