// Sync tracks, the recovery marker, the staging of day tasks and the sync events, on a real file.
#include "LogCapture.h"
#include "StoreFixture.h"
#include "data/DatabaseHelper.h"
#include "data/RowMaps.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

// Empty subclass so these tests group under their own suite name while sharing StoreFixture's
// database file and its db(), exec(), rows() and count() helpers.
class SyncStoreTest : public StoreFixture {};

// Upserting a name that already has a row replaces its date and does not add a second row. Two
// names therefore give exactly two rows, one of which was stored with no date and reads back as
// std::nullopt.
TEST_F(SyncStoreTest, SyncTracksKeepOneRowPerName) {
    LogCapture log;
    // A name with no row reads as an empty optional and is logged, not thrown.
    EXPECT_FALSE(db().getSyncTrack("lessons_sync"));
    EXPECT_TRUE(log.contains("DB Helper: No sync track found for sync_name 'lessons_sync'"));

    // The first write for a name returns a row id of at least 1.
    EXPECT_GE(db().upsertSyncTrack({"lessons_sync", "1000"}), 1);
    const qint64 id = db().upsertSyncTrack({"lessons_sync", "2000"});
    // The expected log line is built from the id this second upsert returned, which ties the
    // message to that exact call.
    EXPECT_TRUE(log.contains("DB Helper: Upserted sync track for 'lessons_sync' with date '2000'. Row ID: " +
                             QString::number(id)));
    // A track may be stored before any sync date exists.
    db().upsertSyncTrack({"other_sync", std::nullopt});

    EXPECT_EQ(db().getSyncTrack("lessons_sync"), (SyncTrack{"lessons_sync", "2000"}));
    EXPECT_TRUE(log.contains("DB Helper: Fetched sync track for 'lessons_sync': Last sync date: 2000"));
    // The order of the returned list is not asserted, so the checks below use contains rather than
    // an index.
    const QList<SyncTrack> all = db().getAllSyncTracks();
    EXPECT_EQ(all.size(), 2);
    EXPECT_TRUE(all.contains(SyncTrack{"other_sync", std::nullopt}));
    EXPECT_TRUE(log.contains("DB Helper: Fetched all 2 sync tracks as SyncTrack objects."));
}

// The recovery marker is a single-row table: each upsert overwrites the page name instead of
// adding a row, and clearing removes it.
TEST_F(SyncStoreTest, RecoveryMarkerHoldsOneRow) {
    EXPECT_FALSE(db().getSyncRecovery());
    // Clearing a marker that does not exist is a no-op, not an error.
    EXPECT_NO_THROW(db().clearSyncRecovery());

    db().upsertSyncRecovery("lessons_sync_page");
    db().upsertSyncRecovery("re_sync");
    const auto marker = db().getSyncRecovery();
    ASSERT_TRUE(marker);
    // QVariantMap keeps its keys sorted, so this list is the marker's full column set in
    // alphabetical order.
    EXPECT_EQ(marker->keys(), (QStringList{"id", "lessons_to_download", "page_name"}));
    EXPECT_EQ(marker->value("page_name").toString(), "re_sync");
    // lessons_to_download reads 1 although upsertSyncRecovery was given only a page name.
    EXPECT_EQ(marker->value("lessons_to_download").toLongLong(), 1);
    EXPECT_EQ(count("sync_recovery"), 1);

    db().clearSyncRecovery();
    EXPECT_FALSE(db().getSyncRecovery());
}

// The trigger makes every insert into sync_recovery abort with a disk-full message. The failing
// upsert throws, yet the marker written before it is still read back, so a failed write leaves the
// last recorded stage in place.
TEST_F(SyncStoreTest, AFailedMarkerWriteKeepsThePreviousStage) {
    db().upsertSyncRecovery("books_indexes_page");
    // A BEFORE INSERT trigger is enough to make the upsert fail, which shows the upsert writes
    // through an INSERT.
    exec("CREATE TRIGGER refuse_marker BEFORE INSERT ON sync_recovery BEGIN SELECT RAISE(ABORT, 'disk full'); END");

    EXPECT_THROW(db().upsertSyncRecovery("daytracker_processing_page"), SQLite::Exception);
    const auto marker = db().getSyncRecovery();
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->value("page_name").toString(), "books_indexes_page");
}

// Builds one staged day-task row. Only id_on_server and the status vary between calls, so every
// task shares the same user, day, subject and grade. The sync_status and completion timestamp let
// the commit test check that these columns are carried over.
QVariantMap dayTask(qint64 idOnServer, const QString &status) {
    return {{"userid", qint64(7)},
            {"activitiesday", "3"},
            {"studentgrade", "Grade 6"},
            {"activitystatus", status},
            {"lessonsenddate", "2026-12-05"},
            {"lessonssubject", "Wiskunde"},
            {"amountofparts", qint64(4)},
            {"id_on_server", idOnServer},
            {"sync_status", "pending_creation"},
            {"userCompletionTimestamp", "2026-05-30T09:00:00.000"}};
}

// Staging writes the session id and a created_at stamp back into the caller's map, which is why
// task is a non-const local. id_on_server is unique in the staging table: a second row with 500
// throws even under another session id, and only one row remains.
TEST_F(SyncStoreTest, StagingStampsTheRowAndRefusesASecondIdOnServer) {
    QVariantMap task = dayTask(500, "0");
    const qint64 id = db().insertUserActivitySafeSync(task, "1780300800000");
    EXPECT_GE(id, 1);
    EXPECT_EQ(task.value("sync_session_id").toString(), "1780300800000");
    // created_at equals the context clock's ISO time, so the stamp comes from that clock.
    EXPECT_EQ(task.value("created_at").toString(), m_ctx.clock().nowIsoString());

    QVariantMap again = dayTask(500, "1");
    EXPECT_THROW(db().insertUserActivitySafeSync(again, "1780300800001"), SQLite::Exception);
    EXPECT_EQ(count("useractivities_safe_sync"), 1);
}

// Committing moves every staged row into useractivities, replacing any row with the same
// id_on_server, and then empties the staging table. Here 500 collides with the existing row and
// 501 is new, so 2 rows are committed and 2 remain. A second commit with nothing staged only logs
// and changes nothing.
TEST_F(SyncStoreTest, CommitReplacesByIdOnServerAndEmptiesTheStaging) {
    exec("INSERT INTO useractivities (userid, activitiesday, studentgrade, activitystatus, lessonssubject, "
         "id_on_server) VALUES (7, '3', 'Grade 6', '0', 'Wiskunde', 500)");
    // The old row's id is kept so the test can show the row was replaced rather than updated in
    // place.
    const qint64 oldId = rows("SELECT id FROM useractivities")[0].value("id").toLongLong();
    for (qint64 idOnServer : {500, 501}) {
        QVariantMap task = dayTask(idOnServer, "1");
        db().insertUserActivitySafeSync(task, "s1");
    }
    // The log is captured only after staging, so the counted message comes from the commit alone.
    LogCapture log;

    db().commitSafeSyncToUserActivities();
    EXPECT_TRUE(log.contains("Committed 2 records from safe sync to useractivities"));
    EXPECT_EQ(count("useractivities_safe_sync"), 0);
    const auto committed = rows("SELECT * FROM useractivities ORDER BY id_on_server");
    ASSERT_EQ(committed.size(), 2);
    // A different id for id_on_server 500 shows the old row was removed and the staged one
    // inserted.
    EXPECT_NE(committed[0].value("id").toLongLong(), oldId);
    EXPECT_EQ(committed[0].value("activitystatus").toString(), "1");
    EXPECT_EQ(committed[0].value("userCompletionTimestamp").toString(), "2026-05-30T09:00:00.000");
    EXPECT_EQ(committed[1].value("amountofparts").toLongLong(), 4);
    // sync_session_id belongs to the staging table only and is not copied across.
    EXPECT_FALSE(committed[1].contains("sync_session_id"));

    // The committed row is found by user, day, subject and grade, and its sync_status came from
    // the staged row.
    const auto byKey = db().getUserActivityByKey(7, "3", "Wiskunde", "Grade 6");
    ASSERT_TRUE(byKey);
    EXPECT_EQ(byKey->value("sync_status").toString(), "pending_creation");
    EXPECT_FALSE(db().getUserActivityByKey(7, "3", "Wiskunde", "Grade 7"));

    log.clear();
    db().commitSafeSyncToUserActivities();
    // lines() returns every captured line, so this shows the empty commit logs exactly one
    // message.
    EXPECT_EQ(log.lines(), QStringList{"No records in safe sync to commit"});
    EXPECT_EQ(count("useractivities"), 2);
}

// A commit is all or nothing. Whether the second insert fails or the final emptying of the staging
// table fails, the call throws, useractivities matches its snapshot, and both staged rows are
// still there. rollbackSafeSync then discards them without touching useractivities.
TEST_F(SyncStoreTest, ACommitThatFailsHalfWayLeavesBothTablesAsTheyWere) {
    // Both triggers share the name half_way, so a single DROP removes whichever one the pass
    // created.
    const char *const failures[] = {
        // the second staged row cannot be written
        "CREATE TRIGGER half_way BEFORE INSERT ON useractivities WHEN NEW.id_on_server = 501 "
        "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
        // every row is written, then emptying the staging table fails
        "CREATE TRIGGER half_way BEFORE DELETE ON useractivities_safe_sync "
        "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
    };
    for (const char *failure : failures) {
        SCOPED_TRACE(failure);
        // The DROP runs before the DELETEs because a leftover BEFORE DELETE trigger on the staging
        // table would abort the reset itself. IF EXISTS covers the first pass, where no trigger
        // exists yet.
        exec("DROP TRIGGER IF EXISTS half_way");
        exec("DELETE FROM useractivities");
        exec("DELETE FROM useractivities_safe_sync");
        exec("INSERT INTO useractivities (userid, activitiesday, studentgrade, activitystatus, lessonssubject, "
             "id_on_server) VALUES (7, '3', 'Grade 6', '0', 'Wiskunde', 500)");
        for (qint64 idOnServer : {500, 501}) {
            QVariantMap task = dayTask(idOnServer, "1");
            db().insertUserActivitySafeSync(task, "s1");
        }
        // The trigger is created only after the reset and staging, so neither of those writes can
        // trip it.
        exec(failure);
        const auto before = rows("SELECT * FROM useractivities");

        EXPECT_THROW(db().commitSafeSyncToUserActivities(), SQLite::Exception);
        // Whole row maps are compared, so the old id and status of row 500 prove its replacement
        // was undone too.
        EXPECT_EQ(rows("SELECT * FROM useractivities"), before);
        EXPECT_EQ(count("useractivities_safe_sync"), 2);

        // The caller then discards the staged rows.
        exec("DROP TRIGGER half_way");
        LogCapture log;
        // The rollback log reports the 2 staged rows it removed.
        db().rollbackSafeSync();
        EXPECT_TRUE(log.contains("Rolled back 2 records from safe sync table"));
        EXPECT_EQ(count("useractivities_safe_sync"), 0);
        EXPECT_EQ(rows("SELECT * FROM useractivities"), before);
    }
}

// Builds an event_manager row whose id is always left null.
QVariantMap event(const QVariant &userId, const QString &name, const QString &status, const QString &time) {
    return {
        {"id", QVariant()}, {"user_id", userId}, {"event_name", name}, {"event_status", status}, {"time_stamp", time}};
}

// Events are keyed by user and event name. Re-upserting Lessons_sync for user 7 returns the same
// id with the new status, while user 8 gets its own row under that name. User 7 ends with 2 rows,
// and deleting them returns 2, then 0, leaving user 8's row.
TEST_F(SyncStoreTest, EventUpsertKeepsOneRowPerUserAndName) {
    const qint64 first = db().upsertEventManagerEvent(event(qint64(7), "Lessons_sync", "0", "2026-06-01T10:00:00.000"));
    const qint64 other =
        db().upsertEventManagerEvent(event(qint64(7), "Create_day_tracker", "0", "2026-06-01T10:00:01.000"));
    const qint64 again = db().upsertEventManagerEvent(event(qint64(7), "Lessons_sync", "2", "2026-06-01T10:00:02.000"));
    db().upsertEventManagerEvent(event(qint64(8), "Lessons_sync", "0", "2026-06-01T10:00:03.000"));
    EXPECT_GE(first, 1);
    EXPECT_EQ(again, first);
    EXPECT_NE(other, first);

    const QList<QVariantMap> events = db().getEventManagerEventsByUserId(7);
    ASSERT_EQ(events.size(), 2);
    // The order is not by id: the refreshed row has the lower id but the latest time stamp, and it
    // comes first.
    EXPECT_EQ(events[0].value("id").toLongLong(), first); // newest first
    EXPECT_EQ(events[0].value("event_status").toString(), "2");
    EXPECT_EQ(db().getEventManagerEventByName(7, "Create_day_tracker")->value("id").toLongLong(), other);
    EXPECT_FALSE(db().getEventManagerEventByName(7, "Create_books_index"));

    EXPECT_EQ(db().deleteEventManagerEventsByUserId(7), 2);
    EXPECT_EQ(db().deleteEventManagerEventsByUserId(7), 0);
    EXPECT_EQ(count("event_manager"), 1);
}

// Event failures never throw. A null user id is refused with a log line that prints the row, and
// an extra key with no matching column makes the SQL fail and is logged with the user and event.
// With the table dropped, each read and delete returns an empty or zero result and logs SQLite's
// message.
TEST_F(SyncStoreTest, EventFailuresAreLoggedAndReturnNothing) {
    LogCapture log;
    EXPECT_EQ(db().upsertEventManagerEvent(event(QVariant(), "Lessons_sync", "0", "t")), 0);
    // matching() finds lines by prefix; the printed row follows the prefix.
    EXPECT_EQ(log.matching("DatabaseHelper: Upsert event failed - userId or eventName is null. Row: {").size(), 1);
    QVariantMap unknownColumn = event(qint64(7), "Lessons_sync", "0", "t");
    unknownColumn.insert("status", "2");
    EXPECT_EQ(db().upsertEventManagerEvent(unknownColumn), 0);
    EXPECT_EQ(log.matching("DatabaseHelper: Error upserting event for user 7, event 'Lessons_sync': ").size(), 1);
    // Neither refused upsert left a row behind.
    EXPECT_EQ(count("event_manager"), 0);

    exec("DROP TABLE event_manager");
    EXPECT_TRUE(db().getEventManagerEventsByUserId(7).isEmpty());
    EXPECT_FALSE(db().getEventManagerEventByName(7, "Lessons_sync"));
    EXPECT_EQ(db().deleteEventManagerEventsByUserId(7), 0);
    for (const QString line : {"DatabaseHelper: Error fetching events for user 7: no such table: event_manager",
                               "DatabaseHelper: Error fetching event for user 7 by name 'Lessons_sync': "
                               "no such table: event_manager",
                               "DatabaseHelper: Error deleting events for user 7: no such table: event_manager"})
        EXPECT_TRUE(log.contains(line)) << line.toStdString();
}

} // namespace
