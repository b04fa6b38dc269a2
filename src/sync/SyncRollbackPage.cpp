/*
 * Implements the recovery screen. The constructor fixes the language, the storage-full flag and
 * the first phase text; didMount launches _performRecovery, which runs runVisibleRecovery with the
 * page as its own RecoveryObserver, so progress arrives through _updatePercentage and the two
 * progress signals. When the repair ends, one closing dialog is chosen from the outcome, and its
 * OK replaces the navigation stack with the dashboard. mounted() is checked before each step that
 * touches the screen, because the page can be gone while a coroutine is suspended.
 */
#include "SyncRollbackPage.h"

#include "foundation/AppContext.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "foundation/StillShown.h"
#include "platform/WakeLock.h"
#include "session/UserProvider.h"

#include <algorithm>
#include <cmath>

namespace {

// Both the id of the dialogs' one button and the answer _showDialogToDashboard compares against; a
// dialog whose OK had another id would never open the dashboard.
const QString kOk = QStringLiteral("ok");

// The recovery screen's dialogs: a bold title and one bold "OK" in the deep violet of the start-up
// screen's dialogs, which share this look; none closes by a tap outside.
DialogSpec dialog(QString title, QString body) {
    return DialogSpec{.title = std::move(title),
                      .body = std::move(body),
                      .buttons = {{kOk, QStringLiteral("OK")}},
                      .defaultButton = kOk,
                      .dismissible = false,
                      .variant = QStringLiteral("startup")};
}

// The download's message, then a blank line and the advice; the advice alone without a message.
QString messageThen(const QString &message, const QString &advice) {
    // Example: message "Fetch error: timeout" and advice "Please try again to synchronise." give
    // "Fetch error: timeout", a blank line, then the advice; an empty message gives the advice
    // alone.
    return message.isEmpty() ? advice : message + QStringLiteral("\n\n") + advice;
}

} // namespace

SyncRollbackPage::SyncRollbackPage(AppContext &context, QString errorMessage)
    : Page(context), m_errorMessage(std::move(errorMessage)) {
    // Both flags are read once here; isStorageFull is a CONSTANT property, so the view never sees
    // it change.
    _isAfrikaans = prefersAfrikaans(context.userProvider());
    _isStorageFull = saysStorageIsFull(m_errorMessage);
    _phaseText = recovery_text::phase(RecoveryPhase::Initializing, _isAfrikaans);
    // The display may sleep again once the screen is gone, whatever the repair is doing.
    connect(this, &Page::mountedChanged, this, [this] {
        // setRecoveryWakeLock ignores an off request while the lock is not enabled, so leaving
        // after the runner has already switched it off logs nothing a second time.
        if (!mounted()) setRecoveryWakeLock(this->context().wakeLock(), false);
    });
}

bool SyncRollbackPage::saysStorageIsFull(const QString &message) {
    // Lowercased once so each substring match ignores letter case: "Device Storage exceeded"
    // matches through "device storage".
    const QString lower = message.toLower();
    return lower.contains(QLatin1String("storage is full")) || lower.contains(QLatin1String("berging is vol")) ||
           lower.contains(QLatin1String("device storage"));
}

// std::lround rounds halves away from zero: 42.5 shows as "43%", 99.6 as "100%".
QString SyncRollbackPage::percentText() const { return QString::number(std::lround(_percentage)) + QLatin1Char('%'); }

void SyncRollbackPage::_updatePercentage(const QString &phaseText, double percent) {
    // Reports that arrive after the screen has gone are dropped, so no signal is emitted by a page
    // that is leaving.
    if (!mounted()) return;
    // NaN is mapped to 0 first because std::clamp would pass it through unchanged; otherwise 120
    // becomes 100 and -3 becomes 0.
    _percentage = std::isnan(percent) ? 0.0 : std::clamp(percent, 0.0, 100.0);
    if (!phaseText.isEmpty()) _phaseText = phaseText;
    emit progressChanged();
}

void SyncRollbackPage::didMount() {
    // didMount runs after the first frame, so the screen shows before the repair starts.
    launch(_isRecovering, &SyncRollbackPage::_performRecovery);
}

QCoro::Task<> SyncRollbackPage::_performRecovery() {
    // The page can be unmounted between the launch and the first run of this coroutine.
    if (!mounted()) co_return;
    RecoveryObserver &observer = *this;
    // StillShown(*this) is what the stages poll to stop their loops once this page leaves; the
    // page is also the observer through its private base.
    const RecoveryOutcome outcome = co_await runVisibleRecovery(context(), StillShown(*this), observer);
    // The repair is over (the wake lock is off again) before its dialog opens.
    _isRecovering.set(false);
    // The dialog opens only if the page is still shown after the repair; otherwise the run ends
    // silently.
    if (!mounted()) co_return;
    co_await _showClosingDialog(outcome);
}

QCoro::Task<> SyncRollbackPage::_showClosingDialog(RecoveryOutcome outcome) {
    using Kind = RecoveryOutcome::Kind;
    // The language the runner chose is used, not _isAfrikaans, although both come from
    // prefersAfrikaans.
    const bool afrikaans = outcome.afrikaans;
    // Chosen before the await: a temporary made inside a co_await expression is not safe with g++ 12.
    DialogSpec spec;
    switch (outcome.kind) {
    case Kind::RolledBack:
        // Storage-full takes precedence only for the outcomes where nothing failed (rolled back,
        // rebuilt, nothing to do); the failure outcomes always show their own dialog.
        spec = _isStorageFull ? storageFullDialog(afrikaans) : syncFailedDialog(m_errorMessage, afrikaans);
        break;
    case Kind::Rebuilt: spec = _isStorageFull ? storageFullDialog(afrikaans) : recoverySuccessDialog(afrikaans); break;
    case Kind::RollbackFailed: spec = syncFailedDialog(m_errorMessage, afrikaans); break;
    case Kind::RebuildFailed:
    // outcome.message is the text the runner set: the failed stage's text for RebuildFailed, the
    // general text for Error.
    case Kind::Error: spec = recoveryFailedDialog(outcome.message, afrikaans); break;
    case Kind::NothingToDo:
        spec = _isStorageFull ? storageFullDialog(afrikaans) : nothingRepairedDialog(m_errorMessage, afrikaans);
        break;
    }
    co_await _showDialogToDashboard(std::move(spec));
}

QCoro::Task<> SyncRollbackPage::_showDialogToDashboard(DialogSpec spec) {
    if (!mounted()) co_return;
    const QString answer = co_await showDialog(std::move(spec));
    // Only the OK answer navigates, and only while this page is still shown; replaceAllNamed
    // leaves the dashboard with nothing below it.
    if (answer == kOk && mounted()) context().navigator().replaceAllNamed(routes::kDashboard);
}

DialogSpec SyncRollbackPage::recoveryFailedDialog(const QString &message, bool afrikaans) const {
    // Not static, unlike the other dialogs, because the support address comes from
    // context().settings(); the outcome's message becomes the body.
    DialogSpec spec = dialog(afrikaans ? QStringLiteral("Herstel Misluk") : QStringLiteral("Recovery Failed"), message);
    const QString email = context().settings().supportEmail;
    const QStringList support =
        afrikaans ? QStringList{QStringLiteral("Kontak asseblief ZUV tegniese ondersteuning:"), QString(),
                                QStringLiteral("E-pos: ") + email, QStringLiteral("Telefoon: +27 XX XXX XXXX")}
                  : QStringList{QStringLiteral("Please contact ZUV technical support:"), QString(),
                                QStringLiteral("Email: ") + email, QStringLiteral("Phone: +27 XX XXX XXXX")};
    // The empty entry in the list becomes a blank line between the introduction and the contact
    // lines once joined with newlines.
    spec.extra.insert(QStringLiteral("footnote"), support.join(QLatin1Char('\n')));
    return spec;
}

DialogSpec SyncRollbackPage::recoverySuccessDialog(bool afrikaans) {
    return afrikaans
               ? dialog(QStringLiteral("Sinkronisasie Voltooi"), QStringLiteral("Sinkronisasie het suksesvol voltooi!"))
               : dialog(QStringLiteral("Sync Completed"), QStringLiteral("Synchronization completed successfully!"));
}

// Shared by a finished rollback and a failed one; both put the download's own message above the
// advice.
DialogSpec SyncRollbackPage::syncFailedDialog(const QString &message, bool afrikaans) {
    return afrikaans ? dialog(QStringLiteral("Sinkronisering Misluk"),
                              messageThen(message, QStringLiteral("Probeer asseblief weer om te sinkroniseer.")))
                     : dialog(QStringLiteral("Sync Failed"),
                              messageThen(message, QStringLiteral("Please try again to synchronise.")));
}

DialogSpec SyncRollbackPage::storageFullDialog(bool afrikaans) {
    return afrikaans ? dialog(QStringLiteral("Berging vol"),
                              QStringLiteral("Jou toestel se berging is vol. Maak asseblief spasie vry en probeer "
                                             "weer om te sinkroniseer."))
                     : dialog(QStringLiteral("Storage full"),
                              QStringLiteral("Your device storage is full. Please free up space and retry to "
                                             "synchronise."));
}

// Same title as the sync-failed dialog; only the advice says that nothing was repaired.
DialogSpec SyncRollbackPage::nothingRepairedDialog(const QString &message, bool afrikaans) {
    return afrikaans
               ? dialog(QStringLiteral("Sinkronisering Misluk"),
                        messageThen(message, QStringLiteral("Niks is herstel nie. Probeer asseblief weer om te "
                                                            "sinkroniseer.")))
               : dialog(QStringLiteral("Sync Failed"),
                        messageThen(message, QStringLiteral("Nothing was repaired. Please try again to synchronise.")));
}
