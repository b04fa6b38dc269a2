#pragma once

#include "foundation/DialogService.h"
#include "foundation/Page.h"

#include <QCoro/QCoroTask>

class UserProvider;

// The first screen, under "/". It shows the logo while the application state is restored from the
// device (sync tracks, the cached user and token, events, the repair of an interrupted download,
// the day tracker and the day's tasks), then replaces itself by the home of the cached user's role,
// or by the sign-in screen. A cached user reaches a dashboard without the server.
class StartupLoadingPage : public Page {
    Q_OBJECT

public:
    explicit StartupLoadingPage(AppContext &context) : Page(context) {}
    QString viewName() const override { return QStringLiteral("startup/StartupLoadingPage.qml"); }
    bool canGoBack() const override { return false; }

    // The whole start-up sequence; runs once, after the screen's first frame.
    QCoro::Task<> _initializeAppDataAndNavigate();
    // Loads every sync track into SyncInfoProvider; a failure is logged and start-up goes on.
    QCoro::Task<> _loadSyncInformation();
    // Repairs an interrupted synchronisation without asking. Yields whether start-up may go on; when
    // not, the recovery-failed dialog has been shown (while this screen was).
    QCoro::Task<bool> _performSilentRecovery(qint64 userId, UserProvider *userProvider);
    // Shows the recovery-failed dialog and completes when it closes; its OK leads to the sign-in
    // screen while this screen is still shown.
    QCoro::Task<> _showRecoveryFailedDialog(QString message);

    // The recovery-failed dialog in the user's language (Afrikaans, or English).
    static DialogSpec recoveryFailedDialog(const QString &message, bool afrikaans);

protected:
    void didMount() override;

private:
    // Afrikaans when the cached user's preferred language is "Afrikaans" or missing.
    bool _isAfrikaans() const;
};
