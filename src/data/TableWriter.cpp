/*
 * Each insert or update checks the row's keys against the table's columns and builds a shape key
 * from the statement kind, the key column and the set of columns. It then fetches or prepares the
 * statement for that shape, binds the values in map order and runs it. StatementUse resets and
 * unbinds the kept statement on every exit, so the next call of the same shape starts clean.
 */
#include "TableWriter.h"

#include "data/RowMaps.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <cstring>
#include <stdexcept>

namespace {

// Leaves a kept statement ready for its next use, also when binding or stepping threw: reset, and no
// value of this row stays bound.
class StatementUse {
public:
    explicit StatementUse(SQLite::Statement &statement) : m_statement(statement) {}
    // tryReset does not throw and clearBindings is wrapped, so this destructor cannot throw while
    // an exception from bind or exec is already unwinding.
    ~StatementUse() {
        m_statement.tryReset();
        try {
            m_statement.clearBindings();
        } catch (...) {
            // sqlite3_clear_bindings cannot fail; nothing to do if it did.
        }
    }
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;

private:
    SQLite::Statement &m_statement;
};

// Binds positions 1..n in the map's key order. That order is sorted by key and matches the order
// in which prepared() lists the columns, so each value lands on its own column.
void bindValues(SQLite::Statement &statement, const QVariantMap &row) {
    int index = 1;
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        rowmaps::bind(statement, index++, it.value());
}

} // namespace

TableWriter::TableWriter(SQLite::Database &db, TableSpec spec) : m_db(db), m_spec(std::move(spec)) {
    for (int i = 0; i < m_spec.columns.size(); ++i)
        m_columnIndex.insert(m_spec.columns[i], i);
}

TableWriter::~TableWriter() = default;

int TableWriter::columnIndex(const QString &column) const { return m_columnIndex.value(column, -1); }

void TableWriter::checkColumns(const QVariantMap &row) const {
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        if (columnIndex(it.key()) < 0)
            throw std::invalid_argument(("table " + m_spec.table + " has no column named " + it.key()).toStdString());
}

qint64 TableWriter::insert(const QVariantMap &row) {
    checkColumns(row);
    SQLite::Statement &statement = prepared(Kind::Insert, row, -1);
    StatementUse use(statement);
    bindValues(statement, row);
    statement.exec();
    return m_db.getLastInsertRowid();
}

int TableWriter::update(const QVariantMap &values, const QString &keyColumn, const QVariant &key) {
    checkColumns(values);
    const int keyIndex = columnIndex(keyColumn);
    if (keyIndex < 0)
        throw std::invalid_argument(("table " + m_spec.table + " has no column named " + keyColumn).toStdString());
    // An empty map would build "SET =? WHERE ...", which is not valid SQL, so the method returns
    // before preparing anything.
    if (values.isEmpty()) return 0;
    SQLite::Statement &statement = prepared(Kind::Update, values, keyIndex);
    StatementUse use(statement);
    bindValues(statement, values);
    // The key binds last, after the n values, to match the placeholder in the WHERE clause.
    rowmaps::bind(statement, int(values.size()) + 1, key);
    return statement.exec();
}

// Example: a five-column table needs (5+7)/8 = 1 bitmap byte. An insert setting columns 0 and 2
// gives 'I', a zero byte, the four bytes of -1, then 0b101. Rows with the same keys in any order
// share a key. Columns must be checked first, because index -1 would write before the bitmap.
QByteArray TableWriter::shapeKey(Kind kind, const QVariantMap &row, int keyColumn) const {
    // The kind, the key column, then one bit per column of the table that the row sets.
    QByteArray key(2 + int(sizeof(int)) + (m_spec.columns.size() + 7) / 8, '\0');
    key[0] = char(kind);
    std::memcpy(key.data() + 2, &keyColumn, sizeof(int));
    char *bits = key.data() + 2 + sizeof(int);
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        const int column = columnIndex(it.key());
        bits[column / 8] = char(bits[column / 8] | (1 << (column % 8)));
    }
    return key;
}

// The map's unique_ptr keeps each statement at a fixed address, so the returned reference stays
// valid as more shapes are added. Statements live as long as the writer.
SQLite::Statement &TableWriter::prepared(Kind kind, const QVariantMap &row, int keyColumn) {
    const QByteArray key = shapeKey(kind, row, keyColumn);
    auto found = m_statements.find(key);
    if (found != m_statements.end()) return *found->second;

    // The keys were checked against the column list; the map gives them in the order values bind.
    const QStringList columns = row.keys();
    QString sql;
    if (kind == Kind::Insert) {
        sql = QStringLiteral("INSERT%1 INTO %2")
                  .arg(m_spec.onConflict == OnConflict::Replace ? QStringLiteral(" OR REPLACE") : QString(),
                       m_spec.table);
        if (columns.isEmpty())
            sql += QStringLiteral(" DEFAULT VALUES");
        else
            sql += " (" + columns.join(',') + ") VALUES (" +
                   QStringList(columns.size(), QStringLiteral("?")).join(',') + ')';
    } else {
        sql = "UPDATE " + m_spec.table + " SET " + columns.join(QStringLiteral("=?,")) + "=? WHERE " +
              m_spec.columns[keyColumn] + "=?";
    }
    auto statement = std::make_unique<SQLite::Statement>(m_db, sql.toStdString());
    return *m_statements.emplace(key, std::move(statement)).first->second;
}
