// The session holder: what it keeps, when it notifies and how it reads the user map.
#include "session/UserProvider.h"
#include "LogCapture.h"
#include "TestContext.h"
#include "admin/AdminDashboardPage.h"
#include "dashboard/DashboardPage.h"
#include "data/DatabaseHelper.h"
#include "data/RowMaps.h"

#include <gtest/gtest.h>

namespace {

// Counts UserProvider::changed. take() returns the count since the last take and resets it, so
// each check sees only the notifications of the step before it.
struct Notifications {
    explicit Notifications(UserProvider &provider) {
        QObject::connect(&provider, &UserProvider::changed, [this] { ++count; });
    }
    int take() { return std::exchange(count, 0); }
    int count = 0;
};

// The subject slots cover each edge case: subject2 is empty, subject3 is missing, subject5 is
// null, subject6 is blanks only, and subject14 repeats subject1.
QVariantMap learner() {
    return {{"user_id", qint64(42)},     {"username", "thandi"},
            {"first_name", "Thandi"},    {"role", "um_user"},
            {"studentgrade", "Grade 6"}, {"preferredlanguage", "Afrikaans"},
            {"subject1", "Wiskunde"},    {"subject2", ""},
            {"subject4", "Engels FAL"},  {"subject5", QVariant()},
            {"subject6", "  "},          {"subject14", "Wiskunde"}};
}

// Each setUser notifies once, and every getter reads the map directly. getActiveSubjects skips
// missing, null and empty slots; the empty subject2 is left out even though subject(2) returns it.
// An empty map counts as logged out, and a std::nullopt user logs Absent and leaves no subjects.
TEST(UserProviderTest, SetUserNotifiesAtOnceAndGettersReadTheMap) {
    UserProvider provider;
    Notifications notified(provider);
    LogCapture log;

    provider.setUser(learner(), QStringLiteral("jwt"));
    EXPECT_EQ(notified.take(), 1);
    EXPECT_TRUE(log.contains("UserProvider: User set. UserData: Present"));
    EXPECT_TRUE(provider.isLoggedIn());
    EXPECT_EQ(provider.userId(), 42);
    EXPECT_EQ(provider.username(), "thandi");
    EXPECT_EQ(provider.firstName(), "Thandi");
    EXPECT_EQ(provider.role(), "um_user");
    EXPECT_EQ(provider.studentGrade(), "Grade 6");
    EXPECT_EQ(provider.preferredlanguage(), "Afrikaans");
    EXPECT_EQ(provider.token(), "jwt");
    // A missing key and a null value read alike; empty text is still text.
    EXPECT_EQ(provider.subject(3), std::nullopt);
    EXPECT_EQ(provider.subject(5), std::nullopt);
    EXPECT_EQ(provider.subject(2), "");
    // Blanks-only text counts, duplicates stay, slot order is kept.
    EXPECT_EQ(provider.getActiveSubjects(), (QStringList{"Wiskunde", "Engels FAL", "  ", "Wiskunde"}));

    provider.setUser(QVariantMap(), std::nullopt);
    EXPECT_FALSE(provider.isLoggedIn());
    provider.setUser(std::nullopt, std::nullopt);
    EXPECT_TRUE(log.contains("UserProvider: User set. UserData: Absent"));
    EXPECT_TRUE(provider.getActiveSubjects().isEmpty());
}

// A user row stored and read back through the database gives the same id and subject list as the
// in-memory map.
TEST(UserProviderTest, ReadsTheUserRowAsStoredInTheDatabase) {
    TestContext ctx;
    QVariantMap stored = learner();
    stored.remove("subject5");
    ctx->database().insertZuvUser(stored);

    UserProvider &provider = ctx->userProvider();
    provider.setUser(ctx->database().getAnyZuvUser(), std::nullopt);
    EXPECT_EQ(provider.userId(), 42);
    EXPECT_EQ(provider.getActiveSubjects(), (QStringList{"Wiskunde", "Engels FAL", "  ", "Wiskunde"}));
    // username is also exposed as a Qt property, which is how views read it.
    EXPECT_EQ(provider.property("username").toString(), "thandi");
}

// Getters throw rowmaps::TypeError when a value has the wrong type, such as an integer role or a
// text user_id, and setDayTrackerFromDb does the same for a text ActiveDay or an integer EndDate.
TEST(UserProviderTest, AValueOfTheWrongTypeIsATypeError) {
    UserProvider provider;
    QVariantMap user = learner();
    user.insert("role", 3);
    user.insert("user_id", "42");
    provider.setUser(user, std::nullopt);
    EXPECT_THROW(provider.role(), rowmaps::TypeError);
    EXPECT_THROW(provider.userId(), rowmaps::TypeError);
    // Views never see the throw.
    EXPECT_EQ(provider.property("role").toString(), "");
    EXPECT_FALSE(provider.property("userId").isValid());

    EXPECT_THROW(provider.setDayTrackerFromDb({{"ActiveDay", "3"}}), rowmaps::TypeError);
    EXPECT_THROW(provider.setDayTrackerFromDb({{"EndDate", 20251205}}), rowmaps::TypeError);
}

// One user map with the greeting expected from the learner home and from the admin home.
struct GreetingCase {
    const char *name;
    QVariantMap user;
    QString learner; // DashboardPage::greeting
    QString admin;   // AdminDashboardPage::greeting
};

// The greetings are property READ accessors: a throw there would end the program, so they read
// the map without ever throwing, whatever types it holds.
TEST(UserProviderTest, GreetingsNeverThrowAndFallBackToTheUserName) {
    // A QVariant holding nullptr, unlike a missing key.
    const QVariant null = QVariant::fromValue(nullptr);
    // The learner greeting is Afrikaans unless the language is "English", "Engels" or a number,
    // while the admin greeting is always English. A null language stays Afrikaans. A first name
    // that is empty or not text falls back to the username, and a username that is not text falls
    // back to the generic word.
    const GreetingCase cases[] = {
        {"first name", {{"first_name", "Anna"}, {"username", "anna7"}}, "Welkom, Anna", "Welcome, Anna"},
        {"English", {{"first_name", "Anna"}, {"preferredlanguage", "English"}}, "Welcome, Anna", "Welcome, Anna"},
        {"empty first name", {{"first_name", ""}, {"username", "anna7"}}, "Welkom, anna7", "Welcome, anna7"},
        {"no names", {{"first_name", null}}, "Welkom, Gebruiker", "Welcome, User"},
        {"no names in English", {{"preferredlanguage", "Engels"}}, "Welcome, User", "Welcome, User"},
        {"a null language", {{"first_name", "Anna"}, {"preferredlanguage", null}}, "Welkom, Anna", "Welcome, Anna"},
        {"numbers where text belongs",
         {{"first_name", qint64(12345)}, {"username", 7.5}, {"preferredlanguage", qint64(1)}},
         "Welcome, User",
         "Welcome, User"},
        {"a number as first name",
         {{"first_name", qint64(12345)}, {"username", "anna7"}},
         "Welkom, anna7",
         "Welcome, anna7"},
    };
    // Both pages are built on the test context, so their greetings read its userProvider.
    TestContext ctx;
    const auto learnerHome = makePage<DashboardPage>(ctx.context());
    const auto adminHome = makePage<AdminDashboardPage>(ctx.context());
    for (const GreetingCase &c : cases) {
        SCOPED_TRACE(c.name);
        ctx->userProvider().setUser(c.user, std::nullopt);
        QString learner, admin;
        EXPECT_NO_THROW(learner = learnerHome->greeting());
        EXPECT_NO_THROW(admin = adminHome->greeting());
        EXPECT_EQ(learner.toStdString(), c.learner.toStdString());
        EXPECT_EQ(admin.toStdString(), c.admin.toStdString());
    }
    // After clearUser the learner greeting uses the Afrikaans fallback, and textOrNull reports the
    // missing first name as std::nullopt.
    ctx->userProvider().clearUser();
    EXPECT_EQ(learnerHome->greeting(), "Welkom, Gebruiker");
    EXPECT_EQ(ctx->userProvider().textOrNull("first_name"), std::nullopt);
}

// Each initializeDayTracker call logs its three values but notifies only when at least one differs
// from what is held. Repeating the first step gives 0 notifications, and going back to all nulls
// gives 1.
TEST(UserProviderTest, DayTrackerNotifiesOnceWhenAnyValueDiffersAndAlwaysLogs) {
    struct Step {
        std::optional<qint64> activeDay;
        std::optional<QString> endDate;
        std::optional<qint64> total;
        int notifications;
        const char *logLine;
    };
    const Step steps[] = {
        {1,
         {},
         {},
         1,
         "UserProvider DayTracker initialized/updated: ActiveDay: 1, EndDate: null, TotalLessonDays: null"},
        {1,
         {},
         {},
         0,
         "UserProvider DayTracker initialized/updated: ActiveDay: 1, EndDate: null, TotalLessonDays: null"},
        {1, {}, 20, 1, "UserProvider DayTracker initialized/updated: ActiveDay: 1, EndDate: null, TotalLessonDays: 20"},
        {3, "2025-12-05", 25, 1,
         "UserProvider DayTracker initialized/updated: ActiveDay: 3, EndDate: 2025-12-05, TotalLessonDays: 25"},
        {{},
         {},
         {},
         1,
         "UserProvider DayTracker initialized/updated: ActiveDay: null, EndDate: null, TotalLessonDays: null"},
    };
    UserProvider provider;
    Notifications notified(provider);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.logLine);
        LogCapture log;
        provider.initializeDayTracker(step.activeDay, step.endDate, step.total);
        EXPECT_EQ(notified.take(), step.notifications);
        EXPECT_EQ(log.lines(), QStringList{step.logLine});
        EXPECT_EQ(provider.activeDay(), step.activeDay);
        EXPECT_EQ(provider.endDate(), step.endDate);
        EXPECT_EQ(provider.totalLessonDays(), step.total);
    }
}

// The tracker stored with day 4, total 30 for user 42 is loaded through setDayTrackerFromDb with
// one notification. Setting the day's tasks notifies once even when the list is empty, since no
// task was stored and 0 items are logged.
TEST(UserProviderTest, DayTrackerFromADatabaseRow) {
    TestContext ctx;
    ctx->database().upsertDayTrackerForUser(4, QStringLiteral("2025-12-05"), 30, 42);
    UserProvider provider;
    Notifications notified(provider);
    LogCapture log;

    provider.setDayTrackerFromDb(*ctx->database().getDayTrackerData(42));
    EXPECT_EQ(notified.take(), 1);
    EXPECT_EQ(provider.activeDay(), 4);
    EXPECT_EQ(provider.endDate(), "2025-12-05");
    EXPECT_EQ(provider.totalLessonDays(), 30);
    EXPECT_TRUE(log.contains("UserProvider: DayTracker data from DB set: {ActiveDay: 4, EndDate: 2025-12-05, "
                             "TotalLessonDays: 30}. Primary DayTracker possibly updated."));

    provider.setUserActivitiesForCurrentDayFromDb(ctx->database().getDayTasksForDay(4, "Grade 6", 42));
    EXPECT_EQ(notified.take(), 1);
    EXPECT_TRUE(log.contains("UserProvider: UserActivities for current day from DB set: 0 items"));
}

// The end date reads as std::nullopt when unset or empty. A date alone parses to midnight, and a
// full ISO time keeps its milliseconds. Any other form gives std::nullopt and one error log line.
TEST(UserProviderTest, EndDateAsDateTime) {
    UserProvider provider;
    LogCapture log;
    EXPECT_EQ(provider.endDateAsDateTime(), std::nullopt);
    provider.initializeDayTracker(1, QStringLiteral(""), {});
    EXPECT_EQ(provider.endDateAsDateTime(), std::nullopt);
    provider.initializeDayTracker(1, QStringLiteral("2025-12-05"), {});
    EXPECT_EQ(provider.endDateAsDateTime(), QDateTime(QDate(2025, 12, 5), QTime(0, 0)));
    provider.initializeDayTracker(1, QStringLiteral("2025-12-05T13:45:00.250"), {});
    EXPECT_EQ(provider.endDateAsDateTime(), QDateTime(QDate(2025, 12, 5), QTime(13, 45, 0, 250)));
    EXPECT_TRUE(log.matching("Error parsing").isEmpty());

    // Day-first slash format is not accepted.
    provider.initializeDayTracker(1, QStringLiteral("05/12/2025"), {});
    EXPECT_EQ(provider.endDateAsDateTime(), std::nullopt);
    const QStringList errors = log.matching("UserProvider: Error parsing endDateString '05/12/2025': ");
    EXPECT_EQ(errors.size(), 1);
}

// clearUser empties the user, token and tracker in one notification, so every getter then reads
// empty.
TEST(UserProviderTest, ClearUserEmptiesEverything) {
    UserProvider provider;
    provider.setUser(learner(), QStringLiteral("jwt"));
    provider.initializeDayTracker(2, QStringLiteral("2025-12-05"), 10);
    Notifications notified(provider);
    LogCapture log;

    provider.clearUser();
    EXPECT_EQ(notified.take(), 1);
    EXPECT_TRUE(log.contains("UserProvider: User cleared."));
    EXPECT_FALSE(provider.isLoggedIn());
    EXPECT_FALSE(provider.userData());
    EXPECT_FALSE(provider.token());
    EXPECT_FALSE(provider.activeDay());
    EXPECT_FALSE(provider.endDate());
    EXPECT_FALSE(provider.totalLessonDays());
    EXPECT_FALSE(provider.userId());
    EXPECT_FALSE(provider.username());
    EXPECT_FALSE(provider.firstName());
    EXPECT_FALSE(provider.role());
    EXPECT_FALSE(provider.studentGrade());
    EXPECT_FALSE(provider.preferredlanguage());
    EXPECT_FALSE(provider.subject(1));
}

} // namespace
