// Sync bookkeeping: sync tracks, the recovery marker, the staging of day tasks and the sync events.
// A failure to open the database is never caught here.
#include "DatabaseHelper.h"

#include "data/RowMaps.h"
#include "data/TableWriter.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

// Column list of the staging table for day tasks, including id and the sync_session_id and
// created_at columns that the staging methods fill in. The conflict clause stays the default
// Abort, so a staged row that collides with a unique key throws instead of replacing a row.
const TableSpec &safeSyncTable() {
    static const TableSpec spec{QStringLiteral("useractivities_safe_sync"),
                                {"id", "userid", "activitiesday", "studentgrade", "activitystatus", "lessonsenddate",
                                 "lessonssubject", "amountofparts", "datestamp", "id_on_server", "server_timestamp",
                                 "sync_status", "sent_to_server", "lessons_date_stamp", "userCompletionTimestamp",
                                 "sync_session_id", "created_at"}};
    return spec;
}

// Every useractivities column except id, which the committed row gets anew.
const char *const kCommittedColumns =
    "userid, activitiesday, studentgrade, activitystatus, lessonsenddate, lessonssubject, amountofparts, "
    "datestamp, id_on_server, server_timestamp, sync_status, sent_to_server, lessons_date_stamp, "
    "userCompletionTimestamp";

// Column list of event_manager. upsertEventManagerEvent checks a row's keys against it, so a key
// outside these five columns throws before any statement runs.
const TableSpec &eventTable() {
    static const TableSpec spec{QStringLiteral("event_manager"),
                                {"id", "user_id", "time_stamp", "event_name", "event_status"}};
    return spec;
}

} // namespace

// --- Sync tracks ---

qint64 DatabaseHelper::upsertSyncTrack(const SyncTrack &track) {
    // INSERT OR REPLACE lets one call both create and overwrite a track. The result is the row id
    // of that insert, or 0 when SQLite throws, in which case the error is only logged.
    SQLite::Database &db = database();
    try {
        SQLite::Statement upsert(db, "INSERT OR REPLACE INTO sync_tracking (sync_name, last_sync_date) VALUES (?, ?)");
        rowmaps::bind(upsert, 1, track.syncName);
        rowmaps::bind(upsert, 2, rowmaps::fromOptional(track.lastSyncDate));
        upsert.exec();
        const qint64 id = db.getLastInsertRowid();
        zlog::line("DB Helper: Upserted sync track for '" + track.syncName + "' with date '" +
                   rowmaps::text(track.lastSyncDate) + "'. Row ID: " + QString::number(id));
        return id;
    } catch (const std::exception &e) {
        zlog::line("DB Helper: Error upserting sync track for '" + track.syncName + "': " + errorText(e));
        return 0;
    }
}

// An absent track and a failure while querying or converting the row both give nullopt; only the
// log tells them apart.
std::optional<SyncTrack> DatabaseHelper::getSyncTrack(const QString &syncName) {
    SQLite::Database &db = database();
    try {
        SQLite::Statement query(db, "SELECT * FROM sync_tracking WHERE sync_name = ? LIMIT 1");
        query.bind(1, syncName.toStdString());
        const auto row = rowmaps::firstRow(query);
        if (!row) {
            zlog::line("DB Helper: No sync track found for sync_name '" + syncName + "'");
            return std::nullopt;
        }
        const SyncTrack track = SyncTrack::fromMap(*row);
        zlog::line("DB Helper: Fetched sync track for '" + syncName +
                   "': Last sync date: " + rowmaps::text(track.lastSyncDate));
        return track;
    } catch (const std::exception &e) {
        zlog::line("DB Helper: Error fetching sync track for sync_name '" + syncName + "': " + errorText(e));
        return std::nullopt;
    }
}

// A throw from any step or any row conversion is caught here and drops the whole list, so an empty
// result can mean an error as well as no tracks.
QList<SyncTrack> DatabaseHelper::getAllSyncTracks() {
    SQLite::Database &db = database();
    try {
        SQLite::Statement query(db, "SELECT * FROM sync_tracking");
        QList<SyncTrack> tracks;
        for (const QVariantMap &row : rowmaps::allRows(query))
            tracks.append(SyncTrack::fromMap(row));
        zlog::line("DB Helper: Fetched all " + QString::number(tracks.size()) + " sync tracks as SyncTrack objects.");
        return tracks;
    } catch (const std::exception &e) {
        zlog::line("DB Helper: Error fetching all sync tracks: " + errorText(e));
        return {};
    }
}

// --- Recovery marker ---

void DatabaseHelper::upsertSyncRecovery(const QString &pageName) {
    // When it commits, the table holds exactly one marker, with lessons_to_download always 1.
    // Nothing is caught: a SQLite error propagates, and the uncommitted Transaction rolls the
    // delete back on the way out.
    SQLite::Database &db = database();
    // One transaction: a stop between the delete and the insert must not leave the table empty,
    // which would read as "no recovery needed" with a repair half-done.
    SQLite::Transaction transaction(db);
    db.exec("DELETE FROM sync_recovery");
    SQLite::Statement insert(db, "INSERT INTO sync_recovery (lessons_to_download, page_name) VALUES (1, ?)");
    insert.bind(1, pageName.toStdString());
    insert.exec();
    transaction.commit();
}

// Catches nothing, unlike the track readers: nullopt only for an empty table, and SQLite errors
// reach the caller.
std::optional<QVariantMap> DatabaseHelper::getSyncRecovery() {
    SQLite::Statement query(database(), "SELECT id, lessons_to_download, page_name FROM sync_recovery LIMIT 1");
    return rowmaps::firstRow(query);
}

// Drops every marker at once, outside any transaction; errors propagate.
void DatabaseHelper::clearSyncRecovery() { database().exec("DELETE FROM sync_recovery"); }

// --- Staging of day tasks ---

qint64 DatabaseHelper::insertUserActivitySafeSync(QVariantMap &row, const QString &sessionId) {
    // The caller's map is changed: sync_session_id and created_at are written into it, over any
    // values it had. Its keys must all be staging columns, or TableWriter throws
    // std::invalid_argument. The result is the new staging row id.
    TableWriter &staging = _writer(safeSyncTable());
    row.insert(QStringLiteral("sync_session_id"), sessionId);
    row.insert(QStringLiteral("created_at"), m_clock.nowIsoString());
    return staging.insert(row);
}

// All rows share one created_at and one transaction. If any insert throws, the Transaction's
// destructor rolls back every row staged so far, but the maps already handled keep their added
// keys. Rows with the same key set reuse one prepared insert.
void DatabaseHelper::stageUserActivitiesSafeSync(QList<QVariantMap> &rows, const QString &sessionId) {
    TableWriter &staging = _writer(safeSyncTable());
    SQLite::Transaction transaction(database());
    const QString createdAt = m_clock.nowIsoString();
    for (QVariantMap &row : rows) {
        row.insert(QStringLiteral("sync_session_id"), sessionId);
        row.insert(QStringLiteral("created_at"), createdAt);
        staging.insert(row);
    }
    transaction.commit();
}

void DatabaseHelper::commitSafeSyncToUserActivities() {
    SQLite::Database &db = database();
    // Counting inside the transaction keeps the logged count equal to the rows copied and deleted
    // below.
    SQLite::Transaction transaction(db);
    const int count = db.execAndGet("SELECT COUNT(*) FROM useractivities_safe_sync").getInt();
    // With nothing staged, the empty transaction is committed and no copy or delete runs.
    if (count == 0) {
        transaction.commit();
        zlog::line("No records in safe sync to commit");
        return;
    }
    // One statement for all staged rows, in staging order; a row with the same id_on_server is replaced.
    db.exec(std::string("INSERT OR REPLACE INTO useractivities (") + kCommittedColumns + ") SELECT " +
            kCommittedColumns + " FROM useractivities_safe_sync ORDER BY id");
    // Clearing the staging table in the same transaction as the copy means a failure leaves both
    // tables as they were, and a later commit can't copy the same rows twice.
    db.exec("DELETE FROM useractivities_safe_sync");
    transaction.commit();
    zlog::line("Committed " + QString::number(count) + " records from safe sync to useractivities");
}

void DatabaseHelper::rollbackSafeSync() {
    // Removes the staged rows of every session, whatever their sync_session_id. exec returns the
    // number of rows deleted, which is what gets logged; errors propagate.
    const int count = database().exec("DELETE FROM useractivities_safe_sync");
    zlog::line("Rolled back " + QString::number(count) + " records from safe sync table");
}

// Looks up one day task by user, day, subject and grade; no match and a query error both return
// nullopt.
std::optional<QVariantMap> DatabaseHelper::getUserActivityByKey(qint64 userId, const QString &activitiesDay,
                                                                const QString &lessonsSubject,
                                                                const QString &studentGrade) {
    SQLite::Database &db = database();
    try {
        SQLite::Statement query(db, "SELECT * FROM useractivities WHERE userid = ? AND activitiesday = ? "
                                    "AND lessonssubject = ? AND studentgrade = ? LIMIT 1");
        query.bind(1, static_cast<int64_t>(userId));
        query.bind(2, activitiesDay.toStdString());
        query.bind(3, lessonsSubject.toStdString());
        query.bind(4, studentGrade.toStdString());
        return rowmaps::firstRow(query);
    } catch (const std::exception &e) {
        zlog::line("DB Helper: Error fetching user activity by key: " + errorText(e));
        return std::nullopt;
    }
}

// --- Sync events ---

QList<QVariantMap> DatabaseHelper::getEventManagerEventsByUserId(qint64 userId) {
    // Newest events come first by time_stamp. An error yields an empty list, the same as a user
    // with no events.
    SQLite::Database &db = database();
    try {
        SQLite::Statement query(db, "SELECT * FROM event_manager WHERE user_id = ? ORDER BY time_stamp DESC");
        query.bind(1, static_cast<int64_t>(userId));
        return rowmaps::allRows(query);
    } catch (const std::exception &e) {
        zlog::line("DatabaseHelper: Error fetching events for user " + QString::number(userId) + ": " + errorText(e));
        return {};
    }
}

// With several rows for the same user and name, LIMIT 1 without ORDER BY leaves the choice of row
// to SQLite. Returns nullopt for no match or on error.
std::optional<QVariantMap> DatabaseHelper::getEventManagerEventByName(qint64 userId, const QString &eventName) {
    SQLite::Database &db = database();
    try {
        SQLite::Statement query(db, "SELECT * FROM event_manager WHERE user_id = ? AND event_name = ? LIMIT 1");
        query.bind(1, static_cast<int64_t>(userId));
        query.bind(2, eventName.toStdString());
        return rowmaps::firstRow(query);
    } catch (const std::exception &e) {
        zlog::line("DatabaseHelper: Error fetching event for user " + QString::number(userId) + " by name '" +
                   eventName + "': " + errorText(e));
        return std::nullopt;
    }
}

// Keeps one write per (user_id, event_name). It looks the pair up, then either updates the found
// row by id and returns that id, or inserts and returns the new row id. A null user_id or
// event_name, and any thrown error, give 0.
qint64 DatabaseHelper::upsertEventManagerEvent(const QVariantMap &row) {
    const QVariant userId = row.value(QStringLiteral("user_id"));
    const QVariant eventName = row.value(QStringLiteral("event_name"));
    if (rowmaps::isNull(userId) || rowmaps::isNull(eventName)) {
        zlog::line("DatabaseHelper: Upsert event failed - userId or eventName is null. Row: " + rowmaps::text(row));
        return 0;
    }
    SQLite::Database &db = database();
    try {
        // The id is dropped from a copy, so a row id is never written from the map and the
        // caller's map stays unchanged.
        QVariantMap values = row;
        values.remove(QStringLiteral("id"));
        TableWriter &events = _writer(eventTable());
        // Checked before the lookup, so a bad key throws, and is logged with the whole row, before
        // any query runs.
        events.checkColumns(values);

        SQLite::Statement find(db, "SELECT id FROM event_manager WHERE user_id = ? AND event_name = ? LIMIT 1");
        rowmaps::bind(find, 1, userId);
        rowmaps::bind(find, 2, eventName);
        if (!find.executeStep()) return events.insert(values);

        const qint64 id = find.getColumn(0).getInt64();
        // Example: {user_id: 5, event_name: "x", event_status: "done"} matching stored id 12 runs
        // UPDATE event_manager SET event_name=?,event_status=?,user_id=? WHERE id=?, with the keys
        // in map order, and returns 12.
        events.update(values, QStringLiteral("id"), QVariant::fromValue<qint64>(id));
        return id;
    } catch (const std::exception &e) {
        zlog::line("DatabaseHelper: Error upserting event for user " + rowmaps::text(userId) + ", event '" +
                   rowmaps::text(eventName) + "': " + errorText(e) + ". Row: " + rowmaps::text(row));
        return 0;
    }
}

// Returns the number of rows deleted: 0 when there are none, and also on error.
int DatabaseHelper::deleteEventManagerEventsByUserId(qint64 userId) {
    SQLite::Database &db = database();
    try {
        SQLite::Statement remove(db, "DELETE FROM event_manager WHERE user_id = ?");
        remove.bind(1, static_cast<int64_t>(userId));
        return remove.exec();
    } catch (const std::exception &e) {
        zlog::line("DatabaseHelper: Error deleting events for user " + QString::number(userId) + ": " + errorText(e));
        return 0;
    }
}
