// The multiple-choice questions of lessonslocal and the learner's exam selection among them.
#include "DatabaseHelper.h"

#include "data/RowMaps.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

// The page types a question row moves between: a question is "mcq" until the learner keeps it for
// the exam, which rewrites it to "exam"; the counts and lists below select by these two values.
const char *const kMcqPageType = "mcq";
const char *const kExamPageType = "exam";

// COUNT always yields exactly one row, so the result of executeStep is not checked; a grade and
// subject with no rows of the type gives 0.
int countQuestions(SQLite::Database &db, const QString &subject, const QString &grade, const char *pageType) {
    SQLite::Statement query(db, "SELECT COUNT(id) FROM lessonslocal "
                                "WHERE studentgrade = ? AND lessonsubject = ? AND pagetype = ?");
    query.bind(1, grade.toStdString());
    query.bind(2, subject.toStdString());
    query.bind(3, pageType);
    query.executeStep();
    return query.getColumn(0).getInt();
}

} // namespace

// Only ids that are not NULL are collected, in ascending order, so the list lines up with the
// order getExamRecords uses.
QList<qint64> DatabaseHelper::getMcqIdsForSubject(const QString &subject, const QString &grade) {
    SQLite::Statement query(database(),
                            "SELECT id FROM lessonslocal "
                            "WHERE studentgrade = ? AND lessonsubject = ? AND pagetype = ? ORDER BY id ASC");
    query.bind(1, grade.toStdString());
    query.bind(2, subject.toStdString());
    query.bind(3, kMcqPageType);
    QList<qint64> ids;
    while (query.executeStep()) {
        if (!query.getColumn(0).isNull()) ids.append(query.getColumn(0).getInt64());
    }
    zlog::line("Found " + QString::number(ids.size()) + " MCQ records for subject " + subject);
    return ids;
}

// The whole row keyed by column name, or nullopt when no row has this id.
std::optional<QVariantMap> DatabaseHelper::getLessonDetailsById(qint64 id) {
    SQLite::Statement query(database(), "SELECT * FROM lessonslocal WHERE id = ? LIMIT 1");
    query.bind(1, static_cast<int64_t>(id));
    return rowmaps::firstRow(query);
}

int DatabaseHelper::getMcqCountForSubject(const QString &subject, const QString &grade) {
    return countQuestions(database(), subject, grade, kMcqPageType);
}

// A kept question is one whose page type is already "exam".
int DatabaseHelper::getKeptCountForSubject(const QString &subject, const QString &grade) {
    return countQuestions(database(), subject, grade, kExamPageType);
}

// The extra pagetype condition makes a repeat call on the same id change nothing and return false;
// an unknown id or a database error (logged) also gives false.
bool DatabaseHelper::updatePageTypeToExam(qint64 id) {
    try {
        SQLite::Statement update(database(), "UPDATE lessonslocal SET pagetype = ? WHERE id = ? AND pagetype = ?");
        update.bind(1, kExamPageType);
        update.bind(2, static_cast<int64_t>(id));
        update.bind(3, kMcqPageType);
        return update.exec() > 0;
    } catch (const std::exception &e) {
        zlog::line("Error updating pagetype to exam: " + errorText(e));
        return false;
    }
}

// Every kept question, of all subjects and grades, in ascending id order.
QList<QVariantMap> DatabaseHelper::getExamRecords() {
    SQLite::Statement query(database(), "SELECT * FROM lessonslocal WHERE pagetype = ? ORDER BY id ASC");
    query.bind(1, kExamPageType);
    return rowmaps::allRows(query);
}
