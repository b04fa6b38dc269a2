/*
 * Moves values between SQLite statements and QVariantMap records, reads fields from such records
 * with a checked type, and prints values for the log. Rows come in through firstRow or allRows,
 * which step the statement and key each column by name through currentRow and columnValue; values
 * go out through bind, which picks the SQLite type from the QVariant's type. The typed readers
 * build on isNull and isInteger and throw TypeError on a mismatch, while the text overloads
 * recurse through nested maps and lists.
 */
#include "RowMaps.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QStringList>
#include <SQLiteCpp/SQLiteCpp.h>

namespace rowmaps {

// QVariantMap::value on a missing key returns an invalid QVariant, so a missing key and a stored
// null are treated alike.
bool isNull(const QVariant &value) { return !value.isValid() || value.isNull(); }

bool isInteger(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

namespace {

// For example, a double under "id" gives "'id' holds double, not an integer".
[[noreturn]] void wrongType(const QString &key, const QVariant &value, const char *expected) {
    throw TypeError(QStringLiteral("'%1' holds %2, not %3")
                        .arg(key, QString::fromLatin1(value.typeName()), QString::fromLatin1(expected))
                        .toStdString());
}

} // namespace

std::optional<qint64> optionalInt(const QVariantMap &map, const QString &key) {
    const QVariant value = map.value(key);
    if (isNull(value)) return std::nullopt;
    if (!isInteger(value)) wrongType(key, value, "an integer");
    return value.toLongLong();
}

std::optional<QString> optionalText(const QVariantMap &map, const QString &key) {
    const QVariant value = map.value(key);
    if (isNull(value)) return std::nullopt;
    // Only an exact QString passes; a number or a byte array under the key throws rather than
    // being converted.
    if (value.typeId() != QMetaType::QString) wrongType(key, value, "text");
    return value.toString();
}

// Null or missing, and a wrong type, both throw TypeError, but with different messages.
qint64 requireInt(const QVariantMap &map, const QString &key) {
    const auto value = optionalInt(map, key);
    if (!value) throw TypeError(QStringLiteral("'%1' is null, not an integer").arg(key).toStdString());
    return *value;
}

QString requireText(const QVariantMap &map, const QString &key) {
    const auto value = optionalText(map, key);
    if (!value) throw TypeError(QStringLiteral("'%1' is null, not text").arg(key).toStdString());
    return *value;
}

// nullopt becomes an invalid QVariant, which isNull treats as null and bind writes as NULL.
QVariant fromOptional(const std::optional<qint64> &value) {
    return value ? QVariant::fromValue<qint64>(*value) : QVariant();
}

QVariant fromOptional(const std::optional<QString> &value) { return value ? QVariant(*value) : QVariant(); }

QVariantMap withoutNulls(const QVariantMap &map) {
    QVariantMap kept;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (!isNull(it.value())) kept.insert(it.key(), it.value());
    return kept;
}

// Null is checked first, so a null of any type binds as NULL. Without the Bool case, a bool would
// fall through to toString and be stored as the text "true".
void bind(SQLite::Statement &statement, int index, const QVariant &value) {
    if (isNull(value)) {
        statement.bind(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool: statement.bind(index, static_cast<int64_t>(value.toBool() ? 1 : 0)); return;
    case QMetaType::Double:
    case QMetaType::Float: statement.bind(index, value.toDouble()); return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        statement.bind(index, bytes.constData(), static_cast<int>(bytes.size()));
        return;
    }
    case QMetaType::QDate: statement.bind(index, value.toDate().toString(Qt::ISODate).toStdString()); return;
    case QMetaType::QDateTime:
        statement.bind(index, value.toDateTime().toString(Qt::ISODateWithMs).toStdString());
        return;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QVariantMap:
        // A JSON array or object where text belongs keeps its content rather than becoming empty.
        statement.bind(index, QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact).toStdString());
        return;
    default: break;
    }
    // Integer types are tested after the switch because isInteger covers several type ids; all of
    // them are widened to int64.
    if (isInteger(value)) {
        statement.bind(index, static_cast<int64_t>(value.toLongLong()));
        return;
    }
    // Anything else binds as the text of toString; a type QVariant cannot convert to a string
    // binds as empty text.
    statement.bind(index, value.toString().toStdString());
}

// SQL NULL matches none of the tests and becomes an invalid QVariant, which isNull counts as null.
// Integers always come back as qint64, so isInteger holds for them.
QVariant columnValue(const SQLite::Column &column) {
    // SQLiteCpp's type codes are not constant expressions, hence no switch.
    if (column.isInteger()) return QVariant::fromValue<qint64>(column.getInt64());
    if (column.isFloat()) return column.getDouble();
    if (column.isText()) return QString::fromUtf8(column.getText(), column.getBytes());
    if (column.isBlob()) return QByteArray(static_cast<const char *>(column.getBlob()), column.getBytes());
    return QVariant();
}

// When two columns share a name (for example SELECT * over a join), insert replaces the earlier
// value, so the last column with that name wins.
QVariantMap currentRow(SQLite::Statement &statement) {
    QVariantMap row;
    for (int i = 0; i < statement.getColumnCount(); ++i)
        row.insert(QString::fromUtf8(statement.getColumnName(i)), columnValue(statement.getColumn(i)));
    return row;
}

// Starts from the statement's current position, so a statement that has already been stepped
// yields only the rows that remain.
QList<QVariantMap> allRows(SQLite::Statement &statement) {
    QList<QVariantMap> rows;
    while (statement.executeStep())
        rows.append(currentRow(statement));
    return rows;
}

// Steps only once; any further rows are left unread.
std::optional<QVariantMap> firstRow(SQLite::Statement &statement) {
    if (!statement.executeStep()) return std::nullopt;
    return currentRow(statement);
}

// A QStringList is read through toList and printed element by element, for example ["a", "b"]
// prints as [a, b]; strings appear without quotes.
QString text(const QVariant &value) {
    if (isNull(value)) return QStringLiteral("null");
    switch (value.typeId()) {
    case QMetaType::QVariantMap: return text(value.toMap());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QStringList parts;
        for (const QVariant &item : value.toList())
            parts << text(item);
        return '[' + parts.join(QStringLiteral(", ")) + ']';
    }
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return value.toString();
    }
}

// Keys appear in QVariantMap's sorted key order, for example {a: 1, b: null}.
QString text(const QVariantMap &map) {
    QStringList parts;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts << it.key() + QStringLiteral(": ") + text(it.value());
    return '{' + parts.join(QStringLiteral(", ")) + '}';
}

QString text(const std::optional<QString> &value) { return value ? *value : QStringLiteral("null"); }

QString text(const std::optional<qint64> &value) { return value ? QString::number(*value) : QStringLiteral("null"); }

} // namespace rowmaps
