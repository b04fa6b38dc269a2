/*
 * Runs the recovery screen's repair. It switches the wake lock on, reads the user id, grade and
 * marker, dispatches the marker through a visible RecoveryPipeline whose progress goes to the
 * observer only while the screen is shown, and maps the pipeline's Result to a RecoveryOutcome for
 * the screen's closing dialog. Each return after the lock goes on switches it off first.
 * setRecoveryWakeLock wraps the lock so that a failing enable or disable is only logged.
 */
#include "VisibleRecovery.h"

#include "data/DatabaseHelper.h"
#include "foundation/AppContext.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "platform/WakeLock.h"
#include "session/UserProvider.h"

#include <algorithm>

void setRecoveryWakeLock(WakeLock &wakeLock, bool on) {
    // Switched off only when on: the runner and the leaving screen both ask, and one line says it.
    if (!on && !wakeLock.isEnabled()) return;
    // A std::exception from enable or disable is caught and logged, so neither the runner nor the
    // leaving screen sees it.
    try {
        if (on)
            wakeLock.enable();
        else
            wakeLock.disable();
        zlog::line(on ? QStringLiteral("SyncRollbackPage: Wakelock ENABLED.")
                      : QStringLiteral("SyncRollbackPage: Wakelock DISABLED."));
    } catch (const std::exception &e) {
        zlog::line((on ? QStringLiteral("SyncRollbackPage: Failed to enable wakelock: ")
                       : QStringLiteral("SyncRollbackPage: Failed to disable wakelock: ")) +
                   errorText(e));
    }
}

namespace {

// Forwards progress to the screen while it is shown, held between 0 and 100.
RecoveryPipeline::Progress progressTo(StillShown screen, RecoveryObserver &observer) {
    return [screen, &observer](int percent, const QString &phase) {
        // The check runs on every call, so a stage reporting after the screen has gone reaches
        // nobody; 120 would arrive as 100.
        if (screen()) observer.progress(std::clamp(percent, 0, 100), phase);
    };
}

} // namespace

QCoro::Task<RecoveryOutcome> runVisibleRecovery(AppContext &context, StillShown screen, RecoveryObserver &observer) {
    using Kind = RecoveryOutcome::Kind;
    RecoveryOutcome outcome;
    // Returns the default outcome (NothingToDo, Afrikaans) without the wake lock ever being
    // switched on.
    if (!screen()) co_return outcome;

    WakeLock &wakeLock = context.wakeLock();
    setRecoveryWakeLock(wakeLock, true);
    UserProvider &user = context.userProvider();
    const bool afrikaans = prefersAfrikaans(user);
    outcome.afrikaans = afrikaans;
    const RecoveryPipeline::Progress progress = progressTo(screen, observer);
    RecoveryPipeline pipeline(context, RecoveryPipeline::Runner::Visible, screen, afrikaans, progress);
    // The Initializing phase text at 0% before anything is read; the later calls with an empty
    // phase keep it shown.
    progress(0, recovery_text::phase(RecoveryPhase::Initializing, afrikaans));

    // Where the run is, for the log line of an unexpected failure (the stack of its line).
    QString step = QStringLiteral("reading the signed-in user");
    try {
        const std::optional<qint64> userId = user.userId();
        const std::optional<QString> grade = user.studentGrade();
        if (!userId) {
            pipeline.log(QStringLiteral("Cannot perform recovery - user ID is null"));
            setRecoveryWakeLock(wakeLock, false);
            co_return outcome;
        }
        progress(0, QString());
        step = QStringLiteral("reading the recovery marker");
        const std::optional<QVariantMap> marker = context.database().getSyncRecovery();
        if (!marker) {
            pipeline.log(QStringLiteral("No sync_recovery record found"));
            setRecoveryWakeLock(wakeLock, false);
            co_return outcome;
        }
        progress(10, QString());
        // The step names the marker's stage, e.g. "running the recovery of books_indexes_page", so
        // the catch's log line says which dispatch threw.
        step = QStringLiteral("running the recovery of ") + marker->value(QStringLiteral("page_name")).toString();
        const RecoveryPipeline::Result result = co_await pipeline.dispatch(*marker, *userId, grade, user);
        switch (result.kind) {
        case RecoveryPipeline::Result::Kind::Succeeded:
            // 95 before the events are marked and 100 after; the percents between 10 and 95 come
            // from the pipeline's stages.
            progress(95, recovery_text::phase(RecoveryPhase::Finalizing, afrikaans));
            step = QStringLiteral("marking the sync events successful");
            co_await pipeline._setAllEventManagerStatusesToSuccess(*userId);
            progress(100, QString());
            // The marker alone decides between the two success outcomes: a rollback stage gives
            // RolledBack, the rebuild stages Rebuilt.
            outcome.kind = result.rollback ? Kind::RolledBack : Kind::Rebuilt;
            break;
        case RecoveryPipeline::Result::Kind::StageFailed:
            if (result.rollback) {
                outcome.kind = Kind::RollbackFailed;
            } else {
                outcome.kind = Kind::RebuildFailed;
                // A rollback failure carries no message because stageFailed has none for the
                // rollback stages; the screen shows the download's message instead.
                outcome.message = recovery_text::stageFailed(*result.stage, afrikaans);
            }
            break;
        case RecoveryPipeline::Result::Kind::ReSync:
        // Both leave the default NothingToDo; on this runner "re_sync" comes back as NotRun.
        case RecoveryPipeline::Result::Kind::NotRun: break;
        }
    } catch (const std::exception &e) {
        // The step tells where the run was: reading the user, reading the marker, dispatching or
        // marking the events.
        pipeline.log("Catastrophic error during recovery: " + errorText(e) + "\nat " + step);
        outcome.kind = Kind::Error;
        outcome.message = recovery_text::recoveryFailed(afrikaans);
    }
    // Reached after the switch and after the catch alike, so the lock is off before the outcome is
    // returned.
    setRecoveryWakeLock(wakeLock, false);
    co_return outcome;
}
