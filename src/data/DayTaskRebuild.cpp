// Reading what the day tasks are rebuilt from: the lessons in row id chunks, only the columns a day
// task takes, and the keys of the day tasks already there, read once.
#include "DatabaseHelper.h"

#include "data/RowMaps.h"

#include <SQLiteCpp/SQLiteCpp.h>

QList<DatabaseHelper::DayTaskSource> DatabaseHelper::readDayTaskSources(qint64 userId, const QString &studentGrade,
                                                                        qint64 afterId, int limit) {
    // The same rows and order as reading all lessons of the user and grade: a plain read of them
    // returns them in row id order whichever index serves the two equalities.
    SQLite::Statement query(
        database(), "SELECT id, daynr, lessonsubject, studentgrade, enddate, amountoflessonparts FROM lessonslocal "
                    "WHERE userid = ? AND studentgrade = ? AND id > ? ORDER BY id LIMIT ?");
    query.bind(1, static_cast<int64_t>(userId));
    query.bind(2, studentGrade.toStdString());
    query.bind(3, static_cast<int64_t>(afterId));
    query.bind(4, limit);
    QList<DayTaskSource> lessons;
    lessons.reserve(limit);
    while (query.executeStep()) {
        DayTaskSource lesson;
        lesson.id = query.getColumn(0).getInt64();
        lesson.daynr = rowmaps::columnValue(query.getColumn(1));
        lesson.lessonsubject = rowmaps::columnValue(query.getColumn(2));
        lesson.studentgrade = rowmaps::columnValue(query.getColumn(3));
        lesson.enddate = rowmaps::columnValue(query.getColumn(4));
        lesson.amountoflessonparts = rowmaps::columnValue(query.getColumn(5));
        lessons.append(std::move(lesson));
    }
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
