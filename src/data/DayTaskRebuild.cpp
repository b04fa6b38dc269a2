// Reading what the day tasks are rebuilt from: the lessons in chunks, in the order a plain read returns
// them, only the columns a day task takes, and the keys of the day tasks already there, read once.
#include "DatabaseHelper.h"

#include "data/RowMaps.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

const char *const kDayTaskColumns =
    "SELECT id, syncfilterdate, daynr, lessonsubject, studentgrade, enddate, amountoflessonparts FROM lessonslocal ";

void appendRows(SQLite::Statement &query, QList<DatabaseHelper::DayTaskSource> &lessons) {
    while (query.executeStep()) {
        DatabaseHelper::DayTaskSource lesson;
        lesson.id = query.getColumn(0).getInt64();
        lesson.syncfilterdate = rowmaps::columnValue(query.getColumn(1));
        lesson.daynr = rowmaps::columnValue(query.getColumn(2));
        lesson.lessonsubject = rowmaps::columnValue(query.getColumn(3));
        lesson.studentgrade = rowmaps::columnValue(query.getColumn(4));
        lesson.enddate = rowmaps::columnValue(query.getColumn(5));
        lesson.amountoflessonparts = rowmaps::columnValue(query.getColumn(6));
        lessons.append(std::move(lesson));
    }
}

} // namespace

QList<DatabaseHelper::DayTaskSource> DatabaseHelper::readDayTaskSources(qint64 userId, const QString &studentGrade,
                                                                        const DayTaskSource *after, int limit) {
    // A plain read of the user's lessons of one grade goes through the index on (userid, syncfilterdate),
    // so it returns them by syncfilterdate, then row id, the null dates first; which lesson of a day and
    // subject comes first decides its task, so the chunks follow that order, spelled out rather than
    // left to the planner. A null never compares greater than anything, so the chunks are read in two
    // runs: the lessons without a date by row id, then the dated ones by (syncfilterdate, id).
    QList<DayTaskSource> lessons;
    lessons.reserve(limit);
    const bool afterDated = after && !rowmaps::isNull(after->syncfilterdate);
    if (!afterDated) {
        SQLite::Statement undated(database(), std::string(kDayTaskColumns) +
                                                  "WHERE userid = ? AND studentgrade = ? AND syncfilterdate IS NULL "
                                                  "AND id > ? ORDER BY id LIMIT ?");
        undated.bind(1, static_cast<int64_t>(userId));
        undated.bind(2, studentGrade.toStdString());
        undated.bind(3, static_cast<int64_t>(after ? after->id : 0));
        undated.bind(4, limit);
        appendRows(undated, lessons);
        if (lessons.size() >= limit) return lessons;
    }
    SQLite::Statement dated(database(), std::string(kDayTaskColumns) +
                                            "WHERE userid = ? AND studentgrade = ? AND syncfilterdate IS NOT NULL " +
                                            (afterDated ? "AND (syncfilterdate, id) > (?, ?) " : "") +
                                            "ORDER BY syncfilterdate, id LIMIT ?");
    int index = 1;
    dated.bind(index++, static_cast<int64_t>(userId));
    dated.bind(index++, studentGrade.toStdString());
    if (afterDated) {
        rowmaps::bind(dated, index++, after->syncfilterdate);
        dated.bind(index++, static_cast<int64_t>(after->id));
    }
    dated.bind(index, limit - static_cast<int>(lessons.size()));
    appendRows(dated, lessons);
    return lessons;
}

QSet<QPair<QString, QString>> DatabaseHelper::readDayTaskKeys(qint64 userId, const QString &studentGrade) {
    SQLite::Statement query(database(), "SELECT activitiesday, lessonssubject FROM useractivities "
                                        "WHERE userid = ? AND studentgrade = ? AND activitiesday IS NOT NULL "
                                        "AND lessonssubject IS NOT NULL");
    query.bind(1, static_cast<int64_t>(userId));
    query.bind(2, studentGrade.toStdString());
    QSet<QPair<QString, QString>> keys;
    while (query.executeStep())
        keys.insert({QString::fromStdString(query.getColumn(0).getString()),
                     QString::fromStdString(query.getColumn(1).getString())});
    return keys;
}
