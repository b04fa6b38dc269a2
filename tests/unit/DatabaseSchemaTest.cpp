// The local database: where it lives, its schema of version 2, a creation cut short, the upgrade from
// version 1, and the wipe.
#include "LogCapture.h"
#include "TestClock.h"
#include "TestContext.h"
#include "data/DatabaseHelper.h"
#include "data/Lesson.h"
#include "foundation/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Returns the names of all schema objects of one type, such as table, index or trigger. Objects
// whose names start with sqlite_ are left out, so SQLite's automatic indexes are excluded. The
// rows are sorted by SQLite's default binary collation, which is byte order: "DayTracker" comes
// before "books_index" because uppercase letters have lower byte values.
QStringList names(SQLite::Database &db, const char *type) {
    SQLite::Statement query(db,
                            "SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY name");
    query.bind(1, type);
    QStringList result;
    while (query.executeStep())
        result << QString::fromStdString(query.getColumn(0).getString());
    return result;
}

// The table text is appended without quoting, so a caller can pass a WHERE clause with it. The
// tests do this with "lesson_search WHERE lesson_search MATCH 'stray'".
int count(SQLite::Database &db, const std::string &table) {
    return db.execAndGet("SELECT COUNT(*) FROM " + table).getInt();
}

// Version 1's tables, then those version 2 adds (the search index with the tables of its own).
const QStringList kVersionOneTables = {
    "DayTracker",    "books_index",     "event_manager", "lessonslocal",  "saved_pages",    "student_exam_answers",
    "student_exams", "studentprogress", "sync_recovery", "sync_tracking", "useractivities", "useractivities_safe_sync",
    "zuvuser"};
// Besides lesson_text and reading_position, these are the tables FTS5 makes for lesson_search
// itself: the virtual table and its config, data, docsize and idx tables. No lesson_search_content
// is among them, so the index keeps no copy of the text of its own.
const QStringList kReaderTables = {"lesson_search",         "lesson_search_config", "lesson_search_data",
                                   "lesson_search_docsize", "lesson_search_idx",    "lesson_text",
                                   "reading_position"};
// In the order of names(): by byte.
QStringList sorted(QStringList list) {
    // The comparison uses UTF-8 bytes to match the order names() gets from SQLite, so one
    // EXPECT_EQ can compare whole lists.
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    return list;
}
// The merged list is the full table set of a version-2 file, in the order names() returns.
const QStringList kTables = sorted(kVersionOneTables + kReaderTables);
// There are five triggers: three on lesson_text and two on lessonslocal. The list is already in
// byte order.
const QStringList kTriggers = {"lesson_text_ad", "lesson_text_ai", "lesson_text_au", "lessonslocal_text_ad",
                               "lessonslocal_text_au"};

TEST(DatabaseSchema, FreshFileHasTheWholeSchemaAtVersionTwo) {
    QTemporaryDir dir;
    TestClock clock;
    LogCapture log;
    DatabaseHelper helper(dir.filePath("your_app_database.db"), clock);
    // The constructor alone opens nothing. This first call to database() opens the file and runs
    // the creation.
    SQLite::Database &db = helper.database();

    EXPECT_EQ(names(db, "table"), kTables);
    const QStringList indexes = names(db, "index");
    // The check covers both the count and the idx_ prefix, so an index missing or added anywhere
    // in the schema fails here.
    EXPECT_EQ(indexes.size(), 27);
    for (const QString &index : indexes)
        EXPECT_TRUE(index.startsWith("idx_")) << index.toStdString();
    EXPECT_EQ(names(db, "trigger"), kTriggers);
    // user_version is the schema version the upgrade tests compare against. WAL is also what lets
    // a second connection see only committed work in the stepped-upgrade tests.
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), 2);
    EXPECT_EQ(db.execAndGet("PRAGMA journal_mode").getString(), "wal");
    EXPECT_EQ(db.execAndGet("PRAGMA foreign_keys").getInt(), 0);

    EXPECT_EQ(log.lines().first(), "Database path: " + dir.filePath("your_app_database.db"));
    EXPECT_TRUE(log.contains("Database onCreate: Creating all tables for version 2"));
    // The creation logs 26 lines. The 21 that come first are only spot-checked above, and these
    // five must close the log in exactly this order.
    EXPECT_EQ(log.lines().mid(21),
              (QStringList{"Table sync_tracking created.", "Table lesson_text created.",
                           "Full-text index lesson_search created.", "Triggers for lesson_text created.",
                           "Table reading_position created."}));
    EXPECT_EQ(log.lines().size(), 26);
}

TEST(DatabaseSchema, ColumnsStandInTheirOrder) {
    QTemporaryDir dir;
    TestClock clock;
    DatabaseHelper helper(dir.filePath("db.sqlite"), clock);
    auto columns = [&](const char *table) {
        SQLite::Statement query(helper.database(), std::string("SELECT name FROM pragma_table_info('") + table + "')");
        QStringList result;
        while (query.executeStep())
            result << QString::fromStdString(query.getColumn(0).getString());
        return result;
    };
    const QStringList user = columns("zuvuser");
    // ASSERT stops the test here if the count is wrong, so the fixed positions 24 and 38 are never
    // read out of range.
    ASSERT_EQ(user.size(), 43);
    EXPECT_EQ(user.first(), "user_id");
    EXPECT_EQ(user[24], "studentgrade");
    EXPECT_EQ(user[38], "subject14");
    EXPECT_EQ(user.last(), "preferredlanguage");
    EXPECT_EQ(columns("lessonslocal").size(), 42);
    const QStringList activities = columns("useractivities");
    const QStringList staging = columns("useractivities_safe_sync");
    // The staging table must repeat every column of useractivities in the same order, followed
    // only by the two columns below.
    EXPECT_EQ(staging.mid(0, activities.size()), activities);
    EXPECT_EQ(staging.mid(activities.size()), (QStringList{"sync_session_id", "created_at"}));
}

TEST(DatabaseSchema, SecondStartRunsNoCreationStep) {
    QTemporaryDir dir;
    TestClock clock;
    const QString path = dir.filePath("your_app_database.db");
    {
        DatabaseHelper first(path, clock);
        // The row is written by the first helper, which is destroyed at the end of this block
        // before the second helper opens the file.
        first.database().exec("INSERT INTO sync_tracking VALUES ('lessons_sync', '42')");
    }
    // The capture starts after the first helper is gone, so any creation logging below could only
    // come from the second helper.
    LogCapture log;
    DatabaseHelper second(path, clock);
    SQLite::Database &db = second.database();
    // The log holds only the path line, which shows the second open found version 2 and ran no
    // creation or upgrade step.
    EXPECT_EQ(log.lines(), QStringList{"Database path: " + path});
    EXPECT_EQ(count(db, "sync_tracking"), 1);
}

TEST(DatabaseSchema, TheSearchIndexKeepsItsMergeSettingsInTheFile) {
    QTemporaryDir dir;
    TestClock clock;
    const QString path = dir.filePath("your_app_database.db");
    const auto settings = [](SQLite::Database &db) {
        // The 'version' row is skipped because FTS5 keeps it in every index. Only the merge
        // settings are compared.
        SQLite::Statement query(db, "SELECT k, v FROM lesson_search_config WHERE k <> 'version' ORDER BY k");
        QStringList result;
        while (query.executeStep())
            result << QString::fromStdString(query.getColumn(0).getString() + "=" + query.getColumn(1).getString());
        return result;
    };
    const QStringList chosen{"automerge=8", "crisismerge=32"};
    {
        DatabaseHelper helper(path, clock);
        EXPECT_EQ(settings(helper.database()), chosen) << "a new file";
        Lesson lesson;
        lesson.idonserver = 1;
        lesson.studentgrade = "6";
        lesson.pagetype = "lesson";
        lesson.html = "<p>teller</p>";
        // A stored lesson gives the index content, so the reopen below sets the settings on an
        // index that already holds entries.
        helper.batchUpsertLessons(QList<Lesson>{lesson});
        // A file of version 2 as made before the settings were chosen: FTS5's defaults.
        helper.database().exec("DELETE FROM lesson_search_config WHERE k <> 'version'");
    }
    DatabaseHelper helper(path, clock);
    // The next open restores the settings, and the search and integrity check below show the
    // entries stored before are still sound.
    EXPECT_EQ(settings(helper.database()), chosen) << "set at the next open";
    EXPECT_EQ(helper.searchLessonPages({"6", "English"}, "teller").size(), 1);
    // FTS5's 'integrity-check' command makes exec throw if the index and its text disagree. That
    // is why a clean run is checked with EXPECT_NO_THROW.
    EXPECT_NO_THROW(helper.database().exec("INSERT INTO lesson_search (lesson_search) VALUES ('integrity-check')"));
}

TEST(DatabaseSchema, CreationCutShortIsRetriedWhole) {
    QTemporaryDir dir;
    TestClock clock;
    const QString path = dir.filePath("your_app_database.db");
    {
        // A stray table makes the last creation step fail.
        SQLite::Database stray(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The stray table is made before the helper exists, so the helper's creation meets a name
        // it also wants to create.
        stray.exec("CREATE TABLE sync_tracking (x)");
    }
    DatabaseHelper helper(path, clock);
    // The failure reaches the caller as an SQLite::Exception from database(), not from the
    // constructor.
    EXPECT_THROW(helper.database(), SQLite::Exception);
    {
        SQLite::Database check(path.toStdString(), SQLite::OPEN_READWRITE);
        // Only the stray table is left, and user_version stays 0. The creation therefore ran as
        // one unit that was undone whole.
        EXPECT_EQ(names(check, "table"), QStringList{"sync_tracking"}) << "nothing of a failed creation stays";
        EXPECT_EQ(check.execAndGet("PRAGMA user_version").getInt(), 0);
        // The stray table is removed so that the retry below can succeed.
        check.exec("DROP TABLE sync_tracking");
    }
    // The next use opens again and creates the whole schema.
    EXPECT_EQ(names(helper.database(), "table"), kTables);
    EXPECT_EQ(helper.database().execAndGet("PRAGMA user_version").getInt(), 2);
}

// A file as version 1 left it, holding lessons: a version-2 file without what version 2 adds.
void writeVersionOneFile(const QString &path, int lessonPages) {
    {
        TestClock clock;
        DatabaseHelper helper(path, clock);
        // This forces the creation, so the file first holds the full version-2 schema.
        helper.database();
    }
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    // The drops and all inserts commit together at the end. If anything throws before that, the
    // transaction is rolled back when it is destroyed.
    SQLite::Transaction transaction(db);
    // Dropping lesson_text also drops its three triggers, and dropping lesson_search drops the
    // FTS5 tables that belong to it. Only lessonslocal's two triggers need their own DROP, because
    // that table stays.
    db.exec("DROP TRIGGER lessonslocal_text_ad; DROP TRIGGER lessonslocal_text_au; DROP TABLE lesson_search; "
            "DROP TABLE lesson_text; DROP TABLE reading_position; PRAGMA user_version = 1");
    SQLite::Statement insert(db, "INSERT INTO lessonslocal (idonserver, userid, studentgrade, lessonsubject, daynr, "
                                 "lessonpartnr, pagetype, html, chapter_name) VALUES (?, 7, '6', 'Wiskunde', ?, 1, "
                                 "?, ?, ?)");
    // With lessonPages = 1203, rows 1 to 1203 are lesson pages with html. Row 1204 is the question
    // and row 1205 is a lesson page with no html. Their server ids run from 1001 to 2205.
    for (int i = 1; i <= lessonPages + 2; ++i) {
        // Two more rows: a question and a lesson page without html.
        const bool question = i == lessonPages + 1;
        insert.bind(1, 1000 + i);
        insert.bind(2, i);
        insert.bind(3, question ? "mcq" : "lesson");
        // bind with no value binds NULL.
        if (i == lessonPages + 2)
            insert.bind(4);
        else
            insert.bind(4, QStringLiteral("<h2>Dag %1</h2><p>Die w&ouml;rd%1 en <b>gemeen</b>.</p>%2")
                               .arg(i)
                               .arg(question ? "vraag" : "")
                               .toStdString());
        // For example, row 5 gets "Hoofstuk 2" because 5 % 3 = 2.
        insert.bind(5, "Hoofstuk " + std::to_string(i % 3));
        insert.exec();
        // reset lets the same prepared statement run again with the next row's bindings.
        insert.reset();
    }
    // Server ids that are no whole number key no text: one as text, one a fraction of a stored id.
    db.exec("INSERT INTO lessonslocal (idonserver, studentgrade, lessonsubject, pagetype, html) VALUES "
            "('abc', '6', 'Wiskunde', 'lesson', '<p>x</p>'), (1005.5, '6', 'Wiskunde', 'lesson', '<p>y</p>')");
    transaction.commit();
}

TEST(DatabaseSchema, VersionOneIsUpgradedWithTheStoredLessonsSearchable) {
    QTemporaryDir dir;
    const QString path = dir.filePath("your_app_database.db");
    // The 1203 pages give 1203 + 4 = 1207 stored rows.
    constexpr int kPages = 1203; // more than one batch of the upgrade
    writeVersionOneFile(path, kPages);

    TestClock clock;
    LogCapture log;
    DatabaseHelper helper(path, clock);
    SQLite::Database &db = helper.database();
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), 2);
    EXPECT_EQ(names(db, "table"), kTables);
    EXPECT_EQ(names(db, "trigger"), kTriggers);
    // The upgrade logs each step once, and the line about filled text comes before
    // reading_position is created.
    EXPECT_EQ(log.lines().mid(1),
              (QStringList{"Database onUpgrade: Upgrading from version 1 to 2", "Table lesson_text created.",
                           "Full-text index lesson_search created.", "Triggers for lesson_text created.",
                           "Lesson text filled for 1204 lesson pages.", "Table reading_position created.",
                           "Database upgraded from version 1 to 2."}));
    EXPECT_EQ(count(db, "lessonslocal"), kPages + 4);
    // Of the 1207 rows, 1204 get text, so the two ids that are not whole numbers and one more row
    // get none.
    EXPECT_EQ(count(db, "lesson_text"), kPages + 1);
    // Row i = 5 has server id 1005 and chapter "Hoofstuk 2". Its html "<h2>Dag 5</h2><p>Die
    // w&ouml;rd5 en <b>gemeen</b>.</p>" becomes the heading and the plain body shown here.
    EXPECT_EQ(db.execAndGet("SELECT heading || ' | ' || body FROM lesson_text WHERE idonserver = 1005").getString(),
              "Dag 5 \u00B7 Hoofstuk 2 | Dag 5 Die w\u00F6rd5 en gemeen.");
    EXPECT_NO_THROW(db.exec("INSERT INTO lesson_search (lesson_search) VALUES ('integrity-check')"));

    const DatabaseHelper::ReaderScope scope{"6", "English"};
    // The query is written without the umlaut, yet it finds the page whose text reads "wörd1203".
    const auto hits = helper.searchLessonPages(scope, "word1203");
    ASSERT_EQ(hits.size(), 1);
    // That page is row i = 1203, so its id is 1000 + 1203 = 2203.
    EXPECT_EQ(hits[0].entry.idOnServer, 2203);
    // A limit of 5000 is high enough to return every one of the 1203 lesson pages. The question,
    // whose html also says "gemeen", is not among them.
    EXPECT_EQ(helper.searchLessonPages(scope, "gemeen", 5000).size(), kPages);
    EXPECT_TRUE(helper.searchLessonPages(scope, "vraag").isEmpty()) << "a question is no lesson page";

    // Upgraded once: the next start runs no step.
    log.clear();
    DatabaseHelper again(path, clock);
    again.database();
    EXPECT_EQ(log.lines(), QStringList{"Database path: " + path});
}

TEST(DatabaseSchema, AnUpgradeCutShortLeavesVersionOneToRunAgain) {
    QTemporaryDir dir;
    const QString path = dir.filePath("your_app_database.db");
    // The 600 pages give 604 rows in lessonslocal and 601 rows of text once upgraded.
    writeVersionOneFile(path, 600);
    {
        // An object named like the last one the upgrade creates makes it fail after filling the text.
        SQLite::Database stray(path.toStdString(), SQLite::OPEN_READWRITE);
        // The stray table is made after the version-1 file is written, so the upgrade starts
        // normally and meets the name only at its last step.
        stray.exec("CREATE TABLE reading_position (x)");
    }
    TestClock clock;
    LogCapture log;
    DatabaseHelper helper(path, clock);
    EXPECT_THROW(helper.database(), SQLite::Exception);
    // The fill line in the log shows the failure came after the text was filled.
    EXPECT_TRUE(log.contains("Lesson text filled for 601 lesson pages.")) << "it failed half-way";
    {
        SQLite::Database check(path.toStdString(), SQLite::OPEN_READWRITE);
        EXPECT_EQ(check.execAndGet("PRAGMA user_version").getInt(), 1);
        // Only the stray table is added to version 1. lesson_text, the index and the triggers made
        // earlier in the same upgrade were rolled back with it.
        EXPECT_EQ(names(check, "table"), sorted(kVersionOneTables + QStringList{"reading_position"}));
        EXPECT_EQ(names(check, "trigger"), QStringList{});
        EXPECT_EQ(count(check, "lessonslocal"), 604);
        // The stray table is removed so the retry below can succeed.
        check.exec("DROP TABLE reading_position");
    }
    // The next use runs the whole upgrade again.
    SQLite::Database &db = helper.database();
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), 2);
    EXPECT_EQ(names(db, "table"), kTables);
    EXPECT_EQ(count(db, "lesson_text"), 601);
    EXPECT_EQ(helper.searchLessonPages({"6", "English"}, "word600").size(), 1);
}

// The upgrade as the start-up screen runs it: a step at a time, with the event loop served between
// steps. The steps share one transaction: until the last one commits, nothing of version 2 is in the
// file, and however the upgrade ends before that, version 1 stays to run again.
struct SteppedUpgradeCase {
    // The name is also used as the name of the instantiated test.
    const char *name;
    // Made to the version-1 file before the upgrade.
    std::function<void(const QString &path)> arrange;
    // How the upgrade ends early: the program stopped after this many steps (the helper destroyed),
    // or, when 0, a failure thrown by a step.
    int stopAfterSteps;
    // The filling was under way, or done, when it ended.
    QString lastLine;
};

// Each test case gets one SteppedUpgradeCase through GetParam().
class SteppedUpgrade : public ::testing::TestWithParam<SteppedUpgradeCase> {};

// The lessons' text, and version 2's objects, as a second connection sees the file.
void expectVersionOne(const QString &path, int lessons) {
    // The second connection is read-only, so it can look at the file while the helper's
    // transaction is still open.
    SQLite::Database check(path.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(check.execAndGet("PRAGMA user_version").getInt(), 1);
    EXPECT_FALSE(names(check, "table").contains("lesson_text")) << "no text of a half-done upgrade";
    EXPECT_FALSE(names(check, "table").contains("lesson_search"));
    EXPECT_EQ(names(check, "trigger"), QStringList{});
    EXPECT_EQ(count(check, "lessonslocal"), lessons);
}

TEST_P(SteppedUpgrade, EndedEarlyLeavesVersionOneToRunAgain) {
    const SteppedUpgradeCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("your_app_database.db");
    constexpr int kPages = 1203;
    writeVersionOneFile(path, kPages);
    c.arrange(path);
    // The rows are counted after arrange, because one case adds a row and expectVersionOne must
    // see this exact number afterwards.
    const int lessons = SQLite::Database(path.toStdString()).execAndGet("SELECT COUNT(*) FROM lessonslocal").getInt();

    TestClock clock;
    LogCapture log;
    {
        DatabaseHelper helper(path, clock);
        int steps = 0;
        bool failed = false;
        try {
            // openStep returns true once the open is done. steps counts each step that has not
            // finished. When stopAfterSteps is 0, ++steps never equals 0, so the loop runs until
            // the upgrade finishes or a step throws. With 20 it leaves after the twentieth step.
            while (!helper.openStep() && ++steps != c.stopAfterSteps) {
                // Between steps the work so far is in the open transaction, seen by no other connection.
                if (steps == 3) expectVersionOne(path, lessons);
            }
        } catch (const SQLite::Exception &) {
            failed = true;
        }
        EXPECT_EQ(failed, c.stopAfterSteps == 0);
        // 1203 pages must take at least 10 steps, so the upgrade really was cut off mid-fill.
        EXPECT_GE(steps, 10) << "the text of 1 200 pages is filled over many steps";
        // The last log line shows how far the upgrade got before it ended. On failure the whole
        // log is printed.
        EXPECT_EQ(log.lines().last(), c.lastLine) << log.joined().toStdString();
    }
    // This runs after the helper has been destroyed at the end of the block above, and the file
    // must still be version 1.
    expectVersionOne(path, lessons);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SteppedUpgrade,
    ::testing::Values(
        // The program stops with most of the text filled.
        SteppedUpgradeCase{"StoppedHalfWay", [](const QString &) {}, 20, "Triggers for lesson_text created."},
        // A late step fails while filling: the last lesson's html (beyond the row's own page) points to
        // a page the file does not have.
        SteppedUpgradeCase{"LateFillingStepFails",
                           [](const QString &path) {
                               int page = 0, pageSize = 0;
                               {
                                   SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
                                   // The 100000-byte html does not fit on one page, so SQLite
                                   // stores the rest of it on overflow pages.
                                   SQLite::Statement insert(db, "INSERT INTO lessonslocal (idonserver, pagetype, "
                                                                "html) VALUES (9999, 'lesson', ?)");
                                   insert.bind(1, std::string(100000, 'x'));
                                   insert.exec();
                                   // dbstat lists each page of lessonslocal. The smallest overflow
                                   // page number found is the page that gets overwritten below.
                                   page = db.execAndGet("SELECT MIN(pageno) FROM dbstat WHERE name = 'lessonslocal' "
                                                        "AND pagetype = 'overflow'")
                                              .getInt();
                                   pageSize = db.execAndGet("PRAGMA page_size").getInt();
                               }
                               // A page of 0 would mean no overflow page was found, and the file
                               // write below would then hit the wrong place.
                               ASSERT_GT(page, 0);
                               QFile file(path);
                               ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                               // Page numbers start at 1. For example, page 10 with 4096-byte
                               // pages begins at byte 9 × 4096 = 36864.
                               file.seek(qint64(page - 1) * pageSize);
                               file.write("\x7f\xff\xff\xff", 4);
                           },
                           0, "Triggers for lesson_text created."},
        // The last step fails after filling: an object named like the last one the upgrade creates.
        SteppedUpgradeCase{
            "LastStepFails",
            [](const QString &path) {
                // This is the same stray table as in AnUpgradeCutShortLeavesVersionOneToRunAgain,
                // so the failure comes after the fill.
                SQLite::Database(path.toStdString(), SQLite::OPEN_READWRITE).exec("CREATE TABLE reading_position (x)");
            },
            0, "Lesson text filled for 1204 lesson pages."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DatabaseSchema, AnUpgradeInStepsIsFinishedByTheFirstUseAndThenRunsAgainNowhere) {
    QTemporaryDir dir;
    const QString path = dir.filePath("your_app_database.db");
    writeVersionOneFile(path, 600);
    TestClock clock;
    LogCapture log;
    DatabaseHelper helper(path, clock);
    // Five steps leave the upgrade in its open transaction, and none of them reports it done.
    for (int step = 0; step < 5; ++step)
        ASSERT_FALSE(helper.openStep());
    // Another use meanwhile finishes the upgrade first, in one go.
    SQLite::Database &db = helper.database();
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), 2);
    EXPECT_EQ(count(db, "lesson_text"), 601);
    EXPECT_NO_THROW(db.exec("INSERT INTO lesson_search (lesson_search) VALUES ('integrity-check')"));
    EXPECT_EQ(log.lines().mid(1),
              (QStringList{"Database onUpgrade: Upgrading from version 1 to 2", "Table lesson_text created.",
                           "Full-text index lesson_search created.", "Triggers for lesson_text created.",
                           "Lesson text filled for 601 lesson pages.", "Table reading_position created.",
                           "Database upgraded from version 1 to 2."}));
    // After that, openStep reports done at once, and database() returns the same connection
    // object.
    EXPECT_TRUE(helper.openStep());
    EXPECT_EQ(&helper.database(), &db);
}

TEST(DatabaseSchema, DataFolderFromTheEnvironment) {
    QTemporaryDir dir;
    const QString dataDir = dir.filePath("nested/data");
    // Settings reads the folder from the environment because absent.ini does not exist. The
    // variable is unset right after, since the environment is shared by the whole test process.
    qputenv("ZUV_DATA_DIR", dataDir.toUtf8());
    const Settings settings = Settings::fromFile(dir.filePath("absent.ini"));
    qunsetenv("ZUV_DATA_DIR");
    EXPECT_EQ(settings.dataDir, dataDir);

    TestClock clock;
    LogCapture log;
    // The folder nested/data does not exist yet. The file check below shows that it is made at the
    // first use.
    DatabaseHelper helper(QDir(settings.dataDir).filePath(DatabaseHelper::kFileName), clock);
    EXPECT_FALSE(QFileInfo::exists(helper.path())) << "nothing is opened before the first use";
    helper.database();
    EXPECT_TRUE(QFileInfo::exists(dataDir + "/your_app_database.db"));
    EXPECT_EQ(log.lines().first(), "Database path: " + dataDir + "/your_app_database.db");
}

TEST(DatabaseSchema, WipeEmptiesEveryUserTableAndKeepsTheRecoveryMarker) {
    TestContext t;
    SQLite::Database &db = t->database().database();
    db.exec("INSERT INTO zuvuser (user_id, username) VALUES (7, 'jan')");
    db.exec("INSERT INTO lessonslocal (idonserver, userid) VALUES (1, 7)");
    db.exec("INSERT INTO useractivities (userid, id_on_server) VALUES (7, 1)");
    db.exec("INSERT INTO useractivities_safe_sync (userid, id_on_server) VALUES (7, 1)");
    db.exec("INSERT INTO studentprogress (userid) VALUES (7)");
    db.exec("INSERT INTO DayTracker (UserID) VALUES (7)");
    db.exec("INSERT INTO student_exams (id_on_server) VALUES (1)");
    db.exec("INSERT INTO student_exam_answers (exam_id, question_type) VALUES ('e', 'mcq')");
    db.exec("INSERT INTO books_index (lessonpartid) VALUES ('p')");
    db.exec("INSERT INTO sync_tracking VALUES ('lessons_sync', '5')");
    db.exec("INSERT INTO event_manager (user_id, event_name) VALUES (7, 'Lessons_sync')");
    db.exec("INSERT INTO saved_pages (user_id, student_grade, subject, page_number, created_at, updated_at) "
            "VALUES (7, '7', 'Wiskunde', 1, 'a', 'b')");
    // sync_recovery is the one table the wipe keeps, so this row must survive it.
    db.exec("INSERT INTO sync_recovery (lessons_to_download, page_name) VALUES (1, 're_sync')");

    // This text belongs to no lesson, so only emptying lesson_text itself can remove it.
    db.exec("INSERT INTO lesson_text VALUES (1, 'h', 'stray text of no lesson')");
    db.exec("INSERT INTO reading_position VALUES (7, 1, 'a')");

    LogCapture log;
    t->database().nukeAllUserData();

    for (const QString &table : kVersionOneTables + QStringList{"lesson_text", "reading_position"})
        EXPECT_EQ(count(db, table.toStdString()), table == "sync_recovery" ? 1 : 0) << table.toStdString();
    EXPECT_EQ(count(db, "lesson_search WHERE lesson_search MATCH 'stray'"), 0);
    EXPECT_NO_THROW(db.exec("INSERT INTO lesson_search (lesson_search) VALUES ('integrity-check')"));
    // The wipe sets the triggers aside while it works, and afterwards all five are back.
    EXPECT_EQ(names(db, "trigger"), kTriggers) << "the triggers set aside are back";
    EXPECT_TRUE(log.contains("DatabaseHelper: All user data nuked from all tables"));
    // Any user can come next, the old id included.
    db.exec("INSERT INTO zuvuser (user_id, username) VALUES (7, 'piet')");
    db.exec("INSERT INTO DayTracker (UserID) VALUES (7)");
    db.exec("INSERT INTO zuvuser (user_id, username) VALUES (123456, 'jan')");
    EXPECT_EQ(count(db, "zuvuser"), 2);
}

// Lesson pages (and every tenth a question) stored as the download stores them, in batches of 100,
// so the index holds segments of several batches.
void storeLessonPages(DatabaseHelper &helper, int count) {
    QList<Lesson> batch;
    for (int i = 1; i <= count; ++i) {
        Lesson l;
        l.idonserver = i;
        l.userid = 7;
        l.studentgrade = "6";
        l.lessonsubject = "Wiskunde";
        // Every tenth page is a question. With 1000 pages that is 100 questions and 900 lesson
        // pages, which matches the 900 rows of lesson_text expected below.
        l.pagetype = i % 10 == 0 ? "mcq" : "lesson";
        l.syncfilterdate = i;
        l.html = QStringLiteral("<h2>Dag %1</h2><p>Breuke en gemeen woord%1.</p>").arg(i);
        batch << l;
        // A batch is stored when it reaches 100 pages or at the last page. For example, 250 pages
        // are stored as batches of 100, 100 and 50.
        if (batch.size() == 100 || i == count) {
            helper.batchUpsertLessons(batch);
            batch.clear();
        }
    }
}

TEST(DatabaseSchema, TheWipeLeavesAnEmptyConsistentIndexAndItsTriggersAtWork) {
    TestContext t;
    DatabaseHelper &helper = t->database();
    SQLite::Database &db = helper.database();
    storeLessonPages(helper, 1000);
    ASSERT_EQ(count(db, "lesson_text"), 900);
    // Several batches leave entries in lesson_search_idx, and the wipe must empty them.
    ASSERT_GT(count(db, "lesson_search_idx"), 0);

    helper.nukeAllUserData();

    for (const char *table : {"lessonslocal", "lesson_text", "lesson_search_idx"})
        EXPECT_EQ(count(db, table), 0) << table;
    EXPECT_EQ(count(db, "lesson_search WHERE lesson_search MATCH 'gemeen'"), 0);
    EXPECT_NO_THROW(db.exec("INSERT INTO lesson_search (lesson_search) VALUES ('integrity-check')"));
    EXPECT_EQ(names(db, "trigger"), kTriggers);

    // The triggers set aside are at work again: a lesson stored and deleted takes its text and its
    // index entries with it.
    storeLessonPages(helper, 3);
    EXPECT_EQ(count(db, "lesson_search WHERE lesson_search MATCH 'woord2'"), 1);
    db.exec("DELETE FROM lessonslocal WHERE idonserver = 2");
    // Deleting lessonslocal row 2 leaves 2 of the 3 texts. This shows the triggers remove the text
    // and its index entries along with the lesson.
    EXPECT_EQ(count(db, "lesson_text"), 2);
    EXPECT_EQ(count(db, "lesson_search WHERE lesson_search MATCH 'woord2'"), 0);
    EXPECT_NO_THROW(db.exec("INSERT INTO lesson_search (lesson_search) VALUES ('integrity-check')"));
}

TEST(DatabaseSchema, AWipeThatFailsOnTheLessonsKeepsThemTheirTextAndIndex) {
    TestContext t;
    DatabaseHelper &helper = t->database();
    SQLite::Database &db = helper.database();
    db.exec("INSERT INTO zuvuser (user_id, username) VALUES (7, 'jan')");
    // The 250 pages are 25 questions and 225 lesson pages, so lesson_text holds 225 rows.
    storeLessonPages(helper, 250);
    // The lessons' text cannot be deleted: the wipe fails after the lessons were emptied.
    db.exec("CREATE TRIGGER keep_text BEFORE DELETE ON lesson_text BEGIN SELECT RAISE(ABORT, 'kept'); END");

    EXPECT_THROW(helper.nukeAllUserData(), SQLite::Exception);

    // Lessons, text and index are all back as they were, so the wipe of lessonslocal was undone
    // with the failure.
    EXPECT_EQ(count(db, "lessonslocal"), 250);
    EXPECT_EQ(count(db, "lesson_text"), 225);
    EXPECT_EQ(count(db, "lesson_search WHERE lesson_search MATCH 'gemeen'"), 225);
    EXPECT_NO_THROW(db.exec("INSERT INTO lesson_search (lesson_search) VALUES ('integrity-check')"));
    // The wipe's own triggers are restored even though it failed, and keep_text stays.
    EXPECT_EQ(names(db, "trigger"), sorted(kTriggers + QStringList{"keep_text"}));
    // The user row survives because the wipe stopped at the lessons.
    EXPECT_EQ(count(db, "zuvuser"), 1) << "the wipe stopped at the lessons";
}

} // namespace
