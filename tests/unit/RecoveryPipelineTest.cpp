// The repair of an interrupted synchronisation, from each marker, through both runners, on a real
// database file.
#include "sync/RecoveryPipeline.h"
#include "LogCapture.h"
#include "TestContext.h"
#include "data/DatabaseHelper.h"
#include "data/RowMaps.h"
#include "foundation/Navigator.h"
#include "session/SyncInfoProvider.h"
#include "session/UserProvider.h"
#include "sync/SilentRecovery.h"
#include "sync/VisibleRecovery.h"

#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <random>

namespace {

// The learner every test signs in; several queries write the same id as the literal 7 (event
// statuses, the lesson row in the visible-runner cases, the seeded day tasks), so changing it
// means changing those literals too.
constexpr qint64 kUser = 7;
// Grade handed straight to the day-task rebuild; it matches the default grade of LessonSeed and
// signIn and the literal '6' written by addDayTask and the seeders.
const QString kGrade = QStringLiteral("6");

// A bare page for the navigator, so the runners have a shown screen to watch through StillShown;
// putting a different page in its place is how a test makes the screen go away.
class PlainPage : public Page {
public:
    using Page::Page;
    QString viewName() const override { return QStringLiteral("test/Plain.qml"); }
};

// What the recovery screen would show: every progress report in order.
class RecordingObserver : public RecoveryObserver {
public:
    // Appends every report as it comes, with no merging, so tests compare the whole list and a
    // repeated percentage such as 50 followed by 50 counts as two entries.
    void progress(int percent, const QString &phase) override { reports.append({percent, phase}); }
    QList<QPair<int, QString>> reports;
};

// One lessonslocal row; the defaults describe a four-part, grade-6 lesson of kUser, and each test
// overrides only the fields it varies through designated initializers.
struct LessonSeed {
    qint64 day;
    QString subject;
    qint64 part;
    qint64 parts = 4;
    qint64 syncfilterdate = 500;
    QString grade = QStringLiteral("6");
    qint64 user = kUser;
    QString enddate = QStringLiteral("2026-12-05");
};

class RecoveryPipelineTest : public ::testing::Test {
protected:
    // Every fixture test starts with m_screen pushed, so silent() and visible() run against a
    // screen that is still shown unless the test replaces it.
    RecoveryPipelineTest() {
        m_screen = makePage<PlainPage>(m_ctx.context());
        m_ctx->navigator().push(m_screen);
    }

    DatabaseHelper &db() { return m_ctx->database(); }
    SQLite::Database &sql() { return db().database(); }
    // Reads the first column of the first row as an integer, so the text must be a single-value
    // query such as a COUNT.
    qint64 count(const std::string &sqlText) { return sql().execAndGet(sqlText).getInt64(); }
    QList<QVariantMap> rows(const std::string &sqlText) {
        SQLite::Statement query(sql(), sqlText);
        return rowmaps::allRows(query);
    }
    // Empty when there is no sync_recovery row, otherwise its page_name; tests read an empty
    // result as a finished repair.
    std::optional<QString> marker() {
        const auto row = db().getSyncRecovery();
        if (!row) return std::nullopt;
        return row->value("page_name").toString();
    }

    // The signed-in learner, as start-up publishes it.
    void signIn(std::optional<QString> grade = QStringLiteral("6"), QString language = QStringLiteral("English")) {
        // The grade and language keys are added only when given: passing no grade gives a learner
        // the rebuild stages refuse, and an empty language leaves out preferredlanguage, which
        // makes the visible runner answer in Afrikaans.
        QVariantMap user{{"user_id", kUser}, {"username", "leerder"}, {"role", "um_user"}};
        if (grade) user.insert("studentgrade", *grade);
        if (!language.isEmpty()) user.insert("preferredlanguage", language);
        // The user is both stored in the database and published to the user provider, since the
        // runners and the helpers can read either.
        db().insertZuvUser(user);
        m_ctx->userProvider().setUser(user, std::nullopt);
    }

    void addLesson(const LessonSeed &l) {
        // Shared by every call in the process and pre-incremented, so idonserver starts at 1 and
        // no two lessons from any test get the same value.
        static int serverId = 0;
        SQLite::Statement insert(sql(),
                                 "INSERT INTO lessonslocal (daynr, lessonsubject, lessonpartnr, amountoflessonparts, "
                                 "syncfilterdate, studentgrade, userid, enddate, idonserver, chapter_number, "
                                 "chapter_name, lessonpartid, pagetype) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, "
                                 "'Getalle', ?, 'mcq')");
        insert.bind(1, static_cast<int64_t>(l.day));
        insert.bind(2, l.subject.toStdString());
        insert.bind(3, static_cast<int64_t>(l.part));
        insert.bind(4, static_cast<int64_t>(l.parts));
        insert.bind(5, static_cast<int64_t>(l.syncfilterdate));
        insert.bind(6, l.grade.toStdString());
        insert.bind(7, static_cast<int64_t>(l.user));
        insert.bind(8, l.enddate.toStdString());
        insert.bind(9, ++serverId);
        // The part id is subject, day and part joined by dashes, e.g. Wiskunde, day 3, part 2
        // gives "Wiskunde-3-2", which keeps every seeded part distinct.
        insert.bind(10, QString("%1-%2-%3").arg(l.subject).arg(l.day).arg(l.part).toStdString());
        insert.exec();
    }

    void addDayTask(const QString &day, const QString &subject, qint64 parts) {
        // A day task that already exists, always grade '6', status '1' and the fixed end date,
        // used to show that a rebuild leaves existing tasks alone.
        SQLite::Statement insert(sql(), "INSERT INTO useractivities (userid, activitiesday, studentgrade, "
                                        "activitystatus, lessonsenddate, lessonssubject, amountofparts) "
                                        "VALUES (?, ?, '6', '1', '2026-12-05', ?, ?)");
        insert.bind(1, static_cast<int64_t>(kUser));
        insert.bind(2, day.toStdString());
        insert.bind(3, subject.toStdString());
        insert.bind(4, static_cast<int64_t>(parts));
        insert.exec();
    }

    // Drives the silent runner to completion on the event loop and returns its success flag; it
    // gets the user id and provider explicitly.
    bool silent() {
        return await(runSilentRecovery(m_ctx.context(), StillShown(m_screen), kUser, m_ctx->userProvider()));
    }
    // The recovery-screen runner takes the user from the context; with nobody signed in it reports
    // NothingToDo.
    RecoveryOutcome visible(RecordingObserver &observer) {
        return await(runVisibleRecovery(m_ctx.context(), StillShown(m_screen), observer));
    }

    // Statuses in insertion order for user 7; a finished repair is expected to leave six rows,
    // each "2".
    QStringList eventStatuses() {
        QStringList statuses;
        for (const QVariantMap &row : rows("SELECT event_status FROM event_manager WHERE user_id = 7 ORDER BY id"))
            statuses.append(row.value("event_status").toString());
        return statuses;
    }

    // Declared before m_screen, so the context is built before the constructor makes the page from
    // it and is destroyed after the page.
    TestContext m_ctx;
    std::shared_ptr<PlainPage> m_screen;
};

// With no marker the silent run succeeds at once and records no events.
TEST_F(RecoveryPipelineTest, NoMarkerNeedsNoRepair) {
    signIn();
    LogCapture log;
    EXPECT_TRUE(silent());
    EXPECT_TRUE(log.contains("StartupLoadingPage: No sync_recovery record found - no recovery needed"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM event_manager"), 0);
}

TEST_F(RecoveryPipelineTest, LessonsSyncWithCursorDeletesWhatCameAfterIt) {
    signIn();
    // Four lessons dated 999, 1000, 1001 and 1500 against a cursor of 1000: only 1001 and 1500 lie
    // after it, so two are deleted and two remain. The part doubles as the date only to keep the
    // part ids distinct.
    for (qint64 date : {999, 1000, 1001, 1500})
        addLesson({.day = 1, .subject = "Wiskunde", .part = date, .syncfilterdate = date});
    m_ctx->syncInfoProvider().setAllSyncTracks({SyncTrack{"lessons_sync", "1000"}});
    db().upsertSyncRecovery("lessons_sync_page");

    LogCapture log;
    EXPECT_TRUE(silent());

    EXPECT_EQ(count("SELECT COUNT(*) FROM lessonslocal WHERE syncfilterdate > 1000"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM lessonslocal"), 2);
    EXPECT_EQ(marker(), "re_sync");
    // QStringList(6, "2") is six copies of "2", one per event row the repair marks.
    EXPECT_EQ(eventStatuses(), QStringList(6, "2"));
    EXPECT_EQ(log.matching("StartupLoadingPage: "),
              (QStringList{
                  "StartupLoadingPage: Recovery needed for page: lessons_sync_page, lessonsToDownload: true",
                  "StartupLoadingPage: Rolling back lessons",
                  "StartupLoadingPage: Lessons rolled back. 2 records deleted.",
                  "StartupLoadingPage: sync_recovery updated to re_sync for lessons",
                  "StartupLoadingPage: All Event Manager statuses set to SUCCESS",
                  "StartupLoadingPage: Silent recovery completed successfully",
              }));
}

TEST_F(RecoveryPipelineTest, AnInterruptedRepairResumesAtTheDayTracker) {
    signIn();
    addLesson({.day = 1, .subject = "Wiskunde", .part = 1});
    db().upsertSyncRecovery("daytask_creation_page");
    // The repair stops after the books-index stage: the marker cannot be cleared.
    sql().exec("CREATE TRIGGER stop_repair BEFORE DELETE ON sync_recovery WHEN old.page_name = "
               "'daytracker_processing_page' BEGIN SELECT RAISE(ABORT, 'stopped'); END");
    {
        LogCapture log;
        EXPECT_FALSE(silent());
        EXPECT_TRUE(log.contains("StartupLoadingPage: Error recalculating daytracker: stopped"));
    }
    EXPECT_EQ(marker(), "daytracker_processing_page");
    // The day task for day 1 was committed before the failure, so it survives the failed run.
    EXPECT_EQ(count("SELECT COUNT(*) FROM useractivities"), 1);

    sql().exec("DROP TRIGGER stop_repair");
    // A lesson on a new day is added before resuming; the task count staying at 1 and the absence
    // of any "Recreating" line show the resumed run starts at the day tracker and does not redo
    // the day tasks.
    addLesson({.day = 2, .subject = "Wiskunde", .part = 1});
    LogCapture log;
    EXPECT_TRUE(silent());
    EXPECT_FALSE(marker());
    EXPECT_EQ(count("SELECT COUNT(*) FROM useractivities"), 1);
    EXPECT_TRUE(log.contains("StartupLoadingPage: Recovery needed for page: daytracker_processing_page, "
                             "lessonsToDownload: true"));
    EXPECT_TRUE(log.contains("StartupLoadingPage: Recalculating daytracker"));
    EXPECT_TRUE(log.matching("Recreating").isEmpty());
}

TEST_F(RecoveryPipelineTest, LessonsSyncWithoutCursorDeletesNothing) {
    signIn();
    // No sync track is set, so there is no cursor and even a lesson dated 5000 is kept, yet the
    // marker still moves on to re_sync.
    addLesson({.day = 1, .subject = "Wiskunde", .part = 1, .syncfilterdate = 5000});
    db().upsertSyncRecovery("lessons_sync_page");

    LogCapture log;
    EXPECT_TRUE(silent());

    EXPECT_EQ(count("SELECT COUNT(*) FROM lessonslocal"), 1);
    EXPECT_EQ(marker(), "re_sync");
    EXPECT_TRUE(log.matching("Lessons rolled back").isEmpty());
    EXPECT_EQ(eventStatuses(), QStringList(6, "2"));
}

TEST_F(RecoveryPipelineTest, DayTaskCreationMakesOneTaskPerDayAndSubjectThenFinishes) {
    signIn();
    // Four parts of one day and subject give a single task whose amountofparts, 4, is the lesson's
    // amountoflessonparts and not the number of parts seen.
    for (qint64 part = 1; part <= 4; ++part)
        addLesson({.day = 3, .subject = "Wiskunde", .part = part});
    // Day 4 already has its task, which stays as it is.
    addLesson({.day = 4, .subject = "Wiskunde", .part = 1, .parts = 9});
    addDayTask("4", "Wiskunde", 2);
    // Another grade and another user are not this learner's.
    addLesson({.day = 3, .subject = "Engels", .part = 1, .grade = "7"});
    addLesson({.day = 3, .subject = "Engels", .part = 1, .user = 8});
    db().upsertSyncRecovery("daytask_creation_page");

    LogCapture log;
    EXPECT_TRUE(silent());

    const QList<QVariantMap> tasks =
        rows("SELECT userid, activitiesday, studentgrade, activitystatus, lessonsenddate, lessonssubject, "
             "amountofparts, sync_status FROM useractivities ORDER BY id");
    // The existing day-4 task was inserted first and has the lower id; the new day-3 task follows
    // it.
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(tasks[0].value("amountofparts").toLongLong(), 2);
    EXPECT_EQ(tasks[1], (QVariantMap{{"userid", kUser},
                                     {"activitiesday", "3"},
                                     {"studentgrade", "6"},
                                     {"activitystatus", "0"},
                                     {"lessonsenddate", "2026-12-05"},
                                     {"lessonssubject", "Wiskunde"},
                                     {"amountofparts", qint64(4)},
                                     {"sync_status", "pending_creation"}}));
    // The staging table is empty again once its tasks are committed.
    EXPECT_EQ(count("SELECT COUNT(*) FROM useractivities_safe_sync"), 0);
    EXPECT_FALSE(marker());
    // The day tracker follows the day tasks: two lesson days, none complete.
    const auto tracker = db().getDayTrackerData(kUser);
    ASSERT_TRUE(tracker);
    // The tracker counts days 3 and 4; the user provider is updated to the same total.
    EXPECT_EQ(tracker->value("TotalLessonDays").toLongLong(), 2);
    EXPECT_EQ(m_ctx->userProvider().totalLessonDays(), 2);
    EXPECT_EQ(eventStatuses(), QStringList(6, "2"));
    for (const char *line :
         {"StartupLoadingPage: Recreating daytasks", "StartupLoadingPage: DayTasks staging table cleared",
          "StartupLoadingPage: DayTasks recreated and committed",
          "StartupLoadingPage: sync_recovery updated to books_indexes_page",
          "StartupLoadingPage: Recreating books index", "StartupLoadingPage: Recalculating daytracker",
          "StartupLoadingPage: DayTracker recalculated successfully",
          "StartupLoadingPage: sync_recovery table cleared - recovery complete",
          "StartupLoadingPage: Silent recovery completed successfully"})
        EXPECT_TRUE(log.contains(line)) << line;
}

TEST_F(RecoveryPipelineTest, RebuildStagesNeedTheGrade) {
    // Each stage marker paired with the line it logs when the learner has no grade.
    struct Case {
        QString marker;
        QString line;
    };
    const QList<Case> cases{
        {"daytask_creation_page", "Cannot recreate daytasks - student grade is null"},
        {"books_indexes_page", "Cannot continue - student grade is null"},
        {"daytracker_processing_page", "Cannot recalculate daytracker - student grade is null"},
    };
    // A learner without a grade, which all three rebuild stages refuse.
    signIn(std::nullopt);
    addLesson({.day = 3, .subject = "Wiskunde", .part = 1});
    // A books_index row that must survive, showing the books stage refuses before touching the
    // index.
    sql().exec("INSERT INTO books_index (lessonsubject, lessonpartid) VALUES ('Wiskunde', 'kept')");
    // One database serves all three cases; each sets its marker and checks that a refused stage
    // writes nothing and leaves the marker where it was.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.marker.toStdString());
        db().upsertSyncRecovery(c.marker);
        LogCapture log;
        EXPECT_FALSE(silent());
        EXPECT_TRUE(log.contains("StartupLoadingPage: " + c.line));
        EXPECT_TRUE(log.contains("StartupLoadingPage: Silent recovery failed"));
        EXPECT_EQ(marker(), c.marker);
        EXPECT_EQ(count("SELECT COUNT(*) FROM books_index WHERE lessonpartid = 'kept'"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM useractivities"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM event_manager"), 0);

        RecordingObserver observer;
        // The visible runner also does nothing for a learner without a grade and keeps the marker.
        EXPECT_EQ(visible(observer).kind, RecoveryOutcome::Kind::NothingToDo);
        EXPECT_EQ(marker(), c.marker);
    }
}

TEST_F(RecoveryPipelineTest, ReSyncLetsStartupGoOnWithoutWork) {
    signIn();
    // re_sync counts as success for the silent runner: nothing is written and the marker stays for
    // a manual sync.
    db().upsertSyncRecovery("re_sync");
    LogCapture log;
    EXPECT_TRUE(silent());
    EXPECT_TRUE(log.contains("StartupLoadingPage: sync_recovery marked as re_sync - user needs to manually sync"));
    EXPECT_EQ(marker(), "re_sync");
    EXPECT_EQ(count("SELECT COUNT(*) FROM event_manager"), 0);
}

TEST_F(RecoveryPipelineTest, AnUnknownMarkerFailsAndStays) {
    signIn();
    // A marker the pipeline does not know fails the silent run and is left in place.
    db().upsertSyncRecovery("exam_upload_page");
    LogCapture log;
    EXPECT_FALSE(silent());
    EXPECT_TRUE(log.contains("StartupLoadingPage: Unknown page_name: exam_upload_page"));
    EXPECT_TRUE(log.contains("StartupLoadingPage: Silent recovery failed"));
    EXPECT_EQ(marker(), "exam_upload_page");
}

TEST_F(RecoveryPipelineTest, AFailedEventMarkingStillCountsAsSuccess) {
    signIn();
    db().upsertSyncRecovery("useractivities_sync_page");
    // Every insert into event_manager aborts, yet the run still succeeds and the marker moves to
    // re_sync, so marking events is not part of what decides success.
    sql().exec(
        "CREATE TRIGGER refuse_events BEFORE INSERT ON event_manager BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    LogCapture log;
    EXPECT_TRUE(silent());
    EXPECT_EQ(marker(), "re_sync");
    EXPECT_EQ(count("SELECT COUNT(*) FROM event_manager"), 0);
    EXPECT_TRUE(log.contains("StartupLoadingPage: Silent recovery completed successfully"));
}

TEST_F(RecoveryPipelineTest, AClosedScreenStopsTheDayTaskRebuildWithoutWriting) {
    signIn();
    // The kLessonChunk + 1 inserts share one transaction; one more than a chunk forces the rebuild
    // to read at least two chunks. Day and part come from i, e.g. i = 13 gives day 2, part 2.
    sql().exec("BEGIN");
    for (int i = 0; i < RecoveryPipeline::kLessonChunk + 1; ++i)
        addLesson({.day = 1 + i / 12, .subject = "Wiskunde", .part = 1 + i % 12});
    sql().exec("COMMIT");
    db().upsertSyncRecovery("daytask_creation_page");
    // The screen goes away at the first event-loop turn, between two chunks of lessons.
    QTimer::singleShot(0, [this] { m_ctx->navigator().replace(makePage<PlainPage>(m_ctx.context())); });

    LogCapture log;
    EXPECT_FALSE(silent());
    // Neither the staging table nor useractivities receives a row and the marker is unchanged, so
    // a stopped rebuild can be run again from scratch.
    EXPECT_EQ(count("SELECT COUNT(*) FROM useractivities"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM useractivities_safe_sync"), 0);
    EXPECT_EQ(marker(), "daytask_creation_page");
    EXPECT_TRUE(log.contains("StartupLoadingPage: Recovery stopped - screen no longer shown"));
}

TEST_F(RecoveryPipelineTest, AnErrorOutsideTheStagesFailsTheRepair) {
    signIn();
    db().upsertSyncRecovery("lessons_sync_page");
    // The marker is set and then its table dropped, so reading the marker fails before any stage
    // starts.
    sql().exec("DROP TABLE sync_recovery");
    LogCapture log;
    EXPECT_FALSE(silent());
    EXPECT_FALSE(log.matching("StartupLoadingPage: Error during silent recovery: no such table").isEmpty());

    RecordingObserver observer;
    const RecoveryOutcome outcome = visible(observer);
    EXPECT_EQ(outcome.kind, RecoveryOutcome::Kind::Error);
    // The visible runner turns such an error into Error with its fixed support message.
    EXPECT_EQ(outcome.message, "Recovery failed. Please contact ZUV support.");
    const QStringList catastrophic =
        log.matching("SyncRollbackPage: Catastrophic error during recovery: no such table");
    ASSERT_EQ(catastrophic.size(), 1);
    // The logged error ends with a line naming the step that failed, here reading the recovery
    // marker.
    EXPECT_TRUE(catastrophic.first().endsWith("\nat reading the recovery marker"))
        << catastrophic.first().toStdString();
    // The wake lock is released even when the run ends in an error.
    EXPECT_FALSE(m_ctx.wakeLock().isEnabled());
}

// The recovery screen's runner: its outcome and the progress it reports, per marker.
TEST_F(RecoveryPipelineTest, VisibleRunnerOutcomesAndProgress) {
    using Kind = RecoveryOutcome::Kind;
    using Reports = QList<QPair<int, QString>>;
    // Reports shared by most cases: the opening pair is sent by every run, and the ten only when a
    // marker was found.
    const QPair<int, QString> init{0, "Initializing recovery..."}, zero{0, ""}, ten{10, ""},
        finalize{95, "Finalizing recovery..."}, done{100, ""};
    struct Case {
        std::optional<QString> marker;
        Kind kind;
        QString message;
        Reports reports;
        // An optional hook that damages the database after the marker is set, so a stage fails
        // partway.
        std::function<void(SQLite::Database &)> breakIt = {};
    };
    // With no marker the runner stops after the opening pair; re_sync and an unknown marker add
    // the ten but are still NothingToDo, unlike the silent runner, which fails on an unknown
    // marker.
    const QList<Case> cases{
        {std::nullopt, Kind::NothingToDo, "", {init, zero}},
        {"re_sync", Kind::NothingToDo, "", {init, zero, ten}},
        {"somewhere_else", Kind::NothingToDo, "", {init, zero, ten}},
        {"lessons_sync_page",
         Kind::RolledBack,
         "",
         {init, zero, ten, {10, "Rolling back data..."}, {30, ""}, finalize, done}},
        {"useractivities_sync_page",
         Kind::RolledBack,
         "",
         {init, zero, ten, {10, "Rolling back data..."}, {30, ""}, finalize, done}},
        {"daytask_creation_page",
         Kind::Rebuilt,
         "",
         {init,
          zero,
          ten,
          {30, "Recreating tasks..."},
          {50, ""},
          {50, "Rebuilding index..."},
          {70, ""},
          {70, "Recalculating progress..."},
          {90, ""},
          finalize,
          done}},
        {"daytracker_processing_page",
         Kind::Rebuilt,
         "",
         {init, zero, ten, {70, "Recalculating progress..."}, {90, ""}, finalize, done}},
        {"useractivities_sync_page",
         Kind::RollbackFailed,
         "",
         {init, zero, ten, {10, "Rolling back data..."}},
         [](SQLite::Database &db) { db.exec("DROP TABLE useractivities_safe_sync"); }},
        {"daytask_creation_page",
         Kind::RebuildFailed,
         "DayTask recreation failed. Please contact ZUV support.",
         {init, zero, ten, {30, "Recreating tasks..."}},
         [](SQLite::Database &db) { db.exec("DROP TABLE useractivities_safe_sync"); }},
        // A refill of the index that fails is a failed stage, not an empty index reported as done.
        {"books_indexes_page",
         Kind::RebuildFailed,
         "Books index recreation failed. Please contact ZUV support.",
         {init, zero, ten, {50, "Rebuilding index..."}},
         [](SQLite::Database &db) {
             // Every insert into books_index aborts, so the refill fails after the index stage has
             // reported its start.
             db.exec("CREATE TRIGGER full BEFORE INSERT ON books_index BEGIN SELECT RAISE(ABORT, 'disk full'); END");
         }},
        {"daytracker_processing_page",
         Kind::RebuildFailed,
         "DayTracker recalculation failed. Please contact ZUV support.",
         {init, zero, ten, {70, "Recalculating progress..."}, {90, ""}},
         [](SQLite::Database &db) {
             // Clearing the marker is refused, so the day tracker fails only after it has reported
             // 90.
             db.exec("CREATE TRIGGER keep BEFORE DELETE ON sync_recovery BEGIN SELECT RAISE(ABORT, 'no'); END");
         }},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(i);
        // A fresh context per case, so no case sees the database or log of another.
        TestContext ctx;
        auto screen = makePage<PlainPage>(ctx.context());
        ctx->navigator().push(screen);
        QVariantMap user{{"user_id", kUser}, {"studentgrade", "6"}, {"preferredlanguage", "English"}};
        ctx->database().insertZuvUser(user);
        ctx->userProvider().setUser(user, std::nullopt);
        // One grade-6 lesson of user 7, enough for each rebuild stage to have work.
        ctx->database().database().exec(
            "INSERT INTO lessonslocal (daynr, lessonsubject, amountoflessonparts, studentgrade, userid, enddate, "
            "chapter_number, chapter_name, lessonpartnr, lessonpartid) "
            "VALUES (1, 'Wiskunde', 1, '6', 7, '2026-12-05', 1, 'Getalle', 1, 'p1')");
        if (c.marker) ctx->database().upsertSyncRecovery(*c.marker);
        if (c.breakIt) c.breakIt(ctx->database().database());

        RecordingObserver observer;
        LogCapture log;
        const RecoveryOutcome outcome = await(runVisibleRecovery(ctx.context(), StillShown(screen), observer));
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.message, c.message);
        // The stored language is English, so no case answers in Afrikaans.
        EXPECT_FALSE(outcome.afrikaans);
        EXPECT_EQ(observer.reports, c.reports);
        EXPECT_FALSE(ctx.wakeLock().isEnabled());
        EXPECT_TRUE(log.contains("SyncRollbackPage: Wakelock ENABLED."));
        // The last line logged is the wake lock being disabled, so releasing it is the runner's
        // final step whatever the outcome.
        EXPECT_EQ(log.lines().last(), "SyncRollbackPage: Wakelock DISABLED.");
        const bool repaired = c.kind == Kind::RolledBack || c.kind == Kind::Rebuilt;
        // Event statuses are marked only after a rollback or rebuild that succeeded.
        EXPECT_EQ(log.contains("SyncRollbackPage: All Event Manager statuses set to SUCCESS"), repaired);
    }
}

TEST_F(RecoveryPipelineTest, VisibleRunnerSpeaksAfrikaansByDefaultAndNeedsAUser) {
    RecordingObserver observer;
    LogCapture log;
    // With nobody signed in the visible runner does nothing and logs the missing user.
    EXPECT_EQ(visible(observer).kind, RecoveryOutcome::Kind::NothingToDo);
    EXPECT_TRUE(log.contains("SyncRollbackPage: Cannot perform recovery - user ID is null"));

    // An empty language leaves out preferredlanguage, which makes the runner answer in Afrikaans.
    signIn("6", "");
    db().upsertSyncRecovery("daytracker_processing_page");
    sql().exec("CREATE TRIGGER keep BEFORE DELETE ON sync_recovery BEGIN SELECT RAISE(ABORT, 'no'); END");
    observer.reports.clear();
    const RecoveryOutcome outcome = visible(observer);
    EXPECT_TRUE(outcome.afrikaans);
    EXPECT_EQ(outcome.kind, RecoveryOutcome::Kind::RebuildFailed);
    EXPECT_EQ(outcome.message, "Dagspoorder herberekening het misluk. Kontak asseblief ZUV ondersteuning.");
    EXPECT_EQ(observer.reports.value(0), qMakePair(0, QString("Inisialiseer herstel...")));
    // Index 3 is the first report after the opening pair and the ten, here the day-tracker phase.
    EXPECT_EQ(observer.reports.value(3), qMakePair(70, QString("Herbereken vordering...")));
}

// The stated form of the day-task rebuild: every lesson read in full, one look-up per lesson, one
// insert per staged task, then the commit. The pipeline must leave the same day tasks.
void rebuildDayTasksOneByOne(DatabaseHelper &db, qint64 userId, const QString &grade) {
    // The reference rebuild starts by calling rollbackSafeSync, then reads every lesson of the
    // user and grade in one unordered query.
    db.rollbackSafeSync();
    SQLite::Statement query(db.database(), "SELECT * FROM lessonslocal WHERE userid = ? AND studentgrade = ?");
    query.bind(1, static_cast<int64_t>(userId));
    query.bind(2, grade.toStdString());
    QList<QVariantMap> staged;
    for (const QVariantMap &lesson : rowmaps::allRows(query)) {
        // A lesson missing any of these columns is skipped before its key is formed.
        const QStringList needed{"daynr", "lessonsubject", "studentgrade", "enddate", "amountoflessonparts"};
        if (std::any_of(needed.begin(), needed.end(),
                        [&](const QString &k) { return rowmaps::isNull(lesson.value(k)); }))
            continue;
        // The day goes through toLongLong and back to text, so day 3 becomes "3" and matches
        // activitiesday as written by addDayTask.
        const QString day = QString::number(lesson.value("daynr").toLongLong());
        const QString subject = lesson.value("lessonsubject").toString();
        const QString lessonGrade = lesson.value("studentgrade").toString();
        // One look-up per lesson: a key that already has a day task is skipped, so an existing
        // task keeps its own parts and end date.
        if (db.getUserActivityByKey(userId, day, subject, lessonGrade)) continue;
        // A key already staged is skipped too, so the first lesson read for a key decides the end
        // date and the number of parts.
        if (std::any_of(staged.begin(), staged.end(), [&](const QVariantMap &t) {
                return t.value("activitiesday") == day && t.value("lessonssubject") == subject &&
                       t.value("studentgrade") == lessonGrade;
            }))
            continue;
        staged.append({{"userid", userId},
                       {"activitiesday", day},
                       {"studentgrade", lessonGrade},
                       {"activitystatus", "0"},
                       {"lessonsenddate", lesson.value("enddate")},
                       {"lessonssubject", subject},
                       {"amountofparts", lesson.value("amountoflessonparts")},
                       {"sync_status", "pending_creation"}});
    }
    // Every staged task goes to the staging table with the same second argument, "1", and the
    // commit moves them all to useractivities.
    for (QVariantMap &task : staged)
        db.insertUserActivitySafeSync(task, "1");
    db.commitSafeSyncToUserActivities();
}

// Lessons that cross a chunk boundary, with gaps, repeats of a key whose first lesson decides (they
// differ in end date and number of parts), other grades and users, and day tasks already there. The
// sync dates repeat, run against the row ids and are missing on some lessons, so the order a plain
// read returns the lessons in is not their row id order.
void seedVariedLessons(SQLite::Database &db) {
    // A fixed seed, so both contexts in the comparison test get the very same lessons.
    std::mt19937 random(9);
    // The empty subject makes some lessons carry an empty but not NULL subject.
    const QStringList subjects{"Wiskunde", "Afrikaans", "Engels", ""};
    SQLite::Statement insert(db, "INSERT INTO lessonslocal (daynr, lessonsubject, amountoflessonparts, studentgrade, "
                                 "userid, enddate, syncfilterdate) VALUES (?, ?, ?, ?, ?, ?, ?)");
    db.exec("BEGIN");
    // Seven hundred lessons beyond a chunk, so the read crosses at least one chunk boundary.
    for (int i = 0; i < RecoveryPipeline::kLessonChunk + 700; ++i) {
        insert.reset();
        // The day is drawn even when a NULL is bound, since the end date below is built from it.
        const int day = 1 + int(random() % 90);
        if (random() % 17 == 0)
            insert.bind(1);
        else
            insert.bind(1, day);
        insert.bind(2, subjects[int(random() % subjects.size())].toStdString());
        if (random() % 13 == 0)
            insert.bind(3);
        else
            insert.bind(3, int(1 + random() % 9));
        insert.bind(4, random() % 11 == 0 ? "7" : "6");
        insert.bind(5, random() % 19 == 0 ? 8 : 7);
        if (random() % 23 == 0)
            insert.bind(6);
        else
            insert.bind(6, QString("2026-12-%1").arg(1 + (day + int(random() % 3)) % 28).toStdString());
        if (random() % 7 == 0)
            insert.bind(7);
        else
            insert.bind(7, int64_t(1765000000 - int(random() % 400) * 60));
        insert.exec();
    }
    // Existing tasks for days 5, 12, … 89 in Wiskunde with 99 parts, which any matching lessons
    // must leave untouched.
    for (int day = 5; day < 90; day += 7)
        db.exec(
            QString("INSERT INTO useractivities (userid, activitiesday, studentgrade, lessonssubject, amountofparts) "
                    "VALUES (7, '%1', '6', 'Wiskunde', 99)")
                .arg(day)
                .toStdString());
    db.exec("COMMIT");
}

// The same lessons rebuilt once by the reference and once by the pipeline must give equal rows in
// id order, so the pipeline must also create the tasks in the same order.
TEST(DayTaskRebuild, GivesTheSameDayTasksAsOneLookUpPerLesson) {
    const std::string columns = "SELECT userid, activitiesday, studentgrade, activitystatus, lessonsenddate, "
                                "lessonssubject, amountofparts, sync_status FROM useractivities ORDER BY id";
    TestContext reference;
    seedVariedLessons(reference->database().database());
    rebuildDayTasksOneByOne(reference->database(), kUser, kGrade);
    SQLite::Statement expected(reference->database().database(), columns);
    const QList<QVariantMap> expectedRows = rowmaps::allRows(expected);

    TestContext ctx;
    seedVariedLessons(ctx->database().database());
    auto screen = makePage<PlainPage>(ctx.context());
    ctx->navigator().push(screen);
    RecoveryPipeline pipeline(ctx.context(), RecoveryPipeline::Runner::Silent, StillShown(screen));
    EXPECT_TRUE(await(pipeline._recreateDayTasks(kUser, kGrade)));
    SQLite::Statement actual(ctx->database().database(), columns);
    const QList<QVariantMap> actualRows = rowmaps::allRows(actual);

    // More than 200 rows, so the comparison covers a real amount of output.
    EXPECT_GT(expectedRows.size(), 200);
    EXPECT_EQ(actualRows.size(), expectedRows.size());
    EXPECT_TRUE(actualRows == expectedRows);
}

// Read in chunks of any size, the lessons come in the order of one plain read of them: through the
// undated ones, across the change to dated ones and through runs of equal dates.
TEST(DayTaskRebuild, ChunksFollowTheOrderOfOnePlainRead) {
    TestContext ctx;
    DatabaseHelper &db = ctx->database();
    seedVariedLessons(db.database());
    // A read without ORDER BY; the chunked reads must return the ids in exactly this order.
    SQLite::Statement plain(db.database(), "SELECT id FROM lessonslocal WHERE userid = ? AND studentgrade = ?");
    plain.bind(1, static_cast<int64_t>(kUser));
    plain.bind(2, kGrade.toStdString());
    QList<qint64> expected;
    while (plain.executeStep())
        expected << plain.getColumn(0).getInt64();
    // Limits from one lesson per chunk up to one chunk for everything.
    for (const int limit : {1, 7, 250, 100000}) {
        SCOPED_TRACE(limit);
        QList<qint64> actual;
        std::optional<DatabaseHelper::DayTaskSource> after;
        // The loop is capped at one more chunk than there are lessons, enough even for a limit of
        // 1, and stops at the first short chunk; the last lesson of each chunk becomes the
        // position the next read starts after.
        for (int chunks = 0; chunks <= expected.size(); ++chunks) {
            const QList<DatabaseHelper::DayTaskSource> lessons =
                db.readDayTaskSources(kUser, kGrade, after ? &*after : nullptr, limit);
            for (const DatabaseHelper::DayTaskSource &lesson : lessons)
                actual << lesson.id;
            if (lessons.size() < limit) break;
            after = lessons.last();
        }
        EXPECT_EQ(actual, expected);
    }
}

// Lessons for the books index: `count` of them, with repeats, rows that differ only in their page
// type, missing or empty required values, and a chapter number that is not a number.
void seedIndexLessons(SQLite::Database &db, int count) {
    // A fixed seed, so the expected read and the rebuild see the same lessons.
    std::mt19937 random(4);
    const QStringList subjects{"Wiskunde", "Afrikaans", "Engels"};
    const QStringList chapterNames{"Getalle", "Meetkunde", ""};
    SQLite::Statement insert(db, "INSERT INTO lessonslocal (lessonsubject, studentgrade, chapter_number, chapter_name, "
                                 "sub_chapter_number, section_name, lessonpartnr, lessonpartid, pagetype) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    db.exec("BEGIN");
    for (int i = 0; i < count; ++i) {
        insert.reset();
        // Some columns are bound only sometimes, so bindings are cleared on each row; without this
        // a skipped column would keep the previous row's value.
        insert.clearBindings();
        if (random() % 29 != 0) insert.bind(1, subjects[int(random() % subjects.size())].toStdString());
        insert.bind(2, random() % 5 == 0 ? "7" : "6");
        // A chapter number is sometimes text that is not a number and sometimes NULL.
        if (random() % 31 == 0)
            insert.bind(3, "hoofstuk");
        else if (random() % 37 != 0)
            insert.bind(3, int(random() % 12));
        insert.bind(4, chapterNames[int(random() % chapterNames.size())].toStdString());
        if (random() % 3 != 0) insert.bind(5, int(random() % 4));
        insert.bind(6, random() % 2 ? "A" : "B");
        insert.bind(7, int(random() % 6));
        // Part ids come from 400 values, so repeats are common, and about one row in 41 has none.
        if (random() % 41 != 0) insert.bind(8, QString("p%1").arg(random() % 400).toStdString());
        // The page type is read but then dropped, so rows may differ in nothing else.
        insert.bind(9, random() % 4 == 0 ? "exam" : "mcq");
        insert.exec();
    }
    db.exec("COMMIT");
}

TEST(BooksIndexRebuild, GivesTheSameEntriesAsOneReadOfAllLessons) {
    // Each chunk is sorted as it is read and the sorted chunks merged in rounds: two chunks, and six
    // (about 92% of the lessons are read), where the second round leaves a chunk over for the third.
    for (const int count : {RecoveryPipeline::kLessonChunk + 900, 6 * RecoveryPipeline::kLessonChunk}) {
        SCOPED_TRACE(count);
        TestContext ctx;
        SQLite::Database &db = ctx->database().database();
        seedIndexLessons(db, count);
        // The stated form: one DISTINCT read in index order, incomplete rows skipped.
        SQLite::Statement read(
            db, "SELECT DISTINCT lessonsubject, studentgrade, chapter_number, chapter_name, "
                "sub_chapter_number, sub_chapter_name, section_number, section_name, "
                "subsection_number, subsection_name, lessonpartnr, lessonpartid, pagetype "
                "FROM lessonslocal WHERE lessonsubject IS NOT NULL AND studentgrade IS NOT NULL AND "
                "chapter_number IS NOT NULL AND lessonpartnr IS NOT NULL AND lessonpartid IS NOT NULL "
                "ORDER BY lessonsubject, studentgrade, chapter_number, sub_chapter_number, lessonpartnr");
        QList<QVariantMap> expected;
        for (const QVariantMap &row : rowmaps::allRows(read)) {
            // Rows whose required text is empty, whether NULL or an empty string, are skipped
            // after the read.
            const QStringList required{"chapter_name", "studentgrade", "lessonsubject", "lessonpartid"};
            if (std::any_of(required.begin(), required.end(),
                            [&](const QString &k) { return row.value(k).toString().isEmpty(); }))
                continue;
            QVariantMap entry = row;
            entry.remove("pagetype");
            // The index names the grade column student_grade, so the expected entry is renamed to
            // match.
            entry.insert("student_grade", entry.take("studentgrade"));
            expected.append(entry);
        }

        // A stale entry that must not survive: the size check below only passes if the rebuild
        // empties the index first.
        db.exec("INSERT INTO books_index (lessonsubject, lessonpartid) VALUES ('Oud', 'weg')");

        auto screen = makePage<PlainPage>(ctx.context());
        ctx->navigator().push(screen);
        RecoveryPipeline pipeline(ctx.context(), RecoveryPipeline::Runner::Silent, StillShown(screen));
        EXPECT_TRUE(await(pipeline._recreateBooksIndex()));

        SQLite::Statement index(db, "SELECT lessonsubject, student_grade, chapter_number, chapter_name, "
                                    "sub_chapter_number, sub_chapter_name, section_number, section_name, "
                                    "subsection_number, subsection_name, lessonpartnr, lessonpartid FROM books_index "
                                    "ORDER BY id");
        const QList<QVariantMap> actual = rowmaps::allRows(index);
        EXPECT_GT(expected.size(), 500);
        ASSERT_EQ(actual.size(), expected.size());
        // The same order of the sorting columns (rows equal in them may come in any order) and the same entries.
        const QStringList order{"lessonsubject", "student_grade", "chapter_number", "sub_chapter_number",
                                "lessonpartnr"};
        // Position by position, only the sorting columns must agree, since rows that tie on them
        // may come in any order.
        for (int i = 0; i < actual.size(); ++i)
            for (const QString &column : order)
                ASSERT_EQ(actual[i].value(column), expected[i].value(column)) << i << " " << column.toStdString();
        // The full entries are compared as sorted lists of text, which ignores the order among
        // ties.
        auto text = [](const QList<QVariantMap> &rows) {
            QStringList lines;
            for (const QVariantMap &row : rows)
                lines.append(rowmaps::text(row));
            lines.sort();
            return lines;
        };
        EXPECT_EQ(text(actual), text(expected));
    }
}

} // namespace
