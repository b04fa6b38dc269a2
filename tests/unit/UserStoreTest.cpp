// The profile row, the pending-upload count and the day tracker of DatabaseHelper, on a real file.
#include "LogCapture.h"
#include "TestContext.h"
#include "data/DatabaseHelper.h"
#include "data/RowMaps.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

// gtest builds a new fixture, and so a new TestContext, for each test; the helpers below write and
// read rows with raw SQL, so a test can set up its state without going through the DatabaseHelper
// method it checks.
class UserStoreTest : public ::testing::Test {
protected:
    DatabaseHelper &db() { return m_ctx->database(); }

    // SQLite numbers placeholders from 1, so the value at list index i binds to placeholder i + 1;
    // with an empty list the statement runs exactly as written.
    void exec(const std::string &sql, const QVariantList &values = {}) {
        SQLite::Statement statement(db().database(), sql);
        for (int i = 0; i < values.size(); ++i)
            rowmaps::bind(statement, i + 1, values[i]);
        statement.exec();
    }

    // execAndGet reads the first column of the first result row, which suits the COUNT(*) queries
    // it is used with.
    qint64 count(const std::string &sql) { return db().database().execAndGet(sql).getInt64(); }

    // Status, end date and sync status are QVariants so a case can pass an empty one; every other
    // column of useractivities is left to the table.
    void addTask(qint64 userId, const QString &grade, const QString &day, const QVariant &status,
                 const QVariant &endDate, const QString &subject = QStringLiteral("Wiskunde"),
                 const QVariant &syncStatus = {}) {
        exec("INSERT INTO useractivities (userid, studentgrade, activitiesday, activitystatus, lessonsenddate, "
             "lessonssubject, sync_status) VALUES (?, ?, ?, ?, ?, ?, ?)",
             {userId, grade, day, status, endDate, subject, syncStatus});
    }

    // Used through operator-> for its services and directly for the clock that the day tracker
    // calculation reads.
    TestContext m_ctx;
};

// A minimal profile: only these four columns are set, and every other column of the table stays
// unset.
QVariantMap user(qint64 id, const QString &name) {
    return {{"user_id", id}, {"username", name}, {"first_name", "Thandi"}, {"role", "um_user"}};
}

// Insert replaces any row that clashes on user_id or on username: id 1 "thandi" is replaced by id
// 2 "thandi", which is replaced in turn by id 2 "thandi2", so one row remains and its first_name
// is null.
TEST_F(UserStoreTest, InsertReplacesOnIdOrUsernameAndReadsBackIntegers) {
    db().insertZuvUser(user(1, "thandi"));
    db().insertZuvUser(user(2, "thandi")); // same username, new id
    QVariantMap sameId = user(2, "thandi2");
    sameId.remove("first_name");
    db().insertZuvUser(sameId); // same id: the whole row is replaced

    const QList<QVariantMap> all = db().getAllZuvUsers();
    ASSERT_EQ(all.size(), 1);
    // user_id is read back as a 64-bit integer, not as text or a double.
    EXPECT_EQ(all[0].value("user_id").typeId(), QMetaType::LongLong);
    EXPECT_EQ(all[0].value("user_id").toLongLong(), 2);
    EXPECT_EQ(all[0].value("username").toString(), "thandi2");
    EXPECT_TRUE(rowmaps::isNull(all[0].value("first_name")));
    // Every column in zuvUserColumns comes back, including those that were never set.
    EXPECT_EQ(all[0].size(), DatabaseHelper::zuvUserColumns().size());
    EXPECT_EQ(DatabaseHelper::zuvUserColumns().size(), 43);
}

TEST_F(UserStoreTest, LooksUpUpdatesAndRefusesUnknownColumns) {
    EXPECT_FALSE(db().getAnyZuvUser());
    db().insertZuvUser(user(5, "sipho"));

    // A match on either the id or the username is enough: the id finds the row here, and the
    // username finds it on the next line.
    EXPECT_EQ(db().getZuvUserByIdOrUsername(5, "nobody")->value("username").toString(), "sipho");
    EXPECT_EQ(db().getZuvUserByIdOrUsername(99, "sipho")->value("user_id").toLongLong(), 5);
    EXPECT_FALSE(db().getZuvUserByIdOrUsername(99, "nobody"));
    EXPECT_EQ(db().getAnyZuvUser()->value("username").toString(), "sipho");

    // The return value is the number of rows changed, so an unknown id gives 0 and writes nothing.
    EXPECT_EQ(db().updateZuvUser(99, {{"role", "um_admin"}}), 0);
    EXPECT_EQ(db().updateZuvUser(5, {{"role", "um_closed"}, {"subject1", "Wiskunde"}}), 1);
    const QVariantMap row = *db().getAnyZuvUser();
    EXPECT_EQ(row.value("role").toString(), "um_closed");
    EXPECT_EQ(row.value("subject1").toString(), "Wiskunde");
    // Only the keys in the map are written; first_name keeps its inserted value.
    EXPECT_EQ(row.value("first_name").toString(), "Thandi");

    EXPECT_THROW(db().insertZuvUser({{"user_id", 6}, {"password", "x"}}), std::invalid_argument);
    // A column name carrying SQL text is refused like any other unknown key.
    EXPECT_THROW(db().updateZuvUser(5, {{"user_id; DROP TABLE zuvuser", 1}}), std::invalid_argument);
    EXPECT_EQ(db().getAllZuvUsers().size(), 1);
}

TEST_F(UserStoreTest, AStoredProfileWithAnotherIdGivesWayToTheServersId) {
    // Found by its user name, but the server now gives the account another id.
    db().insertZuvUser({{"user_id", 5}, {"username", "sipho"}, {"first_name", "Sipho"}, {"last_name", "Old"}});
    // Precondition: id 6 matches nothing, but the lookup still finds row 5 through its username.
    ASSERT_TRUE(db().getZuvUserByIdOrUsername(6, "sipho"));

    LogCapture log;
    // Returns true when the stored row is replaced rather than updated, and logs once that no row
    // has user_id 6.
    EXPECT_TRUE(db().updateZuvUserOrReplace(6, {{"user_id", 6}, {"username", "sipho"}, {"first_name", "Sipho"}}));
    QList<QVariantMap> all = db().getAllZuvUsers();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].value("user_id").toLongLong(), 6);
    EXPECT_TRUE(rowmaps::isNull(all[0].value("last_name"))) << "the old row is replaced, not merged";
    EXPECT_EQ(log.matching("DB Helper: No zuvuser row with user_id 6").size(), 1);

    // The same id again: an update in place that keeps what the map does not set.
    db().updateZuvUser(6, {{"last_name", "Nkosi"}});
    EXPECT_FALSE(db().updateZuvUserOrReplace(6, {{"user_id", 6}, {"role", "um_user"}}));
    all = db().getAllZuvUsers();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].value("last_name"), "Nkosi");
    EXPECT_EQ(all[0].value("role"), "um_user");
}

TEST_F(UserStoreTest, TheSessionMapIsTheRowAsStored) {
    // A server record may carry numbers, flags and lists where the table keeps text.
    db().insertZuvUser({{"user_id", 7},
                        {"username", "n"},
                        {"first_name", qint64(12345)},
                        {"studentgrade", 7.5},
                        {"nickname", true},
                        {"subject1", QVariantList{"Wiskunde", 3}},
                        {"subject2", QVariant::fromValue(nullptr)}});
    // Integers other than user_id come back as text, a bool as "1", a list as JSON text, and a
    // null or unset column is left out of the map.
    const QVariantMap user = db().getZuvUserMap(7);
    // Only the six columns that hold a value are present; subject2 was stored as null and does not
    // appear.
    EXPECT_EQ(user, (QVariantMap{{"user_id", qint64(7)},
                                 {"username", "n"},
                                 {"first_name", "12345"},
                                 {"studentgrade", "7.5"},
                                 {"nickname", "1"},
                                 {"subject1", R"(["Wiskunde",3])"}}));
    EXPECT_EQ(user.value("user_id").typeId(), QMetaType::LongLong);
    for (auto it = user.cbegin(); it != user.cend(); ++it)
        if (it.key() != "user_id") {
            EXPECT_EQ(it.value().typeId(), QMetaType::QString) << it.key().toStdString();
        }

    // An id with no row throws runtime_error rather than returning an empty map.
    EXPECT_THROW(db().getZuvUserMap(8), std::runtime_error);
}

TEST_F(UserStoreTest, CountsPendingUploadsAndUniqueLessonDaysOfTheUser) {
    addTask(7, "Grade 6", "1", "1", {}, "Wiskunde", "pending_upload");
    addTask(7, "Grade 6", "2", "1", {}, "Wiskunde", "pending_upload");
    addTask(7, "Grade 6", "3", "0", {}, "Wiskunde", "pending_creation");
    addTask(8, "Grade 6", "1", "1", {}, "Wiskunde", "pending_upload");
    // Only rows of user 7 whose sync_status is pending_upload count: two of user 7's three rows,
    // and user 8's row is ignored.
    EXPECT_EQ(db().countPendingUploadsForUser(7), 2);
    EXPECT_EQ(db().countPendingUploadsForUser(9), 0);

    // Days 1, 1, 2 and a null day for user 7; the expected count of 2 shows that duplicates and
    // the null day are not counted, nor user 8's day 3.
    for (const QVariant &day : {QVariant(1), QVariant(1), QVariant(2), QVariant()})
        exec("INSERT INTO lessonslocal (userid, daynr) VALUES (7, ?)", {day});
    exec("INSERT INTO lessonslocal (userid, daynr) VALUES (8, 3)");
    LogCapture log;
    EXPECT_EQ(db().countUniqueLessonDaysForUser(7), 2);
    EXPECT_TRUE(log.contains("DB Helper: Found 2 unique lesson days for UserID 7."));
}

TEST_F(UserStoreTest, DayTasksOfADayAreTheOpenOnesBySubject) {
    addTask(7, "Grade 6", "2", "0", "2026-12-05", "Wiskunde");
    exec("INSERT INTO useractivities (userid, studentgrade, activitiesday, activitystatus, lessonssubject, "
         "amountofparts) VALUES (7, 'Grade 6', '2', NULL, 'Afrikaans', 3)");
    addTask(7, "Grade 6", "2", "1", "2026-12-05", "Engels");   // completed
    addTask(7, "Grade 7", "2", "0", "2026-12-05", "Biologie"); // other grade
    addTask(7, "Grade 6", "3", "0", "2026-12-05", "Geskiedenis");

    // Only rows of day 2, grade "Grade 6" and user 7 whose status is not "1" are returned (a null
    // status counts as open), in subject order, so Afrikaans comes before Wiskunde.
    const QList<QVariantMap> tasks = db().getDayTasksForDay(2, "Grade 6", 7);
    ASSERT_EQ(tasks.size(), 2);
    // QVariantMap keys come out sorted, so this checks the exact set of renamed keys.
    EXPECT_EQ(tasks[0].keys(), (QStringList{"amountoflessonparts", "datestamp", "daystatus", "id", "lessons_date_stamp",
                                            "lessonssubject"}));
    EXPECT_EQ(tasks[0].value("lessonssubject").toString(), "Afrikaans");
    EXPECT_TRUE(rowmaps::isNull(tasks[0].value("daystatus")));
    EXPECT_EQ(tasks[0].value("amountoflessonparts").toLongLong(), 3);
    EXPECT_EQ(tasks[1].value("lessonssubject").toString(), "Wiskunde");
    EXPECT_EQ(tasks[1].value("daystatus").toString(), "0");
    // The Wiskunde row never set amountofparts and still reads as 0.
    EXPECT_EQ(tasks[1].value("amountoflessonparts").toLongLong(), 0);
}

struct UpsertCase {
    const char *name;
    // When present, the three values of user 7's stored row, in the order the comment gives.
    std::optional<QVariantList> existing; // ActiveDay, EndDate, TotalLessonDays
    std::optional<qint64> activeDay;
    std::optional<QString> endDate;
    std::optional<qint64> total;
    QVariantList expected;
    const char *logLine;
};

TEST_F(UserStoreTest, UpsertDayTrackerNeverWritesNulls) {
    const UpsertCase cases[] = {
        {"new row without values starts at day 1",
         {},
         {},
         {},
         {},
         {1, {}, {}},
         "DayTracker record created for UserID: 7 with data: {ActiveDay: 1, UserID: 7}"},
        {"new row with an end date starts at day 1",
         {},
         {},
         "2026-12-05",
         12,
         {1, "2026-12-05", 12},
         "DayTracker record created for UserID: 7"},
        {"nothing to update",
         QVariantList{4, "2026-12-05", 10},
         {},
         {},
         {},
         {4, "2026-12-05", 10},
         "No new data to update for DayTracker UserID: 7"},
        {"update keeps the stored end date",
         QVariantList{1, "2026-12-05", 10},
         3,
         {},
         20,
         {3, "2026-12-05", 20},
         "DayTracker record updated for UserID: 7 with data: {ActiveDay: 3, TotalLessonDays: 20, UserID: 7}"},
    };
    // Case by case, a new row starts at ActiveDay 1; a call with no values leaves the row
    // unchanged and logs that there is nothing to update; and an unset argument keeps the stored
    // value instead of writing null.
    for (const UpsertCase &c : cases) {
        // Adds the case name to every failure reported inside this loop iteration.
        SCOPED_TRACE(c.name);
        exec("DELETE FROM DayTracker");
        exec("INSERT INTO DayTracker (UserID, ActiveDay, EndDate, TotalLessonDays) VALUES (8, 9, '2020-01-01', 9)");
        if (c.existing)
            exec("INSERT INTO DayTracker (UserID, ActiveDay, EndDate, TotalLessonDays) VALUES (7, ?, ?, ?)",
                 *c.existing);
        LogCapture log;
        db().upsertDayTrackerForUser(c.activeDay, c.endDate, c.total, 7);

        const auto row = db().getDayTrackerData(7);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->value("ActiveDay"), c.expected[0]);
        EXPECT_EQ(row->value("EndDate"), c.expected[1]);
        EXPECT_EQ(row->value("TotalLessonDays"), c.expected[2]);
        // On failure, the whole captured log is printed so the actual line can be compared with
        // the expected one.
        EXPECT_EQ(log.matching(c.logLine).size(), 1) << log.joined().toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM DayTracker"), 2);
        EXPECT_EQ(db().getDayTrackerData(8)->value("ActiveDay").toLongLong(), 9);
    }
}

// Each field is text, as stored in useractivities.
struct Task {
    const char *day;
    const char *status;
    const char *endDate;
};

struct CalcCase {
    const char *name;
    QDate today;
    std::vector<Task> tasks;
    std::optional<QString> endDate;
    bool isTermOver;
    qint64 total;
    qint64 activeDay;
    const char *logLine;
};

TEST_F(UserStoreTest, CalculatesTheDayTrackerFromTheDayTasks) {
    const QDate june1(2025, 6, 1);
    // Cases that leave out the log line get nullptr through aggregate initialization, and that
    // check is then skipped. In the sequential case, days 1 and 2 are complete, but day 3 has an
    // open row, so the count is 2 and the active day is 3 out of 5. When every day is complete,
    // the active day stays at the last day, 5, instead of going to 6. The latest parseable end
    // date is used; if today is after it, the term is over and the active day is 0.
    const CalcCase cases[] = {
        {"no tasks", june1, {}, std::nullopt, true, 0, 0, "DB Helper: Calculated termEndDate: null"},
        {"two end dates around today",
         june1,
         {{"1", "0", "2024-11-30"}, {"2", "0", "2025-12-05"}},
         "2025-12-05",
         false,
         2,
         1,
         nullptr},
        {"end date today is still a term day",
         june1,
         {{"1", "1", "2025-06-01"}, {"2", "0", "2025-06-01"}},
         "2025-06-01",
         false,
         2,
         2},
        {"end date yesterday ends the term",
         QDate(2025, 6, 2),
         {{"1", "1", "2025-06-01"}, {"2", "0", "2025-06-01"}},
         "2025-06-01",
         true,
         2,
         0,
         "DB Helper: isTermOver: true"},
        {"sequential count stops at the first open day",
         june1,
         {{"1", "1", "2025-12-05"},
          {"2", "1", "2025-12-05"},
          {"3", "1", "2025-12-05"},
          {"3", "0", "2025-12-05"},
          {"4", "1", "2025-12-05"},
          {"5", "0", "2025-12-05"}},
         "2025-12-05",
         false,
         5,
         3,
         "DB Helper: Calculated countOfCompletedDays (sequentially): 2"},
        {"all complete stays at the last day",
         june1,
         {{"1", "1", "2025-12-05"},
          {"2", "1", "2025-12-05"},
          {"3", "1", "2025-12-05"},
          {"4", "1", "2025-12-05"},
          {"5", "1", "2025-12-05"}},
         "2025-12-05",
         false,
         5,
         5,
         nullptr},
        {"non-numeric day counts toward the total but is never reached",
         june1,
         {{"1", "1", "2025-12-05"}, {"Dag twee", "1", "2025-12-05"}},
         "2025-12-05",
         false,
         2,
         2,
         "DB Helper: Calculated countOfCompletedDays (sequentially): 1"},
        {"unparseable end dates are skipped",
         june1,
         {{"1", "0", "volgende kwartaal"}, {"2", "0", "2025-12-05"}, {"3", "0", ""}},
         "2025-12-05",
         false,
         3,
         1,
         "DB Helper: Error parsing lessonsenddate 'volgende kwartaal': "},
    };
    for (const CalcCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the table keeps one case's tasks out of the next; the two rows added next have
        // a far-off end date that would change the result if another user's or another grade's
        // rows were counted.
        exec("DELETE FROM useractivities");
        // Other users and grades never count.
        addTask(8, "Grade 6", "1", "0", "2030-01-01");
        addTask(7, "Grade 7", "9", "1", "2030-01-01");
        int subject = 0;
        for (const Task &t : c.tasks)
            addTask(7, "Grade 6", t.day, t.status, t.endDate, QStringLiteral("Vak %1").arg(++subject));
        // The calculation compares the end date with this day to decide isTermOver.
        m_ctx.clock().setToday(c.today);

        LogCapture log;
        const DayTrackerValues values = db().calculateDayTrackerValuesFromUserActivities(7, "Grade 6");
        EXPECT_EQ(values.endDate, c.endDate);
        EXPECT_EQ(values.isTermOver, c.isTermOver);
        EXPECT_EQ(values.totalLessonDays, c.total);
        EXPECT_EQ(values.activeDay, c.activeDay);
        if (c.logLine) {
            EXPECT_EQ(log.matching(c.logLine).size(), 1) << log.joined().toStdString();
        }
    }
}

TEST_F(UserStoreTest, DayTrackerOperationsLogFailuresWhileProfileOperationsPassThemOn) {
    exec("DROP TABLE useractivities");
    exec("DROP TABLE DayTracker");
    exec("DROP TABLE lessonslocal");
    LogCapture log;

    // The profile and task reads let the SQLite exception through.
    EXPECT_THROW(db().countPendingUploadsForUser(7), SQLite::Exception);
    EXPECT_THROW(db().getDayTasksForDay(1, "Grade 6", 7), SQLite::Exception);

    // The day tracker operations instead log the error and return a neutral result: 0, no row, no
    // exception, and the same values as the no-tasks case.
    EXPECT_EQ(db().countUniqueLessonDaysForUser(7), 0);
    EXPECT_FALSE(db().getDayTrackerData(7));
    EXPECT_NO_THROW(db().upsertDayTrackerForUser(1, {}, {}, 7));
    const DayTrackerValues values = db().calculateDayTrackerValuesFromUserActivities(7, "Grade 6");
    EXPECT_EQ(
        values.toMap(),
        (QVariantMap{
            {"activeDay", qint64(0)}, {"totalLessonDays", qint64(0)}, {"endDate", QVariant()}, {"isTermOver", true}}));

    for (const QString line :
         {"DB Helper: Error counting unique lesson days for UserID 7: no such table: lessonslocal",
          "Error fetching DayTracker data for UserID 7: no such table: DayTracker",
          "Error upserting DayTracker for UserID 7: no such table: DayTracker",
          "DB Helper: Error fetching termEndDate from useractivities: no such table: useractivities",
          "DB Helper: Error calculating totalLessonDays from useractivities: no such table: useractivities"})
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.joined().toStdString();
}

} // namespace
