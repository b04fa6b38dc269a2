#pragma once

#include "foundation/StillShown.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class AppContext;
class UserProvider;

// The stage names a synchronisation leaves in sync_recovery. The rebuild stages move the marker
// forward one by one (day tasks -> books index -> day tracker -> no row), so a repair cut short
// resumes at the stage that did not finish; the rollback stages leave "re_sync".
namespace recovery_page {
inline const QString kLessonsSync = QStringLiteral("lessons_sync_page");
inline const QString kUserActivitiesSync = QStringLiteral("useractivities_sync_page");
inline const QString kDayTaskCreation = QStringLiteral("daytask_creation_page");
inline const QString kBooksIndexes = QStringLiteral("books_indexes_page");
inline const QString kDayTrackerProcessing = QStringLiteral("daytracker_processing_page");
inline const QString kReSync = QStringLiteral("re_sync");
} // namespace recovery_page

// The phases the recovery screen names while the stages run.
enum class RecoveryPhase {
    Initializing,
    RollingBack,
    RecreatingTasks,
    RebuildingIndex,
    RecalculatingProgress,
    Finalizing
};

// The stages of the repair, for reporting which one failed.
enum class RecoveryStage {
    RollbackLessons,
    RollbackUserActivities,
    RecreateDayTasks,
    RecreateBooksIndex,
    RecalculateDayTracker
};

// The texts of the recovery screen, Afrikaans or English.
namespace recovery_text {
QString phase(RecoveryPhase phase, bool afrikaans);
// The recovery-failed message of a failed rebuild stage; empty for the rollback stages, which have none.
QString stageFailed(RecoveryStage stage, bool afrikaans);
// The recovery-failed message of an error outside the stages.
QString recoveryFailed(bool afrikaans);
} // namespace recovery_text

// Afrikaans when the user's preferredlanguage is "Afrikaans" or absent, English for any other value.
bool prefersAfrikaans(const UserProvider &user);

// The recovery pipeline, shared by the silent runner at start-up and the recovery screen: the stages
// and the dispatch by marker. Every stage logs with the runner's prefix, yields true (done) or false
// (failed) and never throws. The silent runner logs a start line per stage; the visible one reports
// progress and a phase text instead.
//
// The stages stop when the runner's screen is no longer shown: a rebuild stage cut short that way
// writes nothing and fails, so the marker stays on it and the next run does it again in full (a
// partial rebuild with the marker moved on would never be completed).
class RecoveryPipeline {
public:
    // percent 0 to 100; phase empty keeps the phase shown.
    using Progress = std::function<void(int percent, const QString &phase)>;

    // How the dispatch ended.
    struct Result {
        enum class Kind {
            Succeeded,   // the stages of the marker all succeeded
            ReSync,      // "re_sync" on the silent runner: nothing to do, start-up goes on
            StageFailed, // a stage failed; stage says which
            NotRun,      // unknown name (the visible runner includes "re_sync") or missing grade
        };
        Kind kind;
        // The last stage run (Succeeded) or the stage that failed (StageFailed).
        std::optional<RecoveryStage> stage;
        // Whether the marker named a rollback stage ("lessons_sync_page", "useractivities_sync_page").
        bool rollback = false;
    };

    enum class Runner { Silent, Visible };

    // progress: only for the visible runner; afrikaans chooses its phase texts.
    RecoveryPipeline(AppContext &context, Runner runner, StillShown screen, bool afrikaans = true,
                     Progress progress = {});

    // "StartupLoadingPage: " or "SyncRollbackPage: ".
    QString prefix() const;
    void log(const QString &text) const;

    // Runs the stages the marker row asks for. Reading the marker is the runner's, and so are the
    // event marking and the outcome.
    QCoro::Task<Result> dispatch(QVariantMap marker, qint64 userId, std::optional<QString> grade,
                                 UserProvider &userProvider);

    QCoro::Task<bool> _rollbackLessons();
    QCoro::Task<bool> _rollbackUserActivities();
    QCoro::Task<bool> _recreateDayTasks(qint64 userId, QString grade);
    QCoro::Task<bool> _recreateBooksIndex();
    QCoro::Task<bool> _recalculateDayTracker(qint64 userId, QString grade, UserProvider &userProvider);
    // Every sync event of the user ends at "2", through a fresh event holder; a failure is logged
    // and does not undo the repair.
    QCoro::Task<> _setAllEventManagerStatusesToSuccess(qint64 userId);

    // Lessons read per step of the day-task rebuild, between event-loop turns.
    static constexpr int kLessonChunk = 1000;
    // Books index entries written per step.
    static constexpr int kIndexChunk = 1000;

private:
    // Silent: logs the stage's start line. Visible: reports the percent and the phase.
    void stageStarted(int percent, RecoveryPhase phase, const QString &silentLine);
    void progress(int percent);
    // Lets the event loop run (the screen redraws) and tells whether the screen is still shown.
    QCoro::Task<bool> nextTurn();

    AppContext &m_context;
    Runner m_runner;
    StillShown m_screen;
    bool m_afrikaans;
    Progress m_progress;
};
