// The learner's home as its controller decides it: the schedule status, the last download time, the
// layout and sizes, the names and texts by language, the cards' actions, the continue-reading card
// over a real database file, and the redirect.
#include "dashboard/DashboardPage.h"
#include "LogCapture.h"
#include "TestContext.h"
#include "data/DatabaseHelper.h"
#include "data/Lesson.h"
#include "foundation/DialogService.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "login/LoginScreen.h"
#include "mcq/McqReviewPage.h"
#include "reader/ReaderPage.h"
#include "session/SyncInfoProvider.h"
#include "session/UserProvider.h"
#include "sync/LessonsSyncPage.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

// A fixed date stands in for "today" in the schedule tests, so that the results never depend on
// the machine's clock; the static functions take it as their last date argument.
const QDate kToday(2026, 6, 1);

// Builds an end date at midnight, the given number of days after kToday, wrapped to match the
// endDate parameter. For example, day(5) is 6 June 2026 at 00:00 and day(-1) is 31 May.
std::optional<QDateTime> day(int daysFromToday) { return QDateTime(kToday.addDays(daysFromToday), QTime(0, 0)); }

// The table shows the order of the rules. First, a missing active day, a missing or zero lesson
// count, or a missing end date gives "unavailable", even when the active day is past a zero count.
// Next, an active day above the lesson count means all lessons are done, whatever the end date.
// Then an end date before today means the term has ended. Otherwise the difference is the days
// left less the lessons left (total minus active). For example, active 4 of 10 with 5 days left
// gives 5 - 6 = -1, "1 day behind".
TEST(DashboardSchedule, EachRowOfTheMessageTableInBothLanguages) {
    // A named empty optional, so that rows with a missing value read as such in the table.
    const std::optional<qint64> none;
    const struct {
        const char *name;
        std::optional<qint64> activeDay, totalLessonDays;
        std::optional<QDateTime> endDate;
        const char *afrikaans, *english;
    } cases[] = {
        {"past the last lesson day", 11, 10, day(5), "Alle lesse voltooi", "All lessons completed"},
        {"past the last lesson day, no end date", 12, 10, std::nullopt, "Alle lesse voltooi", "All lessons completed"},
        {"past the last lesson day, term ended", 11, 10, day(-1), "Alle lesse voltooi", "All lessons completed"},
        {"no end date", 1, 10, std::nullopt, "Status onbeskikbaar", "Status unavailable"},
        {"no lesson days", 1, none, day(5), "Status onbeskikbaar", "Status unavailable"},
        {"zero lesson days", 1, 0, day(5), "Status onbeskikbaar", "Status unavailable"},
        {"zero lesson days, active day past it", 3, 0, day(5), "Status onbeskikbaar", "Status unavailable"},
        {"no active day", none, 10, day(5), "Status onbeskikbaar", "Status unavailable"},
        {"end date yesterday", 1, 10, day(-1), "Termyn geëindig", "Term ended"},
        {"end date today, nothing left", 10, 10, day(0), "Op skedule", "On schedule"},
        {"5 days, 5 lessons left", 5, 10, day(5), "Op skedule", "On schedule"},
        {"5 days, 6 lessons left", 4, 10, day(5), "1 dag agter", "1 day behind"},
        {"5 days, 8 lessons left", 2, 10, day(5), "3 dae agter", "3 days behind"},
        {"5 days, 4 lessons left", 6, 10, day(5), "1 dag voor", "1 day ahead"},
        {"5 days, no lessons left", 10, 10, day(5), "5 dae voor", "5 days ahead"},
        {"an end date with a time of day", 10, 10, QDateTime(kToday.addDays(2), QTime(15, 30)), "2 dae voor",
         "2 days ahead"},
        // The difference is -999 by arithmetic here, and the term has not ended.
        {"1 day, 1000 lessons left", 1, 1001, day(1), "999 dae agter", "999 days behind"},
    };
    // Every row is checked in both languages, and the trace names the row that fails.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument chooses Afrikaans (true) or English (false). The words follow the
        // count, singular "dag"/"day" for 1 and "dae"/"days" otherwise.
        EXPECT_EQ(DashboardPage::scheduleStatus(c.activeDay, c.totalLessonDays, c.endDate, kToday, true),
                  QString::fromUtf8(c.afrikaans));
        EXPECT_EQ(DashboardPage::scheduleStatus(c.activeDay, c.totalLessonDays, c.endDate, kToday, false),
                  QString::fromUtf8(c.english));
    }
    using Difference = DashboardPage::ScheduleDifference;
    // The raw difference reports an ended term as a flag rather than as a number of days. Active
    // day 2 of 10 with 5 days left gives 5 - 8 = -3. A missing end date gives no value at all.
    EXPECT_EQ(DashboardPage::scheduleDifference(1, 10, day(-1), kToday), Difference{.termEnded = true});
    EXPECT_EQ(DashboardPage::scheduleDifference(2, 10, day(5), kToday), Difference{.days = -3});
    EXPECT_EQ(DashboardPage::scheduleDifference(1, 10, std::nullopt, kToday), std::nullopt);
}

// A height below 650 is compact. The card height is (height - R) / 2 - 16, where R is 230 when
// compact and 280 otherwise, and it never goes below 120. For example, 900 gives (900 - 280) / 2 -
// 16 = 294.
TEST(DashboardLayout, CompactColumnsAndCardHeightFollowTheAvailableSpace) {
    const struct {
        qreal height;
        bool compact;
        qreal cardHeight;
    } heights[] = {
        {500, true, 120},                     // R = 270, 119 is raised to 120
        {649, true, 193.5},                   // (649 - 230) / 2 - 16
        {650, false, 169},                    // (650 - 280) / 2 - 16
        {900, false, 294},  {100, true, 120}, // R would be negative
    };
    // Each height is checked for both compactness and card height, and the height is streamed into
    // any failure message.
    for (const auto &c : heights) {
        EXPECT_EQ(DashboardPage::isCompact(c.height), c.compact) << c.height;
        EXPECT_EQ(DashboardPage::cardHeight(c.height), c.cardHeight) << c.height;
    }
    // Widths up to and including 600 give two columns, and anything wider gives four.
    EXPECT_EQ(DashboardPage::columnCount(600), 2);
    EXPECT_EQ(DashboardPage::columnCount(601), 4);
}

// The two-argument form takes its compactness from the caller rather than from the height it is
// given.
TEST(DashboardLayout, TheCardsShareTheHeightLeftBelowTheContinueCardLaidOutAsThePage) {
    // The view passes the page height less the continue card and its spacer, with the page's
    // compactness: the 230 or 280 taken off stand for the header and stats of the page as laid out.
    const struct {
        qreal pageHeight, continueBlock, cardHeight;
    } cases[] = {
        {800, 116, 186},   // (800 - 116 - 280) / 2 - 16
        {700, 116, 136},   // regular page: (584 - 280) / 2 - 16, not the compact (584 - 230) / 2 - 16
        {649, 100, 143.5}, // compact page: (549 - 230) / 2 - 16
        {600, 100, 120},   // (500 - 230) / 2 - 16 = 119, raised to 120
        {1200, 120, 384},  // (1080 - 280) / 2 - 16
    };
    // Compactness comes from the full page height, while the height passed in is what is left
    // after the continue card.
    for (const auto &c : cases) {
        const bool compact = DashboardPage::isCompact(c.pageHeight);
        // For the 700 row, 584 alone would count as compact. The page is regular, so 280 is taken
        // off: (584 - 280) / 2 - 16 = 136.
        EXPECT_EQ(DashboardPage::cardHeight(c.pageHeight - c.continueBlock, compact), c.cardHeight) << c.pageHeight;
    }
    // Without the continue card the rule is the one above.
    EXPECT_EQ(DashboardPage::cardHeight(800, false), DashboardPage::cardHeight(800));
    EXPECT_EQ(DashboardPage::cardHeight(500, true), DashboardPage::cardHeight(500));
}

// lookFor turns a grade style and the compact flag into a map of sizes. Compact shrinks the text
// sizes of Grade 10 (welcome 17 to 15, name 25 to 21), but leaves the spacing, radius and shadows
// unchanged. In every row the header shadow's offset is 0.4 times its blur (20 to 8), and the card
// blur is 0.6 times the header blur (20 to 12).
TEST(DashboardLayout, SizesFollowTheGradeAndTheCompactLayout) {
    const struct {
        const char *grade;
        bool compact;
        int welcome, name, label, value, title;
        double nameSpacing, labelSpacing, radius, headerBlur, headerOffsetY, cardBlur;
    } cases[] = {
        {"Grade 1", false, 21, 30, 13, 17, 16, 0.8, 1.3, 18, 20, 8, 12},
        {"Grade 5", true, 17, 24, 11, 14, 13, 0.6, 1.1, 17, 18, 7.2, 10.8},
        {"Grade 8", false, 18, 26, 11, 15, 14, 0.3, 0.8, 16, 16, 6.4, 9.6},
        {"Grade 10", false, 17, 25, 10, 14, 13, 0.1, 0.6, 15, 14, 5.6, 8.4},
        {"Grade 10", true, 15, 21, 10, 12, 11, 0.1, 0.6, 15, 14, 5.6, 8.4},
    };
    for (const auto &c : cases) {
        // The trace names the grade, with " compact" added when the layout is compact.
        SCOPED_TRACE(std::string(c.grade) + (c.compact ? " compact" : ""));
        // The grades are given as "Grade N" strings, which fromGrade accepts.
        const QVariantMap look = DashboardPage::lookFor(GradeAdaptiveStyle::fromGrade(c.grade), c.compact);
        EXPECT_EQ(look["welcomeSize"].toInt(), c.welcome);
        EXPECT_EQ(look["nameSize"].toInt(), c.name);
        EXPECT_EQ(look["labelSize"].toInt(), c.label);
        EXPECT_EQ(look["valueSize"].toInt(), c.value);
        EXPECT_EQ(look["titleSize"].toInt(), c.title);
        EXPECT_DOUBLE_EQ(look["nameSpacing"].toDouble(), c.nameSpacing);
        EXPECT_DOUBLE_EQ(look["labelSpacing"].toDouble(), c.labelSpacing);
        EXPECT_DOUBLE_EQ(look["radius"].toDouble(), c.radius);
        EXPECT_DOUBLE_EQ(look["headerShadow"].toMap()["blur"].toDouble(), c.headerBlur);
        EXPECT_DOUBLE_EQ(look["headerShadow"].toMap()["offsetY"].toDouble(), c.headerOffsetY);
        EXPECT_DOUBLE_EQ(look["cardShadow"].toMap()["blur"].toDouble(), c.cardBlur);
        // The expected lists are wrapped in parentheses because the commas inside braces would
        // otherwise split the macro's arguments. The spacers, the continue spacer, the image size
        // and the title gap depend only on compactness.
        EXPECT_EQ(look["spacers"].toList(), c.compact ? (QVariantList{8, 12, 16, 8}) : (QVariantList{16, 16, 24, 16}));
        EXPECT_EQ(look["continueSpacer"].toInt(), c.compact ? 12 : 16);
        EXPECT_EQ(look["imageSize"].toInt(), c.compact ? 44 : 52);
        EXPECT_EQ(look["titleGap"].toInt(), c.compact ? 8 : 12);
    }
}

// Each test gets a fresh context, with the dashboard pushed as the only page. A navigator depth of
// 1 therefore means the dashboard is alone and on top.
class DashboardController : public ::testing::Test {
protected:
    DashboardController() { t->navigator().push(page); }
    // Sets the user together with a token, so that the page under test sees a signed-in learner.
    void setUser(const QVariantMap &user) { t->userProvider().setUser(user, QStringLiteral("token")); }
    // Must be declared before page, because page's initializer calls t.context() and members are
    // built in declaration order.
    TestContext t;
    std::shared_ptr<DashboardPage> page = makePage<DashboardPage>(t.context());
};

// The table shows that only a missing or null language gives Afrikaans, and any other value, even
// "Engels", gives English. The display name is a non-empty first_name, then the username, then
// "Gebruiker" or "User". A text grade such as "Graad 3" gives its number, while a missing or
// numeric grade falls back to grade 6.
TEST_F(DashboardController, NamesTextsAndStyleFollowTheUserWithTheirFallbacks) {
    // A QVariant holding nullptr, as opposed to a key that is absent from the map.
    const QVariant null = QVariant::fromValue(nullptr);
    const struct {
        const char *name;
        QVariantMap user;
        bool afrikaans;
        QString displayName;
        GradeAdaptiveStyle style;
    } cases[] = {
        {"no language, no names, no grade",
         {{"user_id", qint64(1)}},
         true,
         "Gebruiker",
         GradeAdaptiveStyle::fromGrade("6")},
        {"English, no names", {{"preferredlanguage", "English"}}, false, "User", GradeAdaptiveStyle::fromGrade("6")},
        {"any other language",
         {{"preferredlanguage", "Engels"}, {"username", "sipho4"}},
         false,
         "sipho4",
         GradeAdaptiveStyle::fromGrade("6")},
        {"a null language",
         {{"preferredlanguage", null}, {"first_name", "Anna"}},
         true,
         "Anna",
         GradeAdaptiveStyle::fromGrade("6")},
        {"empty first name",
         {{"first_name", ""}, {"username", "anna7"}, {"studentgrade", "Graad 3"}},
         true,
         "anna7",
         GradeAdaptiveStyle::fromGrade("3")},
        {"first name",
         {{"first_name", "Thandi"}, {"username", "t"}, {"preferredlanguage", "English"}, {"studentgrade", "10"}},
         false,
         "Thandi",
         GradeAdaptiveStyle::fromGrade("10")},
        {"a number as grade", {{"studentgrade", qint64(2)}}, true, "Gebruiker", GradeAdaptiveStyle::fromGrade("6")},
    };
    // The same page instance is reused while the user changes, so each value must follow the
    // provider's current user.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setUser(c.user);
        EXPECT_EQ(page->afrikaans(), c.afrikaans);
        EXPECT_EQ(page->displayName(), c.displayName);
        EXPECT_EQ(page->style(), c.style);
        // The status label stays "STATUS" in both languages, and so does the first card's title,
        // "Download".
        EXPECT_EQ(page->welcomeText(), c.afrikaans ? "Welkom," : "Welcome,");
        EXPECT_EQ(page->statusLabel(), "STATUS");
        EXPECT_EQ(page->lastSyncLabel(), c.afrikaans ? "LAASTE SINK" : "LAST SYNC");
        QStringList titles;
        for (const DashboardPage::DashboardItem &item : page->items())
            titles << item.title;
        EXPECT_EQ(titles, c.afrikaans ? QStringList({"Download", "Oplaai", "MCQ Hersiening", "Teken uit"})
                                      : QStringList({"Download", "Upload", "MCQ Review", "Log Out"}));
    }
    // The image paths are checked once, after the loop, since the language never changes them.
    QStringList images;
    for (const DashboardPage::DashboardItem &item : page->items())
        images << item.imagePath;
    EXPECT_EQ(images, (QStringList{"assets/images/Synchronize.png", "assets/images/Books.png",
                                   "assets/images/Lessons.png", "assets/images/out.png"}));
}

// The first subject is returned as it is, even when it is empty. A missing or null subject1, or no
// user at all, gives "Unknown".
TEST_F(DashboardController, TheMcqReviewSubjectIsTheFirstSubjectOrUnknown) {
    const struct {
        const char *name;
        std::optional<QVariantMap> user;
        QString subject;
    } cases[] = {
        {"first subject", QVariantMap{{"subject1", "Wiskunde"}, {"subject2", "Engels"}}, "Wiskunde"},
        {"empty first subject", QVariantMap{{"subject1", ""}, {"subject2", "Engels"}}, ""},
        {"no first subject", QVariantMap{{"subject2", "Engels"}}, "Unknown"},
        {"a null first subject", QVariantMap{{"subject1", QVariant::fromValue(nullptr)}}, "Unknown"},
        {"no user", std::nullopt, "Unknown"},
    };
    for (const auto &c : cases) {
        // A user of nullopt, with no token, simulates a signed-out provider.
        t->userProvider().setUser(c.user, std::nullopt);
        EXPECT_EQ(DashboardPage::mcqReviewSubject(t->userProvider()), c.subject) << c.name;
    }
}

// The status reads today from the context's clock, so moving the clock alone changes it. With
// active day 5 of 12 and the end on June 10, June 1 has 9 days for 7 lessons, giving +2. June 9
// has 1 day for 7 lessons, giving -6, which shows the active day stays at 5 as the clock moves.
TEST_F(DashboardController, TheStatusIsForTodayByTheContextsClock) {
    setUser({{"preferredlanguage", "English"}});
    t.clock().setToday(QDate(2026, 6, 1));
    t->userProvider().initializeDayTracker(5, QStringLiteral("2026-06-10"), 12);
    EXPECT_EQ(page->statusText(), "2 days ahead"); // 9 days, 7 lessons left
    t.clock().setToday(QDate(2026, 6, 9));
    EXPECT_EQ(page->statusText(), "6 days behind");
    t.clock().setToday(QDate(2026, 6, 11));
    EXPECT_EQ(page->statusText(), "Term ended");
    // An end date that does not parse counts as no end date.
    t->userProvider().initializeDayTracker(5, QStringLiteral("not a date"), 12);
    EXPECT_EQ(page->statusText(), "Status unavailable");
}

// An absent, empty, unparseable or impossible (month 13) stamp shows a dash. Valid stamps show the
// day, the short month, the year and hh:mm. The seconds are cut off, not rounded, so 18:05:59
// shows 18:05. Afrikaans month abbreviations end in a dot ("Des."), while English ones ("Dec") do
// not.
TEST_F(DashboardController, LastSyncShowsTheCompletionTrackInLocalTimeOrADash) {
    const struct {
        std::optional<QString> stored;
        const char *afrikaans, *english;
    } cases[] = {
        {std::nullopt, "-", "-"},
        {"", "-", "-"},
        {"yesterday", "-", "-"},
        {"2026-13-01T10:00:00", "-", "-"},
        {"2026-06-01T09:30:12.345", "1 Jun. 2026, 09:30", "1 Jun 2026, 09:30"},
        {"2026-12-15T18:05:59", "15 Des. 2026, 18:05", "15 Dec 2026, 18:05"},
    };
    for (const auto &c : cases) {
        // The text is used only to label a failing expectation.
        const QString stored = c.stored.value_or("<none>");
        EXPECT_EQ(DashboardPage::lastSyncDisplay(c.stored, true), c.afrikaans) << stored.toStdString();
        EXPECT_EQ(DashboardPage::lastSyncDisplay(c.stored, false), c.english) << stored.toStdString();
    }

    // The page reads the completion track, never the cursor, and hears of a new one.
    setUser({{"preferredlanguage", "English"}});
    // Counts changed over both upserts below, the cursor's included. The total of 2 shows that the
    // cursor track also notifies the page, even though its text ignores it.
    QSignalSpy changed(page.get(), &DashboardPage::changed);
    // The lessons cursor track holds a value the page does not display, so the text stays a dash.
    t->syncInfoProvider().upsertSyncTrack({SyncInfoProvider::kLessonsSync, QStringLiteral("1780000000")});
    EXPECT_EQ(page->lastSyncText(), "-");
    t->syncInfoProvider().upsertSyncTrack(
        {SyncInfoProvider::kLessonsSyncCompletedAt, QStringLiteral("2026-06-01T09:30:12.345")});
    EXPECT_EQ(page->lastSyncText(), "1 Jun 2026, 09:30");
    EXPECT_EQ(changed.count(), 2);
    // A completion track with no value brings the dash back.
    t->syncInfoProvider().upsertSyncTrack({SyncInfoProvider::kLessonsSyncCompletedAt, std::nullopt});
    EXPECT_EQ(page->lastSyncText(), "-");
}

// The cards are, in order: Download (the sync page), Upload (a sign-in dialog), MCQ Review (the
// review page with the first subject) and Log Out (a confirmation). A tap does nothing while the
// dashboard is covered, while the upload dialog is open, while a sign-out runs, or when the index
// is out of range.
TEST_F(DashboardController, EachCardStartsItsFlowFromTheShownDashboardOnly) {
    setUser({{"username", "anna7"}, {"subject1", "Wiskunde"}});
    page->tapItem(2);
    ASSERT_EQ(t->navigator().depth(), 2);
    ASSERT_NE(t->navigator().top<McqReviewPage>(), nullptr);
    EXPECT_EQ(t->navigator().top<McqReviewPage>()->selectedSubject(), "Wiskunde");
    // Popping puts the dashboard back on top for the taps that follow.
    t->navigator().pop();

    // Upload opens its sign-in dialog over the dashboard, which then starts nothing else.
    page->tapItem(1);
    EXPECT_TRUE(page->uploadSignInOpen());
    EXPECT_EQ(t->navigator().depth(), 1);
    page->tapItem(0);
    page->tapItem(3);
    EXPECT_EQ(t->navigator().depth(), 1);
    EXPECT_TRUE(t->dialogs().history().isEmpty());
    page->cancelUploadSignIn();
    EXPECT_FALSE(page->uploadSignInOpen());

    // Log Out asks first.
    t->dialogs().setScriptedAnswerer([](const DialogSpec &) { return QStringLiteral("no"); });
    page->tapItem(3);
    // Runs pending events before the dialog history and the login state are read.
    QCoreApplication::processEvents();
    ASSERT_EQ(t->dialogs().history().size(), 1);
    // The title is in Afrikaans because this user has no preferredlanguage.
    EXPECT_EQ(t->dialogs().history()[0].title, "Teken uit?");
    EXPECT_TRUE(t->userProvider().isLoggedIn());

    // Indices just past either end of the four cards are ignored, and the dashboard stays alone on
    // top.
    for (int index : {4, -1}) {
        page->tapItem(index);
        EXPECT_EQ(t->navigator().depth(), 1) << index;
        EXPECT_EQ(t->navigator().top<DashboardPage>(), page.get());
    }
    page->tapItem(0);
    EXPECT_EQ(t->navigator().depth(), 2);
    EXPECT_NE(t->navigator().top<LessonsSyncPage>(), nullptr);
    // The sync page now covers the dashboard, so neither tap pushes a page nor opens the upload
    // dialog.
    page->tapItem(0);
    page->tapItem(1);
    EXPECT_EQ(t->navigator().depth(), 2) << "a covered dashboard opens nothing more";
    EXPECT_FALSE(page->uploadSignInOpen());
    t->navigator().pop();

    // Nothing starts while a sign-out runs.
    QSignalSpy changed(page.get(), &DashboardPage::changed);
    // Setting the same value twice emits changed only once, so the signal fires only on an actual
    // change.
    page->setLoggingOut(true);
    page->setLoggingOut(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(page->isLoggingOut());
    // While a sign-out runs, neither Download nor Upload starts.
    page->tapItem(0);
    page->tapItem(1);
    EXPECT_EQ(t->navigator().depth(), 1);
    EXPECT_FALSE(page->uploadSignInOpen());
}

// Replacing the whole stack with the login route removes the dashboard, and its upload sign-in
// dialog closes with it.
TEST_F(DashboardController, TheUploadSignInDialogClosesWithItsScreen) {
    setUser({{"username", "anna7"}});
    page->openUpload();
    ASSERT_TRUE(page->uploadSignInOpen());
    t->navigator().replaceAllNamed(routes::kLogin);
    EXPECT_FALSE(page->uploadSignInOpen());
}

// Losing the user while a sign-out runs leaves the page where it is. Otherwise, the redirect to
// login waits for the event loop, then replaces the whole stack and unmounts the dashboard.
TEST_F(DashboardController, WithoutAUserItRedirectsAfterTheFrameUnlessASignOutRuns) {
    setUser({{"username", "anna7"}});
    page->setLoggingOut(true);
    t->userProvider().clearUser();
    QCoreApplication::processEvents();
    EXPECT_EQ(t->navigator().top<DashboardPage>(), page.get()) << "the sign-out leaves by its own way";

    page->setLoggingOut(false);
    // An empty user map counts as no user, just as clearing the user does.
    t->userProvider().setUser(QVariantMap(), std::nullopt);
    EXPECT_FALSE(page->hasUser());
    EXPECT_EQ(t->navigator().top<DashboardPage>(), page.get()) << "not before the spinner's frame";
    // Only after events run does the login screen replace the stack, leaving depth 1.
    QCoreApplication::processEvents();
    EXPECT_NE(t->navigator().top<LoginScreen>(), nullptr);
    EXPECT_EQ(t->navigator().depth(), 1);
    EXPECT_FALSE(page->mounted());
}

// A lesson page of grade 10 as the download stores it (no preferredlanguage).
QVariantMap lessonPage(qint64 idOnServer, const QString &subject, qint64 day, qint64 part,
                       const QString &chapter = QString(), const QString &section = QString()) {
    // Every column starts as null, so the row has the full key set that the database expects, and
    // absent names stay null.
    QVariantMap row;
    for (const QString &key : Lesson::rowKeys())
        row.insert(key, QVariant());
    row["idonserver"] = idOnServer;
    // The user id 4 matches the learner's user_id in ContinueCard and the id given to
    // saveReadingPosition.
    row["userid"] = qint64(4);
    row["studentgrade"] = "10";
    row["lessonsubject"] = subject;
    row["pagetype"] = "lesson";
    row["daynr"] = day;
    row["lessonpartnr"] = part;
    row["syncfilterdate"] = qint64(100);
    row["html"] = "<h2>" + subject + "</h2><p>Day " + QString::number(day) + "</p>";
    // Chapter and section are set only when they are given, so rows without them keep nulls rather
    // than empty strings.
    if (!chapter.isEmpty()) row["chapter_name"] = chapter;
    if (!section.isEmpty()) row["section_name"] = section;
    return row;
}

// The continue-reading card over a real database file: the dashboard on the stack of a learner of
// grade 10 whose first subject is Mathematics; the reader's route records what it was opened on.
class ContinueCard : public ::testing::Test {
protected:
    // The learner is set before the page is pushed. The reader route is registered before any test
    // opens it.
    ContinueCard() {
        setLearner("English");
        // Each opening of the reader records its argument and builds a real ReaderPage. An empty
        // argument means the reader was opened without a part, as happens in readInTheReader and
        // for the contents.
        t->navigator().registerRoute(routes::kReader, [this](const QString &openOn) {
            readerOpenedOn << openOn;
            return makePage<ReaderPage>(t.context(), openOn);
        });
        t->navigator().push(page);
    }
    void setLearner(const QString &language) {
        // Two subjects are set, and subject1 decides which subject the continue card starts on.
        t->userProvider().setUser(QVariantMap{{"user_id", qint64(4)},
                                              {"username", "learner.en10"},
                                              {"studentgrade", "10"},
                                              {"preferredlanguage", language},
                                              {"subject1", "Mathematics"},
                                              {"subject2", "Afrikaans EAT"}},
                                  QStringLiteral("token"));
    }
    // What a download stores: two subjects, the second one's pages written first, and the day's
    // parts out of order, with and without chapter and section names.
    void download() {
        // The second subject and part 2 are written first, so the choice of day 1, part 1 of
        // Mathematics cannot come from insertion order.
        t->database().batchUpsertLessons({
            lessonPage(301, "Afrikaans EAT", 1, 1),
            lessonPage(112, "Mathematics", 1, 2, "Chapter 1: Foundations", "Part 2"),
            lessonPage(111, "Mathematics", 1, 1, "Chapter 1: Foundations", "Part 1"),
            lessonPage(121, "Mathematics", 2, 1),
            lessonPage(321, "Afrikaans EAT", 3, 2, QString(), "Deel 2"),
        });
        // The download completes: its time is a sync track.
        t->syncInfoProvider().upsertSyncTrack(
            {SyncInfoProvider::kLessonsSyncCompletedAt, QStringLiteral("2026-06-01T09:30:00")});
    }
    // The reader opened on top reads a part; closing it uncovers the dashboard.
    void readInTheReader(qint64 idOnServer) {
        t->navigator().pushNamed(routes::kReader, QString());
        // The position is saved while the reader covers the dashboard. Popping then uncovers the
        // dashboard, which shows the saved part.
        t->database().saveReadingPosition(4, idOnServer);
        t->navigator().pop();
    }
    TestContext t;
    QStringList readerOpenedOn;
    // Built after t, whose context it needs.
    std::shared_ptr<DashboardPage> page = makePage<DashboardPage>(t.context());
};

// With nothing stored, the card's name is its title, ": ", and the no-lessons text, and its place
// is empty. Only the download action opens anything.
TEST_F(ContinueCard, WithNoLessonsItSaysSoInTheUsersLanguageAndOffersOnlyTheDownload) {
    const struct {
        const char *language, *title, *lessons, *noLessons, *download;
    } languages[] = {
        {"English", "Continue reading", "Lessons", "No lessons downloaded yet", "Download lessons"},
        {"Afrikaans", "Lees verder", "Lesse", "Nog geen lesse afgelaai nie", "Laai lesse af"},
    };
    for (const auto &language : languages) {
        SCOPED_TRACE(language.language);
        // The language is switched on the same page, and the texts must follow it.
        setLearner(language.language);
        EXPECT_FALSE(page->hasLessons());
        const QVariantMap texts = page->continueTexts();
        EXPECT_EQ(texts["title"].toString(), language.title);
        EXPECT_EQ(texts["lessons"].toString(), language.lessons);
        EXPECT_EQ(texts["noLessons"].toString(), language.noLessons);
        EXPECT_EQ(texts["download"].toString(), language.download);
        EXPECT_EQ(page->continueName(), QString(language.title) + ": " + language.noLessons);
        EXPECT_EQ(page->continuePlace(), "");

        page->continueReading();
        page->openLessons();
        EXPECT_EQ(t->navigator().depth(), 1) << "nothing to read";
        page->downloadLessons();
        ASSERT_EQ(t->navigator().depth(), 2);
        EXPECT_NE(t->navigator().top<LessonsSyncPage>(), nullptr);
        t->navigator().pop();
    }
    // The reader was never opened in either language.
    EXPECT_TRUE(readerOpenedOn.isEmpty());
}

// With no saved position, the card picks the first subject's earliest day and part, id 111. The
// place joins the subject, the day and the part with " · ", and the detail joins only the chapter
// and section names that are present.
TEST_F(ContinueCard, AfterADownloadItOpensTheFirstPartOfTheFirstSubjectThenThePartLastRead) {
    QSignalSpy changed(page.get(), &DashboardPage::changed);
    download();
    // The completed download's notification reads the place again, while the dashboard is on top.
    ASSERT_TRUE(page->hasLessons());
    EXPECT_GE(changed.count(), 1);
    // continueEntry is dereferenced only after hasLessons has been asserted.
    EXPECT_EQ(page->continueEntry()->idOnServer, 111) << "subject1 first, day 1 part 1 first";
    EXPECT_EQ(page->continuePlace(), "Mathematics · Day 1 · Part 1");
    EXPECT_EQ(page->continueDetail(), "Chapter 1: Foundations · Part 1");
    EXPECT_EQ(page->continueName(), "Continue reading: Mathematics · Day 1 · Part 1");

    // The reader closes on a part of the other subject: the uncovered dashboard continues there.
    readInTheReader(321);
    ASSERT_TRUE(page->hasLessons());
    EXPECT_EQ(page->continueEntry()->idOnServer, 321);
    EXPECT_EQ(page->continuePlace(), "Afrikaans EAT · Day 3 · Part 2");
    EXPECT_EQ(page->continueDetail(), "Deel 2") << "only the names present";
    // Switching the language relabels Day/Part as Dag/Deel, while the subject and stored names
    // stay the same.
    setLearner("Afrikaans");
    EXPECT_EQ(page->continuePlace(), "Afrikaans EAT · Dag 3 · Deel 2");
    EXPECT_EQ(page->continueName(), "Lees verder: Afrikaans EAT · Dag 3 · Deel 2");

    // The card opens the reader on that part, and the action opens the contents.
    page->continueReading();
    ASSERT_NE(t->navigator().top<ReaderPage>(), nullptr);
    t->navigator().pop();
    page->openLessons();
    ASSERT_NE(t->navigator().top<ReaderPage>(), nullptr);
    EXPECT_EQ(readerOpenedOn, (QStringList{"", "321", ""}));
    // A covered dashboard opens nothing more.
    page->continueReading();
    page->openLessons();
    page->downloadLessons();
    EXPECT_EQ(t->navigator().depth(), 2);
    t->navigator().pop();

    // The last part read again, without a chapter: the place moves with it.
    readInTheReader(121);
    EXPECT_EQ(page->continuePlace(), "Mathematics · Dag 2 · Deel 1");
    EXPECT_EQ(page->continueDetail(), "");
}

// A null day is named "Other" or "Ander" in place of "Day N", and a null part is left out of the
// place. The reader, opened from the card, shows the same title.
TEST_F(ContinueCard, APageWithoutADayOrPartIsNamedAsTheReaderNamesIt) {
    // A page the server sent without a day or a part number (stored as null).
    const struct {
        const char *language;
        qint64 day, part;
        const char *place;
    } cases[] = {
        {"English", 0, 0, "Mathematics · Other"},          {"Afrikaans", 0, 0, "Mathematics · Ander"},
        {"English", 0, 2, "Mathematics · Other · Part 2"}, {"Afrikaans", 0, 2, "Mathematics · Ander · Deel 2"},
        {"English", 3, 0, "Mathematics · Day 3"},          {"Afrikaans", 3, 0, "Mathematics · Dag 3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " day " + std::to_string(c.day) + " part " + std::to_string(c.part));
        setLearner(c.language);
        QVariantMap row = lessonPage(501, "Mathematics", c.day, c.part);
        // Zero in the table stands for a null value, which is written as an empty QVariant.
        if (c.day == 0) row["daynr"] = QVariant();
        if (c.part == 0) row["lessonpartnr"] = QVariant();
        // Every case uses id 501, and each case expects the place built from its own row.
        t->database().batchUpsertLessons({row});
        readInTheReader(501);
        ASSERT_TRUE(page->hasLessons());
        ASSERT_EQ(page->continueEntry()->idOnServer, 501);
        EXPECT_EQ(page->continuePlace(), QString::fromUtf8(c.place));

        // The reader opened from the card shows the same name.
        page->continueReading();
        const ReaderPage *reader = t->navigator().top<ReaderPage>();
        ASSERT_NE(reader, nullptr);
        // The reader opens on the part the card shows, and not on the contents.
        EXPECT_EQ(reader->currentId(), 501);
        EXPECT_EQ(reader->currentTitle(), QString::fromUtf8(c.place));
        t->navigator().pop();
    }
}

// Wiping the data removes the saved reading position along with the lessons. A fresh download then
// starts again at 111, not at 112.
TEST_F(ContinueCard, AfterAWipeItIsBackToNoLessons) {
    download();
    readInTheReader(112);
    ASSERT_EQ(page->continueEntry()->idOnServer, 112);

    // As the sign-in screen's reset does it: the file, then the sync tracks in memory.
    t->database().nukeAllUserData();
    t->syncInfoProvider().clearSyncInfo();
    // After the file and the in-memory tracks are cleared, the card is back to the empty state.
    EXPECT_FALSE(page->hasLessons());
    EXPECT_EQ(page->continueName(), "Continue reading: No lessons downloaded yet");

    // Downloaded again, reading starts over: the wipe took the old position with it.
    download();
    ASSERT_TRUE(page->hasLessons());
    EXPECT_EQ(page->continueEntry()->idOnServer, 111);
}

// With the lessons table dropped, reading fails. The card shows the empty state, and the error is
// logged exactly once, with its SQLite message.
TEST_F(ContinueCard, AFailedReadIsLoggedAndShowsTheEmptyCard) {
    download();
    ASSERT_TRUE(page->hasLessons());
    // Runs raw SQL on the underlying SQLite handle to make the next read fail.
    t->database().database().exec("DROP TABLE lessonslocal");
    // The capture starts after the drop, so it holds only the log from the read below.
    LogCapture log;
    // A sync track change prompts the page to read the lessons again, and this time the read hits
    // the dropped table.
    t->syncInfoProvider().upsertSyncTrack({SyncInfoProvider::kLessonsSync, QStringLiteral("1780000000")});
    EXPECT_FALSE(page->hasLessons());
    EXPECT_EQ(page->continuePlace(), "");
    const QStringList lines = log.matching("DashboardPage: Error reading where reading goes on: ");
    ASSERT_EQ(lines.size(), 1) << log.joined().toStdString();
    EXPECT_TRUE(lines[0].contains("no such table")) << lines[0].toStdString();
}

} // namespace
