#pragma once

#include "data/EventManagerModel.h"

#include <QList>
#include <QObject>
#include <optional>

class AppContext;
class Clock;
class DatabaseHelper;

// The sync events of a user in memory, mirrored from the event_manager table. No operation throws:
// database failures are logged and leave the list as each operation says.
class EventManagerProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)

public:
    EventManagerProvider(DatabaseHelper &database, const Clock &clock, QObject *parent = nullptr);
    explicit EventManagerProvider(AppContext &context);

    const QList<EventManagerModel> &events() const { return m_events; }
    bool isLoading() const { return m_isLoading; }

    // Loads the user's events, newest first; on failure the list is emptied.
    void fetchEventsForUser(qint64 userId);
    // Writes the six events of the user ("1" for the full process, "0" for each step, one time
    // stamp for all), updating existing rows in place, then reloads the list.
    void initializeSyncEvents(qint64 userId);
    // Marks one event done ("2"), in the table and in the list (appended when not held yet).
    void setEventStatus(const QString &eventName, qint64 userId);
    // Deletes the user's rows and drops the user's events from the list.
    void clearEventsForUser(qint64 userId);
    // Empties the memory only.
    void clearAll();

    // Records a finished repair: every sync event of the user ends at "2". Runs on its own instance
    // over the shared database, so the holder the screens listen to is not disturbed.
    static void markRepairFinished(DatabaseHelper &database, const Clock &clock, qint64 userId);

signals:
    void changed();

private:
    void _setLoading(bool value);
    // The message is not kept; listeners are told that something changed.
    void _setError(const std::optional<QString> &message);
    void _setEvents(QList<EventManagerModel> events);

    DatabaseHelper &m_database;
    const Clock &m_clock;
    QList<EventManagerModel> m_events;
    bool m_isLoading = false;
};
