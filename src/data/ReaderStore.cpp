// The reader's queries: lesson pages, the search, the reading position and the saved pages.
#include "DatabaseHelper.h"

#include "foundation/Clock.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <map>
#include <sqlite3.h>

namespace {

// The columns of a LessonPartEntry, read by entryAt from the given column on, in this order.
#define ENTRY_COLUMNS(t)                                                                                               \
    t ".idonserver, " t ".lessonsubject, " t ".daynr, " t ".lessonpartnr, " t ".chapter_name, " t ".section_name"

// The reader's pages of a scope: lesson pages of the grade, in the language or in none. Binds ?1
// (grade) and ?2 (language).
#define IN_SCOPE(t)                                                                                                    \
    t ".pagetype = 'lesson' AND " t ".studentgrade = ?1 AND (" t ".preferredlanguage = ?2 OR " t                       \
      ".preferredlanguage IS NULL OR " t ".preferredlanguage = '')"

QString text(const SQLite::Column &column) {
    return column.isNull() ? QString() : QString::fromUtf8(column.getText(), column.getBytes());
}

std::string utf8(const QString &text) { return text.toStdString(); }

DatabaseHelper::LessonPartEntry entryAt(SQLite::Statement &query, int first) {
    DatabaseHelper::LessonPartEntry entry;
    entry.idOnServer = query.getColumn(first).getInt64();
    entry.subject = text(query.getColumn(first + 1));
    entry.day = query.getColumn(first + 2).getInt64(); // NULL reads as 0
    entry.part = query.getColumn(first + 3).getInt64();
    entry.chapterName = text(query.getColumn(first + 4));
    entry.sectionName = text(query.getColumn(first + 5));
    return entry;
}

void bindScope(SQLite::Statement &query, const DatabaseHelper::ReaderScope &scope) {
    query.bind(1, utf8(scope.grade));
    query.bind(2, utf8(scope.language));
}

// A character that belongs to a word as the index's tokenizer (unicode61) reads it: letters, digits
// and the marks that combine with them. Everything else separates words.
bool isWordCharacter(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_PrivateUse: return true;
    default: return false;
    }
}

DatabaseHelper::SavedPage savedPageAt(SQLite::Statement &query) {
    DatabaseHelper::SavedPage page;
    page.id = query.getColumn(0).getInt64();
    page.pageNumber = query.getColumn(1).getInt64();
    page.subject = text(query.getColumn(2));
    page.grade = text(query.getColumn(3));
    page.html = text(query.getColumn(4));
    page.createdAt = text(query.getColumn(5));
    page.updatedAt = text(query.getColumn(6));
    if (!query.getColumn(7).isNull()) page.entry = entryAt(query, 7);
    return page;
}

// A saved page with the lesson page it came from, while that page is stored.
const char *const kSavedPageSelect =
    "SELECT s.id, s.page_number, s.subject, s.student_grade, s.html_content, "
    "s.created_at, s.updated_at, " ENTRY_COLUMNS("l") " FROM saved_pages s LEFT JOIN lessonslocal l ON l.idonserver = "
                                                      "s.page_number AND l.pagetype = 'lesson' ";

} // namespace

QStringList DatabaseHelper::getReaderSubjects(const ReaderScope &scope) {
    SQLite::Statement query(database(), "SELECT DISTINCT l.lessonsubject FROM lessonslocal l WHERE " IN_SCOPE(
                                            "l") " AND l.lessonsubject IS NOT NULL AND l.lessonsubject <> '' "
                                                 "ORDER BY l.lessonsubject");
    bindScope(query, scope);
    QStringList subjects;
    while (query.executeStep())
        subjects << text(query.getColumn(0));
    return subjects;
}

QList<DatabaseHelper::LessonPartEntry> DatabaseHelper::getReaderContents(const ReaderScope &scope,
                                                                         const QString &subject) {
    SQLite::Statement query(
        database(),
        "SELECT " ENTRY_COLUMNS("l") " FROM lessonslocal l WHERE " IN_SCOPE(
            "l") " AND l.lessonsubject = ?3 ORDER BY l.daynr IS NULL, l.daynr, l.lessonpartnr IS NULL, l.lessonpartnr, "
                 "l.idonserver");
    bindScope(query, scope);
    query.bind(3, utf8(subject));
    QList<LessonPartEntry> entries;
    while (query.executeStep())
        entries << entryAt(query, 0);
    return entries;
}

std::optional<DatabaseHelper::LessonPartEntry> DatabaseHelper::getFirstLessonPart(const ReaderScope &scope,
                                                                                  const QString &subject) {
    SQLite::Statement query(
        database(),
        "SELECT " ENTRY_COLUMNS("l") " FROM lessonslocal l WHERE " IN_SCOPE(
            "l") " AND l.lessonsubject = ?3 ORDER BY l.daynr IS NULL, l.daynr, l.lessonpartnr IS NULL, l.lessonpartnr, "
                 "l.idonserver LIMIT 1");
    bindScope(query, scope);
    query.bind(3, utf8(subject));
    if (!query.executeStep()) return std::nullopt;
    return entryAt(query, 0);
}

std::optional<DatabaseHelper::LessonPage> DatabaseHelper::getLessonPage(qint64 idOnServer) {
    SQLite::Statement query(database(),
                            "SELECT " ENTRY_COLUMNS("l") ", l.html FROM lessonslocal l WHERE l.idonserver = ?1 AND "
                                                         "l.pagetype = 'lesson'");
    query.bind(1, static_cast<int64_t>(idOnServer));
    if (!query.executeStep()) return std::nullopt;
    return LessonPage{entryAt(query, 0), text(query.getColumn(6))};
}

namespace {
constexpr qsizetype kPrefixFrom = 3;
} // namespace

QString DatabaseHelper::searchQueryFor(const QString &typed) {
    // Each word becomes a quoted string, so nothing typed (quotes, *, -, :, parentheses, NEAR, AND,
    // OR, NOT, column names) acts as query syntax; the words are then all required. The last one
    // also matches as the start of a longer word, so results come while the word is being typed, once
    // it has kPrefixFrom characters: a one- or two-letter prefix would make the index merge the pages
    // of every word that starts with it, on each key press.
    QStringList words;
    QString word;
    for (const char32_t c : typed.toUcs4()) {
        if (isWordCharacter(c)) {
            word += QString::fromUcs4(&c, 1);
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty()) words << word;
    if (words.isEmpty()) return {};
    QStringList terms;
    for (const QString &w : words)
        terms << '"' + QString(w).replace('"', QStringLiteral("\"\"")) + '"';
    if (words.last().size() >= kPrefixFrom) terms.last() += '*';
    return terms.join(' ');
}

namespace {

// Above this many pages with the words, ranking all of them costs more than a search may take (bm25 is
// computed for every match before the first result comes): the pages with the words in their heading
// are ranked on their own first, and when they fill the list they are the result.
constexpr int kManyMatches = 1000;

struct Ranked {
    double rank;
    DatabaseHelper::SearchHit hit;
    bool hasSnippet = false;
};

// The snippet of a page: the passage of the body with the words marked or, when the body has none of
// them (a page found through its chapter or section name), of the heading.
QString snippetOf(const SQLite::Column &body, const SQLite::Column &heading) {
    QString snippet = text(body);
    if (!snippet.contains(DatabaseHelper::kSnippetMarkOpen)) {
        QString inHeading = text(heading);
        if (inHeading.contains(DatabaseHelper::kSnippetMarkOpen)) snippet = std::move(inHeading);
    }
    return snippet;
}

// The passage of the body (column 1) and of the heading (column 0) around the words found, the words
// between the marks.
#define BODY_SNIPPET "snippet(lesson_search, 1, char(2), char(3), '…', 12)"
#define HEADING_SNIPPET "snippet(lesson_search, 0, char(2), char(3), '…', 12)"

// The scope's best pages for an FTS5 expression: at most limit, ordered by rank, day, part and id. The
// first `snippets` pages the index gives get their snippets on the way.
std::vector<Ranked> ranked(SQLite::Database &db, const DatabaseHelper::ReaderScope &scope, const std::string &match,
                           int limit, int snippets) {
    // The index gives its matches best first (bm25, a word in the heading counting ten times one in
    // the body), and the lessons outside the scope are passed over as they come, so the lessons
    // table is read for the first pages only. A snippet costs a reading of the page's text: the pages
    // that tie with the last one are read too, and there can be hundreds of them (pages whose
    // headings are alike), so only the first ones get theirs here.
    static const std::string sql = "SELECT " ENTRY_COLUMNS(
        "l") ", lesson_search.rank, "
             "CASE WHEN zuv_first_rows(?4) THEN " BODY_SNIPPET " END, "
             "CASE WHEN zuv_first_rows(?4) THEN " HEADING_SNIPPET " END "
             "FROM lesson_search CROSS JOIN lessonslocal l ON l.idonserver = lesson_search.rowid "
             "WHERE lesson_search MATCH ?3 AND lesson_search.rank MATCH 'bm25(10.0, 1.0)' AND " IN_SCOPE(
                 "l") " ORDER BY lesson_search.rank";
    SQLite::Statement query(db, sql);
    bindScope(query, scope);
    query.bind(3, match);
    query.bind(4, snippets);
    std::vector<Ranked> found;
    while (query.executeStep()) {
        const double rank = query.getColumn(6).getDouble();
        // Past the limit only pages that tie with the last one, so that the order among equals
        // (day, then part) is decided over all of them.
        if (int(found.size()) >= limit && rank != found.back().rank) break;
        Ranked r{rank, {entryAt(query, 0), {}}};
        if (!query.getColumn(7).isNull()) {
            r.hit.snippet = snippetOf(query.getColumn(7), query.getColumn(8));
            r.hasSnippet = true;
        }
        found.push_back(std::move(r));
    }
    std::sort(found.begin(), found.end(), [](const Ranked &a, const Ranked &b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.hit.entry.day != b.hit.entry.day) return a.hit.entry.day < b.hit.entry.day;
        if (a.hit.entry.part != b.hit.entry.part) return a.hit.entry.part < b.hit.entry.part;
        return a.hit.entry.idOnServer < b.hit.entry.idOnServer;
    });
    if (int(found.size()) > limit) found.resize(std::size_t(limit));
    return found;
}

// Gives the pages found without a snippet theirs, for an FTS5 expression; with bodyOnly, only a
// passage of the body with a word marked is taken (the others are left for another expression). The
// index finds each page by its row id (onePass false): for a plain word on very many pages. Otherwise
// the expression's pages are read in one pass, which for a few hundred pages costs less than looking
// each one up, and for a prefix much less: each lookup would merge the pages of every word with that
// prefix again.
void addSnippets(SQLite::Database &db, const std::string &match, bool onePass, bool bodyOnly,
                 std::vector<Ranked> &found) {
    QStringList ids;
    for (const Ranked &r : found)
        if (!r.hasSnippet) ids << QString::number(r.hit.entry.idOnServer);
    if (ids.isEmpty()) return;
    const std::string sql = std::string("SELECT rowid, " BODY_SNIPPET ", " HEADING_SNIPPET " FROM lesson_search "
                                        "WHERE lesson_search MATCH ?1 AND ") +
                            (onePass ? "+" : "") + "rowid IN (SELECT value FROM json_each(?2))";
    SQLite::Statement snippets(db, sql);
    snippets.bind(1, match);
    snippets.bind(2, utf8('[' + ids.join(',') + ']'));
    std::map<qint64, QString> byId;
    while (snippets.executeStep()) {
        if (bodyOnly) {
            QString body = text(snippets.getColumn(1));
            if (body.contains(DatabaseHelper::kSnippetMarkOpen))
                byId[snippets.getColumn(0).getInt64()] = std::move(body);
        } else {
            byId[snippets.getColumn(0).getInt64()] = snippetOf(snippets.getColumn(1), snippets.getColumn(2));
        }
    }
    for (Ranked &r : found) {
        if (r.hasSnippet) continue;
        const auto it = byId.find(r.hit.entry.idOnServer);
        if (it == byId.end()) continue;
        r.hit.snippet = std::move(it->second);
        r.hasSnippet = true;
    }
}

// The number of pages matching an FTS5 expression, counted up to limit + 1.
int countUpTo(SQLite::Database &db, const std::string &match, int limit) {
    SQLite::Statement count(db,
                            "SELECT COUNT(*) FROM (SELECT 1 FROM lesson_search WHERE lesson_search MATCH ? LIMIT ?)");
    count.bind(1, match);
    count.bind(2, limit + 1);
    count.executeStep();
    return count.getColumn(0).getInt();
}

// zuv_first_rows(n): true for the first n rows of a statement it is computed on, false after. The
// count lives in the statement's data for its (constant) argument; should SQLite drop that data
// between rows, the count starts again, which only makes more snippets than needed.
void firstRows(sqlite3_context *context, int, sqlite3_value **arguments) {
    auto *seen = static_cast<sqlite3_int64 *>(sqlite3_get_auxdata(context, 0));
    if (!seen) {
        sqlite3_set_auxdata(context, 0, new sqlite3_int64(0), [](void *p) { delete static_cast<sqlite3_int64 *>(p); });
        seen = static_cast<sqlite3_int64 *>(sqlite3_get_auxdata(context, 0));
    }
    if (!seen) { // no memory to count in: every row
        sqlite3_result_int(context, 1);
        return;
    }
    sqlite3_result_int(context, ++*seen <= sqlite3_value_int64(arguments[0]) ? 1 : 0);
}

} // namespace

void DatabaseHelper::_registerReaderFunctions(SQLite::Database &db) {
    db.createFunction("zuv_first_rows", 1, false, nullptr, firstRows);
}

QList<DatabaseHelper::SearchHit> DatabaseHelper::searchLessonPages(const ReaderScope &scope, const QString &typed,
                                                                   int limit) {
    const QString typedQuery = searchQueryFor(typed);
    if (typedQuery.isEmpty() || limit <= 0) return {};
    SQLite::Database &db = database();
    const std::string match = utf8(typedQuery);

    // The last word is also a prefix (`"word"*`). Each statement on a prefix merges the pages of every
    // word that starts with it, so where the plain word answers as well, it is used: the count (the
    // word is on very many pages when the plain word is), and the snippets of a common word's pages.
    const bool prefix = match.back() == '*';
    const std::string plain = prefix ? match.substr(0, match.size() - 1) : match;
    const bool plainIsMany = countUpTo(db, plain, kManyMatches) > kManyMatches;
    const bool many = plainIsMany || (prefix && countUpTo(db, match, kManyMatches) > kManyMatches);
    std::vector<Ranked> found;
    if (many) {
        // Ranked by the heading alone, where a snippet would mark nothing in the body: theirs come
        // after.
        found = ranked(db, scope, "{heading} : (" + match + ')', limit, 0);
        if (int(found.size()) < limit) found.clear();
    }
    if (found.empty()) found = ranked(db, scope, match, limit, limit);
    if (plainIsMany && prefix) addSnippets(db, plain, false, true, found);
    addSnippets(db, match, !plainIsMany || prefix, false, found);
    QList<SearchHit> hits;
    hits.reserve(qsizetype(found.size()));
    for (Ranked &r : found)
        hits << std::move(r.hit);
    return hits;
}

void DatabaseHelper::saveReadingPosition(qint64 userId, qint64 idOnServer) {
    SQLite::Statement save(database(), "INSERT INTO reading_position (user_id, idonserver, updated_at) VALUES (?1, "
                                       "?2, ?3) ON CONFLICT (user_id) DO UPDATE SET idonserver = excluded.idonserver, "
                                       "updated_at = excluded.updated_at");
    save.bind(1, static_cast<int64_t>(userId));
    save.bind(2, static_cast<int64_t>(idOnServer));
    save.bind(3, utf8(m_clock.nowIsoString()));
    save.exec();
}

std::optional<DatabaseHelper::LessonPartEntry> DatabaseHelper::getReadingPosition(qint64 userId,
                                                                                  const ReaderScope &scope) {
    SQLite::Statement query(
        database(), "SELECT " ENTRY_COLUMNS("l") " FROM reading_position r JOIN lessonslocal l ON l.idonserver = "
                                                 "r.idonserver WHERE r.user_id = ?3 AND " IN_SCOPE("l"));
    bindScope(query, scope);
    query.bind(3, static_cast<int64_t>(userId));
    if (!query.executeStep()) return std::nullopt;
    return entryAt(query, 0);
}

qint64 DatabaseHelper::savePage(qint64 userId, const QString &grade, const QString &subject, qint64 pageNumber,
                                const QString &html) {
    SQLite::Database &db = database();
    const std::string now = utf8(m_clock.nowIsoString());
    SQLite::Transaction transaction(db);
    qint64 id = 0;
    if (const std::optional<qint64> saved = findSavedPage(userId, grade, subject, pageNumber)) {
        SQLite::Statement update(db, "UPDATE saved_pages SET html_content = ?1, updated_at = ?2 WHERE id = ?3");
        update.bind(1, utf8(html));
        update.bind(2, now);
        update.bind(3, static_cast<int64_t>(*saved));
        update.exec();
        id = *saved;
    } else {
        SQLite::Statement insert(db, "INSERT INTO saved_pages (user_id, student_grade, subject, page_number, "
                                     "html_content, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)");
        insert.bind(1, static_cast<int64_t>(userId));
        insert.bind(2, utf8(grade));
        insert.bind(3, utf8(subject));
        insert.bind(4, static_cast<int64_t>(pageNumber));
        insert.bind(5, utf8(html));
        insert.bind(6, now);
        insert.exec();
        id = db.getLastInsertRowid();
    }
    transaction.commit();
    return id;
}

QList<DatabaseHelper::SavedPage> DatabaseHelper::getSavedPages(qint64 userId, const QString &grade) {
    SQLite::Statement query(database(), std::string(kSavedPageSelect) +
                                            "WHERE s.user_id = ?1 AND s.student_grade = ?2 ORDER BY s.updated_at "
                                            "DESC, s.id DESC");
    query.bind(1, static_cast<int64_t>(userId));
    query.bind(2, utf8(grade));
    QList<SavedPage> pages;
    while (query.executeStep())
        pages << savedPageAt(query);
    return pages;
}

std::optional<DatabaseHelper::SavedPage> DatabaseHelper::getSavedPage(qint64 userId, qint64 savedPageId) {
    SQLite::Statement query(database(), std::string(kSavedPageSelect) + "WHERE s.user_id = ?1 AND s.id = ?2");
    query.bind(1, static_cast<int64_t>(userId));
    query.bind(2, static_cast<int64_t>(savedPageId));
    if (!query.executeStep()) return std::nullopt;
    return savedPageAt(query);
}

std::optional<qint64> DatabaseHelper::findSavedPage(qint64 userId, const QString &grade, const QString &subject,
                                                    qint64 pageNumber) {
    SQLite::Statement query(database(), "SELECT id FROM saved_pages WHERE user_id = ?1 AND student_grade = ?2 AND "
                                        "subject = ?3 AND page_number = ?4 ORDER BY id LIMIT 1");
    query.bind(1, static_cast<int64_t>(userId));
    query.bind(2, utf8(grade));
    query.bind(3, utf8(subject));
    query.bind(4, static_cast<int64_t>(pageNumber));
    if (!query.executeStep()) return std::nullopt;
    return query.getColumn(0).getInt64();
}

bool DatabaseHelper::deleteSavedPage(qint64 userId, qint64 savedPageId) {
    SQLite::Statement remove(database(), "DELETE FROM saved_pages WHERE id = ?1 AND user_id = ?2");
    remove.bind(1, static_cast<int64_t>(savedPageId));
    remove.bind(2, static_cast<int64_t>(userId));
    return remove.exec() > 0;
}
