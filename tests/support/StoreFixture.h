#pragma once

// A fixture for the stores' tests: a context over a database file of its own, and small helpers that
// seed and read that file with SQL of the test's own.
#include "TestContext.h"
#include "data/DatabaseHelper.h"
#include "data/RowMaps.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

class StoreFixture : public ::testing::Test {
protected:
    DatabaseHelper &db() { return m_ctx->database(); }
    void exec(const std::string &sql) { db().database().exec(sql); }
    qint64 count(const std::string &table) {
        return db().database().execAndGet("SELECT COUNT(*) FROM " + table).getInt64();
    }
    QList<QVariantMap> rows(const std::string &sql) {
        SQLite::Statement query(db().database(), sql);
        return rowmaps::allRows(query);
    }

    TestContext m_ctx;
};
