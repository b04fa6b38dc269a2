#pragma once

#include <QHashFunctions>
#include <QString>
#include <QVariantMap>
#include <optional>

// The status of one named sync event of one user (a row of event_manager). Statuses: "0" set up,
// "1" full synchronisation set up, "2" done.
class EventManagerModel {
public:
    EventManagerModel(std::optional<qint64> id, qint64 userId, QString timeStamp, QString eventName,
                      QString eventStatus);

    std::optional<qint64> id() const { return m_id; }
    qint64 userId() const { return m_userId; }
    QString timeStamp() const { return m_timeStamp; }
    QString eventName() const { return m_eventName; }
    QString eventStatus() const { return m_eventStatus; }

    // "user_id" must be an integer, "time_stamp", "event_name" and "event_status" text, "id" an
    // integer or null; otherwise rowmaps::TypeError.
    static EventManagerModel fromMap(const QVariantMap &map);
    // All five keys; "id" is null while unset.
    QVariantMap toMap() const;
    // Always takes the given id; status and time stamp only where given.
    EventManagerModel copyWith(std::optional<qint64> id, std::optional<QString> eventStatus = std::nullopt,
                               std::optional<QString> timeStamp = std::nullopt) const;
    QString toString() const;

    bool operator==(const EventManagerModel &) const = default;

private:
    std::optional<qint64> m_id;
    qint64 m_userId;
    QString m_timeStamp;
    QString m_eventName;
    QString m_eventStatus;
};

// The exclusive-or of the five fields' hashes.
size_t qHash(const EventManagerModel &model, size_t seed = 0) noexcept;
