#include "RecoveryPipeline.h"

#include "data/DatabaseHelper.h"
#include "data/RowMaps.h"
#include "foundation/AppContext.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "session/EventManagerProvider.h"
#include "session/SyncInfoProvider.h"
#include "session/UserProvider.h"

#include <QCoroTimer>
#include <algorithm>
#include <array>
#include <chrono>

namespace recovery_text {

QString phase(RecoveryPhase phase, bool afrikaans) {
    switch (phase) {
    case RecoveryPhase::Initializing:
        return afrikaans ? QStringLiteral("Inisialiseer herstel...") : QStringLiteral("Initializing recovery...");
    case RecoveryPhase::RollingBack:
        return afrikaans ? QStringLiteral("Terugrol data...") : QStringLiteral("Rolling back data...");
    case RecoveryPhase::RecreatingTasks:
        return afrikaans ? QStringLiteral("Herskep take...") : QStringLiteral("Recreating tasks...");
    case RecoveryPhase::RebuildingIndex:
        return afrikaans ? QStringLiteral("Herbou indeks...") : QStringLiteral("Rebuilding index...");
    case RecoveryPhase::RecalculatingProgress:
        return afrikaans ? QStringLiteral("Herbereken vordering...") : QStringLiteral("Recalculating progress...");
    case RecoveryPhase::Finalizing:
        return afrikaans ? QStringLiteral("Voltooi herstel...") : QStringLiteral("Finalizing recovery...");
    }
    return {};
}

QString stageFailed(RecoveryStage stage, bool afrikaans) {
    switch (stage) {
    case RecoveryStage::RecreateDayTasks:
        return afrikaans ? QStringLiteral("Dagtaak herskepping het misluk. Kontak asseblief ZUV ondersteuning.")
                         : QStringLiteral("DayTask recreation failed. Please contact ZUV support.");
    case RecoveryStage::RecreateBooksIndex:
        return afrikaans ? QStringLiteral("Boekindeks herskepping het misluk. Kontak asseblief ZUV ondersteuning.")
                         : QStringLiteral("Books index recreation failed. Please contact ZUV support.");
    case RecoveryStage::RecalculateDayTracker:
        return afrikaans ? QStringLiteral("Dagspoorder herberekening het misluk. Kontak asseblief ZUV ondersteuning.")
                         : QStringLiteral("DayTracker recalculation failed. Please contact ZUV support.");
    case RecoveryStage::RollbackLessons:
    case RecoveryStage::RollbackUserActivities: break;
    }
    return {};
}

QString recoveryFailed(bool afrikaans) {
    return afrikaans ? QStringLiteral("Herstel het misluk. Kontak asseblief ZUV ondersteuning.")
                     : QStringLiteral("Recovery failed. Please contact ZUV support.");
}

} // namespace recovery_text

bool prefersAfrikaans(const UserProvider &user) {
    const QVariant language =
        user.userData() ? user.userData()->value(QStringLiteral("preferredlanguage")) : QVariant();
    return rowmaps::isNull(language) || language.toString() == QLatin1String("Afrikaans");
}

namespace {

// Lessons deleted per step of the rollback (about 20 ms of work each on a slow machine).
constexpr int kRollbackStep = 500;

// A day task key: activitiesday and lessonssubject (user and grade are the rebuild's own).
using DayTaskKey = QPair<QString, QString>;

// The decimal text of a stored day number (an integer column; other stored values as their text).
QString dayText(const QVariant &daynr) {
    if (rowmaps::isInteger(daynr)) return QString::number(daynr.toLongLong());
    return daynr.toString();
}

// A value as SQLite orders it: null first, then numbers by value, then text and blobs by their bytes.
struct SqlOrderValue {
    int rank = 0; // 0 null, 1 number, 2 text, 3 blob
    double number = 0;
    qint64 integer = 0;
    bool isInteger = true;
    QByteArray bytes;

    explicit SqlOrderValue(const QVariant &value) {
        if (rowmaps::isNull(value)) return;
        if (rowmaps::isInteger(value)) {
            rank = 1;
            integer = value.toLongLong();
        } else if (value.typeId() == QMetaType::Double) {
            rank = 1;
            isInteger = false;
            number = value.toDouble();
        } else if (value.typeId() == QMetaType::QByteArray) {
            rank = 3;
            bytes = value.toByteArray();
        } else {
            rank = 2;
            bytes = value.toString().toUtf8();
        }
    }
    friend bool operator<(const SqlOrderValue &a, const SqlOrderValue &b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.rank == 1) {
            if (a.isInteger && b.isInteger) return a.integer < b.integer;
            return (a.isInteger ? double(a.integer) : a.number) < (b.isInteger ? double(b.integer) : b.number);
        }
        return a.bytes < b.bytes;
    }
};

struct IndexEntry {
    // subject, grade, chapter number, sub-chapter number, part number
    std::array<SqlOrderValue, 5> order;
    QVariantMap entry;
};

// The identity of a source row as DISTINCT sees it: every selected column, its type and its value.
QByteArray distinctKey(const QVariantMap &row) {
    QByteArray key;
    for (const QString &column : DatabaseHelper::bookIndexSourceColumns()) {
        const QVariant value = row.value(column);
        if (rowmaps::isNull(value)) {
            key += "n;";
        } else if (rowmaps::isInteger(value)) {
            key += 'i' + QByteArray::number(value.toLongLong()) + ';';
        } else if (value.typeId() == QMetaType::Double) {
            key += 'r' + QByteArray::number(value.toDouble(), 'g', 17) + ';';
        } else {
            const QByteArray bytes =
                value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
            key +=
                (value.typeId() == QMetaType::QByteArray ? 'b' : 't') + QByteArray::number(bytes.size()) + ':' + bytes;
        }
    }
    return key;
}

// A books index entry: the lesson's columns of the same name, and its grade as student_grade.
IndexEntry indexEntry(const QVariantMap &row) {
    static const QStringList copied{
        QStringLiteral("lessonpartnr"),    QStringLiteral("lessonsubject"),      QStringLiteral("chapter_number"),
        QStringLiteral("chapter_name"),    QStringLiteral("sub_chapter_number"), QStringLiteral("sub_chapter_name"),
        QStringLiteral("section_number"),  QStringLiteral("section_name"),       QStringLiteral("subsection_number"),
        QStringLiteral("subsection_name"), QStringLiteral("lessonpartid")};
    IndexEntry entry{{SqlOrderValue(row.value(QStringLiteral("lessonsubject"))),
                      SqlOrderValue(row.value(QStringLiteral("studentgrade"))),
                      SqlOrderValue(row.value(QStringLiteral("chapter_number"))),
                      SqlOrderValue(row.value(QStringLiteral("sub_chapter_number"))),
                      SqlOrderValue(row.value(QStringLiteral("lessonpartnr")))},
                     {}};
    for (const QString &key : copied)
        entry.entry.insert(key, row.value(key));
    entry.entry.insert(QStringLiteral("student_grade"), row.value(QStringLiteral("studentgrade")));
    return entry;
}

} // namespace

RecoveryPipeline::RecoveryPipeline(AppContext &context, Runner runner, StillShown screen, bool afrikaans,
                                   Progress progress)
    : m_context(context), m_runner(runner), m_screen(std::move(screen)), m_afrikaans(afrikaans),
      m_progress(std::move(progress)) {}

QString RecoveryPipeline::prefix() const {
    return m_runner == Runner::Silent ? QStringLiteral("StartupLoadingPage: ") : QStringLiteral("SyncRollbackPage: ");
}

void RecoveryPipeline::log(const QString &text) const { zlog::line(prefix() + text); }

void RecoveryPipeline::stageStarted(int percent, RecoveryPhase phase, const QString &silentLine) {
    if (m_runner == Runner::Silent)
        log(silentLine);
    else if (m_progress)
        m_progress(percent, recovery_text::phase(phase, m_afrikaans));
}

void RecoveryPipeline::progress(int percent) {
    if (m_runner == Runner::Visible && m_progress) m_progress(percent, QString());
}

QCoro::Task<bool> RecoveryPipeline::nextTurn() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return m_screen();
}

QCoro::Task<RecoveryPipeline::Result> RecoveryPipeline::dispatch(QVariantMap marker, qint64 userId,
                                                                 std::optional<QString> grade,
                                                                 UserProvider &userProvider) {
    using Kind = Result::Kind;
    const QString pageName = marker.value(QStringLiteral("page_name")).toString();
    const QVariant flag = marker.value(QStringLiteral("lessons_to_download"));
    const bool lessonsToDownload = rowmaps::isInteger(flag) && flag.toLongLong() == 1;
    log((m_runner == Runner::Silent ? QStringLiteral("Recovery needed for page: ")
                                    : QStringLiteral("Recovery for page: ")) +
        pageName + ", lessonsToDownload: " + (lessonsToDownload ? "true" : "false"));

    // A grade of empty text is as missing as none: the rebuild would read no lessons and then
    // write a day tracker computed from nothing.
    const bool hasGrade = grade && !grade->isEmpty();
    const QString gradeText = grade.value_or(QString());

    if (pageName == recovery_page::kLessonsSync) {
        const bool done = co_await _rollbackLessons();
        co_return Result{done ? Kind::Succeeded : Kind::StageFailed, RecoveryStage::RollbackLessons, true};
    }
    if (pageName == recovery_page::kUserActivitiesSync) {
        const bool done = co_await _rollbackUserActivities();
        co_return Result{done ? Kind::Succeeded : Kind::StageFailed, RecoveryStage::RollbackUserActivities, true};
    }
    if (pageName == recovery_page::kDayTaskCreation) {
        if (!hasGrade) {
            log(QStringLiteral("Cannot recreate daytasks - student grade is null"));
            co_return Result{Kind::NotRun, std::nullopt, false};
        }
        if (!co_await _recreateDayTasks(userId, gradeText))
            co_return Result{Kind::StageFailed, RecoveryStage::RecreateDayTasks, false};
        if (!co_await _recreateBooksIndex())
            co_return Result{Kind::StageFailed, RecoveryStage::RecreateBooksIndex, false};
        if (!co_await _recalculateDayTracker(userId, gradeText, userProvider))
            co_return Result{Kind::StageFailed, RecoveryStage::RecalculateDayTracker, false};
        co_return Result{Kind::Succeeded, RecoveryStage::RecalculateDayTracker, false};
    }
    if (pageName == recovery_page::kBooksIndexes) {
        if (!hasGrade) {
            log(QStringLiteral("Cannot continue - student grade is null"));
            co_return Result{Kind::NotRun, std::nullopt, false};
        }
        if (!co_await _recreateBooksIndex())
            co_return Result{Kind::StageFailed, RecoveryStage::RecreateBooksIndex, false};
        if (!co_await _recalculateDayTracker(userId, gradeText, userProvider))
            co_return Result{Kind::StageFailed, RecoveryStage::RecalculateDayTracker, false};
        co_return Result{Kind::Succeeded, RecoveryStage::RecalculateDayTracker, false};
    }
    if (pageName == recovery_page::kDayTrackerProcessing) {
        if (!hasGrade) {
            log(QStringLiteral("Cannot recalculate daytracker - student grade is null"));
            co_return Result{Kind::NotRun, std::nullopt, false};
        }
        if (!co_await _recalculateDayTracker(userId, gradeText, userProvider))
            co_return Result{Kind::StageFailed, RecoveryStage::RecalculateDayTracker, false};
        co_return Result{Kind::Succeeded, RecoveryStage::RecalculateDayTracker, false};
    }
    if (pageName == recovery_page::kReSync && m_runner == Runner::Silent) {
        log(QStringLiteral("sync_recovery marked as re_sync - user needs to manually sync"));
        co_return Result{Kind::ReSync, std::nullopt, false};
    }
    log("Unknown page_name: " + pageName);
    co_return Result{Kind::NotRun, std::nullopt, false};
}

QCoro::Task<bool> RecoveryPipeline::_rollbackLessons() {
    try {
        stageStarted(10, RecoveryPhase::RollingBack, QStringLiteral("Rolling back lessons"));
        DatabaseHelper &db = m_context.database();
        // The cursor the download saved at its last checkpoint: what came in after it is deleted, so
        // the next download fetches it again. Without a saved cursor nothing is deleted.
        const std::optional<QString> threshold = m_context.syncInfoProvider().getLastSyncDate();
        if (threshold && !threshold->isEmpty()) {
            // In steps with an event-loop turn between them: deleting a whole download's lessons
            // (and their index entries) at once holds the UI thread too long. A rollback cut short
            // leaves the marker, and the next one deletes the rest.
            int count = 0;
            for (;;) {
                const int step = db.rollbackLessonsAfterFailedSync(*threshold, kRollbackStep);
                count += step;
                if (step < kRollbackStep) break;
                if (!co_await nextTurn()) {
                    log(QStringLiteral("Recovery stopped - screen no longer shown"));
                    co_return false;
                }
            }
            log("Lessons rolled back. " + QString::number(count) + " records deleted.");
        }
        progress(30);
        db.upsertSyncRecovery(recovery_page::kReSync);
        log(QStringLiteral("sync_recovery updated to re_sync for lessons"));
        co_return true;
    } catch (const std::exception &e) {
        log("Error rolling back lessons: " + errorText(e));
        co_return false;
    }
}

QCoro::Task<bool> RecoveryPipeline::_rollbackUserActivities() {
    try {
        stageStarted(10, RecoveryPhase::RollingBack, QStringLiteral("Rolling back useractivities"));
        DatabaseHelper &db = m_context.database();
        db.rollbackSafeSync();
        log(QStringLiteral("UserActivities staging table cleared"));
        progress(30);
        db.upsertSyncRecovery(recovery_page::kReSync);
        log(QStringLiteral("sync_recovery updated to re_sync for useractivities"));
        co_return true;
    } catch (const std::exception &e) {
        log("Error rolling back useractivities: " + errorText(e));
        co_return false;
    }
}

QCoro::Task<bool> RecoveryPipeline::_recreateDayTasks(qint64 userId, QString grade) {
    try {
        stageStarted(30, RecoveryPhase::RecreatingTasks, QStringLiteral("Recreating daytasks"));
        DatabaseHelper &db = m_context.database();
        db.rollbackSafeSync();
        log(QStringLiteral("DayTasks staging table cleared"));

        // One day task per day and subject that has none: the keys already there are read once,
        // the lessons in chunks with an event-loop turn between chunks, and the new tasks are staged
        // in one transaction. The first lesson of a key, in the order a plain read of the lessons
        // returns them (by syncfilterdate, then row id, the null dates first), gives its end date and
        // number of parts.
        QSet<DayTaskKey> taken = db.readDayTaskKeys(userId, grade);
        QList<QVariantMap> staged;
        bool anyLesson = false;
        std::optional<DatabaseHelper::DayTaskSource> after;
        for (;;) {
            const QList<DatabaseHelper::DayTaskSource> lessons =
                db.readDayTaskSources(userId, grade, after ? &*after : nullptr, kLessonChunk);
            if (lessons.isEmpty()) break;
            anyLesson = true;
            for (const DatabaseHelper::DayTaskSource &lesson : lessons) {
                if (rowmaps::isNull(lesson.daynr) || rowmaps::isNull(lesson.lessonsubject) ||
                    rowmaps::isNull(lesson.studentgrade) || rowmaps::isNull(lesson.enddate) ||
                    rowmaps::isNull(lesson.amountoflessonparts))
                    continue;
                const QString day = dayText(lesson.daynr);
                const QString subject = lesson.lessonsubject.toString();
                // The lessons were read for this grade, so the key's grade is the rebuild's.
                if (taken.contains({day, subject})) continue;
                taken.insert({day, subject});
                staged.append({{QStringLiteral("userid"), userId},
                               {QStringLiteral("activitiesday"), day},
                               {QStringLiteral("studentgrade"), lesson.studentgrade},
                               {QStringLiteral("activitystatus"), QStringLiteral("0")},
                               {QStringLiteral("lessonsenddate"), lesson.enddate},
                               {QStringLiteral("lessonssubject"), lesson.lessonsubject},
                               {QStringLiteral("amountofparts"), lesson.amountoflessonparts},
                               {QStringLiteral("sync_status"), QStringLiteral("pending_creation")}});
            }
            after = lessons.last();
            if (lessons.size() < kLessonChunk) break;
            if (!co_await nextTurn()) {
                log(QStringLiteral("Recovery stopped - screen no longer shown"));
                co_return false;
            }
        }
        if (!anyLesson) {
            log(QStringLiteral("No lessons found for DayTask creation"));
            progress(50);
            co_return true;
        }
        if (!staged.isEmpty()) {
            const QString sessionId = QString::number(m_context.clock().now().toMSecsSinceEpoch());
            db.stageUserActivitiesSafeSync(staged, sessionId);
            db.commitSafeSyncToUserActivities();
            log(QStringLiteral("DayTasks recreated and committed"));
        }
        progress(50);
        db.upsertSyncRecovery(recovery_page::kBooksIndexes);
        log(QStringLiteral("sync_recovery updated to books_indexes_page"));
        co_return true;
    } catch (const std::exception &e) {
        log("Error recreating DayTasks: " + errorText(e));
        co_return false;
    }
}

QCoro::Task<bool> RecoveryPipeline::_recreateBooksIndex() {
    try {
        stageStarted(50, RecoveryPhase::RebuildingIndex, QStringLiteral("Recreating books index"));
        DatabaseHelper &db = m_context.database();
        // The index-worthy lessons, each distinct combination once, in the order of subject, grade,
        // chapter number, sub-chapter number and part number: read in chunks of row ids (the table
        // holds every page's html, so one read of it all would hold the event loop too long), with
        // repeats dropped and the order made here.
        static const QStringList required{QStringLiteral("chapter_name"), QStringLiteral("studentgrade"),
                                          QStringLiteral("lessonsubject"), QStringLiteral("lessonpartid")};
        QSet<QByteArray> seen;
        QList<IndexEntry> entries;
        // Where each chunk's entries end: every chunk is sorted as it is read, and the sorted runs are
        // merged afterwards, a round of merges per step (one sort of them all would hold the event loop).
        QList<qsizetype> runEnds;
        const auto byOrder = [](const IndexEntry &a, const IndexEntry &b) { return a.order < b.order; };
        bool anyRow = false;
        qint64 afterId = 0;
        for (;;) {
            const QList<QVariantMap> rows = db.readBookIndexSources(afterId, kLessonChunk);
            if (rows.isEmpty()) break;
            const qsizetype runStart = entries.size();
            for (const QVariantMap &row : rows) {
                anyRow = true;
                QByteArray key = distinctKey(row);
                if (seen.contains(key)) continue;
                seen.insert(std::move(key));
                const bool complete = std::all_of(required.begin(), required.end(), [&](const QString &key) {
                    const QVariant value = row.value(key);
                    return !rowmaps::isNull(value) && !value.toString().isEmpty();
                });
                if (complete) entries.append(indexEntry(row));
            }
            if (entries.size() > runStart) {
                std::stable_sort(entries.begin() + runStart, entries.end(), byOrder);
                runEnds.append(entries.size());
            }
            afterId = rows.last().value(QStringLiteral("id")).toLongLong();
            if (rows.size() < kLessonChunk) break;
            if (!co_await nextTurn()) {
                log(QStringLiteral("Recovery stopped - screen no longer shown"));
                co_return false;
            }
        }
        if (!anyRow) {
            log(QStringLiteral("No lesson data found to build book index"));
            progress(70);
            co_return true;
        }
        if (!co_await nextTurn()) {
            log(QStringLiteral("Recovery stopped - screen no longer shown"));
            co_return false;
        }
        seen = {};
        // Adjacent runs merged pairwise, the earlier run first, so equal entries keep their read order
        // as one stable sort of them all would; a round of merges per step.
        while (runEnds.size() > 1) {
            QList<qsizetype> merged;
            qsizetype start = 0;
            for (qsizetype i = 0; i < runEnds.size(); i += 2) {
                if (i + 1 < runEnds.size()) {
                    std::inplace_merge(entries.begin() + start, entries.begin() + runEnds[i],
                                       entries.begin() + runEnds[i + 1], byOrder);
                    start = runEnds[i + 1];
                } else {
                    start = runEnds[i];
                }
                merged.append(start);
            }
            runEnds = std::move(merged);
            if (!co_await nextTurn()) {
                log(QStringLiteral("Recovery stopped - screen no longer shown"));
                co_return false;
            }
        }

        db.clearAllBooksIndex();
        // Written in chunks, one transaction each. A stop half-way leaves the marker on this stage,
        // so the next run clears the index and writes it again in full.
        const QString createdAt = m_context.clock().nowIsoString();
        for (qsizetype from = 0; from < entries.size(); from += kIndexChunk) {
            if (from > 0 && !co_await nextTurn()) {
                log(QStringLiteral("Recovery stopped - screen no longer shown"));
                co_return false;
            }
            // Moved out, so each chunk's maps are freed with it: freeing them all at the end of the
            // stage would hold the event loop as long as the whole read did.
            QList<QVariantMap> chunk;
            chunk.reserve(kIndexChunk);
            for (qsizetype i = from; i < std::min(entries.size(), from + kIndexChunk); ++i)
                chunk.append(std::move(entries[i].entry));
            db.insertBooksIndexEntries(chunk, createdAt);
        }
        log("Books index recreated with " + QString::number(entries.size()) + " entries");
        progress(70);
        db.upsertSyncRecovery(recovery_page::kDayTrackerProcessing);
        log(QStringLiteral("sync_recovery updated to daytracker_processing_page"));
        co_return true;
    } catch (const std::exception &e) {
        log("Error recreating books index: " + errorText(e));
        co_return false;
    }
}

QCoro::Task<bool> RecoveryPipeline::_recalculateDayTracker(qint64 userId, QString grade, UserProvider &userProvider) {
    try {
        stageStarted(70, RecoveryPhase::RecalculatingProgress, QStringLiteral("Recalculating daytracker"));
        DatabaseHelper &db = m_context.database();
        const DayTrackerValues values = db.calculateDayTrackerValuesFromUserActivities(userId, grade);
        db.upsertDayTrackerForUser(values.activeDay, values.endDate, values.totalLessonDays, userId);
        userProvider.initializeDayTracker(values.activeDay, values.endDate, values.totalLessonDays);
        log(QStringLiteral("DayTracker recalculated successfully"));
        progress(90);
        db.clearSyncRecovery();
        log(QStringLiteral("sync_recovery table cleared - recovery complete"));
        co_return true;
    } catch (const std::exception &e) {
        log("Error recalculating daytracker: " + errorText(e));
        co_return false;
    }
}

QCoro::Task<> RecoveryPipeline::_setAllEventManagerStatusesToSuccess(qint64 userId) {
    try {
        EventManagerProvider::markRepairFinished(m_context.database(), m_context.clock(), userId);
        log(QStringLiteral("All Event Manager statuses set to SUCCESS"));
    } catch (const std::exception &e) {
        log("Error setting Event Manager statuses: " + errorText(e));
    }
    co_return;
}
