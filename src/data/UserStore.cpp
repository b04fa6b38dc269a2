// The signed-in user's profile row, the pending-upload count and the day tracker.
#include "DatabaseHelper.h"

#include "data/RowMaps.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"

#include <QDate>
#include <SQLiteCpp/SQLiteCpp.h>
#include <stdexcept>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

std::optional<QDate> parseDate(const QString &value) {
    const QDate date = QDate::fromString(value, kDateFormat);
    if (!date.isValid()) return std::nullopt;
    return date;
}

QString dateError(const QString &value) { return "'" + value + "' is not a date of the form yyyy-MM-dd"; }

// Only known zuvuser columns reach the SQL text; their values are always bound.
void checkUserColumns(const QVariantMap &user) {
    for (auto it = user.cbegin(); it != user.cend(); ++it)
        if (!DatabaseHelper::zuvUserColumns().contains(it.key()))
            throw std::invalid_argument(("table zuvuser has no column named " + it.key()).toStdString());
}

void bindMapValues(SQLite::Statement &statement, const QVariantMap &map) {
    int index = 1;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        rowmaps::bind(statement, index++, it.value());
}

// UPDATE table SET <each key of values>=? WHERE keyColumn=?; the keys are checked column names.
int updateFromMap(SQLite::Database &db, const char *table, const char *keyColumn, qint64 key,
                  const QVariantMap &values) {
    QStringList assignments;
    for (const QString &column : values.keys())
        assignments << column + "=?";
    SQLite::Statement update(db, QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                                     .arg(QLatin1String(table), assignments.join(','), QLatin1String(keyColumn))
                                     .toStdString());
    bindMapValues(update, values);
    update.bind(static_cast<int>(values.size()) + 1, static_cast<int64_t>(key));
    return update.exec();
}

} // namespace

QVariantMap DayTrackerValues::toMap() const {
    return {{QStringLiteral("activeDay"), QVariant::fromValue<qint64>(activeDay)},
            {QStringLiteral("totalLessonDays"), QVariant::fromValue<qint64>(totalLessonDays)},
            {QStringLiteral("endDate"), rowmaps::fromOptional(endDate)},
            {QStringLiteral("isTermOver"), isTermOver}};
}

const QStringList &DatabaseHelper::zuvUserColumns() {
    static const QStringList columns = [] {
        QStringList list{"user_id",         "username",      "first_name",   "last_name",   "cell_no",
                         "idpassnumber1",   "middle_name",   "kindgeslag",   "birthdate",   "province",
                         "addrcity",        "addrtown",      "addrStreet",   "addrCode",    "fathernodetailscheck",
                         "fathername",      "fathersurname", "fathercellno", "fatheremail", "mothernodetails",
                         "motherfirstname", "mothersurname", "mothercell",   "motheremail", "studentgrade"};
        for (int slot = 1; slot <= 14; ++slot)
            list << QStringLiteral("subject%1").arg(slot);
        list << "nickname"
             << "email"
             << "role"
             << "preferredlanguage";
        return list;
    }();
    return columns;
}

qint64 DatabaseHelper::insertZuvUser(const QVariantMap &user) {
    checkUserColumns(user);
    SQLite::Database &db = database();
    if (user.isEmpty()) {
        db.exec("INSERT OR REPLACE INTO zuvuser DEFAULT VALUES");
        return db.getLastInsertRowid();
    }
    const QStringList columns = user.keys();
    const QString placeholders = QStringList(columns.size(), QStringLiteral("?")).join(',');
    SQLite::Statement insert(
        db, ("INSERT OR REPLACE INTO zuvuser (" + columns.join(',') + ") VALUES (" + placeholders + ")").toStdString());
    bindMapValues(insert, user);
    insert.exec();
    return db.getLastInsertRowid();
}

int DatabaseHelper::updateZuvUser(qint64 userId, const QVariantMap &user) {
    checkUserColumns(user);
    SQLite::Database &db = database();
    if (user.isEmpty()) return 0;
    return updateFromMap(db, "zuvuser", "user_id", userId, user);
}

std::optional<QVariantMap> DatabaseHelper::getZuvUserByIdOrUsername(qint64 userId, const QString &username) {
    SQLite::Statement query(database(), "SELECT * FROM zuvuser WHERE user_id = ? OR username = ? LIMIT 1");
    query.bind(1, static_cast<int64_t>(userId));
    query.bind(2, username.toStdString());
    return rowmaps::firstRow(query);
}

std::optional<QVariantMap> DatabaseHelper::getAnyZuvUser() {
    SQLite::Statement query(database(), "SELECT * FROM zuvuser LIMIT 1");
    return rowmaps::firstRow(query);
}

QList<QVariantMap> DatabaseHelper::getAllZuvUsers() {
    SQLite::Statement query(database(), "SELECT * FROM zuvuser");
    return rowmaps::allRows(query);
}

int DatabaseHelper::countPendingUploadsForUser(qint64 userId) {
    SQLite::Statement query(database(),
                            "SELECT COUNT(*) FROM useractivities WHERE userid = ? AND sync_status = 'pending_upload'");
    query.bind(1, static_cast<int64_t>(userId));
    if (!query.executeStep() || query.getColumn(0).isNull()) return 0;
    return query.getColumn(0).getInt();
}

int DatabaseHelper::countUniqueLessonDaysForUser(qint64 userId) {
    const QString id = QString::number(userId);
    try {
        SQLite::Statement query(database(), "SELECT COUNT(DISTINCT daynr) AS uniqueDayCount FROM lessonslocal "
                                            "WHERE userid = ? AND daynr IS NOT NULL");
        query.bind(1, static_cast<int64_t>(userId));
        if (query.executeStep() && !query.getColumn(0).isNull()) {
            const int count = query.getColumn(0).getInt();
            zlog::line("DB Helper: Found " + QString::number(count) + " unique lesson days for UserID " + id + ".");
            return count;
        }
        zlog::line("DB Helper: No unique lesson days found or query failed for UserID " + id + ".");
        return 0;
    } catch (const std::exception &e) {
        zlog::line("DB Helper: Error counting unique lesson days for UserID " + id + ": " + errorText(e));
        return 0;
    }
}

std::optional<QVariantMap> DatabaseHelper::getDayTrackerData(qint64 userId) {
    const QString id = QString::number(userId);
    try {
        SQLite::Statement query(database(),
                                "SELECT ActiveDay, EndDate, TotalLessonDays FROM DayTracker WHERE UserID = ? LIMIT 1");
        query.bind(1, static_cast<int64_t>(userId));
        auto row = rowmaps::firstRow(query);
        if (row) {
            zlog::line("DayTracker data found for UserID " + id + ": " + rowmaps::text(*row));
            return row;
        }
        zlog::line("No DayTracker data found for UserID " + id + ".");
        return std::nullopt;
    } catch (const std::exception &e) {
        zlog::line("Error fetching DayTracker data for UserID " + id + ": " + errorText(e));
        return std::nullopt;
    }
}

void DatabaseHelper::upsertDayTrackerForUser(std::optional<qint64> activeDay, std::optional<QString> endDate,
                                             std::optional<qint64> totalLessonDays, qint64 userId) {
    const QString id = QString::number(userId);
    // Null arguments stay out of the map, so an update never clears a stored value.
    QVariantMap values{{QStringLiteral("UserID"), QVariant::fromValue<qint64>(userId)}};
    if (activeDay) values.insert(QStringLiteral("ActiveDay"), QVariant::fromValue<qint64>(*activeDay));
    if (endDate) values.insert(QStringLiteral("EndDate"), *endDate);
    if (totalLessonDays)
        values.insert(QStringLiteral("TotalLessonDays"), QVariant::fromValue<qint64>(*totalLessonDays));
    try {
        SQLite::Database &db = database();
        SQLite::Statement find(db, "SELECT id FROM DayTracker WHERE UserID = ? LIMIT 1");
        find.bind(1, static_cast<int64_t>(userId));
        if (!find.executeStep()) {
            if (!values.contains(QStringLiteral("ActiveDay")))
                values.insert(QStringLiteral("ActiveDay"), QVariant::fromValue<qint64>(1));
            const QStringList columns = values.keys();
            SQLite::Statement insert(db, ("INSERT OR REPLACE INTO DayTracker (" + columns.join(',') + ") VALUES (" +
                                          QStringList(columns.size(), QStringLiteral("?")).join(',') + ")")
                                             .toStdString());
            bindMapValues(insert, values);
            insert.exec();
            zlog::line("DayTracker record created for UserID: " + id + " with data: " + rowmaps::text(values));
            return;
        }
        const qint64 rowId = find.getColumn(0).getInt64();
        if (values.size() == 1) {
            zlog::line("No new data to update for DayTracker UserID: " + id);
            return;
        }
        updateFromMap(db, "DayTracker", "id", rowId, values);
        zlog::line("DayTracker record updated for UserID: " + id + " with data: " + rowmaps::text(values));
    } catch (const std::exception &e) {
        zlog::line("Error upserting DayTracker for UserID " + id + ": " + errorText(e));
    }
}

DayTrackerValues DatabaseHelper::calculateDayTrackerValuesFromUserActivities(qint64 userId,
                                                                             const QString &studentGrade) {
    SQLite::Database &db = database();
    const QDate today = m_clock.today();
    const std::string grade = studentGrade.toStdString();
    DayTrackerValues result;

    // 1. The latest parseable end date.
    try {
        SQLite::Statement query(db, "SELECT lessonsenddate FROM useractivities WHERE userid = ? AND studentgrade = ? "
                                    "AND lessonsenddate IS NOT NULL ORDER BY lessonsenddate DESC");
        query.bind(1, static_cast<int64_t>(userId));
        query.bind(2, grade);
        while (query.executeStep()) {
            const QString value = rowmaps::columnValue(query.getColumn(0)).toString();
            if (value.isEmpty()) continue;
            const auto date = parseDate(value);
            if (!date) {
                zlog::line("DB Helper: Error parsing lessonsenddate '" + value + "': " + dateError(value));
                continue;
            }
            if (!result.endDate) result.endDate = value;
            if (*date >= today) break;
        }
    } catch (const std::exception &e) {
        zlog::line("DB Helper: Error fetching termEndDate from useractivities: " + errorText(e));
    }
    zlog::line("DB Helper: Calculated termEndDate: " + rowmaps::text(result.endDate));

    // 2. The end date itself is still a term day.
    if (!result.endDate || result.endDate->isEmpty()) {
        result.isTermOver = true;
    } else if (const auto end = parseDate(*result.endDate)) {
        result.isTermOver = *end < today;
    } else {
        zlog::line("DB Helper: Error parsing final termEndDate '" + *result.endDate +
                   "' for isTermOver check: " + dateError(*result.endDate));
        result.isTermOver = false;
    }
    zlog::line(QStringLiteral("DB Helper: isTermOver: ") + (result.isTermOver ? "true" : "false"));

    // 3. Distinct lesson days, whatever their text.
    try {
        SQLite::Statement query(db, "SELECT COUNT(DISTINCT activitiesday) AS count FROM useractivities "
                                    "WHERE userid = ? AND studentgrade = ?");
        query.bind(1, static_cast<int64_t>(userId));
        query.bind(2, grade);
        result.totalLessonDays =
            query.executeStep() && !query.getColumn(0).isNull() ? query.getColumn(0).getInt64() : 0;
        zlog::line("DB Helper: Calculated totalLessonDays: " + QString::number(result.totalLessonDays));
    } catch (const std::exception &e) {
        zlog::line("DB Helper: Error calculating totalLessonDays from useractivities: " + errorText(e));
        result.totalLessonDays = 0;
    }

    // 4. Completed days count only in sequence from day 1; the first open or empty day stops it.
    qint64 completedDays = 0;
    if (!result.isTermOver && result.totalLessonDays >= 1) {
        std::optional<SQLite::Statement> dayQuery;
        for (qint64 day = 1; day <= result.totalLessonDays; ++day) {
            try {
                if (!dayQuery) {
                    dayQuery.emplace(db, "SELECT COUNT(*), COALESCE(SUM(activitystatus = '1'), 0) FROM useractivities "
                                         "WHERE userid = ? AND studentgrade = ? AND activitiesday = ?");
                } else {
                    dayQuery->reset();
                }
                dayQuery->bind(1, static_cast<int64_t>(userId));
                dayQuery->bind(2, grade);
                dayQuery->bind(3, QString::number(day).toStdString());
                dayQuery->executeStep();
                const qint64 tasks = dayQuery->getColumn(0).getInt64();
                const qint64 done = dayQuery->getColumn(1).getInt64();
                if (tasks == 0 || done != tasks) break;
                ++completedDays;
            } catch (const std::exception &e) {
                zlog::line("DB Helper: Error checking completion for day " + QString::number(day) + ": " +
                           errorText(e));
                break;
            }
        }
    }
    zlog::line("DB Helper: Calculated countOfCompletedDays (sequentially): " + QString::number(completedDays));

    // 5. Never beyond the last day.
    if (result.isTermOver)
        result.activeDay = 0;
    else if (result.totalLessonDays == 0)
        result.activeDay = 1;
    else
        result.activeDay = std::min(completedDays + 1, result.totalLessonDays);
    zlog::line("DB Helper: Calculated activeDay: " + QString::number(result.activeDay));
    return result;
}

QList<QVariantMap> DatabaseHelper::getDayTasksForDay(qint64 day, const QString &studentGrade, qint64 userId) {
    SQLite::Statement query(database(),
                            "SELECT id, lessonssubject, activitystatus AS daystatus, "
                            "COALESCE(amountofparts, 0) AS amountoflessonparts, datestamp, lessons_date_stamp "
                            "FROM useractivities WHERE userid = ? AND activitiesday = ? AND studentgrade = ? "
                            "AND (activitystatus IS NULL OR activitystatus != '1') ORDER BY lessonssubject ASC");
    query.bind(1, static_cast<int64_t>(userId));
    query.bind(2, QString::number(day).toStdString());
    query.bind(3, studentGrade.toStdString());
    return rowmaps::allRows(query);
}
