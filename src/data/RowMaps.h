#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <stdexcept>

namespace SQLite {
class Statement;
class Column;
} // namespace SQLite

// Rows and records travel as QVariantMap: integers are qint64, a missing key and a null value read
// alike. These helpers move values between such maps and SQLite statements, read them with the
// type the record promises, and print them for the log.
namespace rowmaps {

// A value of another type than the record promises (a number where text belongs).
class TypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Invalid, or a null such as a JSON null.
bool isNull(const QVariant &value);
// Any integral type (not a floating-point number, not text).
bool isInteger(const QVariant &value);

// Null, or the integer under key; TypeError for any other type.
std::optional<qint64> optionalInt(const QVariantMap &map, const QString &key);
// Null, or the text under key; TypeError for any other type.
std::optional<QString> optionalText(const QVariantMap &map, const QString &key);
qint64 requireInt(const QVariantMap &map, const QString &key);
QString requireText(const QVariantMap &map, const QString &key);

QVariant fromOptional(const std::optional<qint64> &value);
QVariant fromOptional(const std::optional<QString> &value);

// The map without its null values.
QVariantMap withoutNulls(const QVariantMap &map);

// Binds a map value at a 1-based index: null as NULL, integers and bools as integers, numbers as
// reals, byte arrays as blobs, dates as ISO text, lists and maps as compact JSON text, anything else
// as its text.
void bind(SQLite::Statement &statement, int index, const QVariant &value);
QVariant columnValue(const SQLite::Column &column);
// The current row, keyed by column name.
QVariantMap currentRow(SQLite::Statement &statement);
// Every row still to come, in the order SQLite returns them.
QList<QVariantMap> allRows(SQLite::Statement &statement);
// The first row, or nothing.
std::optional<QVariantMap> firstRow(SQLite::Statement &statement);

// Values as the log prints them: null as "null", maps as "{key: value, ...}", lists as "[a, b]".
QString text(const QVariant &value);
QString text(const QVariantMap &map);
QString text(const std::optional<QString> &value);
QString text(const std::optional<qint64> &value);

} // namespace rowmaps
