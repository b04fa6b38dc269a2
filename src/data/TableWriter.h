#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <map>
#include <memory>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

// What a table's inserts do when a row collides with a unique key: fail, or replace the old row.
enum class OnConflict { Abort, Replace };

// A table's fixed column list and the conflict clause of its inserts.
struct TableSpec {
    QString table;
    QStringList columns;
    OnConflict onConflict = OnConflict::Abort;
};

// Map-driven INSERT and UPDATE over one table of one connection.
//
// A row is a map from column name to value. Its keys are checked against the table's column list
// before any SQL is built, so a column name reaches the SQL text only from that list; every value is
// bound. One prepared statement is kept per statement shape (insert, or update by a key column, over
// one set of columns) and reused by every later call of that shape, so a batch of rows with the
// same keys prepares its statement once.
//
// The statements belong to the connection: a writer must go before its Database does.
class TableWriter {
public:
    TableWriter(SQLite::Database &db, TableSpec spec);
    ~TableWriter();
    TableWriter(const TableWriter &) = delete;
    TableWriter &operator=(const TableWriter &) = delete;

    const TableSpec &spec() const { return m_spec; }

    // Throws std::invalid_argument naming the table and the first key that is no column.
    void checkColumns(const QVariantMap &row) const;

    // INSERT (OR REPLACE, by the table's conflict clause) of the row's columns; the new row id. An
    // empty row inserts the column defaults. SQLite's errors are thrown.
    qint64 insert(const QVariantMap &row);

    // UPDATE ... SET <each key of values> WHERE keyColumn = key; the number of rows changed, 0 for
    // an empty map. keyColumn must be one of the table's columns. SQLite's errors are thrown.
    int update(const QVariantMap &values, const QString &keyColumn, const QVariant &key);

    // How many statements are prepared and kept (one per shape used so far).
    int preparedStatementCount() const { return int(m_statements.size()); }

private:
    enum class Kind : char { Insert = 'I', Update = 'U' };

    // The kept statement of that shape, prepared on first use. keyColumn is -1 for an insert.
    SQLite::Statement &prepared(Kind kind, const QVariantMap &row, int keyColumn);
    QByteArray shapeKey(Kind kind, const QVariantMap &row, int keyColumn) const;
    int columnIndex(const QString &column) const;

    SQLite::Database &m_db;
    TableSpec m_spec;
    QHash<QString, int> m_columnIndex;
    std::map<QByteArray, std::unique_ptr<SQLite::Statement>> m_statements;
};
