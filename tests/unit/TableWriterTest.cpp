// Map-driven inserts and updates over a table's fixed column list: which names reach the SQL, how
// values travel, the conflict clause, and the prepared statements kept per column set.
#include "data/TableWriter.h"
#include "data/RowMaps.h"

#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh database file in its own temporary directory. name is UNIQUE so conflicts
// can be provoked, and days defaults to 5 so an empty insert shows the defaults.
class TableWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<SQLite::Database>(m_dir.filePath("writer.db").toStdString(),
                                                  SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        m_db->exec("CREATE TABLE pupils (id INTEGER PRIMARY KEY, name TEXT UNIQUE, grade TEXT, note TEXT, "
                   "days INTEGER DEFAULT 5)");
    }
    // Closes the database before the temporary directory is removed.
    void TearDown() override { m_db.reset(); }

    // The spec always lists the table's five columns; only the conflict mode varies.
    TableSpec spec(OnConflict onConflict) const {
        return {QStringLiteral("pupils"), {"id", "name", "grade", "note", "days"}, onConflict};
    }

    // Ordered by id so tests can index rows by insertion order.
    QList<QVariantMap> rows() {
        SQLite::Statement query(*m_db, "SELECT * FROM pupils ORDER BY id");
        return rowmaps::allRows(query);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SQLite::Database> m_db;
};

// Any key not in the spec, including one that carries SQL text, makes insert and update throw
// invalid_argument, and so does an unlisted key column. Values are bound rather than spliced into
// the SQL, so a quoted string is stored exactly as given.
TEST_F(TableWriterTest, OnlyListedColumnsReachTheSqlAndValuesAreBound) {
    TableWriter writer(*m_db, spec(OnConflict::Abort));
    const QString hostile = QStringLiteral("x'); DROP TABLE pupils; --");

    for (const QVariantMap &row : {QVariantMap{{"name", "a"}, {"password", "secret"}},
                                   QVariantMap{{"name) VALUES ('a'); DROP TABLE pupils; --", "b"}}}) {
        EXPECT_THROW(writer.insert(row), std::invalid_argument);
        EXPECT_THROW(writer.update(row, "id", 1), std::invalid_argument);
    }
    EXPECT_THROW(writer.update({{"name", "a"}}, "id; DROP TABLE pupils", 1), std::invalid_argument);
    // Refusal happens before any statement is prepared, so the cache stays at zero.
    EXPECT_EQ(writer.preparedStatementCount(), 0) << "a refused row prepares nothing";

    const qint64 id = writer.insert({{"name", hostile}, {"note", "it's"}});
    // The hostile text also works as a bound key value: it matches the one row and returns 1.
    EXPECT_EQ(writer.update({{"grade", hostile}}, "name", hostile), 1);
    const QList<QVariantMap> stored = rows();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value("id").toLongLong(), id);
    EXPECT_EQ(stored[0].value("name"), hostile);
    EXPECT_EQ(stored[0].value("grade"), hostile);
    EXPECT_EQ(stored[0].value("note"), "it's");
}

// With Abort, a duplicate name throws and the table keeps its one row. With Replace, the clashing
// row is removed and the new row with id 2 inserted, so its grade is null rather than the old "6".
TEST_F(TableWriterTest, TheConflictClauseDecidesBetweenFailingAndReplacing) {
    TableWriter aborting(*m_db, spec(OnConflict::Abort));
    aborting.insert({{"id", 1}, {"name", "thandi"}, {"grade", "6"}});
    EXPECT_THROW(aborting.insert({{"id", 2}, {"name", "thandi"}}), SQLite::Exception);
    EXPECT_EQ(rows().size(), 1);

    TableWriter replacing(*m_db, spec(OnConflict::Replace));
    EXPECT_EQ(replacing.insert({{"id", 2}, {"name", "thandi"}}), 2);
    const QList<QVariantMap> stored = rows();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value("id").toLongLong(), 2);
    EXPECT_TRUE(rowmaps::isNull(stored[0].value("grade"))) << "a replaced row keeps nothing of the old one";
}

// An empty map inserts a row of column defaults, so days is 5. An empty update, or one whose key
// matches no row, returns 0 rather than throwing.
TEST_F(TableWriterTest, EmptyRowsInsertDefaultsAndUpdateNothing) {
    TableWriter writer(*m_db, spec(OnConflict::Abort));
    writer.insert({});
    EXPECT_EQ(rows().value(0).value("days").toLongLong(), 5);
    EXPECT_EQ(writer.update({}, "id", 1), 0);
    EXPECT_EQ(writer.update({{"note", "x"}}, "id", 99), 0) << "no row has that key";
}

// Statements are cached per operation and column set. Fifty inserts with the same keys prepare 1,
// and a failed run does not add another. A new insert set, an update by name used twice, and an
// update by id bring the count to 4. The 52 rows are 50 + "late" + "other".
TEST_F(TableWriterTest, OneStatementPerColumnSetIsKeptAndReused) {
    TableWriter writer(*m_db, spec(OnConflict::Abort));
    for (int i = 0; i < 50; ++i)
        writer.insert({{"name", QStringLiteral("p%1").arg(i)}, {"grade", "7"}});
    EXPECT_EQ(writer.preparedStatementCount(), 1);

    // A run that failed leaves the kept statement ready for the next row.
    EXPECT_THROW(writer.insert({{"name", "p0"}, {"grade", "8"}}), SQLite::Exception);
    writer.insert({{"name", "late"}, {"grade", "9"}});
    EXPECT_EQ(writer.preparedStatementCount(), 1);

    writer.insert({{"name", "other"}, {"note", "another set"}});
    writer.update({{"grade", "10"}}, "name", "late");
    writer.update({{"grade", "11"}}, "name", "other");
    writer.update({{"grade", "12"}}, "id", 1);
    EXPECT_EQ(writer.preparedStatementCount(), 4) << "insert x2 sets, update by name, update by id";

    const QList<QVariantMap> stored = rows();
    ASSERT_EQ(stored.size(), 52);
    EXPECT_EQ(stored[0].value("grade"), "12");
    EXPECT_EQ(stored[50].value("name"), "late");
    EXPECT_EQ(stored[50].value("grade"), "10");
    EXPECT_EQ(stored[51].value("grade"), "11");
    EXPECT_EQ(stored[51].value("note"), "another set");
}

} // namespace
