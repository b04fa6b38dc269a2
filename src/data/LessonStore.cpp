// The downloaded lessons (lessonslocal) and the books index built from them.
#include "DatabaseHelper.h"

#include "data/HtmlText.h"
#include "data/Lesson.h"
#include "data/RowMaps.h"
#include "data/TableWriter.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"

#include <QStringEncoder>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const QString kLessonsTable = QStringLiteral("lessonslocal");
const QString kExamPageType = QStringLiteral("exam");

const TableSpec &booksIndexTable() {
    static const TableSpec spec{QStringLiteral("books_index"),
                                {"id", "lessonpartnr", "lessonsubject", "chapter_number", "chapter_name",
                                 "sub_chapter_number", "sub_chapter_name", "section_number", "section_name",
                                 "subsection_number", "subsection_name", "lessonpartid", "student_grade",
                                 "created_at"}};
    return spec;
}

// The upsert of one lesson row: the row keys bound by position. The row replaces the stored row of the
// same idonserver (which gets a new local id), except that a row the learner kept for the exam keeps
// its "exam" page type: keeping is one way, and a download must not undo it. The VALUES, the kept
// check included, are computed before the replace deletes the old row.
std::string lessonUpsertSql() {
    const QStringList &keys = Lesson::rowKeys();
    const int idOnServer = int(keys.indexOf(QStringLiteral("idonserver"))) + 1;
    QStringList values;
    for (int i = 0; i < keys.size(); ++i) {
        if (keys[i] == QLatin1String("pagetype"))
            values << QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM lessonslocal WHERE idonserver = ?%1 AND "
                                     "pagetype = 'exam') THEN 'exam' ELSE ?%2 END")
                          .arg(idOnServer)
                          .arg(i + 1);
        else
            values << QStringLiteral("?%1").arg(i + 1);
    }
    return ("INSERT OR REPLACE INTO lessonslocal (" + keys.join(',') + ") VALUES (" + values.join(',') + ')')
        .toStdString();
}

// A row as the log prints it: the row keys in column order, then any others.
QString rowText(const QVariantMap &row) {
    QStringList parts;
    for (const QString &key : Lesson::rowKeys())
        if (row.contains(key)) parts << key + QStringLiteral(": ") + rowmaps::text(row.value(key));
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        if (!Lesson::rowKeys().contains(it.key())) parts << it.key() + QStringLiteral(": ") + rowmaps::text(it.value());
    return '{' + parts.join(QStringLiteral(", ")) + '}';
}

// Leaves a kept statement ready for its next use, also when binding or stepping threw.
class ResetAfterUse {
public:
    explicit ResetAfterUse(SQLite::Statement &statement) : m_statement(statement) {}
    ~ResetAfterUse() {
        m_statement.tryReset();
        try {
            m_statement.clearBindings();
        } catch (...) {
            // sqlite3_clear_bindings cannot fail; nothing to do if it did.
        }
    }
    ResetAfterUse(const ResetAfterUse &) = delete;
    ResetAfterUse &operator=(const ResetAfterUse &) = delete;

private:
    SQLite::Statement &m_statement;
};

// Binds one Lesson's row values by position, in the order of Lesson::rowKeys().
class LessonRowBinder {
public:
    // One buffer per column, made once: a buffer never moves while SQLite holds its address (a short
    // string lives inside its std::string, so a growing vector would move it).
    explicit LessonRowBinder(SQLite::Statement &statement)
        : m_statement(statement), m_buffers(std::size_t(Lesson::rowKeys().size())) {}

    void bind(const Lesson &l) {
        m_next = 0;
        int at = 0;
        const auto integer = [&](const std::optional<qint64> &value) {
            ++at;
            if (value)
                m_statement.bind(at, static_cast<int64_t>(*value));
            else
                m_statement.bind(at);
        };
        const auto text = [&](const std::optional<QString> &value) {
            ++at;
            if (value)
                m_statement.bindNoCopy(at, encoded(*value));
            else
                m_statement.bind(at);
        };
        integer(l.daynr);
        text(l.imagefilelocal);
        text(l.startdate);
        integer(l.lessonpartnr);
        text(l.enddate);
        text(l.lessonsubject);
        text(l.soundurl);
        text(l.imageurl);
        text(l.soundfile);
        text(l.html);
        text(l.lessonpartid);
        text(l.lessonstatus);
        text(l.lessonquestion);
        text(l.optiontexta);
        text(l.optiontextb);
        text(l.optiontextc);
        text(l.optiontextd);
        text(l.optiontexte);
        text(l.optiontextf);
        text(l.correctanswer);
        text(l.selectedoption);
        integer(l.amountoflessonparts);
        text(l.studentgrade);
        integer(l.timerequired);
        text(l.imagename);
        text(l.soundname);
        integer(l.idonserver);
        integer(l.userid);
        text(l.pagetype);
        integer(l.syncfilterdate);
        integer(l.userCanPrint);
        integer(l.pagenr);
        integer(l.chapterNumber);
        text(l.chapterName);
        integer(l.subChapterNumber);
        text(l.subChapterName);
        integer(l.sectionNumber);
        text(l.sectionName);
        integer(l.subsectionNumber);
        text(l.subsectionName);
        Q_ASSERT(at == Lesson::rowKeys().size());
    }

private:
    // The text as UTF-8 in the next buffer of the row.
    const std::string &encoded(const QString &text) {
        std::string &buffer = m_buffers.at(m_next++);
        // Stateless: a lone surrogate at the end is replaced, as QString::toUtf8 does.
        QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        buffer.resize(std::size_t(encoder.requiredSpace(text.size())));
        char *end = encoder.appendToBuffer(buffer.data(), text);
        buffer.resize(std::size_t(end - buffer.data()));
        return buffer;
    }

    SQLite::Statement &m_statement;
    std::vector<std::string> m_buffers;
    std::size_t m_next = 0;
};

// Keeps lesson_text in step with the lessons one upsert writes: a lesson page gets its plain text (the
// update trigger replaces the old one in the index), any other page type loses what it had. Over two
// kept statements, with the texts encoded into buffers that live across the rows.
class LessonTextWriter {
public:
    LessonTextWriter(SQLite::Statement &upsert, SQLite::Statement &remove) : m_upsert(upsert), m_remove(remove) {}

    void write(qint64 idOnServer, bool lessonPage, const QString &html, std::initializer_list<QStringView> names) {
        if (!lessonPage) {
            ResetAfterUse use(m_remove);
            m_remove.bind(1, static_cast<int64_t>(idOnServer));
            m_remove.exec();
            return;
        }
        const PageText page = lessonPageText(html);
        ResetAfterUse use(m_upsert);
        m_upsert.bind(1, static_cast<int64_t>(idOnServer));
        m_upsert.bindNoCopy(2, encode(m_heading, lessonSearchHeading(page.heading, names)));
        m_upsert.bindNoCopy(3, encode(m_body, page.body));
        m_upsert.exec();
    }

private:
    static const std::string &encode(std::string &buffer, const QString &text) {
        QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        buffer.resize(std::size_t(encoder.requiredSpace(text.size())));
        char *end = encoder.appendToBuffer(buffer.data(), text);
        buffer.resize(std::size_t(end - buffer.data()));
        return buffer;
    }

    SQLite::Statement &m_upsert;
    SQLite::Statement &m_remove;
    std::string m_heading, m_body;
};

const QString kLessonPageType = QStringLiteral("lesson");

QStringView view(const std::optional<QString> &text) { return text ? QStringView(*text) : QStringView(); }

} // namespace

void DatabaseHelper::batchUpsertLessons(const QList<QVariantMap> &rows) {
    SQLite::Database &db = database();
    const QStringList &keys = Lesson::rowKeys();
    // Refused before anything is written: a key outside the lesson row would otherwise be dropped.
    for (const QVariantMap &row : rows)
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            if (!keys.contains(it.key()))
                throw std::invalid_argument(("a lesson row has no column named " + it.key()).toStdString());

    SQLite::Statement &upsert = _lessonUpsertStatement();
    LessonTextWriter text(_lessonTextStatement(), _lessonTextDeleteStatement());

    SQLite::Transaction transaction(db);
    for (const QVariantMap &row : rows) {
        if (rowmaps::isNull(row.value(QStringLiteral("idonserver")))) {
            zlog::line("Skipping lesson in batch upsert due to null idonserver: " + rowText(row));
            continue;
        }
        {
            ResetAfterUse use(upsert);
            for (int i = 0; i < keys.size(); ++i)
                rowmaps::bind(upsert, i + 1, row.value(keys[i]));
            upsert.exec();
        }
        // A server id that is no whole number keys no text (lesson_text keys by integer).
        bool integral = false;
        const qint64 idOnServer = row.value(QStringLiteral("idonserver")).toLongLong(&integral);
        if (!integral) continue;
        const QVariant pageType = row.value(QStringLiteral("pagetype"));
        const auto name = [&row](const char *key) { return row.value(QLatin1String(key)).toString(); };
        const QString chapter = name("chapter_name"), subChapter = name("sub_chapter_name"),
                      section = name("section_name"), subsection = name("subsection_name");
        text.write(idOnServer, !rowmaps::isNull(pageType) && pageType.toString() == kLessonPageType,
                   row.value(QStringLiteral("html")).toString(), {chapter, subChapter, section, subsection});
    }
    transaction.commit();
    zlog::line("Batch upsert completed for " + QString::number(rows.size()) + " lessons.");
}

SQLite::Statement &DatabaseHelper::_lessonUpsertStatement() {
    if (!_lessonUpsert) _lessonUpsert = std::make_unique<SQLite::Statement>(database(), lessonUpsertSql());
    return *_lessonUpsert;
}

SQLite::Statement &DatabaseHelper::_lessonTextStatement() {
    // An upsert rather than INSERT OR REPLACE: the replace's delete would not reach the index.
    if (!_lessonTextUpsert)
        _lessonTextUpsert = std::make_unique<SQLite::Statement>(
            database(), "INSERT INTO lesson_text (idonserver, heading, body) VALUES (?, ?, ?) ON CONFLICT "
                        "(idonserver) DO UPDATE SET heading = excluded.heading, body = excluded.body");
    return *_lessonTextUpsert;
}

SQLite::Statement &DatabaseHelper::_lessonTextDeleteStatement() {
    if (!_lessonTextDelete)
        _lessonTextDelete =
            std::make_unique<SQLite::Statement>(database(), "DELETE FROM lesson_text WHERE idonserver = ?");
    return *_lessonTextDelete;
}

void DatabaseHelper::batchUpsertLessons(const QList<Lesson> &lessons) {
    SQLite::Database &db = database();
    SQLite::Statement &upsert = _lessonUpsertStatement();
    // The lesson's fields are bound straight from the Lesson, with the values rowValues() gives (a
    // present text as text, also when empty; an absent value as NULL), without a list of variants per
    // lesson. The texts are encoded into buffers that live across the rows, so a page of rows reuses
    // them; SQLite reads them in place until the row is stepped.
    LessonRowBinder binder(upsert);
    LessonTextWriter text(_lessonTextStatement(), _lessonTextDeleteStatement());
    SQLite::Transaction transaction(db);
    for (const Lesson &lesson : lessons) {
        if (!lesson.idonserver) {
            zlog::line("Skipping lesson in batch upsert due to null idonserver: " + rowText(lesson.toRowMap()));
            continue;
        }
        {
            ResetAfterUse use(upsert);
            binder.bind(lesson);
            upsert.exec();
        }
        text.write(*lesson.idonserver, lesson.pagetype == kLessonPageType, lesson.html ? *lesson.html : QString(),
                   {view(lesson.chapterName), view(lesson.subChapterName), view(lesson.sectionName),
                    view(lesson.subsectionName)});
    }
    transaction.commit();
    zlog::line("Batch upsert completed for " + QString::number(lessons.size()) + " lessons.");
}

bool DatabaseHelper::mergeSearchIndex(int pages) {
    SQLite::Database &db = database();
    // A negative amount merges segments of any size together (as 'optimize' does, in steps), down to
    // one. The merge tells that it found nothing to do through the change count: FTS5 writes at
    // least two rows (a segment page and the index's structure) when it merged anything.
    const sqlite3_int64 before = sqlite3_total_changes64(db.getHandle());
    SQLite::Statement merge(db, "INSERT INTO lesson_search (lesson_search, rank) VALUES ('merge', ?)");
    merge.bind(1, -std::max(1, pages));
    merge.exec();
    return sqlite3_total_changes64(db.getHandle()) - before >= 2;
}

QList<QVariantMap> DatabaseHelper::getAllLessonsForUserGrade(qint64 userId, const QString &studentGrade) {
    SQLite::Database &db = database();
    try {
        SQLite::Statement query(db, "SELECT * FROM lessonslocal WHERE userid = ? AND studentgrade = ?");
        query.bind(1, static_cast<int64_t>(userId));
        query.bind(2, studentGrade.toStdString());
        const QList<QVariantMap> lessons = rowmaps::allRows(query);
        zlog::line("DB Helper: Fetched " + QString::number(lessons.size()) + " lessons from local DB for User " +
                   QString::number(userId) + ", Grade " + studentGrade);
        return lessons;
    } catch (const std::exception &e) {
        zlog::line("DB Helper: Error fetching lessons for user grade: " + errorText(e));
        return {};
    }
}

int DatabaseHelper::rollbackLessonsAfterFailedSync(const QString &threshold) {
    return rollbackLessonsAfterFailedSync(threshold, -1);
}

int DatabaseHelper::rollbackLessonsAfterFailedSync(const QString &threshold, int limit) {
    SQLite::Database &db = database();
    if (threshold.isEmpty()) {
        zlog::line("DB Helper (rollbackLessons): Called with empty threshold. No lessons will be deleted.");
        return 0;
    }
    try {
        // The threshold is bound as text; the INTEGER column's affinity makes the comparison numeric.
        // A kept exam question stays: the next download overwrites its content and keeps the mark.
        // The rows of one call are chosen by the subquery (LIMIT -1 takes all of them).
        SQLite::Statement remove(db, "DELETE FROM lessonslocal WHERE id IN (SELECT id FROM lessonslocal WHERE "
                                     "syncfilterdate > ? AND pagetype IS NOT 'exam' LIMIT ?)");
        remove.bind(1, threshold.toStdString());
        remove.bind(2, limit);
        const int count = remove.exec();
        // In steps, the last step of a count that is a multiple of the step finds nothing: no line for it.
        if (count > 0 || limit < 0)
            zlog::line("DB Helper (rollbackLessons): Rolled back " + QString::number(count) + " lessons from '" +
                       kLessonsTable + "' with syncfilterdate after '" + threshold + "'.");
        return count;
    } catch (const std::exception &e) {
        zlog::line("DB Helper (rollbackLessons): Error rolling back lessons (using syncfilterdate) after timestamp '" +
                   threshold + "': " + errorText(e));
        return 0;
    }
}

QList<QVariantMap> DatabaseHelper::getAllLessonsForBookIndexing() {
    SQLite::Database &db = database();
    try {
        SQLite::Statement query(
            db, "SELECT DISTINCT lessonsubject, studentgrade, chapter_number, chapter_name, sub_chapter_number, "
                "sub_chapter_name, section_number, section_name, subsection_number, subsection_name, lessonpartnr, "
                "lessonpartid, pagetype FROM lessonslocal "
                "WHERE lessonsubject IS NOT NULL AND studentgrade IS NOT NULL AND chapter_number IS NOT NULL "
                "AND lessonpartnr IS NOT NULL AND lessonpartid IS NOT NULL "
                "ORDER BY lessonsubject ASC, studentgrade ASC, chapter_number ASC, sub_chapter_number ASC, "
                "lessonpartnr ASC");
        const QList<QVariantMap> rows = rowmaps::allRows(query);
        zlog::line("Found " + QString::number(rows.size()) +
                   " potential entries (with pagetype) for book indexing from " + kLessonsTable + ".");
        return rows;
    } catch (const std::exception &e) {
        zlog::line("Error fetching lessons for book indexing: " + errorText(e));
        return {};
    }
}

int DatabaseHelper::clearAllBooksIndex() {
    SQLite::Database &db = database();
    try {
        const int count = db.exec("DELETE FROM books_index");
        zlog::line("Cleared all " + QString::number(count) + " books index entries");
        return count;
    } catch (const std::exception &e) {
        zlog::line("Error clearing all books index entries: " + errorText(e));
        return 0;
    }
}

void DatabaseHelper::batchInsertBooksIndex(QList<QVariantMap> &entries) {
    TableWriter &writer = _writer(booksIndexTable());
    const QString createdAt = m_clock.nowIsoString();
    for (QVariantMap &entry : entries)
        entry.insert(QStringLiteral("created_at"), createdAt);
    try {
        SQLite::Transaction transaction(database());
        for (const QVariantMap &entry : entries)
            writer.insert(entry);
        transaction.commit();
        zlog::line("Batch insert completed for " + QString::number(entries.size()) + " books index entries.");
    } catch (const std::exception &e) {
        // The transaction is rolled back: books_index holds none of the entries.
        zlog::line("Error during batch insert of books index entries: " + errorText(e));
    }
}
