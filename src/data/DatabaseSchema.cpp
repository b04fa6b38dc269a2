// Opening the database file, its schema (version 2), the upgrade from version 1, and the wipe of the
// user's data.
#include "DatabaseHelper.h"

#include "data/HtmlText.h"
#include "data/TableWriter.h"
#include "foundation/Logging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <SQLiteCpp/SQLiteCpp.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

const char *const kCreateZuvUser = R"(CREATE TABLE zuvuser (
  user_id INTEGER PRIMARY KEY, username TEXT UNIQUE, first_name TEXT, last_name TEXT, cell_no TEXT,
  idpassnumber1 TEXT, middle_name TEXT, kindgeslag TEXT, birthdate TEXT, province TEXT, addrcity TEXT,
  addrtown TEXT, addrStreet TEXT, addrCode TEXT, fathernodetailscheck TEXT, fathername TEXT,
  fathersurname TEXT, fathercellno TEXT, fatheremail TEXT, mothernodetails TEXT, motherfirstname TEXT,
  mothersurname TEXT, mothercell TEXT, motheremail TEXT, studentgrade TEXT, subject1 TEXT, subject2 TEXT,
  subject3 TEXT, subject4 TEXT, subject5 TEXT, subject6 TEXT, subject7 TEXT, subject8 TEXT, subject9 TEXT,
  subject10 TEXT, subject11 TEXT, subject12 TEXT, subject13 TEXT, subject14 TEXT, nickname TEXT,
  email TEXT, role TEXT, preferredlanguage TEXT))";

const char *const kCreateLessonsLocal = R"(CREATE TABLE lessonslocal (
  id INTEGER PRIMARY KEY AUTOINCREMENT, daynr INTEGER, imagefilelocal TEXT, startdate TEXT,
  lessonpartnr INTEGER, enddate TEXT, lessonsubject TEXT, soundurl TEXT, imageurl TEXT, soundfile TEXT,
  html TEXT, lessonpartid TEXT, lessonstatus TEXT, lessonquestion TEXT, optiontexta TEXT,
  optiontextb TEXT, optiontextc TEXT, optiontextd TEXT, optiontexte TEXT, optiontextf TEXT,
  correctanswer TEXT, selectedoption TEXT, amountoflessonparts INTEGER, studentgrade TEXT,
  timerequired INTEGER, imagename TEXT, soundname TEXT, idonserver INTEGER UNIQUE, userid INTEGER,
  pagetype TEXT, syncfilterdate INTEGER, user_can_print INTEGER, pagenr INTEGER, chapter_number INTEGER,
  chapter_name TEXT, sub_chapter_number INTEGER, sub_chapter_name TEXT, section_number INTEGER,
  section_name TEXT, subsection_number INTEGER, subsection_name TEXT, preferredlanguage TEXT,
  FOREIGN KEY (userid) REFERENCES zuvuser(user_id)))";

// useractivities and its staging copy share their columns.
#define USERACTIVITIES_COLUMNS                                                                                         \
    "id INTEGER PRIMARY KEY AUTOINCREMENT, userid INTEGER, activitiesday TEXT, studentgrade TEXT, "                    \
    "activitystatus TEXT, lessonsenddate TEXT, lessonssubject TEXT, amountofparts INTEGER, "                           \
    "datestamp DATETIME DEFAULT CURRENT_TIMESTAMP, id_on_server INTEGER UNIQUE, server_timestamp TEXT, "               \
    "sync_status TEXT, sent_to_server INTEGER DEFAULT 0, lessons_date_stamp DATETIME, "                                \
    "userCompletionTimestamp TEXT"

const char *const kCreateUserActivities = "CREATE TABLE useractivities (" USERACTIVITIES_COLUMNS ")";
const char *const kCreateSafeSync = "CREATE TABLE useractivities_safe_sync (" USERACTIVITIES_COLUMNS
                                    ", sync_session_id TEXT, created_at DATETIME DEFAULT CURRENT_TIMESTAMP)";
#undef USERACTIVITIES_COLUMNS

const char *const kCreateStudentProgress = R"(CREATE TABLE studentprogress (
  id INTEGER PRIMARY KEY AUTOINCREMENT, userid INTEGER, enddate TEXT, originallessonsamount INTEGER,
  currentday INTEGER))";

const char *const kCreateSyncRecovery = R"(CREATE TABLE sync_recovery (
  id INTEGER PRIMARY KEY AUTOINCREMENT, lessons_to_download INTEGER NOT NULL, page_name TEXT NOT NULL))";

const char *const kCreateDayTracker = R"(CREATE TABLE DayTracker (
  id INTEGER PRIMARY KEY AUTOINCREMENT, UserID INTEGER NOT NULL UNIQUE, ActiveDay INTEGER NOT NULL DEFAULT 1,
  EndDate TEXT, TotalLessonDays INTEGER,
  FOREIGN KEY (UserID) REFERENCES zuvuser(user_id) ON DELETE CASCADE ON UPDATE CASCADE))";

const char *const kCreateStudentExams = R"(CREATE TABLE student_exams (
  local_id INTEGER PRIMARY KEY AUTOINCREMENT, id_on_server INTEGER UNIQUE, exam_id TEXT, question_id TEXT,
  question_text TEXT, question_type TEXT, options_json TEXT, question_points REAL, amount_of_parts INTEGER,
  sequence_number INTEGER, part_number INTEGER, exam_subject TEXT, exam_name TEXT, student_grade TEXT,
  write_time TEXT, exam_date TEXT, created_on_server INTEGER, updated_on_server INTEGER, userid TEXT,
  last_synced DATETIME DEFAULT CURRENT_TIMESTAMP))";

const char *const kCreateStudentExamAnswers = R"(CREATE TABLE student_exam_answers (
  local_id INTEGER PRIMARY KEY AUTOINCREMENT, exam_id TEXT NOT NULL, question_id TEXT, student_answer TEXT,
  question_type TEXT NOT NULL, options_json TEXT, question_points REAL, userid TEXT, id_on_server TEXT,
  sync_status TEXT DEFAULT 'pending', answered_at DATETIME DEFAULT CURRENT_TIMESTAMP, last_synced DATETIME,
  session_id TEXT, UNIQUE(exam_id, question_id, userid, session_id)))";

const char *const kCreateBooksIndex = R"(CREATE TABLE books_index (
  id INTEGER PRIMARY KEY AUTOINCREMENT, lessonpartnr INTEGER, lessonsubject TEXT, chapter_number INTEGER,
  chapter_name TEXT, sub_chapter_number INTEGER, sub_chapter_name TEXT, section_number INTEGER,
  section_name TEXT, subsection_number INTEGER, subsection_name TEXT, lessonpartid TEXT, student_grade TEXT,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP))";

const char *const kCreateEventManager = R"(CREATE TABLE event_manager (
  id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER, time_stamp TEXT, event_name TEXT, event_status TEXT,
  FOREIGN KEY (user_id) REFERENCES zuvuser(user_id)))";

const char *const kCreateSavedPages = R"(CREATE TABLE saved_pages (
  id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, student_grade TEXT NOT NULL,
  subject TEXT NOT NULL, page_number INTEGER NOT NULL, html_content TEXT, image_file_path TEXT,
  image_file_name TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL,
  FOREIGN KEY (user_id) REFERENCES zuvuser(user_id) ON DELETE CASCADE))";

const char *const kCreateSyncTracking = "CREATE TABLE sync_tracking (sync_name TEXT PRIMARY KEY, last_sync_date TEXT)";

// --- Version 2: the reader's tables.

// The plain text of each stored lesson page (pagetype "lesson"), written by the lesson upsert.
const char *const kCreateLessonText =
    "CREATE TABLE lesson_text (idonserver INTEGER PRIMARY KEY, heading TEXT NOT NULL, body TEXT NOT NULL)";

// The full-text index over lesson_text (external content: the index holds no copy of the text).
// remove_diacritics 2 folds "ë" and "é" to "e", so typing "e" finds them.
const char *const kCreateLessonSearch =
    "CREATE VIRTUAL TABLE lesson_search USING fts5(heading, body, content='lesson_text', "
    "content_rowid='idonserver', tokenize='unicode61 remove_diacritics 2')";

const char *const kCreateLessonTextDeleteTrigger = R"(CREATE TRIGGER lesson_text_ad AFTER DELETE ON lesson_text BEGIN
  INSERT INTO lesson_search (lesson_search, rowid, heading, body)
    VALUES ('delete', old.idonserver, old.heading, old.body);
END)";

// Plain SQL only, so that any SQLite tool can write the file and keep the index right. An external-
// content index must be told the old values to remove them: the 'delete' command. INSERT OR REPLACE
// does not fire delete triggers (with recursive_triggers off), so the program writes lesson_text with
// an upsert (ON CONFLICT DO UPDATE), which fires the update trigger.
const char *const kLessonTextTriggers[] = {
    R"(CREATE TRIGGER lesson_text_ai AFTER INSERT ON lesson_text BEGIN
  INSERT INTO lesson_search (rowid, heading, body) VALUES (new.idonserver, new.heading, new.body);
END)",
    kCreateLessonTextDeleteTrigger,
    R"(CREATE TRIGGER lesson_text_au AFTER UPDATE ON lesson_text BEGIN
  INSERT INTO lesson_search (lesson_search, rowid, heading, body)
    VALUES ('delete', old.idonserver, old.heading, old.body);
  INSERT INTO lesson_search (rowid, heading, body) VALUES (new.idonserver, new.heading, new.body);
END)",
    // A lesson deleted by any statement (the rollback after a failed download, the wipe, a tool)
    // takes its text with it.
    R"(CREATE TRIGGER lessonslocal_text_ad AFTER DELETE ON lessonslocal BEGIN
  DELETE FROM lesson_text WHERE idonserver = old.idonserver;
END)",
    // A lesson that changes its server id keeps its text under the new id; one that is no longer a
    // lesson page (or loses its id) loses its text.
    R"(CREATE TRIGGER lessonslocal_text_au AFTER UPDATE OF idonserver, pagetype ON lessonslocal
WHEN old.idonserver IS NOT new.idonserver OR new.pagetype IS NOT 'lesson' BEGIN
  DELETE FROM lesson_text WHERE idonserver = old.idonserver
    AND (new.pagetype IS NOT 'lesson' OR new.idonserver IS NULL);
  DELETE FROM lesson_text WHERE idonserver = new.idonserver AND old.idonserver IS NOT new.idonserver;
  UPDATE lesson_text SET idonserver = new.idonserver WHERE idonserver = old.idonserver;
END)",
};

// The lesson page each user read last.
const char *const kCreateReadingPosition = "CREATE TABLE reading_position (user_id INTEGER PRIMARY KEY, "
                                           "idonserver INTEGER NOT NULL, updated_at TEXT NOT NULL)";

// The upgrade fills the lesson text a step at a time: at most this many lessons, and no more once a
// step has taken this long, so that a caller who serves the event loop between steps keeps the window
// drawing (each lesson costs about a quarter of a millisecond, most of it the index).
constexpr int kUpgradeStepRows = 50;
constexpr qint64 kUpgradeStepBudgetMs = 15;

QString index(const char *name, const char *tableAndColumns) {
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2")
        .arg(QLatin1String(name), QLatin1String(tableAndColumns));
}

void exec(SQLite::Database &db, const QString &sql) { db.exec(sql.toStdString()); }

void exec(SQLite::Database &db, const char *sql) { db.exec(sql); }

// The lesson text, its index and their triggers: with reading_position, what version 2 adds.
void createReaderSchema(SQLite::Database &db) {
    exec(db, kCreateLessonText);
    zlog::line("Table lesson_text created.");
    exec(db, kCreateLessonSearch);
    zlog::line("Full-text index lesson_search created.");
    for (const char *trigger : kLessonTextTriggers)
        exec(db, trigger);
    zlog::line("Triggers for lesson_text created.");
}

// The index's merge settings, kept in the file by FTS5 (its 'config' commands write lesson_search_config).
// Each committed batch of lessons adds a segment to the index; FTS5 merges segments as they pile up,
// and a page's words are written again at each merge. Merging when 8 rather than 4 segments of a
// size are there writes them fewer times during a download, for a few more segments to look words up
// in; crisismerge (a whole merge in one step, however large) stays well above it, so that no batch
// pays for one.
const struct {
    const char *name;
    int value;
} kSearchIndexSettings[] = {{"automerge", 8}, {"crisismerge", 32}};

// Stores the settings where the file lacks them (a new file, or one made before they were chosen),
// so that an open usually writes nothing. The index works without them: a file that cannot take them
// now (read-only, a full disk) is used as it is.
void configureSearchIndex(SQLite::Database &db) {
    try {
        for (const auto &setting : kSearchIndexSettings) {
            SQLite::Statement stored(db, "SELECT v FROM lesson_search_config WHERE k = ?");
            stored.bind(1, setting.name);
            if (stored.executeStep() && stored.getColumn(0).getInt() == setting.value) continue;
            SQLite::Statement set(db, "INSERT INTO lesson_search (lesson_search, rank) VALUES (?, ?)");
            set.bind(1, setting.name);
            set.bind(2, setting.value);
            set.exec();
        }
    } catch (const SQLite::Exception &e) {
        zlog::line(QStringLiteral("Search index settings not stored: ") + QString::fromUtf8(e.what()));
    }
}

void createReadingPosition(SQLite::Database &db) {
    exec(db, kCreateReadingPosition);
    zlog::line("Table reading_position created.");
}

} // namespace

// Version 1 to 2 in one transaction, begun by the constructor and committed by the last step: an
// upgrade cut short (a failure, the program stopped, this object destroyed between steps) leaves
// version 1 exactly as it was, and the next open runs it again.
class DatabaseHelper::VersionTwoUpgrade {
public:
    explicit VersionTwoUpgrade(SQLite::Database &database) : db(database) {
        zlog::line("Database onUpgrade: Upgrading from version 1 to 2");
        transaction.emplace(db);
        createReaderSchema(db);
        read.emplace(db, "SELECT id, idonserver, html, chapter_name, sub_chapter_name, section_name, "
                         "subsection_name FROM lessonslocal WHERE id > ? AND pagetype = 'lesson' AND "
                         "typeof(idonserver) = 'integer' ORDER BY id LIMIT ?");
        write.emplace(db, "INSERT INTO lesson_text (idonserver, heading, body) VALUES (?, ?, ?)");
    }

    // The lesson pages already stored get their text, in row id order, a step's worth at a time (the
    // index fills through the insert trigger); then, in a step of its own, the rest of version 2 and
    // the commit, and in another the copy of the log into the file. True when the upgrade is done.
    bool step() {
        if (!filledAll) {
            fill();
            return false;
        }
        if (!committed) {
            createReadingPosition(db);
            db.exec("PRAGMA user_version=2");
            // The log now holds the whole upgrade: copying it into the file is left to a step of its own
            // rather than done by the commit.
            autocheckpoint = db.execAndGet("PRAGMA wal_autocheckpoint").getInt();
            db.exec("PRAGMA wal_autocheckpoint=0");
            transaction->commit();
            committed = true;
            zlog::line("Database upgraded from version 1 to 2.");
            return false;
        }
        db.exec("PRAGMA wal_checkpoint(PASSIVE)");
        db.exec("PRAGMA wal_autocheckpoint=" + std::to_string(autocheckpoint));
        return true;
    }

private:
    void fill() {
        QElapsedTimer elapsed;
        elapsed.start();
        read->bind(1, static_cast<int64_t>(after));
        read->bind(2, kUpgradeStepRows);
        int rows = 0;
        while (read->executeStep()) {
            ++rows;
            after = read->getColumn(0).getInt64();
            const PageText page = lessonPageText(text(2));
            const QString heading = lessonSearchHeading(page.heading, {text(3), text(4), text(5), text(6)});
            write->bind(1, static_cast<int64_t>(read->getColumn(1).getInt64()));
            write->bind(2, heading.toStdString());
            write->bind(3, page.body.toStdString());
            write->exec();
            write->reset();
            ++filled;
            if (rows < kUpgradeStepRows && elapsed.elapsed() >= kUpgradeStepBudgetMs) {
                // Time is up before the step's rows are: the rest waits for the next step.
                rows = kUpgradeStepRows;
                break;
            }
        }
        read->reset();
        if (rows == kUpgradeStepRows) return;
        filledAll = true;
        zlog::line("Lesson text filled for " + QString::number(filled) + " lesson pages.");
    }

    QString text(int column) const {
        const SQLite::Column value = read->getColumn(column);
        return value.isNull() ? QString() : QString::fromUtf8(value.getText(), value.getBytes());
    }

    SQLite::Database &db;
    // Declared before the statements, so they are finalised before a rollback.
    std::optional<SQLite::Transaction> transaction;
    std::optional<SQLite::Statement> read, write;
    qint64 after = 0, filled = 0;
    bool filledAll = false, committed = false;
    int autocheckpoint = 0;
};

std::unique_ptr<DatabaseHelper::VersionTwoUpgrade> DatabaseHelper::_migrateToVersion2(SQLite::Database &db) {
    return std::make_unique<VersionTwoUpgrade>(db);
}

DatabaseHelper::DatabaseHelper(QString filePath, const Clock &clock) : m_path(std::move(filePath)), m_clock(clock) {}

DatabaseHelper::~DatabaseHelper() = default;

SQLite::Database &DatabaseHelper::database() {
    // An open that is under way in steps is finished here, in one go.
    while (!openStep()) {
    }
    return *_database;
}

TableWriter &DatabaseHelper::_writer(const TableSpec &spec) {
    SQLite::Database &db = database();
    std::unique_ptr<TableWriter> &writer = _writers[spec.table];
    if (!writer) writer = std::make_unique<TableWriter>(db, spec);
    return *writer;
}

bool DatabaseHelper::openStep() {
    if (_database) return true;
    try {
        if (!_opening) {
            _opening = _openFile();
            const int version = _opening->execAndGet("PRAGMA user_version").getInt();
            if (version == 0) {
                // The whole schema and its version in one transaction: a creation cut short leaves an
                // empty file of version 0, which the next open creates again.
                SQLite::Transaction transaction(*_opening);
                _onCreate(*_opening, kSchemaVersion);
                _opening->exec("PRAGMA user_version=" + std::to_string(kSchemaVersion));
                transaction.commit();
            } else if (version == 1) {
                _upgrade = _migrateToVersion2(*_opening);
                return false;
            }
        }
        if (_upgrade && !_upgrade->step()) return false;
    } catch (...) {
        // The upgrade's transaction is rolled back with it: the file stays as it was.
        _upgrade.reset();
        _opening.reset();
        throw;
    }
    _upgrade.reset();
    // The reader's subjects and a subject's contents are read from the first index alone, and the
    // search's pages are put in scope and placed from the second, never from the pages themselves (a
    // full term holds tens of megabytes of html): opening a part and searching stay quick. Made on any
    // file that lacks them, once; a file that cannot take them now (full disk, read-only) is still
    // opened and read the slow way. A file of a newer version is left as that version made it.
    const bool ours = _opening->execAndGet("PRAGMA user_version").getInt() <= kSchemaVersion;
    try {
        if (ours) {
            exec(*_opening, index("idx_lessonslocal_reader", "lessonslocal (studentgrade, pagetype, lessonsubject, "
                                                             "preferredlanguage, daynr, lessonpartnr, idonserver, "
                                                             "chapter_name, section_name)"));
            exec(*_opening, index("idx_lessonslocal_place", "lessonslocal (idonserver, pagetype, studentgrade, "
                                                            "preferredlanguage, lessonsubject, daynr, lessonpartnr, "
                                                            "chapter_name, section_name)"));
        }
    } catch (const SQLite::Exception &e) {
        zlog::line(QStringLiteral("Reader index not created: ") + QString::fromUtf8(e.what()));
    }
    if (ours) configureSearchIndex(*_opening);
    _database = std::move(_opening);
    return true;
}

std::unique_ptr<SQLite::Database> DatabaseHelper::_openFile() {
    zlog::line("Database path: " + m_path);
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    auto db = std::make_unique<SQLite::Database>(m_path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db->setBusyTimeout(5000);
    // WAL with synchronous=NORMAL: a crash of the program loses no committed transaction and a power
    // cut never corrupts the file.
    db->exec("PRAGMA journal_mode=WAL");
    db->exec("PRAGMA synchronous=NORMAL");
    // The declared references are documentation only; rows are removed explicitly.
    db->exec("PRAGMA foreign_keys=OFF");
    _registerReaderFunctions(*db);
    return db;
}

void DatabaseHelper::_onCreate(SQLite::Database &db, int version) {
    zlog::line("Database onCreate: Creating all tables for version " + QString::number(version));
    exec(db, kCreateZuvUser);
    zlog::line("Table zuvuser created.");
    exec(db, kCreateLessonsLocal);
    zlog::line("Table lessonslocal created with syncfilterdate as Unix timestamp cursor.");
    exec(db, index("idx_lessonslocal_userid", "lessonslocal (userid)"));
    exec(db, index("idx_lessonslocal_idonserver", "lessonslocal (idonserver)"));
    exec(db, index("idx_lessonslocal_syncfilterdate", "lessonslocal (syncfilterdate)"));
    exec(db, index("idx_lessonslocal_userid_syncfilterdate", "lessonslocal (userid, syncfilterdate)"));
    exec(db, index("idx_lessonslocal_lessonsubject", "lessonslocal (lessonsubject)"));
    exec(db, index("idx_lessonslocal_studentgrade", "lessonslocal (studentgrade)"));
    zlog::line("Indexes for lessonslocal created successfully.");
    exec(db, kCreateUserActivities);
    zlog::line("Table useractivities created with sent_to_server column.");
    zlog::line("Table useractivities created with all columns.");
    exec(db, index("idx_useractivities_userid_day", "useractivities (userid, activitiesday)"));
    exec(db, index("idx_useractivities_sync_status", "useractivities (sync_status)"));
    exec(db, kCreateSafeSync);
    zlog::line("Table useractivities_safe_sync staging table created.");
    exec(db, index("idx_safesync_userid_day", "useractivities_safe_sync (userid, activitiesday)"));
    exec(db, index("idx_safesync_session", "useractivities_safe_sync (sync_session_id)"));
    zlog::line("Indexes for useractivities_safe_sync created.");
    exec(db, kCreateStudentProgress);
    zlog::line("Table studentprogress created.");
    exec(db, kCreateSyncRecovery);
    zlog::line("Table sync_recovery created.");
    exec(db, kCreateDayTracker);
    zlog::line("Table DayTracker created.");
    exec(db, kCreateStudentExams);
    zlog::line("Table student_exams created.");
    exec(db, index("idx_studentexams_id_on_server", "student_exams (id_on_server)"));
    exec(db, index("idx_studentexams_exam_id", "student_exams (exam_id)"));
    exec(db, index("idx_studentexams_userid", "student_exams (userid)"));
    exec(db, index("idx_studentexams_subject_grade", "student_exams (exam_subject, student_grade)"));
    zlog::line("Indexes for student_exams created.");
    exec(db, kCreateStudentExamAnswers);
    zlog::line("Table student_exam_answers created.");
    exec(db, index("idx_exam_answers_exam_id", "student_exam_answers (exam_id)"));
    exec(db, index("idx_exam_answers_userid", "student_exam_answers (userid)"));
    exec(db, index("idx_exam_answers_session", "student_exam_answers (session_id)"));
    exec(db, index("idx_exam_answers_sync_status", "student_exam_answers (sync_status)"));
    zlog::line("Indexes for student_exam_answers created.");
    exec(db, kCreateBooksIndex);
    zlog::line("Table books_index created with new section and subsection columns.");
    exec(db, index("idx_booksindex_lessonpartid", "books_index (lessonpartid)"));
    exec(db, index("idx_booksindex_subject_grade", "books_index (lessonsubject, student_grade)"));
    exec(db, index("idx_booksindex_chapter", "books_index (chapter_number, sub_chapter_number)"));
    exec(db, index("idx_booksindex_full_structure",
                   "books_index (lessonsubject, student_grade, chapter_number, sub_chapter_number, section_number, "
                   "subsection_number)"));
    zlog::line("Indexes for books_index created.");
    exec(db, kCreateEventManager);
    zlog::line("Table event_manager created.");
    exec(db, index("idx_eventmanager_userid", "event_manager (user_id)"));
    exec(db, index("idx_eventmanager_timestamp", "event_manager (time_stamp)"));
    exec(db, kCreateSavedPages);
    zlog::line("Table saved_pages created.");
    exec(db, index("idx_savedpages_user_grade_subject", "saved_pages (user_id, student_grade, subject)"));
    zlog::line("Indexes for saved_pages created.");
    exec(db, kCreateSyncTracking);
    zlog::line("Table sync_tracking created.");
    if (version >= 2) {
        createReaderSchema(db);
        createReadingPosition(db);
    }
}

void DatabaseHelper::nukeAllUserData() {
    SQLite::Database &db = database();
    {
        // The lessons go first, whole, with their text and its index, in one transaction. Deleted row
        // by row (as their delete triggers make SQLite do) each lesson would be read, taken out of six
        // indexes and take its text with it, and the index would take each page's words out one at a
        // time. With the delete triggers of both tables set aside, each table is emptied at once, the
        // index by its own command; the triggers are made again, from their own definitions, before
        // the commit, so they are back whatever happens.
        SQLite::Transaction transaction(db);
        std::vector<std::pair<std::string, std::string>> triggers; // name, definition
        {
            SQLite::Statement definitions(db, "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name IN "
                                              "('lessonslocal_text_ad', 'lesson_text_ad') ORDER BY name");
            while (definitions.executeStep())
                triggers.emplace_back(definitions.getColumn(0).getString(), definitions.getColumn(1).getString());
        }
        for (const auto &[name, definition] : triggers)
            db.exec("DROP TRIGGER \"" + name + '"');
        db.exec("DELETE FROM lessonslocal");
        db.exec("DELETE FROM lesson_text");
        db.exec("INSERT INTO lesson_search (lesson_search) VALUES ('delete-all')");
        for (const auto &[name, definition] : triggers)
            db.exec(definition);
        transaction.commit();
    }
    // Fixed table names, in the order the wipe is defined; sync_recovery stays.
    static const char *const tables[] = {
        "useractivities", "studentprogress", "DayTracker",    "student_exams", "student_exam_answers",
        "books_index",    "sync_tracking",   "event_manager", "saved_pages",   "useractivities_safe_sync",
        "zuvuser"};
    for (const char *table : tables)
        db.exec(std::string("DELETE FROM ") + table);
    db.exec("DELETE FROM reading_position");
    zlog::line("DatabaseHelper: All user data nuked from all tables");
}
