// The local database: where it lives, its schema of version 1, a creation cut short, and the wipe.
#include "LogCapture.h"
#include "TestClock.h"
#include "TestContext.h"
#include "data/DatabaseHelper.h"
#include "foundation/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

QStringList names(SQLite::Database &db, const char *type) {
    SQLite::Statement query(db,
                            "SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY name");
    query.bind(1, type);
    QStringList result;
    while (query.executeStep())
        result << QString::fromStdString(query.getColumn(0).getString());
    return result;
}

int count(SQLite::Database &db, const std::string &table) {
    return db.execAndGet("SELECT COUNT(*) FROM " + table).getInt();
}

const QStringList kTables = {"DayTracker",    "books_index",          "event_manager",  "lessonslocal",
                             "saved_pages",   "student_exam_answers", "student_exams",  "studentprogress",
                             "sync_recovery", "sync_tracking",        "useractivities", "useractivities_safe_sync",
                             "zuvuser"};

TEST(DatabaseSchema, FreshFileHasTheWholeSchemaAtVersionOne) {
    QTemporaryDir dir;
    TestClock clock;
    LogCapture log;
    DatabaseHelper helper(dir.filePath("your_app_database.db"), clock);
    SQLite::Database &db = helper.database();

    EXPECT_EQ(names(db, "table"), kTables);
    const QStringList indexes = names(db, "index");
    EXPECT_EQ(indexes.size(), 25);
    for (const QString &index : indexes)
        EXPECT_TRUE(index.startsWith("idx_")) << index.toStdString();
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), 1);
    EXPECT_EQ(db.execAndGet("PRAGMA journal_mode").getString(), "wal");
    EXPECT_EQ(db.execAndGet("PRAGMA foreign_keys").getInt(), 0);

    EXPECT_EQ(log.lines().first(), "Database path: " + dir.filePath("your_app_database.db"));
    EXPECT_TRUE(log.contains("Database onCreate: Creating all tables for version 1"));
    EXPECT_EQ(log.lines().last(), "Table sync_tracking created.");
    EXPECT_EQ(log.lines().size(), 22);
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
    ASSERT_EQ(user.size(), 43);
    EXPECT_EQ(user.first(), "user_id");
    EXPECT_EQ(user[24], "studentgrade");
    EXPECT_EQ(user[38], "subject14");
    EXPECT_EQ(user.last(), "preferredlanguage");
    EXPECT_EQ(columns("lessonslocal").size(), 42);
    const QStringList activities = columns("useractivities");
    const QStringList staging = columns("useractivities_safe_sync");
    EXPECT_EQ(staging.mid(0, activities.size()), activities);
    EXPECT_EQ(staging.mid(activities.size()), (QStringList{"sync_session_id", "created_at"}));
}

TEST(DatabaseSchema, SecondStartRunsNoCreationStep) {
    QTemporaryDir dir;
    TestClock clock;
    const QString path = dir.filePath("your_app_database.db");
    {
        DatabaseHelper first(path, clock);
        first.database().exec("INSERT INTO sync_tracking VALUES ('lessons_sync', '42')");
    }
    LogCapture log;
    DatabaseHelper second(path, clock);
    SQLite::Database &db = second.database();
    EXPECT_EQ(log.lines(), QStringList{"Database path: " + path});
    EXPECT_EQ(count(db, "sync_tracking"), 1);
}

TEST(DatabaseSchema, CreationCutShortIsRetriedWhole) {
    QTemporaryDir dir;
    TestClock clock;
    const QString path = dir.filePath("your_app_database.db");
    {
        // A stray table makes the last creation step fail.
        SQLite::Database stray(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        stray.exec("CREATE TABLE sync_tracking (x)");
    }
    DatabaseHelper helper(path, clock);
    EXPECT_THROW(helper.database(), SQLite::Exception);
    {
        SQLite::Database check(path.toStdString(), SQLite::OPEN_READWRITE);
        EXPECT_EQ(names(check, "table"), QStringList{"sync_tracking"}) << "nothing of a failed creation stays";
        EXPECT_EQ(check.execAndGet("PRAGMA user_version").getInt(), 0);
        check.exec("DROP TABLE sync_tracking");
    }
    // The next use opens again and creates the whole schema.
    EXPECT_EQ(names(helper.database(), "table"), kTables);
    EXPECT_EQ(helper.database().execAndGet("PRAGMA user_version").getInt(), 1);
}

TEST(DatabaseSchema, DataFolderFromTheEnvironment) {
    QTemporaryDir dir;
    const QString dataDir = dir.filePath("nested/data");
    qputenv("ZUV_DATA_DIR", dataDir.toUtf8());
    const Settings settings = Settings::fromFile(dir.filePath("absent.ini"));
    qunsetenv("ZUV_DATA_DIR");
    EXPECT_EQ(settings.dataDir, dataDir);

    TestClock clock;
    LogCapture log;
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
    db.exec("INSERT INTO sync_recovery (lessons_to_download, page_name) VALUES (1, 're_sync')");

    LogCapture log;
    t->database().nukeAllUserData();

    for (const QString &table : kTables)
        EXPECT_EQ(count(db, table.toStdString()), table == "sync_recovery" ? 1 : 0) << table.toStdString();
    EXPECT_TRUE(log.contains("DatabaseHelper: All user data nuked from all tables"));
    // Any user can come next, the old id included.
    db.exec("INSERT INTO zuvuser (user_id, username) VALUES (7, 'piet')");
    db.exec("INSERT INTO DayTracker (UserID) VALUES (7)");
    db.exec("INSERT INTO zuvuser (user_id, username) VALUES (123456, 'jan')");
    EXPECT_EQ(count(db, "zuvuser"), 2);
}

} // namespace
