#pragma once

#include "foundation/BusyFlag.h"
#include "foundation/DialogService.h"
#include "foundation/Page.h"
#include "sync/VisibleRecovery.h"

#include <QCoro/QCoroTask>
#include <QString>

// The sync recovery screen: it replaces a lesson download that failed, repairs what the download
// left half-written (runVisibleRecovery), shows the progress as a percentage with a phase text, and
// ends in one dialog whose OK opens a fresh dashboard as the only screen. The user cannot leave it
// otherwise: it refuses the back action. errorMessage is the download's failure ("Fetch error: ...",
// "Database error: ...").
//
// The closing dialog by the repair's outcome:
//   rolled back or rebuilt, and the device storage is full -> storage full
//   rolled back ("lessons_sync_page", "useractivities_sync_page") -> sync failed, with errorMessage
//   rebuilt (day tasks, books index, day tracker)        -> recovery successful
//   a rollback stage failed                              -> sync failed, with errorMessage
//   a rebuild stage failed                               -> recovery failed, with that stage's text
//   an error outside the stages                          -> recovery failed, with the general text
//   nothing repaired (no user, no marker, "re_sync" or another name unknown here, no grade)
//                                                        -> nothing repaired, or storage full
// The last row has a dialog too: without one the screen would stay with no control and no way back.
class SyncRollbackPage : public Page, private RecoveryObserver {
    Q_OBJECT
    Q_PROPERTY(bool isRecovering READ isRecovering NOTIFY isRecoveringChanged)
    Q_PROPERTY(double percentage READ percentage NOTIFY progressChanged)
    // The percentage as shown: rounded to a whole number, followed by "%".
    Q_PROPERTY(QString percentText READ percentText NOTIFY progressChanged)
    Q_PROPERTY(QString phaseText READ phaseText NOTIFY progressChanged)
    Q_PROPERTY(bool isStorageFull READ isStorageFull CONSTANT)

public:
    SyncRollbackPage(AppContext &context, QString errorMessage);
    QString viewName() const override { return QStringLiteral("sync/SyncRollbackPage.qml"); }
    bool canGoBack() const override { return false; }
    QString errorMessage() const { return m_errorMessage; }

    bool isRecovering() const { return _isRecovering.isSet(); }
    double percentage() const { return _percentage; }
    QString percentText() const;
    QString phaseText() const { return _phaseText; }
    bool isStorageFull() const { return _isStorageFull; }
    bool isAfrikaans() const { return _isAfrikaans; }

    // Whether a download's failure message says the device storage is full ("storage is full",
    // "berging is vol" or "device storage", in any letter case).
    static bool saysStorageIsFull(const QString &message);

    // The repair and its closing dialog; runs once, after the screen's first frame. A second start
    // while one runs does nothing (launch(_isRecovering, ...)).
    QCoro::Task<> _performRecovery();
    // Shows the dialog that ends the repair and completes when it has closed.
    QCoro::Task<> _showClosingDialog(RecoveryOutcome outcome);

    // Sets the percentage, held between 0 and 100, and the phase text unless phaseText is empty.
    void _updatePercentage(const QString &phaseText, double percent);

    // The dialogs, in the language given. Each one's OK replaces the stack with a fresh dashboard;
    // none closes by a tap outside.
    DialogSpec recoveryFailedDialog(const QString &message, bool afrikaans) const;
    static DialogSpec recoverySuccessDialog(bool afrikaans);
    static DialogSpec syncFailedDialog(const QString &message, bool afrikaans);
    static DialogSpec storageFullDialog(bool afrikaans);
    static DialogSpec nothingRepairedDialog(const QString &message, bool afrikaans);

    BusyFlag _isRecovering{[this] { emit isRecoveringChanged(); }};

signals:
    void isRecoveringChanged();
    void progressChanged();

protected:
    void didMount() override;

private:
    void progress(int percent, const QString &phase) override { _updatePercentage(phase, percent); }
    // Shows the dialog; its OK, while this screen is shown, opens a fresh dashboard with nothing below.
    QCoro::Task<> _showDialogToDashboard(DialogSpec spec);

    QString m_errorMessage;
    bool _isAfrikaans = true;
    bool _isStorageFull = false;
    double _percentage = 0;
    QString _phaseText;
};
