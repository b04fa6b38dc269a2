#pragma once

#include "RecoveryPipeline.h"
#include "foundation/StillShown.h"

#include <QCoro/QCoroTask>
#include <QString>

class AppContext;
class WakeLock;

// How the repair on the recovery screen ended. The screen turns it into its closing dialog.
struct RecoveryOutcome {
    enum class Kind {
        // Nothing was repaired and no dialog is due: no signed-in user id, no marker row, a stage name
        // that is unknown here ("re_sync" included), a missing grade, or the screen was not shown
        // when the runner started. The screen stays as it is.
        NothingToDo,
        // "lessons_sync_page" or "useractivities_sync_page" rolled back (marker now "re_sync").
        RolledBack,
        // The rebuild stages ran to their end (marker deleted).
        Rebuilt,
        // A rollback stage failed (marker unchanged).
        RollbackFailed,
        // The day-task, books-index or day-tracker stage failed (marker on that stage); message is
        // that stage's recovery-failed text.
        RebuildFailed,
        // Something outside the stages failed (reading the marker, the user record); message is the
        // general recovery-failed text.
        Error,
    };
    Kind kind = Kind::NothingToDo;
    // RebuildFailed and Error: the first paragraph of the recovery-failed dialog; empty otherwise.
    QString message;
    // The language the runner chose (the user's preferredlanguage "Afrikaans" or absent).
    bool afrikaans = true;
};

// What the recovery screen hears while the repair runs.
class RecoveryObserver {
public:
    virtual ~RecoveryObserver() = default;
    // percent 0 to 100 (never outside); phase is the text to show under it, or empty to keep the
    // one shown. Called synchronously from the runner, only while the screen is shown.
    virtual void progress(int percent, const QString &phase) = 0;
};

// The repair run by the recovery screen that replaces a failed lesson download: the same stages as
// at start-up, logged with "SyncRollbackPage: ", with progress reported to observer. It keeps the
// display awake while it works (switched off again before it yields) and marks the user's sync
// events done after a successful repair. It shows nothing itself and never throws.
//
// screen: the recovery screen; the stages stop when it is no longer shown. observer must live until
// the task ends (the screen itself, kept alive by its launch). A second run while one is going is
// the screen's to refuse (its running flag).
QCoro::Task<RecoveryOutcome> runVisibleRecovery(AppContext &context, StillShown screen, RecoveryObserver &observer);

// Switches the display's wake lock for the recovery screen and logs it ("SyncRollbackPage: Wakelock
// ENABLED." / "... DISABLED."); a failure is logged ("SyncRollbackPage: Failed to enable wakelock: "
// + error) and ignored. The runner uses it, and the screen when it goes away.
void setRecoveryWakeLock(WakeLock &wakeLock, bool on);
