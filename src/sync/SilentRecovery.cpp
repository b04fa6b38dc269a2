/*
 * Runs the start-up repair without showing anything: it reads the student's grade and the
 * sync_recovery marker, hands the marker to a silent RecoveryPipeline and turns the pipeline's
 * Result into whether start-up may go on. No marker and "re_sync" yield true at once; a successful
 * dispatch first marks every sync event of the user done; a failed or unrun dispatch, or a
 * std::exception, yields false after one log line.
 */
#include "SilentRecovery.h"

#include "RecoveryPipeline.h"
#include "data/DatabaseHelper.h"
#include "foundation/AppContext.h"
#include "foundation/Errors.h"
#include "session/UserProvider.h"

QCoro::Task<bool> runSilentRecovery(AppContext &context, StillShown startupScreen, qint64 userId,
                                    UserProvider &userProvider) {
    RecoveryPipeline pipeline(context, RecoveryPipeline::Runner::Silent, startupScreen);
    try {
        // A missing grade is passed on unchanged; dispatch decides whether a stage needs it and
        // answers NotRun if so.
        const std::optional<QString> grade = userProvider.studentGrade();
        const std::optional<QVariantMap> marker = context.database().getSyncRecovery();
        if (!marker) {
            pipeline.log(QStringLiteral("No sync_recovery record found - no recovery needed"));
            co_return true;
        }
        const RecoveryPipeline::Result result = co_await pipeline.dispatch(*marker, userId, grade, userProvider);
        switch (result.kind) {
        case RecoveryPipeline::Result::Kind::ReSync: co_return true;
        case RecoveryPipeline::Result::Kind::Succeeded:
            // Marked only after Succeeded, so sync events of a repair that failed are left as they
            // were.
            co_await pipeline._setAllEventManagerStatusesToSuccess(userId);
            pipeline.log(QStringLiteral("Silent recovery completed successfully"));
            co_return true;
        case RecoveryPipeline::Result::Kind::StageFailed:
        case RecoveryPipeline::Result::Kind::NotRun: break;
        }
        pipeline.log(QStringLiteral("Silent recovery failed"));
        co_return false;
    } catch (const std::exception &e) {
        pipeline.log("Error during silent recovery: " + errorText(e));
        co_return false;
    }
}
