/*
 * Keeps an in-memory list of sync event rows in step with the database. fetchEventsForUser
 * replaces the list from the database; initializeSyncEvents upserts one row per SyncEventNames
 * name and then refetches; setEventStatus upserts a Success row and patches the held list;
 * clearEventsForUser deletes a user's rows and filters them out of the list. Every change to the
 * list, the loading flag or the error goes through _setEvents, _setLoading or _setError, each of
 * which emits changed. markRepairFinished builds a temporary provider on a given database and
 * clock to initialize all events and mark six of them successful.
 */
#include "EventManagerProvider.h"

#include "data/DatabaseHelper.h"
#include "data/RowMaps.h"
#include "foundation/AppContext.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "session/SyncEventNames.h"

#include <algorithm>

// Holds references, so the database and clock have to outlive the provider.
EventManagerProvider::EventManagerProvider(DatabaseHelper &database, const Clock &clock, QObject *parent)
    : QObject(parent), m_database(database), m_clock(clock) {}

EventManagerProvider::EventManagerProvider(AppContext &context)
    : EventManagerProvider(context.database(), context.clock()) {}

// Loading is raised around the read. On failure, the error is set and the list is emptied instead
// of left stale.
void EventManagerProvider::fetchEventsForUser(qint64 userId) {
    _setLoading(true);
    try {
        QList<EventManagerModel> events;
        for (const QVariantMap &row : m_database.getEventManagerEventsByUserId(userId))
            events.append(EventManagerModel::fromMap(row));
        _setEvents(std::move(events));
    } catch (const std::exception &e) {
        zlog::line("Error fetching events for user " + QString::number(userId) + ": " + errorText(e));
        _setError(errorText(e));
        _setEvents({});
    }
    _setLoading(false);
}

void EventManagerProvider::initializeSyncEvents(qint64 userId) {
    _setLoading(true);
    try {
        const QString now = m_clock.nowIsoString();
        for (const QString &name : SyncEventNames::getAll()) {
            // FullSyncProcess starts as FullSyncSetUp; every other name starts as Pending.
            const QString status =
                name == SyncEventNames::FullSyncProcess ? SyncEventStatus::FullSyncSetUp : SyncEventStatus::Pending;
            const EventManagerModel event(std::nullopt, userId, now, name, status);
            // An upsert result of 1 or more counts as done. Otherwise only a row that still cannot
            // be found by name is logged as a failure.
            if (m_database.upsertEventManagerEvent(event.toMap()) >= 1) continue;
            if (!m_database.getEventManagerEventByName(userId, name)) {
                zlog::line("Failed to initialize/upsert event via DB: " + name + " for user " +
                           QString::number(userId));
                emit changed();
            }
        }
        // The list is replaced by what the database now holds, even after a per-name failure.
        fetchEventsForUser(userId);
        _setError(std::nullopt);
    } catch (const std::exception &e) {
        zlog::line("Error initializing sync events for user " + QString::number(userId) + ": " + errorText(e));
        _setError(errorText(e));
        // Even after an exception the list is reread, so it matches whatever rows were written.
        fetchEventsForUser(userId);
    }
    _setLoading(false);
}

void EventManagerProvider::setEventStatus(const QString &eventName, qint64 userId) {
    try {
        const QString now = m_clock.nowIsoString();
        const EventManagerModel event(std::nullopt, userId, now, eventName, SyncEventStatus::Success);
        std::optional<qint64> rowId;
        // The row id comes from the upsert result when it is 1 or more; otherwise it is the id of
        // the existing row read by name.
        if (const qint64 result = m_database.upsertEventManagerEvent(event.toMap()); result >= 1) {
            rowId = result;
        } else if (const auto row = m_database.getEventManagerEventByName(userId, eventName)) {
            rowId = rowmaps::optionalInt(*row, QStringLiteral("id"));
        }
        // With no row id, the list is reread from the database instead of being patched.
        if (!rowId) {
            _setError(QStringLiteral("no row id"));
            zlog::line("Failed to update/upsert event status via DB: " + eventName + " for user " +
                       QString::number(userId));
            fetchEventsForUser(userId);
            return;
        }
        // A copy is patched and then swapped in through _setEvents. The event matching the user
        // and name gets the row id, Success and the time; otherwise the new event is appended.
        QList<EventManagerModel> events = m_events;
        const auto held = std::find_if(events.begin(), events.end(), [&](const EventManagerModel &e) {
            return e.userId() == userId && e.eventName() == eventName;
        });
        if (held == events.end())
            events.append(event.copyWith(rowId));
        else
            *held = held->copyWith(rowId, SyncEventStatus::Success, now);
        _setEvents(std::move(events));
        _setError(std::nullopt);
    } catch (const std::exception &e) {
        zlog::line("Error setting event status for " + eventName + " (user " + QString::number(userId) +
                   "): " + errorText(e));
        _setError(errorText(e));
        fetchEventsForUser(userId);
    }
}

void EventManagerProvider::clearEventsForUser(qint64 userId) {
    _setLoading(true);
    try {
        // The database delete comes first, so if it throws, the in-memory list stays unchanged.
        m_database.deleteEventManagerEventsByUserId(userId);
        QList<EventManagerModel> rest;
        for (const EventManagerModel &event : m_events)
            if (event.userId() != userId) rest.append(event);
        _setEvents(std::move(rest));
        _setError(std::nullopt);
    } catch (const std::exception &e) {
        _setError(errorText(e));
    }
    _setLoading(false);
}

void EventManagerProvider::clearAll() {
    // The list and loading flag are reset directly and changed is emitted once, without touching
    // the database.
    m_events = {};
    m_isLoading = false;
    emit changed();
    zlog::line(QStringLiteral("EventManagerProvider: All local state cleared."));
}

void EventManagerProvider::markRepairFinished(DatabaseHelper &database, const Clock &clock, qint64 userId) {
    // The temporary provider's list and signals last only for this call; the database rows are
    // what remain afterwards.
    EventManagerProvider events(database, clock);
    events.initializeSyncEvents(userId);
    for (const QString &name :
         {SyncEventNames::UserActivitiesSync, SyncEventNames::LessonsSync, SyncEventNames::CreateDaytasksFromLessons,
          SyncEventNames::CreateDayTracker, SyncEventNames::CreateBooksIndex, SyncEventNames::FullSyncProcess})
        events.setEventStatus(name, userId);
}

void EventManagerProvider::_setLoading(bool value) {
    // changed is emitted only on a real change of the flag.
    if (m_isLoading == value) return;
    m_isLoading = value;
    emit changed();
}

// The error text is not stored; calling this only emits changed.
void EventManagerProvider::_setError(const std::optional<QString> &) { emit changed(); }

void EventManagerProvider::_setEvents(QList<EventManagerModel> events) {
    m_events = std::move(events);
    emit changed();
}
