#pragma once

#include <QMetaType>
#include <QVariant>

#include <limits>
#include <optional>

namespace admin {

// The id a profile route takes, read from a user record's value: only an integer counts (a number
// written as text or as a double does not), and an unsigned one only while it fits in qint64.
inline std::optional<qint64> integerId(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort: return value.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max())) return value.toLongLong();
        break;
    default: break;
    }
    return std::nullopt;
}

} // namespace admin
