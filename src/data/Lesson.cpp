#include "Lesson.h"

#include <stdexcept>

// Placeholder until the lesson record lands.
Lesson Lesson::fromApiMap(const QVariant &, qint64) { throw std::logic_error("not built yet"); }
QVariantMap Lesson::toRowMap() const { return {}; }
const QStringList &Lesson::rowKeys() {
    static const QStringList keys;
    return keys;
}
QString Lesson::toString() const { return {}; }
