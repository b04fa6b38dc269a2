// The signed-in user's profile row, the pending-upload count and the day tracker.
#include "DatabaseHelper.h"

#include "data/RowMaps.h"
#include "data/TableWriter.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"

#include <QDate>
#include <SQLiteCpp/SQLiteCpp.h>
#include <stdexcept>

namespace {

// Dates in useractivities are parsed and reported against this one format.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Returns nullopt when the text doesn't fit the format or names no real day, such as day 30 of
// February.
std::optional<QDate> parseDate(const QString &value) {
    const QDate date = QDate::fromString(value, kDateFormat);
    if (!date.isValid()) return std::nullopt;
    return date;
}

QString dateError(const QString &value) { return "'" + value + "' is not a date of the form yyyy-MM-dd"; }

// 43 columns: the 25 named fields, subject1 through subject14, then four more. The lambda runs
// once to build the static list.
const TableSpec &zuvUserTable() {
    static const TableSpec spec = [] {
        QStringList columns{"user_id",         "username",      "first_name",   "last_name",   "cell_no",
                            "idpassnumber1",   "middle_name",   "kindgeslag",   "birthdate",   "province",
                            "addrcity",        "addrtown",      "addrStreet",   "addrCode",    "fathernodetailscheck",
                            "fathername",      "fathersurname", "fathercellno", "fatheremail", "mothernodetails",
                            "motherfirstname", "mothersurname", "mothercell",   "motheremail", "studentgrade"};
        for (int slot = 1; slot <= 14; ++slot)
            columns << QStringLiteral("subject%1").arg(slot);
        columns << "nickname"
                << "email"
                << "role"
                << "preferredlanguage";
        // A profile with the same user_id or username replaces the stored one.
        return TableSpec{QStringLiteral("zuvuser"), columns, OnConflict::Replace};
    }();
    return spec;
}

// Inserts into DayTracker replace a row on a unique-key collision. upsertDayTrackerForUser looks
// for the user's row first, so it inserts only when none is found.
const TableSpec &dayTrackerTable() {
    static const TableSpec spec{
        QStringLiteral("DayTracker"), {"id", "UserID", "ActiveDay", "EndDate", "TotalLessonDays"}, OnConflict::Replace};
    return spec;
}

} // namespace

// These keys are camelCase and differ from the DayTracker column names; the 64-bit fields are
// wrapped as qint64.
QVariantMap DayTrackerValues::toMap() const {
    return {{QStringLiteral("activeDay"), QVariant::fromValue<qint64>(activeDay)},
            {QStringLiteral("totalLessonDays"), QVariant::fromValue<qint64>(totalLessonDays)},
            {QStringLiteral("endDate"), rowmaps::fromOptional(endDate)},
            {QStringLiteral("isTermOver"), isTermOver}};
}

const QStringList &DatabaseHelper::zuvUserColumns() { return zuvUserTable().columns; }

// The keys must be zuvuser columns, or std::invalid_argument is thrown. An insert that collides
// with a stored profile replaces it.
qint64 DatabaseHelper::insertZuvUser(const QVariantMap &user) { return _writer(zuvUserTable()).insert(user); }

// Returns the number of rows changed: 0 when no profile has that user_id, and also for an empty
// map, which runs no SQL.
int DatabaseHelper::updateZuvUser(qint64 userId, const QVariantMap &user) {
    return _writer(zuvUserTable()).update(user, QStringLiteral("user_id"), QVariant::fromValue<qint64>(userId));
}

// Returns true only when it falls back to an insert. An empty map also takes that path and inserts
// a row holding only user_id. Any user_id in the map is overwritten by userId, and insert errors
// propagate.
bool DatabaseHelper::updateZuvUserOrReplace(qint64 userId, const QVariantMap &user) {
    if (updateZuvUser(userId, user) > 0) return false;
    // The stored profile (found by its user name) carries another id: the server's id wins.
    QVariantMap row = user;
    row.insert(QStringLiteral("user_id"), QVariant::fromValue<qint64>(userId));
    insertZuvUser(row);
    zlog::line("DB Helper: No zuvuser row with user_id " + QString::number(userId) +
               "; the profile was stored in place of the row with its username.");
    return true;
}

// When the id matches one row and the username another, LIMIT 1 without ORDER BY leaves the choice
// of row to SQLite.
std::optional<QVariantMap> DatabaseHelper::getZuvUserByIdOrUsername(qint64 userId, const QString &username) {
    SQLite::Statement query(database(), "SELECT * FROM zuvuser WHERE user_id = ? OR username = ? LIMIT 1");
    query.bind(1, static_cast<int64_t>(userId));
    query.bind(2, username.toStdString());
    return rowmaps::firstRow(query);
}

// Unlike the optional readers, a missing profile throws std::runtime_error naming the id.
QVariantMap DatabaseHelper::getZuvUserMap(qint64 userId) {
    SQLite::Statement query(database(), "SELECT * FROM zuvuser WHERE user_id = ?");
    query.bind(1, static_cast<int64_t>(userId));
    const std::optional<QVariantMap> row = rowmaps::firstRow(query);
    if (!row) throw std::runtime_error("no zuvuser row with user_id " + std::to_string(userId));
    return rowmaps::withoutNulls(*row);
}

// Returns any one profile, or nullopt for an empty table; errors propagate.
std::optional<QVariantMap> DatabaseHelper::getAnyZuvUser() {
    SQLite::Statement query(database(), "SELECT * FROM zuvuser LIMIT 1");
    return rowmaps::firstRow(query);
}

QList<QVariantMap> DatabaseHelper::getAllZuvUsers() {
    SQLite::Statement query(database(), "SELECT * FROM zuvuser");
    return rowmaps::allRows(query);
}

// Counts only rows whose sync_status is exactly 'pending_upload'. There is no try here, so SQLite
// errors reach the caller.
int DatabaseHelper::countPendingUploadsForUser(qint64 userId) {
    SQLite::Statement query(database(),
                            "SELECT COUNT(*) FROM useractivities WHERE userid = ? AND sync_status = 'pending_upload'");
    query.bind(1, static_cast<int64_t>(userId));
    if (!query.executeStep() || query.getColumn(0).isNull()) return 0;
    return query.getColumn(0).getInt();
}

// Counts the distinct non-null daynr values in lessonslocal for the user; any thrown error is
// caught and reported as 0.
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

// Only ActiveDay, EndDate and TotalLessonDays come back, under their column names. No row and an
// error both give nullopt.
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

// Looks up the user's row, then inserts or updates it through the DayTracker writer. Errors are
// logged and swallowed.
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
        // A new row always gets an ActiveDay, defaulting to 1 when the caller gave none. EndDate
        // and TotalLessonDays are left out when absent.
        if (!find.executeStep()) {
            if (!values.contains(QStringLiteral("ActiveDay")))
                values.insert(QStringLiteral("ActiveDay"), QVariant::fromValue<qint64>(1));
            _writer(dayTrackerTable()).insert(values);
            zlog::line("DayTracker record created for UserID: " + id + " with data: " + rowmaps::text(values));
            return;
        }
        const qint64 rowId = find.getColumn(0).getInt64();
        // A map holding only UserID means the caller gave nothing to change, so no UPDATE runs.
        if (values.size() == 1) {
            zlog::line("No new data to update for DayTracker UserID: " + id);
            return;
        }
        // Example: activeDay 3 alone, for a row with id 7, runs UPDATE DayTracker SET
        // ActiveDay=?,UserID=? WHERE id=?, with the keys in map order.
        _writer(dayTrackerTable()).update(values, QStringLiteral("id"), QVariant::fromValue<qint64>(rowId));
        zlog::line("DayTracker record updated for UserID: " + id + " with data: " + rowmaps::text(values));
    } catch (const std::exception &e) {
        zlog::line("Error upserting DayTracker for UserID " + id + ": " + errorText(e));
    }
}

// Derives the tracker values from the user's day tasks for one grade in five steps. Each step has
// its own catch, so a failing step is logged and the later steps still run on what was found.
DayTrackerValues DatabaseHelper::calculateDayTrackerValuesFromUserActivities(qint64 userId,
                                                                             const QString &studentGrade) {
    SQLite::Database &db = database();
    const QDate today = m_clock.today();
    const std::string grade = studentGrade.toStdString();
    DayTrackerValues result;

    // 1. The latest parseable end date.
    try {
        // Sorting the text in descending order puts yyyy-MM-dd values latest first, so the first
        // parseable one is the latest date. Unparseable and empty values are skipped.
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
            // endDate is taken once, from the first parseable row. The scan continues only to log
            // bad values, and stops at the first date on or after today.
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
        // An end date equal to today gives false; one day earlier gives true.
        result.isTermOver = *end < today;
    } else {
        zlog::line("DB Helper: Error parsing final termEndDate '" + *result.endDate +
                   "' for isTermOver check: " + dateError(*result.endDate));
        result.isTermOver = false;
    }
    zlog::line(QStringLiteral("DB Helper: isTermOver: ") + (result.isTermOver ? "true" : "false"));

    // 3. Distinct lesson days, whatever their text.
    try {
        // Counts every distinct activitiesday text, numeric or not, and that count becomes the
        // loop bound below.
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
                    // Prepared once and reset for each later day. SUM(activitystatus = '1') counts
                    // the done tasks, and COALESCE makes it 0 when no row matches.
                    dayQuery.emplace(db, "SELECT COUNT(*), COALESCE(SUM(activitystatus = '1'), 0) FROM useractivities "
                                         "WHERE userid = ? AND studentgrade = ? AND activitiesday = ?");
                } else {
                    dayQuery->reset();
                }
                dayQuery->bind(1, static_cast<int64_t>(userId));
                dayQuery->bind(2, grade);
                // activitiesday is compared as text, so day 3 binds "3"; a stored value such as
                // "03" would not match.
                dayQuery->bind(3, QString::number(day).toStdString());
                dayQuery->executeStep();
                const qint64 tasks = dayQuery->getColumn(0).getInt64();
                const qint64 done = dayQuery->getColumn(1).getInt64();
                // Example: with a total of 5, day 1 at 3 of 3 done, day 2 at 2 of 2 and day 3 at 1
                // of 2, the loop stops at day 3 with completedDays 2, so activeDay becomes 3.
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
    // A term that is over gives 0 and no lesson days gives 1. With all 5 of 5 days complete,
    // min(6, 5) keeps activeDay at 5.
    zlog::line("DB Helper: Calculated activeDay: " + QString::number(result.activeDay));
    return result;
}

// Lists the day's tasks that aren't done (status null or other than '1'), ordered by subject.
// activitystatus is returned as daystatus, and a null amountofparts as 0 under
// amountoflessonparts; errors propagate.
QList<QVariantMap> DatabaseHelper::getDayTasksForDay(qint64 day, const QString &studentGrade, qint64 userId) {
    SQLite::Statement query(database(),
                            "SELECT id, lessonssubject, activitystatus AS daystatus, "
                            "COALESCE(amountofparts, 0) AS amountoflessonparts, datestamp, lessons_date_stamp "
                            "FROM useractivities WHERE userid = ? AND activitiesday = ? AND studentgrade = ? "
                            "AND (activitystatus IS NULL OR activitystatus != '1') ORDER BY lessonssubject ASC");
    query.bind(1, static_cast<int64_t>(userId));
    // The day binds as decimal text, the same way activitiesday is matched in the completion loop.
    query.bind(2, QString::number(day).toStdString());
    query.bind(3, studentGrade.toStdString());
    return rowmaps::allRows(query);
}
