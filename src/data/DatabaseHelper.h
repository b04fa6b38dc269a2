#pragma once

#include "data/SyncTrack.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <map>
#include <memory>
#include <optional>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite
class Clock;
struct Lesson;
struct TableSpec;
class TableWriter;

// The day tracker as derived from the day tasks. endDate is the latest parseable term end date;
// activeDay is 0 once the term is over.
struct DayTrackerValues {
    qint64 activeDay = 0;
    qint64 totalLessonDays = 0;
    std::optional<QString> endDate;
    bool isTermOver = true;

    // Keys "activeDay", "totalLessonDays", "endDate" (null when absent) and "isTermOver".
    QVariantMap toMap() const;
};

// The one owner of the local SQLite database and of all the program's SQL. The connection opens
// lazily on first use and stays open; a failed open or creation is thrown to the caller and the
// next use tries again. Every statement binds its values as parameters.
class DatabaseHelper {
public:
    static constexpr int kSchemaVersion = 2;
    static constexpr const char *kFileName = "your_app_database.db";

    // filePath: the database file ("your_app_database.db" in the data folder); clock: "today" and
    // the time stamps written into rows.
    DatabaseHelper(QString filePath, const Clock &clock);
    ~DatabaseHelper();
    DatabaseHelper(const DatabaseHelper &) = delete;
    DatabaseHelper &operator=(const DatabaseHelper &) = delete;

    // The open connection; the first use opens the file (creating or upgrading it), all at once.
    SQLite::Database &database();
    QString path() const { return m_path; }
    // Opens the database as database() does, a bounded step at a time: the upgrade of a version-1 file
    // (seconds on a large one) runs over many calls of a few milliseconds each, in one transaction.
    // True once the database is open (at the first call when the file needs no upgrade). The caller
    // serves the event loop between calls; nothing else uses the database meanwhile (database()
    // called then finishes the upgrade in one go). A failure is thrown, rolls the upgrade back (the
    // file keeps version 1) and leaves the database closed; the next call or use starts over.
    bool openStep();

    // Deletes every row of the user's tables, one table after the other and not in one transaction;
    // sync_recovery is kept. The lessons go first, together with their text (lesson_text) and its
    // search index in a transaction of their own; reading_position is emptied with the rest.
    void nukeAllUserData();

    // --- Users and progress (UserStore.cpp) ---

    // The 43 columns of zuvuser, in table order: the keys a user map may hold.
    static const QStringList &zuvUserColumns();

    // Inserts the map's columns, replacing a row with the same user_id or username; the new row id.
    // A key that is no zuvuser column is refused (std::invalid_argument). Errors are thrown.
    qint64 insertZuvUser(const QVariantMap &user);
    // Sets every key of the map on the row of userId; the number of rows changed (0 when no row has
    // that id). Errors are thrown.
    int updateZuvUser(qint64 userId, const QVariantMap &user);
    // updateZuvUser, and when that changes no row (the stored profile carries another user_id), inserts
    // the map with user_id = userId instead, replacing the row of the same username. True when it
    // inserted. Errors are thrown.
    bool updateZuvUserOrReplace(qint64 userId, const QVariantMap &user);
    std::optional<QVariantMap> getZuvUserByIdOrUsername(qint64 userId, const QString &username);
    // The stored profile of userId as the session holds it: the row with its null columns left out,
    // so user_id is an integer and every other value is text as the table stores it. Throws when no
    // row has that id.
    QVariantMap getZuvUserMap(qint64 userId);
    std::optional<QVariantMap> getAnyZuvUser();
    QList<QVariantMap> getAllZuvUsers();
    // Day tasks of the user waiting for upload. Errors are thrown.
    int countPendingUploadsForUser(qint64 userId);
    // Distinct lesson days downloaded for the user; 0 on any error.
    int countUniqueLessonDaysForUser(qint64 userId);
    // "ActiveDay", "EndDate" and "TotalLessonDays" of the user's row, or nothing (also on error).
    std::optional<QVariantMap> getDayTrackerData(qint64 userId);
    // Creates or updates the user's row; null arguments are never written, a new row starts at day
    // 1. Errors are logged, never thrown.
    void upsertDayTrackerForUser(std::optional<qint64> activeDay, std::optional<QString> endDate,
                                 std::optional<qint64> totalLessonDays, qint64 userId);
    // Derives the tracker from the user's day tasks of that grade, "today" from the clock. Each step
    // logs its own errors; only a failure to open the database is thrown.
    DayTrackerValues calculateDayTrackerValuesFromUserActivities(qint64 userId, const QString &studentGrade);
    // The open day tasks of one lesson day, by subject. Errors are thrown.
    QList<QVariantMap> getDayTasksForDay(qint64 day, const QString &studentGrade, qint64 userId);

    // --- Lessons and books index (LessonStore.cpp) ---

    // Writes the lesson row maps (Lesson::toRowMap) in one transaction over one kept statement,
    // replacing the row of the same idonserver (the lesson gets a new local id); a row without
    // idonserver is skipped with a log line. A row the learner kept for the exam (pagetype "exam")
    // keeps that mark when the lesson arrives again, with the server's new content. A key that is none
    // of Lesson::rowKeys() is refused (std::invalid_argument) before anything is written. All or
    // nothing: errors are thrown.
    void batchUpsertLessons(const QList<QVariantMap> &rows);
    // The same for lesson records (the download's hot path): each bound by position from
    // Lesson::rowValues() to the kept statement, without building a row map.
    void batchUpsertLessons(const QList<Lesson> &lessons);
    // One step of merging the lesson pages' search index (FTS5 'merge'): at most about `pages` pages of
    // the index written (64: a few milliseconds), in a transaction of its own; true while segments are
    // left to merge. Each batch of lessons adds a segment, and a search looks its words up in each;
    // steps of this bring the index down to one segment (the merge settings keep the segments few
    // without it, so the program does not call it yet). Errors are thrown.
    bool mergeSearchIndex(int pages = 64);
    // Every column of the user's lessons of that grade; empty on error.
    QList<QVariantMap> getAllLessonsForUserGrade(qint64 userId, const QString &studentGrade);
    // Deletes the lessons whose syncfilterdate is above the threshold (compared as numbers), except
    // those kept for the exam; an empty threshold deletes nothing. The count, or 0 on error.
    int rollbackLessonsAfterFailedSync(const QString &threshold);
    // The same, deleting at most limit of those lessons per call (a negative limit: all of them), so
    // that a caller can let the event loop run between calls; 0 once none is left.
    int rollbackLessonsAfterFailedSync(const QString &threshold, int limit);
    // The distinct index-worthy rows of lessonslocal (see LessonStore.cpp); empty on error.
    QList<QVariantMap> getAllLessonsForBookIndexing();
    // The count deleted, or 0 on error.
    int clearAllBooksIndex();
    // Stamps each entry's created_at (the caller's maps change) and inserts them in one transaction;
    // a failed commit is logged and leaves none of them.
    void batchInsertBooksIndex(QList<QVariantMap> &entries);

    // --- Sync bookkeeping (SyncStore.cpp) ---
    // A failure to open the database is always thrown; other errors as each operation says.

    // Insert or replace by sync_name; the row id, or 0 on error.
    qint64 upsertSyncTrack(const SyncTrack &track);
    std::optional<SyncTrack> getSyncTrack(const QString &syncName);
    QList<SyncTrack> getAllSyncTracks();

    // The recovery marker: one row at most. These throw their errors.
    void upsertSyncRecovery(const QString &pageName);
    std::optional<QVariantMap> getSyncRecovery();
    void clearSyncRecovery();

    // Staging of day tasks. These throw their errors.
    // Stamps row with sync_session_id and created_at (the caller's map changes) and inserts it into
    // useractivities_safe_sync; the new row id. A second row with the same id_on_server fails.
    qint64 insertUserActivitySafeSync(QVariantMap &row, const QString &sessionId);
    // Moves every staged row into useractivities (replacing by id_on_server) and empties the staging
    // table, all in one transaction: on any failure both tables stay as they were.
    void commitSafeSyncToUserActivities();
    void rollbackSafeSync();
    // The day task with that natural key, or nothing (also on error).
    std::optional<QVariantMap> getUserActivityByKey(qint64 userId, const QString &activitiesDay,
                                                    const QString &lessonsSubject, const QString &studentGrade);

    // Stages the rows in one transaction, each stamped like insertUserActivitySafeSync (one
    // created_at for all; the caller's maps change). All or nothing. Errors are thrown.
    void stageUserActivitiesSafeSync(QList<QVariantMap> &rows, const QString &sessionId);

    // --- Rebuilding day tasks from the lessons (DayTaskRebuild.cpp) ---
    // Errors are thrown.

    // What a day task is made from: one lesson's row id and its five columns, as stored.
    struct DayTaskSource {
        qint64 id = 0;
        QVariant syncfilterdate, daynr, lessonsubject, studentgrade, enddate, amountoflessonparts;
    };
    // The user's lessons of that grade that come after `after` (from the first when it is null), at
    // most limit of them, ordered by (syncfilterdate, id) with a null syncfilterdate first: the order
    // a plain read of those lessons returns them in, through the index on (userid, syncfilterdate).
    QList<DayTaskSource> readDayTaskSources(qint64 userId, const QString &studentGrade, const DayTaskSource *after,
                                            int limit);
    // The (activitiesday, lessonssubject) keys of the user's day tasks of that grade (rows with a
    // null in either are left out).
    QSet<QPair<QString, QString>> readDayTaskKeys(qint64 userId, const QString &studentGrade);

    // --- Rebuilding the books index from the lessons (BooksIndexRebuild.cpp) ---
    // Errors are thrown.

    // The columns of a lesson that the books index is built from, in the order of the selection
    // getAllLessonsForBookIndexing makes (its DISTINCT runs over all of them).
    static const QStringList &bookIndexSourceColumns();
    // The lessons getAllLessonsForBookIndexing selects (subject, grade, chapter number, part number and
    // part id all present) with a row id above afterId, at most limit of them, in row id order, before
    // any removal of repeats or ordering. Each map holds "id" and the bookIndexSourceColumns().
    QList<QVariantMap> readBookIndexSources(qint64 afterId, int limit);
    // Inserts the entries (books index entry maps) in one transaction, each with created_at set to
    // the one time stamp given. All or nothing.
    void insertBooksIndexEntries(const QList<QVariantMap> &entries, const QString &createdAt);

    // --- Multiple-choice questions and the exam selection (McqStore.cpp) ---
    // A question is a lesson row of page type "mcq"; keeping it for the exam turns that into "exam",
    // one way only. Subject and grade are compared exactly (case and spaces count). These throw their
    // errors, except updatePageTypeToExam.

    // The row ids of the subject's not yet kept questions of that grade, ascending.
    QList<qint64> getMcqIdsForSubject(const QString &subject, const QString &grade);
    // Every column of the lesson row with that id, or nothing.
    std::optional<QVariantMap> getLessonDetailsById(qint64 id);
    // Questions of the subject and grade not yet kept.
    int getMcqCountForSubject(const QString &subject, const QString &grade);
    // Questions of the subject and grade kept for the exam.
    int getKeptCountForSubject(const QString &subject, const QString &grade);
    // Turns the "mcq" row with that id into "exam": true when a row changed. An "exam" row or a missing
    // id changes nothing; a database error is logged and answers false.
    bool updatePageTypeToExam(qint64 id);
    // Every kept question of the database (any user, grade or subject), oldest row id first.
    QList<QVariantMap> getExamRecords();

    // --- Reading the lessons offline (ReaderStore.cpp) ---
    // The reader works on lesson pages: rows of lessonslocal with pagetype "lesson". Each stored lesson
    // page has its plain text in lesson_text (keyed by idonserver, written by batchUpsertLessons),
    // which the full-text index lesson_search (FTS5, external content) reads; plain-SQL triggers keep
    // both in step with lessonslocal. These throw their errors.

    // Which lesson pages a reader sees: those of the grade (compared exactly) whose
    // preferredlanguage is the language, or is null or empty.
    struct ReaderScope {
        QString grade;
        QString language;
    };
    // One lesson page as the contents, the continue card and the search list it.
    struct LessonPartEntry {
        qint64 idOnServer = 0;
        QString subject;
        qint64 day = 0;      // daynr; 0 when null
        qint64 part = 0;     // lessonpartnr; 0 when null
        QString chapterName; // empty when the page carries none
        QString sectionName; // empty when the page carries none
        bool operator==(const LessonPartEntry &) const = default;
    };
    struct LessonPage {
        LessonPartEntry entry;
        QString html; // as stored; empty when null
    };
    struct SearchHit {
        LessonPartEntry entry;
        // A short plain-text passage of the page around the words found, each found word between
        // kSnippetMarkOpen and kSnippetMarkClose (no other markup; the text is not HTML-escaped):
        // from the body, or from the heading (with the chapter and section names) when only the
        // heading holds the words.
        QString snippet;
    };
    static constexpr QChar kSnippetMarkOpen = QChar(u'\x02');
    static constexpr QChar kSnippetMarkClose = QChar(u'\x03');
    struct SavedPage {
        qint64 id = 0;
        qint64 pageNumber = 0; // the idonserver of the lesson page it was saved from
        QString subject;
        QString grade;
        QString html;
        QString createdAt;
        QString updatedAt;
        // The lesson page it was saved from, while that page is still stored.
        std::optional<LessonPartEntry> entry;
    };

    // The distinct subjects of the scope's lesson pages, in text order.
    QStringList getReaderSubjects(const ReaderScope &scope);
    // The scope's lesson pages of one subject, ordered by day, part, then idonserver.
    QList<LessonPartEntry> getReaderContents(const ReaderScope &scope, const QString &subject);
    // The first of those, or nothing.
    std::optional<LessonPartEntry> getFirstLessonPart(const ReaderScope &scope, const QString &subject);
    // The lesson page with that idonserver (any scope), or nothing.
    std::optional<LessonPage> getLessonPage(qint64 idOnServer);
    // The scope's lesson pages matching the typed words (searchQueryFor), best first (a word in the
    // heading counts most), at most limit; none when the text holds no word. Words on very many pages
    // (over 1000) rank the pages with them in their heading among themselves, which fill the list
    // when there are enough of them, so a common word is answered without ranking every page.
    QList<SearchHit> searchLessonPages(const ReaderScope &scope, const QString &typed, int limit = 20);
    // The FTS5 query for what a user typed: each word quoted as a plain term (the last one also as a
    // prefix), so no typed character acts as query syntax; empty when the text holds no word.
    static QString searchQueryFor(const QString &typed);

    // The user's last read lesson page: one row per user in reading_position.
    void saveReadingPosition(qint64 userId, qint64 idOnServer);
    // That page while it is still stored and in the scope, else nothing.
    std::optional<LessonPartEntry> getReadingPosition(qint64 userId, const ReaderScope &scope);

    // Keeps a page in saved_pages; saving the same (user, grade, subject, page number) again
    // replaces its html and updated_at. The row id.
    qint64 savePage(qint64 userId, const QString &grade, const QString &subject, qint64 pageNumber,
                    const QString &html);
    // The user's saved pages of that grade, the most recently saved first.
    QList<SavedPage> getSavedPages(qint64 userId, const QString &grade);
    std::optional<SavedPage> getSavedPage(qint64 userId, qint64 savedPageId);
    // The id of the saved row of that page, or nothing.
    std::optional<qint64> findSavedPage(qint64 userId, const QString &grade, const QString &subject, qint64 pageNumber);
    // True when a row of that user was removed.
    bool deleteSavedPage(qint64 userId, qint64 savedPageId);

    // Sync events, one row per user and event name. Errors are logged: empty, null or 0.
    QList<QVariantMap> getEventManagerEventsByUserId(qint64 userId);
    std::optional<QVariantMap> getEventManagerEventByName(qint64 userId, const QString &eventName);
    // Updates the user's row of that event name, or inserts one; the row id, or 0 on failure.
    qint64 upsertEventManagerEvent(const QVariantMap &row);
    int deleteEventManagerEventsByUserId(qint64 userId);

private:
    // The connection to the file with its settings, before any creation or upgrade.
    std::unique_ptr<SQLite::Database> _openFile();
    void _onCreate(SQLite::Database &db, int version);
    // Version 1 to 2: the reader's tables, triggers and index, filled from the lessons already
    // stored, and user_version 2, all in one transaction (a failure leaves version 1 as it was). Begun
    // here; the upgrade's steps do the rest.
    class VersionTwoUpgrade;
    std::unique_ptr<VersionTwoUpgrade> _migrateToVersion2(SQLite::Database &db);
    // The SQL functions the reader's search uses, on a new connection (ReaderStore.cpp).
    static void _registerReaderFunctions(SQLite::Database &db);
    // The connection's writer of that table (one per table name), made on first use.
    TableWriter &_writer(const TableSpec &spec);

    QString m_path;
    const Clock &m_clock;
    std::unique_ptr<SQLite::Database> _database;
    // An open under way in steps: the connection, and the upgrade running on it (declared after it,
    // so it goes first).
    std::unique_ptr<SQLite::Database> _opening;
    std::unique_ptr<VersionTwoUpgrade> _upgrade;
    // Declared after the connection, so their kept statements go first.
    std::map<QString, std::unique_ptr<TableWriter>> _writers;
    // The lesson upsert of batchUpsertLessons, prepared on first use.
    std::unique_ptr<SQLite::Statement> _lessonUpsert;
    SQLite::Statement &_lessonUpsertStatement();
    // The upsert's writing and removal of a lesson's plain text in lesson_text, prepared on first use.
    std::unique_ptr<SQLite::Statement> _lessonTextUpsert, _lessonTextDelete;
    SQLite::Statement &_lessonTextStatement();
    SQLite::Statement &_lessonTextDeleteStatement();
};
