// The sync bookkeeping holders and their records, over a real database file.
#include "LogCapture.h"
#include "TestContext.h"
#include "data/DatabaseHelper.h"
#include "data/EventManagerModel.h"
#include "data/RowMaps.h"
#include "session/EventManagerProvider.h"
#include "session/SyncEventNames.h"
#include "session/SyncInfoProvider.h"

#include <QSet>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

// Counts how often the holder's changed signal fires while the action runs. The connection is
// removed before returning because the lambda captures the local count by reference, and a later
// emission would otherwise write to a dead stack variable.
template <typename Holder> int countNotifications(Holder &holder, const std::function<void()> &action) {
    int count = 0;
    const auto counter = QObject::connect(&holder, &Holder::changed, [&] { ++count; });
    action();
    QObject::disconnect(counter);
    return count;
}

// Maps each event name to its status for one user's rows. A name that occurs twice keeps only its
// last row, because QVariantMap::insert replaces, so the map's size counts distinct names rather
// than rows.
QVariantMap statusesOf(DatabaseHelper &db, qint64 userId) {
    QVariantMap statuses;
    for (const QVariantMap &row : db.getEventManagerEventsByUserId(userId))
        statuses.insert(row.value("event_name").toString(), row.value("event_status"));
    return statuses;
}

TEST(SyncRecordsTest, EventManagerModelAndSyncTrack) {
    // A record that has never been stored has no id. toString prints it as null, and toMap keeps
    // the id key with an invalid QVariant, so the map still has five entries and fromMap rebuilds
    // an equal record.
    const EventManagerModel model(std::nullopt, 7, "2026-06-01T10:00:00.000", "Lessons_sync", "0");
    EXPECT_EQ(model.toString(), "EventManagerModel(id: null, userId: 7, timeStamp: 2026-06-01T10:00:00.000, "
                                "eventName: Lessons_sync, eventStatus: 0)");
    EXPECT_EQ(model.toMap().value("id"), QVariant());
    EXPECT_EQ(model.toMap().size(), 5);
    EXPECT_EQ(EventManagerModel::fromMap(model.toMap()), model);

    // copyWith(12, "2") changes only the id and the status. Timestamp, name and user carry over,
    // which is how a record picks up its row id and new status after a write.
    const EventManagerModel stored = model.copyWith(12, QStringLiteral("2"));
    EXPECT_EQ(stored.id(), 12);
    EXPECT_EQ(stored.eventStatus(), "2");
    EXPECT_EQ(stored.timeStamp(), model.timeStamp());
    EXPECT_EQ(stored.eventName(), "Lessons_sync");
    EXPECT_NE(stored, model);
    // A copy given only an id keeps the status it already has. Equal records must hash equally, so
    // the set of {stored, stored.copyWith(12), model} holds two elements.
    EXPECT_EQ(stored.copyWith(12), stored);
    EXPECT_EQ(qHash(stored.copyWith(12)), qHash(stored));
    EXPECT_EQ(QSet<EventManagerModel>({stored, stored.copyWith(12), model}).size(), 2);

    QVariantMap textUserId = model.toMap();
    // fromMap does not convert text to a number: a user_id of "7" instead of qint64 7 throws
    // rowmaps::TypeError.
    textUserId.insert("user_id", "7");
    EXPECT_THROW(EventManagerModel::fromMap(textUserId), rowmaps::TypeError);

    EXPECT_EQ((SyncTrack{"lessons_sync", std::nullopt}).toString(),
              "SyncTrack(syncName: lessons_sync, lastSyncDate: null)");
    EXPECT_EQ((SyncTrack{"lessons_sync", "1700000000"}).toMap(),
              (QVariantMap{{"sync_name", "lessons_sync"}, {"last_sync_date", "1700000000"}}));
    // A sync_name held as the int 5 is rejected with TypeError rather than turned into text.
    EXPECT_THROW(SyncTrack::fromMap({{"sync_name", 5}}), rowmaps::TypeError);

    // The order and count of this list matter: the provider tests walk it and expect exactly six
    // names, with Full_sync_process first.
    EXPECT_EQ(SyncEventNames::getAll(),
              (QStringList{"Full_sync_process", "User_activities_sync", "Lessons_sync", "Create_daytasks_from_lessons",
                           "Create_day_tracker", "Create_books_index"}));
}

// On success upsertSyncTrack returns nullopt. It updates the in-memory track and emits changed
// before the database row exists, so a listener reads the new date while sync_tracking is still
// empty.
TEST(SyncInfoProviderTest, TheTrackIsHeldAndAnnouncedBeforeItIsWritten) {
    TestContext ctx;
    SyncInfoProvider &info = ctx->syncInfoProvider();
    EXPECT_EQ(info.getLastSyncDate(), std::nullopt);

    std::optional<QString> seenByListener;
    qint64 rowsWhenAnnounced = -1;
    // The listener runs inside upsertSyncTrack, since it is a same-thread connection. The row
    // count it takes is therefore the table as it was at the moment of the signal.
    QObject::connect(&info, &SyncInfoProvider::changed, [&] {
        seenByListener = info.getLastSyncDate();
        rowsWhenAnnounced = ctx->database().database().execAndGet("SELECT COUNT(*) FROM sync_tracking").getInt64();
    });
    LogCapture log;
    EXPECT_EQ(info.upsertSyncTrack({"lessons_sync", "1700000000"}), std::nullopt);
    EXPECT_EQ(seenByListener, "1700000000");
    EXPECT_EQ(rowsWhenAnnounced, 0);
    EXPECT_EQ(ctx->database().getSyncTrack("lessons_sync")->lastSyncDate, "1700000000");
    EXPECT_TRUE(log.contains("SyncInfoProvider: Sync track 'lessons_sync' upserted and saved to DB."));
}

TEST(SyncInfoProviderTest, AFailedWriteKeepsTheValueInMemory) {
    TestContext ctx;
    // A folder where the database file should be: every open fails.
    DatabaseHelper unopenable(ctx.dataDir(), ctx.clock());
    SyncInfoProvider info(unopenable);
    LogCapture log;
    // The error is handed back, so a caller that needs the row (the download's cursor) sees it.
    std::optional<QString> error;
    // A write that cannot open the file does not throw. The error text comes back non-empty, the
    // date stays readable from memory, and exactly one failure line is logged.
    EXPECT_NO_THROW(error = info.upsertSyncTrack({"lessons_sync", "42"}));
    EXPECT_TRUE(error && !error->isEmpty());
    EXPECT_EQ(info.getLastSyncDate(), "42");
    EXPECT_EQ(log.matching("SyncInfoProvider: FAILED to save sync track 'lessons_sync' to DB. Error: ").size(), 1);
}

TEST(SyncInfoProviderTest, AWriteTheStoreReportsAsFailedIsNotLoggedAsSaved) {
    TestContext ctx;
    // The store catches its own error, logs it and returns 0.
    ctx->database().database().exec("DROP TABLE sync_tracking");
    SyncInfoProvider &info = ctx->syncInfoProvider();
    LogCapture log;
    // With the table dropped, the store swallows its exception. The provider must still notice the
    // zero result and return an error instead of nullopt.
    EXPECT_NE(info.upsertSyncTrack({"lessons_sync", "42"}), std::nullopt);
    EXPECT_EQ(info.getLastSyncDate(), "42");
    EXPECT_EQ(log.matching("DB Helper: Error upserting sync track for 'lessons_sync': ").size(), 1);
    // The success message must not appear at all. On failure the whole log is printed to show
    // which lines were written.
    EXPECT_TRUE(log.matching("upserted and saved to DB.").isEmpty()) << log.joined().toStdString();
    EXPECT_EQ(log.matching("SyncInfoProvider: FAILED to save sync track 'lessons_sync' to DB. Error: ").size(), 1);
}

TEST(SyncInfoProviderTest, SetAllKeepsTheLaterOfOneNameAndClearLeavesTheDatabase) {
    TestContext ctx;
    SyncInfoProvider &info = ctx->syncInfoProvider();
    LogCapture log;
    const int notified = countNotifications(info, [&] {
        // Two tracks with the same name collapse into one: the later value "2" wins. The batch
        // emits changed once, not once per track, and the log reports the distinct count of 1.
        info.setAllSyncTracks({{"lessons_sync", "1"}, {"lessons_sync", "2"}});
    });
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(info.getLastSyncDate(), "2");
    EXPECT_TRUE(log.contains("SyncInfoProvider: All sync tracks updated. Count: 1"));

    info.upsertSyncTrack({"lessons_sync", "3"});
    // clearSyncInfo empties only the in-memory state. The row written by the upsert of "3" stays
    // in the database, as the last check shows.
    info.clearSyncInfo();
    EXPECT_EQ(info.getLastSyncDate(), std::nullopt);
    EXPECT_TRUE(log.contains("SyncInfoProvider: All sync info cleared."));
    EXPECT_EQ(ctx->database().getSyncTrack("lessons_sync")->lastSyncDate, "3");
}

TEST(EventManagerProviderTest, InitializingTwiceUpdatesTheSixRowsInPlace) {
    TestContext ctx;
    EventManagerProvider &events = ctx->eventManagerProvider();
    events.initializeSyncEvents(7);
    QVariantMap firstIds;
    for (const QVariantMap &row : ctx->database().getEventManagerEventsByUserId(7))
        firstIds.insert(row.value("event_name").toString(), row.value("id"));

    // The clock moves so that the second initialization writes a timestamp that differs from the
    // first.
    ctx.clock().advance(std::chrono::minutes(5));
    events.setEventStatus(SyncEventNames::LessonsSync, 7);
    // A second initialization updates the six rows keyed by name for this user instead of
    // inserting new ones. That is why the ids match, and it resets Lessons_sync from "2" back to
    // "0".
    events.initializeSyncEvents(7);

    QVariantMap secondIds;
    for (const QVariantMap &row : ctx->database().getEventManagerEventsByUserId(7))
        secondIds.insert(row.value("event_name").toString(), row.value("id"));
    EXPECT_EQ(secondIds, firstIds);
    EXPECT_EQ(secondIds.size(), 6);
    const QVariantMap statuses = statusesOf(ctx->database(), 7);
    for (const QString &name : SyncEventNames::getAll())
        EXPECT_EQ(statuses.value(name).toString(), name == "Full_sync_process" ? "1" : "0") << name.toStdString();
    EXPECT_EQ(events.events().size(), 6);
    EXPECT_FALSE(events.isLoading());
}

TEST(EventManagerProviderTest, MarkingAFinishedRepairLeavesSixEventsAtSuccess) {
    TestContext ctx;
    DatabaseHelper &db = ctx->database();
    // One existing row for user 7 and one for user 8. This shows that markRepairFinished updates
    // the existing row instead of adding a seventh, and leaves other users alone.
    db.upsertEventManagerEvent({{"user_id", qint64(7)},
                                {"event_name", "Lessons_sync"},
                                {"event_status", "0"},
                                {"time_stamp", "2026-05-01T08:00:00.000"}});
    db.upsertEventManagerEvent({{"user_id", qint64(8)},
                                {"event_name", "Lessons_sync"},
                                {"event_status", "0"},
                                {"time_stamp", "2026-05-01T08:00:00.000"}});
    int screenNotifications = 0;
    QObject::connect(&ctx->eventManagerProvider(), &EventManagerProvider::changed, [&] { ++screenNotifications; });

    // markRepairFinished is static and writes straight to the database. The provider instance
    // never hears of it: no changed signal, and its events() list stays empty.
    EventManagerProvider::markRepairFinished(db, ctx.clock(), 7);

    const QVariantMap statuses = statusesOf(db, 7);
    EXPECT_EQ(statuses.size(), 6);
    for (const QString &name : SyncEventNames::getAll())
        EXPECT_EQ(statuses.value(name).toString(), "2");
    EXPECT_EQ(db.getEventManagerEventsByUserId(7).size(), 6);
    EXPECT_EQ(statusesOf(db, 8), (QVariantMap{{"Lessons_sync", "0"}}));
    EXPECT_EQ(screenNotifications, 0);
    EXPECT_TRUE(ctx->eventManagerProvider().events().isEmpty());
}

TEST(EventManagerProviderTest, SetEventStatusReplacesInPlaceOrAppends) {
    TestContext ctx;
    EventManagerProvider &events = ctx->eventManagerProvider();
    events.initializeSyncEvents(7);
    QStringList order;
    for (const EventManagerModel &e : events.events())
        order << e.eventName();

    ctx.clock().advance(std::chrono::seconds(30));
    // A status change for an event already in the list replaces it at the same index. The
    // replacement carries status "2", the clock's current time and the id of the stored row, so
    // the list order does not change.
    events.setEventStatus(SyncEventNames::CreateDayTracker, 7);
    QStringList after;
    for (const EventManagerModel &e : events.events())
        after << e.eventName();
    EXPECT_EQ(after, order);
    const EventManagerModel &updated = events.events().at(order.indexOf("Create_day_tracker"));
    EXPECT_EQ(updated.eventStatus(), "2");
    EXPECT_EQ(updated.timeStamp(), ctx.clock().nowIsoString());
    EXPECT_EQ(updated.id(),
              ctx->database().getEventManagerEventByName(7, "Create_day_tracker")->value("id").toLongLong());

    // User 8 has no entry in the list, so the stored record is appended at the end, already
    // carrying its new row id.
    events.setEventStatus(SyncEventNames::LessonsSync, 8);
    ASSERT_EQ(events.events().size(), 7);
    EXPECT_EQ(events.events().last().userId(), 8);
    EXPECT_EQ(events.events().last().eventStatus(), "2");
    EXPECT_TRUE(events.events().last().id().has_value());

    // Clearing a user removes that user's records from both the list and the database, leaving
    // user 7's six untouched.
    events.clearEventsForUser(8);
    EXPECT_EQ(events.events().size(), 6);
    for (const EventManagerModel &e : events.events())
        EXPECT_EQ(e.userId(), 7);
    EXPECT_TRUE(ctx->database().getEventManagerEventsByUserId(8).isEmpty());
    EXPECT_EQ(ctx->database().getEventManagerEventsByUserId(7).size(), 6);
}

TEST(EventManagerProviderTest, FetchNotifiesLoadingOnlyOnChangeAndEmptiesOnABadRow) {
    TestContext ctx;
    EventManagerProvider &events = ctx->eventManagerProvider();
    ctx->database().upsertEventManagerEvent({{"user_id", qint64(7)},
                                             {"event_name", "Lessons_sync"},
                                             {"event_status", "2"},
                                             {"time_stamp", "2026-05-01T08:00:00.000"}});
    QList<bool> loadingSeen;
    // Each notification records whether loading was on at that moment. A successful fetch gives
    // three: loading on for the first two and off for the last.
    QObject::connect(&events, &EventManagerProvider::changed, [&] { loadingSeen << events.isLoading(); });

    events.fetchEventsForUser(7);
    EXPECT_EQ(loadingSeen, (QList<bool>{true, true, false}));
    EXPECT_EQ(events.events().size(), 1);

    // A row the record cannot hold: the list is emptied and the failure logged.
    ctx->database().database().exec("UPDATE event_manager SET event_status = NULL");
    LogCapture log;
    loadingSeen.clear();
    // The fetch catches the failure itself. It empties the list, logs the user id, and still
    // starts with loading on and ends with it off.
    EXPECT_NO_THROW(events.fetchEventsForUser(7));
    EXPECT_TRUE(events.events().isEmpty());
    EXPECT_EQ(log.matching("Error fetching events for user 7: ").size(), 1);
    EXPECT_EQ(loadingSeen.first(), true);
    EXPECT_EQ(loadingSeen.last(), false);

    loadingSeen.clear();
    // clearAll notifies once, with loading already off.
    events.clearAll();
    EXPECT_EQ(loadingSeen, QList<bool>{false});
    EXPECT_TRUE(log.contains("EventManagerProvider: All local state cleared."));
}

TEST(EventManagerProviderTest, NothingThrowsWhenTheDatabaseCannotOpen) {
    TestContext ctx;
    DatabaseHelper unopenable(ctx.dataDir(), ctx.clock());
    EventManagerProvider events(unopenable, ctx.clock());
    LogCapture log;
    // None of the four calls throws when every open fails, and loading ends off. Across them, the
    // initialization error and the set-status error are each logged twice.
    EXPECT_NO_THROW(events.initializeSyncEvents(7));
    EXPECT_NO_THROW(events.setEventStatus(SyncEventNames::LessonsSync, 7));
    EXPECT_NO_THROW(events.clearEventsForUser(7));
    EXPECT_NO_THROW(EventManagerProvider::markRepairFinished(unopenable, ctx.clock(), 7));
    EXPECT_FALSE(events.isLoading());
    EXPECT_EQ(log.matching("Error initializing sync events for user 7: ").size(), 2);
    EXPECT_EQ(log.matching("Error setting event status for Lessons_sync (user 7): ").size(), 2);
}

} // namespace
