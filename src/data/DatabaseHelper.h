#pragma once

#include <QString>
#include <memory>

namespace SQLite {
class Database;
}
class Clock;

// The one owner of the local SQLite database and of all the program's SQL. The connection opens
// lazily on first use and stays open; a failed open or creation is thrown to the caller and the
// next use tries again. Every statement binds its values as parameters.
class DatabaseHelper {
public:
    static constexpr int kSchemaVersion = 1;
    static constexpr const char *kFileName = "your_app_database.db";

    // filePath: the database file ("your_app_database.db" in the data folder); clock: "today" and
    // the time stamps written into rows.
    DatabaseHelper(QString filePath, const Clock &clock);
    ~DatabaseHelper();
    DatabaseHelper(const DatabaseHelper &) = delete;
    DatabaseHelper &operator=(const DatabaseHelper &) = delete;

    SQLite::Database &database();
    QString path() const { return m_path; }

    // Deletes every row of the user's tables, one statement each and not in a transaction;
    // sync_recovery is kept.
    void nukeAllUserData();

private:
    std::unique_ptr<SQLite::Database> _initDatabase();
    void _onCreate(SQLite::Database &db, int version);

    QString m_path;
    const Clock &m_clock;
    std::unique_ptr<SQLite::Database> _database;
};
