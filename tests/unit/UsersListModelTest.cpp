// The administrator's list of user records: the search rule, the card texts, and the row signals a
// search sends to the view.
#include "admin/UsersListModel.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QVariantMap person(const QString &username, const QString &first, const QString &last, const QString &grade) {
    return {{"username", username},
            {"first_name", first},
            {"last_name", last},
            {"studentgrade", grade},
            {"role", "um_user"}};
}

// Usernames carry no digits, so a digit query can only match through the grade.
QList<QVariantMap> fixture() {
    return {
        person("thabo.m", "thabo", "Mokoena", "7"),
        person("anna.vdm", "Anna", "van der Merwe", "13"),
        person("pieter", "Pieter", "Proef", "1"),
        person("thandi", "Thandi", "Sample", "10"),
        person("johan", "Johan", "Vanderbijl", "11"),
        person("naledi", "Naledi", "Placeholder", "12"),
        person("ab", "cd", "ef", "4"),
        {{"id", qint64(99)}},
    };
}

QStringList shownUsernames(const UsersListModel &model) {
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row).data(UsersListModel::UsernameRole).toString();
    return names;
}

TEST(UsersListModelTest, SearchRule) {
    struct Case {
        const char *search;
        QStringList expected;
    };
    const Case cases[] = {
        // The query is lower-cased, then trimmed; the values are only lower-cased.
        {"  Thabo  ", {"thabo.m"}},
        {"THANDI", {"thandi"}},
        // Through last_name, and only through the joined full name.
        {"van der", {"anna.vdm"}},
        {"anna van", {"anna.vdm"}},
        {"nna van der merw", {"anna.vdm"}},
        // A plain substring test: 1 matches grades 1, 10, 11, 12 and 13, in the server's order.
        {"1", {"anna.vdm", "pieter", "thandi", "johan", "naledi"}},
        {"13", {"anna.vdm"}},
        {"van", {"anna.vdm", "johan"}},
        // The five values are tested one by one, never run together.
        {"bc", {}},
        {"cdef", {}},
        {"cd ef", {"ab"}},
        {"nobody here", {}},
        // An empty query, blanks included, shows every record.
        {"", {"thabo.m", "anna.vdm", "pieter", "thandi", "johan", "naledi", "ab", "Unknown"}},
        {"   ", {"thabo.m", "anna.vdm", "pieter", "thandi", "johan", "naledi", "ab", "Unknown"}},
    };
    UsersListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setUsers(fixture());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search);
        model.applySearch(QString::fromUtf8(c.search));
        EXPECT_EQ(shownUsernames(model), c.expected);
    }
}

TEST(UsersListModelTest, CardTexts) {
    struct Case {
        const char *what;
        QVariantMap record;
        QString username, fullName, grade, status;
    };
    const Case cases[] = {
        {"only an id", {{"id", qint64(5)}}, "Unknown", "", "Grade: N/A", "Active"},
        {"nulls read as missing",
         {{"username", QVariant()}, {"studentgrade", QVariant()}, {"role", QVariant()}},
         "Unknown",
         "",
         "Grade: N/A",
         "Active"},
        {"grade R shows as stored", person("learner.r", "Ruan", "Toets", "13"), "learner.r", "Ruan Toets", "Grade: 13",
         "Active"},
        {"only a last name", {{"username", "x"}, {"last_name", "Dlamini"}}, "x", "Dlamini", "Grade: N/A", "Active"},
        {"locked", {{"username", "l"}, {"role", "um_closed"}}, "l", "", "Grade: N/A", "Locked"},
        {"an administrator shows as not active",
         {{"username", "a"}, {"role", "um_admin"}},
         "a",
         "",
         "Grade: N/A",
         "Locked"},
        {"numbers in their text form",
         {{"username", qint64(7)}, {"first_name", 1.5}, {"studentgrade", qint64(10)}},
         "7",
         "1.5",
         "Grade: 10",
         "Active"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UsersListModel model;
        model.setUsers({c.record});
        ASSERT_EQ(model.rowCount(), 1);
        const QModelIndex index = model.index(0);
        EXPECT_EQ(index.data(UsersListModel::UsernameRole).toString(), c.username);
        EXPECT_EQ(index.data(UsersListModel::FullNameRole).toString(), c.fullName);
        EXPECT_EQ(index.data(UsersListModel::GradeRole).toString(), c.grade);
        EXPECT_EQ(index.data(UsersListModel::StatusRole).toString(), c.status);
        EXPECT_EQ(index.data(UsersListModel::LockedRole).toBool(), c.status == "Locked");
        EXPECT_EQ(index.data(UsersListModel::RecordRole).toMap(), c.record);
        EXPECT_EQ(model.record(0), c.record);
    }

    // A number is searched in its text form too.
    UsersListModel model;
    model.setUsers({{{"username", "n"}, {"studentgrade", qint64(10)}}});
    model.applySearch("10");
    EXPECT_EQ(model.rowCount(), 1);
}

TEST(UsersListModelTest, LoadShowsEveryRecordWhateverTheLastSearch) {
    UsersListModel model;
    model.setUsers(fixture());
    model.applySearch("thandi");
    ASSERT_EQ(model.rowCount(), 1);
    model.setUsers(fixture());
    EXPECT_EQ(model.rowCount(), 8);
    EXPECT_EQ(model.totalCount(), 8);
    EXPECT_EQ(model.record(8), QVariantMap()) << "no row, no record";
}

// Typing narrows the list by removing rows, and deleting brings them back by inserting rows: the
// view keeps the cards that stay. Whatever the signals, the shown rows are those the rule gives.
TEST(UsersListModelTest, SearchSendsRowChangesThatLeaveTheRightRows) {
    QList<QVariantMap> users;
    for (int i = 0; i < 300; ++i)
        users << person(QStringLiteral("user%1").arg(i), QStringLiteral("First%1").arg(i % 17),
                        QStringLiteral("Last%1").arg(i % 23), QString::number(1 + i % 13));
    UsersListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setUsers(users);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    model.applySearch("user1");
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GT(removed.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    const int narrowed = model.rowCount();
    model.applySearch("user12");
    EXPECT_LT(model.rowCount(), narrowed);
    EXPECT_EQ(inserted.count(), 0);
    model.applySearch("user1");
    EXPECT_EQ(model.rowCount(), narrowed);
    EXPECT_GT(inserted.count(), 0);
    EXPECT_EQ(resets.count(), 0);

    // Random jumps between queries: the rows always equal a fresh filter of the records.
    const QStringList queries{"", "first1", "last2", "1", "12", "user2", "xyz", "first16 last", "3", "user29"};
    QRandomGenerator random(7);
    for (int step = 0; step < 60; ++step) {
        const QString query = queries[int(random.bounded(qsizetype(queries.size())))];
        SCOPED_TRACE(query.toStdString());
        model.applySearch(query);
        UsersListModel fresh;
        fresh.setUsers(users);
        fresh.applySearch(query);
        ASSERT_EQ(shownUsernames(model), shownUsernames(fresh));
    }
}

// Filtering 5 000 profiles once per keystroke; prints the time of each step (no limit is checked:
// timing belongs to benchmarks, this shows the order of magnitude in every test log).
TEST(UsersListModelTest, FiltersFiveThousandProfilesPerKeystroke) {
    QList<QVariantMap> users;
    const QStringList firsts{"Thabo", "Anna", "Pieter", "Thandi", "Johan", "Naledi", "Sipho", "Lerato"};
    const QStringList lasts{"Mokoena", "van der Merwe", "Proef", "Sample", "Vanderbijl", "Dlamini", "Nkosi"};
    for (int i = 0; i < 5000; ++i)
        users << person(QStringLiteral("learner.%1").arg(i), firsts[i % firsts.size()], lasts[(i / 3) % lasts.size()],
                        QString::number(1 + i % 13));
    UsersListModel model;
    QElapsedTimer timer;
    timer.start();
    model.setUsers(users);
    std::printf("[ filter ] load of 5000 records: %.3f ms\n", double(timer.nsecsElapsed()) / 1e6);

    const QString typed = QStringLiteral("van der merwe");
    QString text;
    qint64 slowest = 0;
    auto step = [&](const QString &next) {
        timer.restart();
        model.applySearch(next);
        const qint64 ns = timer.nsecsElapsed();
        slowest = std::max(slowest, ns);
        std::printf("[ filter ] \"%s\": %d rows, %.3f ms\n", qPrintable(next), model.rowCount(), double(ns) / 1e6);
    };
    for (QChar c : typed)
        step(text += c);
    while (!text.isEmpty()) {
        text.chop(1);
        step(text);
    }
    std::printf("[ filter ] slowest keystroke over 5000 records: %.3f ms\n", double(slowest) / 1e6);
    EXPECT_EQ(model.rowCount(), 5000);
}

} // namespace
