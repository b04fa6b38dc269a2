#include "DatabaseHelper.h"

#include <stdexcept>

// Placeholders until the lesson store lands.
void DatabaseHelper::batchUpsertLessons(const QList<QVariantMap> &) { throw std::logic_error("not built yet"); }
QList<QVariantMap> DatabaseHelper::getAllLessonsForUserGrade(qint64, const QString &) { return {}; }
int DatabaseHelper::rollbackLessonsAfterFailedSync(const QString &) { return 0; }
QList<QVariantMap> DatabaseHelper::getAllLessonsForBookIndexing() { return {}; }
int DatabaseHelper::clearAllBooksIndex() { return 0; }
void DatabaseHelper::batchInsertBooksIndex(QList<QVariantMap> &) {}
