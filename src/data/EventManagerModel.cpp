/*
 * Converts one event_manager row between its map form and the model. fromMap and toMap use the
 * same five keys, so a map from toMap reads back through fromMap. copyWith derives a changed copy.
 * qHash is built only from the fields that the defaulted operator== compares, so equal models hash
 * alike.
 */
#include "EventManagerModel.h"

#include "data/RowMaps.h"

EventManagerModel::EventManagerModel(std::optional<qint64> id, qint64 userId, QString timeStamp, QString eventName,
                                     QString eventStatus)
    : m_id(id), m_userId(userId), m_timeStamp(std::move(timeStamp)), m_eventName(std::move(eventName)),
      m_eventStatus(std::move(eventStatus)) {}

EventManagerModel EventManagerModel::fromMap(const QVariantMap &map) {
    return {rowmaps::optionalInt(map, QStringLiteral("id")), rowmaps::requireInt(map, QStringLiteral("user_id")),
            rowmaps::requireText(map, QStringLiteral("time_stamp")),
            rowmaps::requireText(map, QStringLiteral("event_name")),
            rowmaps::requireText(map, QStringLiteral("event_status"))};
}

QVariantMap EventManagerModel::toMap() const {
    return {{QStringLiteral("id"), rowmaps::fromOptional(m_id)},
            {QStringLiteral("user_id"), QVariant::fromValue<qint64>(m_userId)},
            {QStringLiteral("time_stamp"), m_timeStamp},
            {QStringLiteral("event_name"), m_eventName},
            {QStringLiteral("event_status"), m_eventStatus}};
}

EventManagerModel EventManagerModel::copyWith(std::optional<qint64> id, std::optional<QString> eventStatus,
                                              std::optional<QString> timeStamp) const {
    // The id is never taken from this model, so passing std::nullopt clears it. userId and
    // eventName are always kept.
    return {id, m_userId, timeStamp.value_or(m_timeStamp), m_eventName, eventStatus.value_or(m_eventStatus)};
}

QString EventManagerModel::toString() const {
    return "EventManagerModel(id: " + rowmaps::text(m_id) + ", userId: " + QString::number(m_userId) +
           ", timeStamp: " + m_timeStamp + ", eventName: " + m_eventName + ", eventStatus: " + m_eventStatus + ")";
}

size_t qHash(const EventManagerModel &model, size_t seed) noexcept {
    const size_t idHash = model.id() ? ::qHash(*model.id()) : 0;
    // Exclusive-or ignores which field a hash came from. Swapping eventName "a" and eventStatus
    // "b" therefore gives the same hash, while operator== still tells the two apart.
    return (idHash ^ ::qHash(model.userId()) ^ ::qHash(model.timeStamp()) ^ ::qHash(model.eventName()) ^
            ::qHash(model.eventStatus())) ^
           seed;
}
