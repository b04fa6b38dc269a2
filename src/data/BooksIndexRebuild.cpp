// Reading what the books index is rebuilt from in chunks of row ids, and writing the index in
// chunks, so that no single step holds the event loop for the whole table.
#include "DatabaseHelper.h"

#include "data/RowMaps.h"
#include "data/TableWriter.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

const TableSpec &booksIndexTable() {
    static const TableSpec spec{QStringLiteral("books_index"),
                                {"id", "lessonpartnr", "lessonsubject", "chapter_number", "chapter_name",
                                 "sub_chapter_number", "sub_chapter_name", "section_number", "section_name",
                                 "subsection_number", "subsection_name", "lessonpartid", "student_grade",
                                 "created_at"}};
    return spec;
}

} // namespace

const QStringList &DatabaseHelper::bookIndexSourceColumns() {
    static const QStringList columns{
        "lessonsubject",    "studentgrade",   "chapter_number", "chapter_name",      "sub_chapter_number",
        "sub_chapter_name", "section_number", "section_name",   "subsection_number", "subsection_name",
        "lessonpartnr",     "lessonpartid",   "pagetype"};
    return columns;
}

QList<QVariantMap> DatabaseHelper::readBookIndexSources(qint64 afterId, int limit) {
    // Fixed column names from the list above; the values are bound.
    const std::string sql = "SELECT id, " + bookIndexSourceColumns().join(", ").toStdString() +
                            " FROM lessonslocal WHERE id > ? AND lessonsubject IS NOT NULL AND studentgrade IS NOT "
                            "NULL AND chapter_number IS NOT NULL AND lessonpartnr IS NOT NULL AND lessonpartid IS "
                            "NOT NULL ORDER BY id LIMIT ?";
    SQLite::Statement query(database(), sql);
    query.bind(1, static_cast<int64_t>(afterId));
    query.bind(2, limit);
    return rowmaps::allRows(query);
}

void DatabaseHelper::insertBooksIndexEntries(const QList<QVariantMap> &entries, const QString &createdAt) {
    TableWriter &index = _writer(booksIndexTable());
    SQLite::Transaction transaction(database());
    for (QVariantMap entry : entries) {
        entry.insert(QStringLiteral("created_at"), createdAt);
        index.insert(entry);
    }
    transaction.commit();
}
