// The reader's queries: lesson pages, the search, the reading position and the saved pages.
// Placeholders until the store lands: each answers as if nothing were stored.
#include "DatabaseHelper.h"

QStringList DatabaseHelper::getReaderSubjects(const ReaderScope &) { return {}; }
QList<DatabaseHelper::LessonPartEntry> DatabaseHelper::getReaderContents(const ReaderScope &, const QString &) {
    return {};
}
std::optional<DatabaseHelper::LessonPartEntry> DatabaseHelper::getFirstLessonPart(const ReaderScope &,
                                                                                  const QString &) {
    return std::nullopt;
}
std::optional<DatabaseHelper::LessonPage> DatabaseHelper::getLessonPage(qint64) { return std::nullopt; }
QList<DatabaseHelper::SearchHit> DatabaseHelper::searchLessonPages(const ReaderScope &, const QString &, int) {
    return {};
}
QString DatabaseHelper::searchQueryFor(const QString &) { return {}; }
void DatabaseHelper::saveReadingPosition(qint64, qint64) {}
std::optional<DatabaseHelper::LessonPartEntry> DatabaseHelper::getReadingPosition(qint64, const ReaderScope &) {
    return std::nullopt;
}
qint64 DatabaseHelper::savePage(qint64, const QString &, const QString &, qint64, const QString &) { return 0; }
QList<DatabaseHelper::SavedPage> DatabaseHelper::getSavedPages(qint64, const QString &) { return {}; }
std::optional<DatabaseHelper::SavedPage> DatabaseHelper::getSavedPage(qint64, qint64) { return std::nullopt; }
std::optional<qint64> DatabaseHelper::findSavedPage(qint64, const QString &, const QString &, qint64) {
    return std::nullopt;
}
bool DatabaseHelper::deleteSavedPage(qint64, qint64) { return false; }
