/*
 * Converts a server user record, held as a QVariantMap, into the cached user map and into a form
 * that can be logged. identityOf picks the id and name keys with fallbacks and coerces the id to
 * an integer. userMapFrom keeps only the known user columns that hold non-null values.
 * normaliseSubjects rewrites subject names in place for grades 4 to 9, and forLog masks personal
 * fields. The helpers share one idea of absence: a missing key and a key holding null count the
 * same.
 */
#include "ProfileRecord.h"

#include "data/DatabaseHelper.h"
#include "data/RowMaps.h"

#include <QSet>
#include <cmath>

namespace profile {
namespace {

bool present(const QVariantMap &record, const QString &key) {
    return record.contains(key) && !rowmaps::isNull(record.value(key));
}

// Integer types pass as they are, floating-point values are truncated toward zero, and text is
// parsed as base-10. Anything else, or text that does not parse (such as "12.5"), gives nullopt.
std::optional<qint64> integerReading(const QVariant &value) {
    if (rowmaps::isInteger(value)) return value.toLongLong();
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // Truncated; a number outside qint64's range (2^63 is exact as a double) holds no integer id.
        const double number = std::trunc(value.toDouble());
        // The negated comparison also rejects NaN. For example, 1e19 fails the upper bound, while
        // 42.9 truncates to 42.
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return std::nullopt;
        return qint64(number);
    }
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 parsed = value.toString().toLongLong(&ok, 10);
        if (ok) return parsed;
    }
    return std::nullopt;
}

// Collects every digit of the text in order and parses them together. So "Graad 7" gives 7, "1a2"
// gives 12, and text with no digits gives nullopt.
std::optional<int> gradeNumber(const QVariant &grade) {
    if (rowmaps::isNull(grade)) return std::nullopt;
    QString digits;
    for (const QChar c : grade.toString())
        if (c.isDigit()) digits += c;
    bool ok = false;
    const int number = digits.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// A function-local static, built once on first use. Its entries are raw record keys and are
// matched case-sensitively.
const QSet<QString> &personalFields() {
    static const QSet<QString> fields{
        "idpassnumber1",   "birthdate",     "province",     "addrcity",    "addrtown",
        "addrStreet",      "addrCode",      "cell_no",      "email",       "fathernodetailscheck",
        "fathername",      "fathersurname", "fathercellno", "fatheremail", "mothernodetails",
        "motherfirstname", "mothersurname", "mothercell",   "motheremail", "user_email"};
    return fields;
}

} // namespace

Identity identityOf(const QVariantMap &record) {
    // Each key falls back only when the preferred one is absent or null. For example, {user_id:
    // null, id: 5} takes id 5.
    const QString idKey = present(record, "user_id") ? QStringLiteral("user_id") : QStringLiteral("id");
    const QString nameKey = present(record, "username") ? QStringLiteral("username") : QStringLiteral("user_login");
    if (!present(record, idKey) || !present(record, nameKey))
        throw ProfileError("User ID or Username is missing from zuvUserDetails");
    const std::optional<qint64> id = integerReading(record.value(idKey));
    if (!id) throw ProfileError("User ID from details is invalid or missing for database query.");
    // The name is taken as text whatever type the value has.
    return {*id, record.value(nameKey).toString()};
}

QVariantMap userMapFrom(const QVariantMap &record) {
    QVariantMap user;
    // Walks the column list, not the record, so keys the record has but the column list lacks are
    // dropped.
    for (const QString &column : DatabaseHelper::zuvUserColumns())
        if (present(record, column)) user.insert(column, record.value(column));
    return user;
}

void normaliseSubjects(QVariantMap &user) {
    const std::optional<int> grade = gradeNumber(user.value("studentgrade"));
    // A grade outside 4..9, or one without digits, leaves the map untouched.
    if (!grade || *grade < 4 || *grade > 9) return;

    const QString lifeOrientation = QStringLiteral("Lewensoriëntering");
    std::optional<QString> scienceSlot;
    std::optional<QString> technologySlot;
    // Only the slots subject1 to subject14 that are present are examined. Each match overwrites
    // the remembered slot, so with duplicates the last slot wins.
    for (int slot = 1; slot <= 14; ++slot) {
        const QString key = "subject" + QString::number(slot);
        if (!user.contains(key)) continue;
        const QString value = user.value(key).toString();
        if (value == lifeOrientation) user.insert(key, QStringLiteral("Lewensvaardighede"));
        if (value == QLatin1String("Natuurwetenskappe")) scienceSlot = key;
        if (value == QLatin1String("Tegnologie")) technologySlot = key;
    }
    // The merge needs both subjects. The technology slot is set to null rather than removed, so
    // its key stays in the map.
    if (scienceSlot && technologySlot) {
        user.insert(*scienceSlot, QStringLiteral("Natuurwetenskap & Tegnologie"));
        user.insert(*technologySlot, QVariant::fromValue(nullptr));
    }
}

QString forLog(const QVariantMap &record) {
    QVariantMap masked = record;
    for (auto it = masked.begin(); it != masked.end(); ++it)
        if (personalFields().contains(it.key()) && !rowmaps::isNull(it.value())) it.value() = QStringLiteral("***");
    return rowmaps::text(masked);
}

} // namespace profile
