// The MCQ review over a real database file: opening on a subject, moving between questions over the
// cached id list, keeping questions up to the required total (the exam-complete dialog, the
// all-reviewed message, which question shows next), the notification's life, the combined text and
// its parser, the correction body, and what the view binds to. Saves that reach a server are in the
// integration tests.
#include "mcq/McqReviewPage.h"
#include "LogCapture.h"
#include "StoreFixture.h"
#include "dashboard/DashboardPage.h"
#include "foundation/DialogService.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "session/ThemeProvider.h"
#include "session/UserProvider.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

// Used both as the signed-in user's id and as the userid of every added question row.
constexpr qint64 kUser = 8;

// The signed-in user for a test. By default it has grade "4" and two subjects, and an empty
// language leaves the key out of the record.
struct Learner {
    QString language; // empty: no preferredlanguage at all
    std::optional<QString> grade = QStringLiteral("4");
    QStringList subjects = {"Wiskunde", "Tegnologie"};
};

class McqReviewTest : public StoreFixture {
protected:
    void TearDown() override {
        // The notifications' waits end on the next turns; let them, so no flow is left suspended.
        m_ctx->navigator().clear();
        page.reset();
        settle();
    }

    // Builds a server-style user record. Subjects fill subject1, subject2 and onward in list
    // order, and signing in again while the page is open updates it, as the labels test shows.
    void signIn(const Learner &learner) {
        QVariantMap user{{"user_id", kUser}, {"username", "leerder"}, {"role", "um_user"}};
        if (learner.grade) user.insert("studentgrade", *learner.grade);
        if (!learner.language.isEmpty()) user.insert("preferredlanguage", learner.language);
        for (int i = 0; i < learner.subjects.size(); ++i)
            user.insert(QStringLiteral("subject%1").arg(i + 1), learner.subjects.at(i));
        m_ctx->userProvider().setUser(user, QStringLiteral("learner-token"));
    }

    // One question row; the local id names it in the tests.
    void addMcq(qint64 id, const std::string &subject = "Wiskunde", const std::string &grade = "4",
                const std::string &pageType = "mcq") {
        // Raw SQL so the local id can be chosen. Each option text is its letter joined to the id,
        // so id 5 gives a5 to d5, and the correct answer is always B.
        SQLite::Statement insert(db().database(),
                                 "INSERT INTO lessonslocal (id, idonserver, lessonsubject, studentgrade, pagetype, "
                                 "lessonquestion, optiontexta, optiontextb, optiontextc, optiontextd, correctanswer, "
                                 "userid) VALUES (?, ?, ?, ?, ?, ?, 'a' || ?, 'b' || ?, 'c' || ?, 'd' || ?, 'B', ?)");
        insert.bind(1, static_cast<int64_t>(id));
        // The server id is 1000 plus the local id, so local id 5 is stored as server id 1005.
        insert.bind(2, static_cast<int64_t>(1000 + id));
        insert.bind(3, subject);
        insert.bind(4, grade);
        insert.bind(5, pageType);
        insert.bind(6, "Question " + std::to_string(id));
        // Parameters 7 to 10 are the ids appended to the four option letters.
        for (int i = 7; i <= 10; ++i)
            insert.bind(i, static_cast<int64_t>(id));
        insert.bind(11, static_cast<int64_t>(kUser));
        insert.exec();
    }
    void addMcqs(qint64 from, qint64 to, const std::string &subject = "Wiskunde", const std::string &pageType = "mcq") {
        // Both ends are included, so addMcqs(5, 7) adds three rows, all of grade "4".
        for (qint64 id = from; id <= to; ++id)
            addMcq(id, subject, "4", pageType);
    }
    int rowsOfType(const std::string &pageType) {
        // Counts rows of one pagetype across every subject and user.
        return int(db().database()
                       .execAndGet("SELECT COUNT(*) FROM lessonslocal WHERE pagetype = '" + pageType + "'")
                       .getInt64());
    }

    // The review on top of the learner's home, after its first turn (when it opens).
    void open(const QString &subject) {
        // The dashboard is placed below the review so that goBack and the exam-complete dialog
        // have a screen to return to.
        m_ctx->navigator().pushNamed(routes::kDashboard);
        page = makePage<McqReviewPage>(m_ctx.context(), subject);
        m_ctx->navigator().push(page);
        // Turns the event loop until loading ends, at most 20 times, then settles so work queued
        // after loading also runs.
        for (int turn = 0; turn < 20 && page->isLoading(); ++turn)
            QCoreApplication::processEvents();
        settle();
    }

    static void settle() {
        // A fixed five turns; a flow needing more turns would still be pending when the test
        // checks.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    // -1 when no question is shown, a value no added row uses as its id.
    qint64 currentId() const { return page->currentMcq() ? page->currentMcq()->value("id").toLongLong() : -1; }

    QStringList notifications() const { return m_notifications; }
    // Records each notification once, on the first change that shows it. Later changes with the
    // same serial, and the hiding phase, are ignored.
    void recordNotifications() {
        McqReviewPage *shown = page.get();
        // The connection has the page as its context object, so Qt drops it when the page is
        // destroyed even though the lambda captures this.
        QObject::connect(shown, &McqReviewPage::notificationChanged, shown, [this, shown] {
            if (shown->notificationVisible() && !shown->notificationHiding() &&
                shown->notificationSerial() != m_lastSerial) {
                m_lastSerial = shown->notificationSerial();
                m_notifications << shown->notificationMessage();
            }
        });
    }

    std::shared_ptr<McqReviewPage> page;
    QStringList m_notifications;
    int m_lastSerial = 0;
};

// --- Opening ---

TEST_F(McqReviewTest, OpensOnTheFirstQuestionWithTheKeptCountAndItsCombinedText) {
    signIn({.language = "English"});
    // Three mcq rows in Wiskunde, two already kept as exam, and one question in another subject.
    // Only 5 to 7 make up the list, and only the two exam rows are counted as kept.
    addMcqs(5, 7);
    addMcqs(1, 2, "Wiskunde", "exam");
    addMcq(3, "Tegnologie");
    LogCapture log;
    open("Wiskunde");

    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(page->errorMessage(), "");
    EXPECT_EQ(page->mcqIds(), (QList<qint64>{5, 6, 7}));
    EXPECT_EQ(currentId(), 5);
    EXPECT_EQ(page->currentIndex(), 0);
    EXPECT_EQ(page->keptCount(), 2);
    // 25 here; the table test further down shows 25 for every key tried.
    EXPECT_EQ(page->requiredTotal(), 25);
    // A QUESTION line and four option lines, each ending in a line feed.
    EXPECT_EQ(page->combinedText(), "QUESTION: Question 5\nA: a5\nB: b5\nC: c5\nD: d5\n");
    EXPECT_TRUE(log.contains("[LOAD_MCQ] Called for grade='4'")) << log.joined().toStdString();
    EXPECT_TRUE(log.contains("[LOAD_MCQ] Fetched 3 MCQ record IDs for subject: Wiskunde"));
    EXPECT_TRUE(page->isSimpleMode());
    EXPECT_TRUE(page->showKeptBadge());
    EXPECT_EQ(page->keptBadgeText(), "2 of 25 kept");
}

TEST_F(McqReviewTest, OpeningWithoutAQuestionToShowSaysWhyInTheLearnersLanguage) {
    struct Case {
        const char *name;
        Learner learner;
        QString subject;
        QString expected;
    };
    // Every case shows a message instead of a question. An unknown subject, or a subject or grade
    // that is not an exact match, reads as all questions kept. A missing or empty grade gets its
    // own message, and no language gives the Afrikaans text.
    const Case cases[] = {
        {"Unknown subject, Afrikaans", {.language = "Afrikaans"}, "Unknown", "Alle vrae is gehou vir hierdie vak!"},
        {"Unknown subject, no language", {.language = ""}, "Unknown", "Alle vrae is gehou vir hierdie vak!"},
        {"Unknown subject, English", {.language = "English"}, "Unknown", "All questions kept for this subject!"},
        {"subject in other case", {.language = "English"}, "wiskunde", "All questions kept for this subject!"},
        {"subject with trailing space", {.language = "English"}, "Wiskunde ", "All questions kept for this subject!"},
        {"grade with trailing space",
         {.language = "English", .grade = "4 "},
         "Wiskunde",
         "All questions kept for this subject!"},
        {"grade with a word",
         {.language = "English", .grade = "Grade 4"},
         "Wiskunde",
         "All questions kept for this subject!"},
        {"no grade, Afrikaans",
         {.language = "Afrikaans", .grade = std::nullopt},
         "Wiskunde",
         "Studentgraad nie beskikbaar nie."},
        {"no grade, English",
         {.language = "English", .grade = std::nullopt},
         "Wiskunde",
         "Student grade not available."},
        {"empty grade", {.language = "English", .grade = ""}, "Wiskunde", "Student grade not available."},
    };
    // The rows are added once; each case reopens the page on them.
    addMcqs(1, 3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The stack is emptied on each pass so open() pushes a fresh dashboard and review.
        m_ctx->navigator().clear();
        signIn(c.learner);
        open(c.subject);
        EXPECT_FALSE(page->isLoading());
        EXPECT_EQ(page->errorMessage(), c.expected);
        EXPECT_FALSE(page->hasCurrentMcq());
        EXPECT_FALSE(page->showKeptBadge());
        EXPECT_FALSE(page->canGoNext());
        EXPECT_FALSE(page->canGoPrevious());
        EXPECT_EQ(page->keptCount(), 0);
    }
    EXPECT_EQ(rowsOfType("mcq"), 3) << "nothing was kept";
}

TEST_F(McqReviewTest, ADatabaseErrorWhileLoadingIsShownAndLogged) {
    signIn({.language = "Afrikaans"});
    // Without the table the id query fails. The page shows SQLite's message after a language
    // prefix, and the log has it once.
    exec("DROP TABLE lessonslocal");
    LogCapture log;
    open("Wiskunde");
    EXPECT_EQ(page->errorMessage(), "Fout: no such table: lessonslocal");
    EXPECT_FALSE(page->isLoading());
    const QStringList lines = log.matching("Error in _loadMcqDetails: no such table: lessonslocal\n");
    EXPECT_EQ(lines.size(), 1) << log.joined().toStdString();
}

// --- Moving between questions ---

TEST_F(McqReviewTest, NextAndPreviousWalkTheCachedListAndSayWhenThereIsNoFurther) {
    signIn({.language = "Afrikaans"});
    addMcqs(1, 3);
    open("Wiskunde");
    // Recording starts after opening, so only the notifications caused by moving are seen.
    recordNotifications();
    LogCapture log;

    EXPECT_FALSE(page->canGoPrevious());
    EXPECT_TRUE(page->canGoNext());
    // Moving back from the first question stays on it, logs, and notifies.
    page->goToPrevious();
    EXPECT_EQ(currentId(), 1);
    EXPECT_TRUE(log.contains("Already on the first MCQ."));

    // An edit not saved is lost on a move, without a warning.
    page->setCombinedText("QUESTION: edited\nA: x\nB: y\nC: z\nD: w\n");
    addMcq(4); // arrives after the list was read: not part of it until it is read again
    // Two moves from question 1 reach 3. Question 4 was added after the list was read, so it is
    // never reached.
    page->goToNext();
    page->goToNext();
    EXPECT_EQ(currentId(), 3);
    EXPECT_EQ(page->currentIndex(), 2);
    // The edited text is gone, replaced by the shown question's own text.
    EXPECT_EQ(page->combinedText(), "QUESTION: Question 3\nA: a3\nB: b3\nC: c3\nD: d3\n");
    EXPECT_TRUE(page->canGoPrevious());
    EXPECT_FALSE(page->canGoNext());
    page->goToNext();
    EXPECT_EQ(currentId(), 3);
    EXPECT_TRUE(log.contains("Already on the last MCQ."));

    page->goToPrevious();
    EXPECT_EQ(currentId(), 2);
    EXPECT_EQ(page->combinedText(), "QUESTION: Question 2\nA: a2\nB: b2\nC: c2\nD: d2\n");
    // Two notifications, first then last, in the order the moves hit the ends.
    EXPECT_EQ(notifications(), (QStringList{"Hierdie is die eerste MCQ.", "Hierdie is die laaste MCQ."}));
    EXPECT_EQ(log.matching("[LOAD_MCQ] Fetched").size(), 0) << "the list is read once";
}

TEST_F(McqReviewTest, WithOneQuestionNeitherWayIsOpenAndTheEnglishTextsSaySo) {
    signIn({.language = "English"});
    addMcq(1);
    open("Wiskunde");
    recordNotifications();
    EXPECT_FALSE(page->canGoPrevious());
    EXPECT_FALSE(page->canGoNext());
    // With one question both ends coincide, so each move gives its notification: last, then first,
    // in call order.
    page->goToNext();
    page->goToPrevious();
    EXPECT_EQ(notifications(), (QStringList{"This is the last MCQ.", "This is the first MCQ."}));
}

TEST_F(McqReviewTest, AQuestionGoneFromTheDatabaseSaysContentNotFound) {
    signIn({.language = "English"});
    addMcqs(1, 2);
    open("Wiskunde");
    // Row 2 is deleted after the list was read, so the move reaches an id whose row no longer
    // exists.
    exec("DELETE FROM lessonslocal WHERE id = 2");
    page->goToNext();
    // The message is shown and no question is current.
    EXPECT_EQ(page->errorMessage(), "Content not found.");
    EXPECT_FALSE(page->hasCurrentMcq());
}

// --- Changing the subject ---

TEST_F(McqReviewTest, ChangingTheSubjectReadsItsListAndCountsAgain) {
    signIn({.language = "English"});
    addMcqs(1, 3);
    addMcqs(10, 11, "Tegnologie");
    addMcq(12, "Tegnologie", "4", "exam");
    open("Wiskunde");
    page->goToNext();
    LogCapture log;

    page->changeSubject("Wiskunde"); // the one already chosen: nothing
    EXPECT_EQ(currentId(), 2);
    // An empty name is ignored too.
    page->changeSubject("");
    EXPECT_EQ(currentId(), 2);

    page->changeSubject("Tegnologie");
    // Settled before checking, as the reload may finish on later event loop turns.
    settle();
    EXPECT_EQ(page->selectedSubject(), "Tegnologie");
    EXPECT_EQ(page->mcqIds(), (QList<qint64>{10, 11}));
    EXPECT_EQ(currentId(), 10);
    // Row 12, kept in Tegnologie, gives the count 1; Wiskunde's rows are not counted.
    EXPECT_EQ(page->keptCount(), 1);
    EXPECT_TRUE(log.contains("[LOAD_MCQ] Fetched 2 MCQ record IDs for subject: Tegnologie"));
    // The subject list comes from the user record, in slot order, and is not changed by picking
    // one.
    EXPECT_EQ(page->subjects(), (QStringList{"Wiskunde", "Tegnologie"}));
}

// --- Keeping ---

TEST_F(McqReviewTest, KeepingAMiddleQuestionShowsItsSuccessorAndTheLastShowsTheNewLast) {
    signIn({.language = "Afrikaans"});
    addMcqs(1, 4);
    open("Wiskunde");
    recordNotifications();
    page->goToNext(); // on 2, in the middle

    await(page->startKeep());
    // The kept id leaves the cached list while the index stays at 1. List {1, 2, 3, 4} at index 1
    // becomes {1, 3, 4}, so index 1 now shows question 3.
    EXPECT_EQ(page->mcqIds(), (QList<qint64>{1, 3, 4}));
    EXPECT_EQ(currentId(), 3) << "the one that followed the kept question";
    EXPECT_EQ(page->currentIndex(), 1);
    EXPECT_EQ(page->keptCount(), 1);
    EXPECT_EQ(rows("SELECT pagetype FROM lessonslocal WHERE id = 2").first().value("pagetype"), "exam");

    page->goToNext(); // on 4, the last
    await(page->startKeep());
    // On index 2, the last (question 4). Keeping it leaves {1, 3}, and the index falls back to the
    // new last, 1.
    EXPECT_EQ(page->mcqIds(), (QList<qint64>{1, 3}));
    EXPECT_EQ(currentId(), 3) << "the new last";
    EXPECT_EQ(page->currentIndex(), 1);
    EXPECT_EQ(page->keptCount(), 2);
    EXPECT_FALSE(page->isKeeping());
    EXPECT_EQ(notifications(), (QStringList{"Vraag gehou!", "Vraag gehou!"}));
    // The badge shows the kept count and the required total, worded in the learner's language.
    EXPECT_EQ(page->keptBadgeText(), "2 van 25 gehou");
}

TEST_F(McqReviewTest, KeepingTheLastRemainingQuestionBelowTheTotalSaysAllAreReviewed) {
    struct Case {
        QString language;
        QString expected;
    };
    // Two exam rows plus one mcq. Keeping the only question gives three kept, below 25, so the
    // message carries that count and no dialog opens.
    for (const Case &c : {Case{"English", "All questions reviewed! 3 questions kept for exam."},
                          Case{"Afrikaans", "Alle vrae hersien! 3 vrae gehou vir eksamen."}}) {
        SCOPED_TRACE(c.language.toStdString());
        // Each pass starts from an empty table, since the previous pass kept its question.
        exec("DELETE FROM lessonslocal");
        addMcqs(1, 2, "Wiskunde", "exam");
        addMcq(3);
        m_ctx->navigator().clear();
        signIn({.language = c.language});
        open("Wiskunde");

        await(page->startKeep());
        EXPECT_EQ(page->errorMessage(), c.expected);
        EXPECT_FALSE(page->hasCurrentMcq());
        EXPECT_FALSE(page->isLoading());
        EXPECT_FALSE(page->showKeptBadge()) << "no badge over the message once the list is empty";
        EXPECT_TRUE(m_ctx->dialogs().history().isEmpty());
        EXPECT_EQ(rowsOfType("exam"), 3);
    }
}

TEST_F(McqReviewTest, KeepingThe25thShowsTheExamCompleteDialogAtOnceWhoseOkLeavesOnlyAFreshDashboard) {
    signIn({.language = "English"});
    addMcqs(1, 24, "Wiskunde", "exam");
    // Twenty-four kept plus four mcq rows, so keeping one reaches 25.
    addMcqs(30, 33);
    open("Wiskunde");
    EXPECT_EQ(page->keptCount(), 24);
    EXPECT_FALSE(page->isComplete());

    // Started but not awaited: the task stays suspended on the dialog, so the state in between can
    // be checked.
    QCoro::Task<> keep = page->startKeep();
    // The dialog waits for its OK; the question count is reached.
    ASSERT_TRUE(m_ctx->dialogs().isOpen());
    EXPECT_EQ(m_ctx->dialogs().title(), "Exam Complete!");
    EXPECT_EQ(m_ctx->dialogs().body(), "The total exam questions have been reached for Wiskunde.\n\nPlease mark this "
                                       "subject as processed and press Synchronize on the dashboard.");
    EXPECT_FALSE(m_ctx->dialogs().dismissible());
    EXPECT_EQ(page->keptCount(), 25);
    EXPECT_TRUE(page->isComplete());
    EXPECT_EQ(rowsOfType("exam"), 25);

    // No more keeping while it waits.
    await(page->startKeep());
    EXPECT_EQ(rowsOfType("exam"), 25);
    EXPECT_EQ(m_ctx->dialogs().history().size(), 1);

    // Answering ok resumes the first task, which leaves the review.
    m_ctx->dialogs().answer("ok");
    await(std::move(keep));
    Navigator &navigator = m_ctx->navigator();
    // Depth 1: the dashboard pushed in open() and the review are both gone, replaced by a single
    // dashboard.
    ASSERT_EQ(navigator.depth(), 1);
    EXPECT_NE(navigator.top<DashboardPage>(), nullptr);
    EXPECT_FALSE(page->mounted());
    EXPECT_EQ(rowsOfType("exam"), 25);
    // The three questions not kept stay mcq.
    EXPECT_EQ(rowsOfType("mcq"), 3);
}

TEST_F(McqReviewTest, ACompletedSubjectShowsTheDialogAgainInsteadOfKeeping) {
    signIn({.language = "Afrikaans"});
    // Twenty-five already kept, so the page is complete as soon as it opens.
    addMcqs(1, 25, "Wiskunde", "exam");
    addMcq(40);
    open("Wiskunde");
    EXPECT_TRUE(page->isComplete());
    EXPECT_EQ(page->keptBadgeText(), "25 van 25 gehou");

    // The scripted answerer returns an empty answer, not ok. The dialog is closed, the keep ends,
    // and the screen stays.
    m_ctx->dialogs().setScriptedAnswerer([](const DialogSpec &) { return QString(); });
    await(page->startKeep());
    ASSERT_EQ(m_ctx->dialogs().history().size(), 1);
    const DialogSpec &shown = m_ctx->dialogs().history().first();
    EXPECT_EQ(shown.title, "Eksamen Voltooi!");
    EXPECT_EQ(shown.body, "Die totale aantal eksamen vrae is bereik vir Wiskunde.\n\nMerk asseblief hierdie vak as "
                          "verwerk en druk Sinkroniseer op die dashboard.");
    EXPECT_EQ(shown.buttons.size(), 1);
    EXPECT_EQ(shown.buttons.first().text, "OK");
    EXPECT_EQ(rowsOfType("exam"), 25);
    EXPECT_EQ(currentId(), 40) << "the question stays";
    EXPECT_TRUE(page->mounted()) << "only OK leaves the screen";
}

TEST_F(McqReviewTest, AKeepTheStoreRefusesIsNotifiedAndChangesNothing) {
    signIn({.language = "English"});
    addMcqs(1, 2);
    open("Wiskunde");
    recordNotifications();
    exec("UPDATE lessonslocal SET pagetype = 'exam' WHERE id = 1"); // kept elsewhere meanwhile
    LogCapture log;

    await(page->startKeep());
    // The row is already exam, so the store refuses the update. The error is shown and logged, and
    // the list, the current question and the count are left as they were.
    EXPECT_EQ(notifications(), (QStringList{"Error: Exception: Failed to update record"}));
    EXPECT_TRUE(log.contains("Error keeping MCQ: Exception: Failed to update record"));
    EXPECT_EQ(page->mcqIds(), (QList<qint64>{1, 2}));
    EXPECT_EQ(currentId(), 1);
    EXPECT_EQ(page->keptCount(), 0);
    EXPECT_FALSE(page->isKeeping());
}

// --- The notification ---

TEST_F(McqReviewTest, ANotificationReplacedByASecondKeepsItsFullThreeSeconds) {
    signIn({.language = "English"});
    addMcq(1);
    open("Wiskunde");
    // With sleeps held, the test moves the clock itself, and each notification's wait ends only
    // when advance passes its deadline.
    m_ctx.clock().holdSleeps(true);

    page->_showCustomNotification("first");
    const int first = page->notificationSerial();
    // The first notification shows at 0 and would end at 3000 ms. The second replaces it at 2000
    // ms, so its own three seconds run to 5000 ms.
    m_ctx.clock().advance(2000ms);
    page->_showCustomNotification("second");
    const int second = page->notificationSerial();
    EXPECT_NE(first, second);
    EXPECT_TRUE(page->notificationVisible());
    EXPECT_FALSE(page->notificationHiding()) << "replaced at once, without hiding";
    EXPECT_EQ(page->notificationMessage(), "second");

    m_ctx.clock().advance(1000ms); // the first one's three seconds end here
    EXPECT_FALSE(page->notificationHiding());
    page->notificationHidden(first); // the first one's hiding ended: not the one on screen
    EXPECT_TRUE(page->notificationVisible());
    // At 4999 ms the second notification is still showing.
    m_ctx.clock().advance(1999ms);
    EXPECT_FALSE(page->notificationHiding());
    // At 5000 ms its hiding begins.
    m_ctx.clock().advance(1ms);
    EXPECT_TRUE(page->notificationHiding());
    EXPECT_TRUE(page->notificationVisible()) << "until the view has hidden it";
    page->notificationHidden(second);
    EXPECT_FALSE(page->notificationVisible());
    // No held wait is left, so no flow stays suspended after the test.
    EXPECT_EQ(m_ctx.clock().heldSleeps(), 0);
}

TEST_F(McqReviewTest, ANotificationClosesAtOnceOnItsButtonAndGoesWithTheScreen) {
    signIn({.language = "English"});
    addMcq(1);
    open("Wiskunde");
    m_ctx.clock().holdSleeps(true);

    page->_showCustomNotification("one");
    // Closing starts the hiding at once. The notification goes only when the view reports the same
    // serial.
    page->closeNotification();
    EXPECT_TRUE(page->notificationHiding());
    page->notificationHidden(page->notificationSerial());
    EXPECT_FALSE(page->notificationVisible());

    page->_showCustomNotification("two");
    // goBack returns true and returns to the dashboard, removing the notification before its wait
    // has ended.
    EXPECT_TRUE(page->goBack());
    EXPECT_FALSE(page->notificationVisible()) << "closing the screen removes it";
    EXPECT_NE(m_ctx->navigator().top<DashboardPage>(), nullptr);
    // When its three seconds pass later, nothing changes.
    m_ctx.clock().advance(3000ms);
    EXPECT_FALSE(page->notificationHiding());
    EXPECT_FALSE(page->notificationVisible());
}

// --- The admin token and the save's own checks (no server reached) ---

TEST_F(McqReviewTest, TheTokenIsTakenOnlyOnTheTickAndASaveWithoutOneAsksForIt) {
    signIn({.language = "Afrikaans"});
    addMcq(1);
    open("Wiskunde");
    recordNotifications();

    // Typing only fills the field; saveToken copies the field into the token.
    page->setTokenFieldText("typed");
    EXPECT_EQ(page->adminToken(), "") << "typing alone takes nothing";
    // A save with no token notifies and stops.
    await(page->startSave());
    page->setTokenFieldText("");
    page->saveToken(); // an empty field gives an empty token
    await(page->startSave());
    // In order: the first save asking for a token, the empty token being saved, and the second
    // save asking again.
    EXPECT_EQ(notifications(), (QStringList{"Please enter admin token", "Token saved", "Please enter admin token"}));

    page->setTokenFieldText("admin-token");
    page->saveToken();
    EXPECT_EQ(page->adminToken(), "admin-token");
}

TEST_F(McqReviewTest, ASaveStopsAtAnUnparsableTextOrAQuestionWithoutServerId) {
    signIn({.language = "English"});
    addMcqs(1, 2);
    // Question 2 loses its server id.
    exec("UPDATE lessonslocal SET idonserver = NULL WHERE id = 2");
    open("Wiskunde");
    recordNotifications();
    page->setTokenFieldText("admin-token");
    page->saveToken();

    // No server is reached in either case (this context's server address answers nothing).
    page->setCombinedText("QUESTION: only a question\nA: a\nB: b\nC: c\n");
    await(page->startSave());
    // The move discards the broken text and shows question 2. Its text parses, but its row has no
    // server id.
    page->goToNext();
    LogCapture log;
    await(page->startSave());

    EXPECT_EQ(notifications(), (QStringList{"Token saved", "Error: Invalid MCQ format. Please check the format.",
                                            "Error: Exception: No server ID found for this MCQ"}));
    EXPECT_TRUE(log.contains("Error saving MCQ: Exception: No server ID found for this MCQ"));
    EXPECT_FALSE(page->isSaving());
}

// --- The combined text, its parser and the correction body ---

TEST(McqCombinedText, ARowGivesOneLabelledLinePerPartEachEndingInALineFeed) {
    // A null option prints empty, a missing option C prints empty too, and option E is not part of
    // the text.
    EXPECT_EQ(McqReviewPage::combinedMcqText(QVariantMap{{"lessonquestion", "2 + 2?"},
                                                         {"optiontexta", "3"},
                                                         {"optiontextb", "4"},
                                                         {"optiontextd", QVariant()},
                                                         {"optiontexte", "5"}}),
              "QUESTION: 2 + 2?\nA: 3\nB: 4\nC: \nD: \n");
}

TEST(McqCombinedText, ParsesTheFiveLabelledLinesAndNothingElse) {
    using Parsed = McqReviewPage::ParsedMcq;
    struct Case {
        const char *name;
        QString text;
        std::optional<Parsed> expected;
    };
    // The expected result shared by most cases.
    const Parsed plain{"What?", "one", "two", "three", "four"};
    // Labels must be upper case. Lines may come in any order with blank lines, spaces and CR
    // around them. A later line with the same label wins, a question never continues onto the next
    // line, and all five labels are needed, though their texts may be empty.
    const Case cases[] = {
        {"as written", "QUESTION: What?\nA: one\nB: two\nC: three\nD: four\n", plain},
        {"another order", "D: four\nB: two\nQUESTION: What?\nC: three\nA: one", plain},
        {"blank lines and spaces", "\n\n  QUESTION:   What?  \n\nA:one\n \t\nB: two\r\nC: three\n\nD: four\n\n", plain},
        {"an E line is ignored", "QUESTION: What?\nA: one\nB: two\nC: three\nD: four\nE: five\n", plain},
        {"no D line", "QUESTION: What?\nA: one\nB: two\nC: three\n", std::nullopt},
        {"a question over two lines keeps its first",
         "QUESTION: What is\nthe answer?\nA: one\nB: two\nC: three\nD: four",
         Parsed{"What is", "one", "two", "three", "four"}},
        {"a lower-case question label does not count", "question: What?\nA: one\nB: two\nC: three\nD: four",
         std::nullopt},
        {"a lower-case option label does not count", "QUESTION: What?\na: one\nB: two\nC: three\nD: four",
         std::nullopt},
        {"empty parts still parse", "QUESTION:\nA: \nB: two\nC: three\nD: four",
         Parsed{"", "", "two", "three", "four"}},
        {"a later line with the same label wins", "QUESTION: What?\nA: one\nA: uno\nB: two\nC: three\nD: four",
         Parsed{"What?", "uno", "two", "three", "four"}},
        {"the rest after the label is kept whole", "QUESTION: A: or B:?\nA: x: y\nB: two\nC: three\nD: four",
         Parsed{"A: or B:?", "x: y", "two", "three", "four"}},
        {"empty text", "", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Parsed> parsed = McqReviewPage::_parseCombinedMcq(c.text);
        // Presence must match before the values are compared.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            EXPECT_EQ(*parsed, *c.expected);
        }
    }
}

TEST(McqCorrectionBody, HasTheFortyThreeKeysInOrderWithTheParsedTextsAndTheTimeOfTheSave) {
    // The row lacks most columns, and each of those becomes a JSON null in the body.
    const QVariantMap row{{"id", qint64(12)},
                          {"daynr", qint64(3)},
                          {"lessonsubject", "Wiskunde"},
                          {"lessonquestion", "old question"},
                          {"optiontexta", "old a"},
                          {"optiontexte", "e stays"},
                          {"correctanswer", "C"},
                          {"studentgrade", "4"},
                          {"idonserver", qint64(5012)},
                          {"userid", qint64(8)},
                          {"pagetype", "mcq"},
                          {"syncfilterdate", qint64(1767225700)},
                          {"preferredlanguage", "Afrikaans"}};
    const McqReviewPage::ParsedMcq parsed{"new question", "na", "nb", "nc", "nd"};
    // A fixed time so that syncfilterdate and updated can be checked exactly.
    const QDateTime now(QDate(2026, 6, 1), QTime(10, 0, 5, 250));

    // The body is a list of key and JSON value pairs rather than a map, which is why its key order
    // can be checked.
    const auto body = McqReviewPage::correctionBody(row, parsed, now);
    QStringList keys;
    QVariantMap values;
    for (const auto &[key, value] : body) {
        keys << key;
        values.insert(key, value.toVariant());
    }
    EXPECT_EQ(keys, (QStringList{"daynr",
                                 "imagefilelocal",
                                 "startdate",
                                 "lessonpartnr",
                                 "enddate",
                                 "lessonsubject",
                                 "chapter_number",
                                 "chapter_name",
                                 "sub_chapter_number",
                                 "sub_chapter_name",
                                 "user_can_print",
                                 "soundurl",
                                 "imageurl",
                                 "soundfile",
                                 "html",
                                 "lessonpartid",
                                 "lessonstatus",
                                 "lessonquestion",
                                 "optiontexta",
                                 "optiontextb",
                                 "optiontextc",
                                 "optiontextd",
                                 "optiontexte",
                                 "optiontextf",
                                 "correctanswer",
                                 "selectedoption",
                                 "amountoflessonparts",
                                 "studentgrade",
                                 "timerequired",
                                 "imagename",
                                 "soundname",
                                 "idonserver",
                                 "userid",
                                 "pagetype",
                                 "pagenr",
                                 "section_number",
                                 "section_name",
                                 "subsection_number",
                                 "subsection_name",
                                 "preferredlanguage",
                                 "qc_problem_detected",
                                 "syncfilterdate",
                                 "updated"}));
    EXPECT_EQ(values.value("lessonquestion"), "new question");
    EXPECT_EQ(values.value("optiontexta"), "na");
    EXPECT_EQ(values.value("optiontextd"), "nd");
    // Option E is not in the parsed text, so it keeps the row's value.
    EXPECT_EQ(values.value("optiontexte"), "e stays");
    EXPECT_EQ(values.value("correctanswer"), "C");
    EXPECT_EQ(values.value("idonserver").toLongLong(), 5012);
    EXPECT_EQ(values.value("daynr").toLongLong(), 3);
    EXPECT_EQ(values.value("pagetype"), "mcq");
    EXPECT_EQ(body[keys.indexOf("html")].second, QJsonValue(QJsonValue::Null)) << "absent in the row";
    EXPECT_EQ(body[keys.indexOf("qc_problem_detected")].second, QJsonValue(QJsonValue::Null));
    EXPECT_EQ(values.value("syncfilterdate"), "2026-06-01T10:00:05.250") << "the time of the save, not the row's";
    // updated is the same time expressed in whole seconds since the epoch.
    EXPECT_EQ(body[keys.indexOf("updated")].second.toInteger(), now.toSecsSinceEpoch());
    EXPECT_FALSE(keys.contains("id")) << "the local key stays local";
}

TEST(McqRequiredTotal, TwentyFiveForEveryKeyOfTheTableAndAnyOther) {
    // The table holds 220 entries, yet every key tried here, whether listed in it or not, gives
    // 25.
    EXPECT_EQ(McqReviewPage::requiredTotalTableSize(), 220);
    const std::tuple<QString, QString, QString> keys[] = {
        {"Natural Sciences", "4", "English"},  {"Wiskunde", "R", "Afrikaans"}, {"EMS", "9", "Afrikaans"},
        {"Mathematics", "Grade 4", "English"}, {"Wiskunde", "", "Afrikaans"},  {"Unknown", "13", "Zulu"}};
    for (const auto &[subject, grade, language] : keys)
        EXPECT_EQ(McqReviewPage::_getRequiredTotalForSubject(subject, grade, language), 25);
}

// --- What the view binds to ---

TEST_F(McqReviewTest, OptionBoxesAlternateOverTheShownOnesAndTheCorrectOneIsMarkedWithoutRegardToCase) {
    signIn({.language = "English"});
    addMcqs(1, 3);
    // Question 1 has a blank option C and a lower-case answer, question 2 has an answer with no
    // matching option, and question 3 has no answer at all.
    exec("UPDATE lessonslocal SET optiontextc = '', correctanswer = 'd' WHERE id = 1");
    exec("UPDATE lessonslocal SET correctanswer = 'E' WHERE id = 2");
    exec("UPDATE lessonslocal SET correctanswer = NULL WHERE id = 3");
    open("Wiskunde");

    // One expected option box; its shade alternates 0 and 1 over the shown options only.
    auto box = [](const QString &letter, const QString &text, bool correct, int shade) {
        return QVariant(QVariantMap{{"letter", letter}, {"text", text}, {"correct", correct}, {"shade", shade}});
    };
    EXPECT_EQ(page->question(), "Question 1");
    EXPECT_EQ(page->options(),
              (QVariantList{box("A", "A. a1", false, 0), box("B", "B. b1", false, 1), box("D", "D. d1", true, 0)}));
    EXPECT_EQ(page->correctBadgeText(), "Correct: D");

    page->goToNext();
    for (const QVariant &option : page->options())
        EXPECT_FALSE(option.toMap().value("correct").toBool()) << "no option E to mark";
    // The badge shows the stored letter even with no option to mark.
    EXPECT_EQ(page->correctBadgeText(), "Correct: E");
    page->goToNext();
    // A null answer shows a question mark.
    EXPECT_EQ(page->correctBadgeText(), "Correct: ?");
}

TEST_F(McqReviewTest, LabelsFollowTheLanguageAndTheModeSwitchKeepsEverything) {
    signIn({.language = "Afrikaans"});
    addMcqs(1, 2);
    open("Wiskunde");
    QVariantMap labels = page->labels();
    EXPECT_EQ(labels.value("previous"), "Vorige");
    EXPECT_EQ(labels.value("next"), "Volgende");
    EXPECT_EQ(labels.value("keep"), "Hou Vraag");
    EXPECT_EQ(labels.value("keeping"), "Besig...");
    EXPECT_EQ(labels.value("modeAdvanced"), "Gevorderd");
    EXPECT_EQ(labels.value("keptLabel"), "Gehou: ");
    EXPECT_EQ(labels.value("noContent"), "Geen MCQ inhoud gevond nie.");
    EXPECT_EQ(labels.value("updateMcq"), "Update MCQ") << "the advanced mode's texts are English for everyone";
    EXPECT_EQ(labels.value("format"), R"(Format: QUESTION: <text>\nA: <text>\nB: <text>\nC: <text>\nD: <text>)");

    int changes = 0;
    // Counts changed signals to show that signing in again updates the open page.
    QObject::connect(page.get(), &McqReviewPage::changed, page.get(), [&changes] { ++changes; });
    signIn({.language = "English"});
    EXPECT_GT(changes, 0) << "the view follows the user";
    labels = page->labels();
    EXPECT_EQ(labels.value("modeSimple"), "Simple");
    EXPECT_EQ(labels.value("noContent"), "No MCQ content found.");
    EXPECT_EQ(labels.value("keeping"), "Keeping...");

    page->goToNext();
    page->setCombinedText("edited");
    page->setTokenFieldText("typed");
    // Switching mode keeps the question, the edited text and the token field.
    page->toggleMode();
    EXPECT_FALSE(page->isSimpleMode());
    EXPECT_EQ(currentId(), 2);
    EXPECT_EQ(page->combinedText(), "edited");
    EXPECT_EQ(page->tokenFieldText(), "typed");
    page->toggleMode();
    EXPECT_TRUE(page->isSimpleMode());

    // Toggles the theme to the opposite of the page's value, then checks that darkMode follows the
    // provider.
    m_ctx->themeProvider().toggleTheme(!page->darkMode());
    EXPECT_EQ(page->darkMode(), m_ctx->themeProvider().isDarkMode());
}

TEST_F(McqReviewTest, TheBackActionReturnsToTheDashboard) {
    signIn({.language = "English"});
    // Opened on a subject with no questions, the back action still returns to the dashboard.
    open("Unknown");
    EXPECT_TRUE(page->goBack());
    EXPECT_EQ(m_ctx->navigator().depth(), 1);
    EXPECT_NE(m_ctx->navigator().top<DashboardPage>(), nullptr);
}

} // namespace
