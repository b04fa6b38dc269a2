// The MCQ review offscreen, over questions seeded in the learner's database: the option boxes of a
// question, the Previous and Next buttons, the kept badge, the keyboard (arrows, Enter and Esc, and
// the text fields that keep them), the notification, and the exam-complete dialog that only its
// button closes.
#include "UiHarness.h"
#include "dashboard/DashboardPage.h"
#include "data/DatabaseHelper.h"
#include "foundation/DialogService.h"
#include "foundation/Routes.h"
#include "mcq/McqReviewPage.h"
#include "session/ThemeProvider.h"
#include "session/UserProvider.h"

#include <QAccessible>
#include <SQLiteCpp/SQLiteCpp.h>

namespace {

const QString kSubject = QStringLiteral("Mathematics");

QVariantMap learner(const QString &language) {
    return {{"user_id", qint64(4)}, {"username", "learner.en10"}, {"first_name", "Thandi"},
            {"role", "um_user"},    {"studentgrade", "10"},       {"preferredlanguage", language},
            {"subject1", kSubject}, {"subject2", "Geography"}};
}

struct Question {
    QString question = QStringLiteral("What is 2 + 2?");
    QString a = QStringLiteral("4"), b = QStringLiteral("5"), c = QStringLiteral("6"), d = QStringLiteral("7");
    QString correct = QStringLiteral("A");
    QString pageType = QStringLiteral("mcq");
};

class McqReviewView : public ui::Harness {
protected:
    AppContext &app() { return context().context(); }

    void addQuestion(const Question &q, const QString &subject = kSubject) {
        SQLite::Statement insert(app().database().database(),
                                 "INSERT INTO lessonslocal (idonserver, lessonsubject, studentgrade, pagetype, "
                                 "lessonquestion, optiontexta, optiontextb, optiontextc, optiontextd, correctanswer, "
                                 "preferredlanguage) VALUES (?, ?, '10', ?, ?, ?, ?, ?, ?, ?, 'English')");
        insert.bind(1, static_cast<int64_t>(++m_serverId));
        insert.bind(2, subject.toStdString());
        insert.bind(3, q.pageType.toStdString());
        insert.bind(4, q.question.toStdString());
        insert.bind(5, q.a.toStdString());
        insert.bind(6, q.b.toStdString());
        insert.bind(7, q.c.toStdString());
        insert.bind(8, q.d.toStdString());
        insert.bind(9, q.correct.toStdString());
        insert.exec();
    }
    void addQuestions(int count, const QString &pageType = QStringLiteral("mcq")) {
        for (int i = 0; i < count; ++i) {
            Question q;
            q.question = "Question " + QString::number(m_serverId + 1);
            q.pageType = pageType;
            addQuestion(q);
        }
    }
    int examRows() {
        return app()
            .database()
            .database()
            .execAndGet("SELECT COUNT(*) FROM lessonslocal WHERE pagetype = 'exam'")
            .getInt();
    }

    // The learner's dashboard, then the review on her first subject as the dashboard opens it.
    McqReviewPage *openReview(const QString &language = QStringLiteral("English")) {
        if (!m_window) {
            app().userProvider().setUser(learner(language), QStringLiteral("token-1"));
            start("/dashboard");
            EXPECT_TRUE(waitFor([&] { return app().navigator().top<DashboardPage>() && pageItem(); }));
        }
        app().navigator().pushNamed(routes::kMcqReview, kSubject);
        McqReviewPage *page = review();
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(waitFor([&] { return page && !page->isLoading() && item("mcqReviewScreen") && shown(); }));
        return page;
    }
    McqReviewPage *review() { return app().navigator().top<McqReviewPage>(); }
    // A window short enough for either body to scroll.
    void shortenWindow() {
        QQuickItem *screen = item("mcqReviewScreen");
        const qreal tall = screen->height();
        m_window->setHeight(400);
        ASSERT_TRUE(waitFor([&] { return screen->height() < tall; }));
    }
    // The view of the page on top is the review's.
    bool shown() { return pageItem() && pageItem()->objectName() == "mcqReviewScreen"; }
    bool backOnDashboard() { return app().navigator().top<DashboardPage>() != nullptr; }

    QString text(const QString &name) { return item(name)->property("text").toString(); }
    bool visible(const QString &name) {
        QQuickItem *it = item(name);
        return it && it->isVisible();
    }
    bool enabled(const QString &name) { return item(name)->isEnabled(); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(m_window, k, modifiers); }
    void type(const QString &text) {
        for (QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }
    QString accessibleName(QQuickItem *it) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(it);
        return iface ? iface->text(QAccessible::Name) : QString("<no interface>");
    }
    // The option boxes on screen, in order.
    QList<QQuickItem *> optionBoxes() {
        QList<QQuickItem *> boxes;
        for (int i = 0; QQuickItem *box = item("mcqOption_" + QString::number(i)); ++i)
            if (box->isVisible()) boxes << box;
        return boxes;
    }

private:
    qint64 m_serverId = 1000;
};

TEST_F(McqReviewView, OptionBoxesShowThePresentOptionsInAlternatingShadesAndMarkTheCorrectOne) {
    const struct {
        const char *name;
        QString c, correct;
        QStringList texts;
        int marked; // the box with the green bar, -1 for none
    } cases[] = {
        {"all four, A correct", "6", "A", {"A. 4", "B. 5", "C. 6", "D. 7"}, 0},
        {"C missing, lower-case b", "", "b", {"A. 4", "B. 5", "D. 7"}, 1},
        {"D after a missing C", "", "D", {"A. 4", "B. 5", "D. 7"}, 2},
        {"a letter without an option", "6", "E", {"A. 4", "B. 5", "C. 6", "D. 7"}, -1},
        {"the missing option's letter", "", "C", {"A. 4", "B. 5", "D. 7"}, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        app().database().database().exec("DELETE FROM lessonslocal");
        Question q;
        q.question = "<b>What</b> is 2 + 2?";
        q.c = c.c;
        q.correct = c.correct;
        addQuestion(q);
        openReview();
        ASSERT_TRUE(visible("mcqQuestion"));
        EXPECT_EQ(text("mcqQuestion"), "<b>What</b> is 2 + 2?");
        EXPECT_EQ(item("mcqQuestion")->property("textFormat").toInt(), int(Qt::PlainText));
        EXPECT_EQ(item("mcqQuestion")->property("font").value<QFont>().pixelSize(), 22);

        const QList<QQuickItem *> boxes = optionBoxes();
        ASSERT_EQ(boxes.size(), c.texts.size());
        for (int i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(i);
            QQuickItem *label = item("mcqOptionText_" + QString::number(i));
            EXPECT_EQ(label->property("text").toString(), c.texts[i]);
            EXPECT_EQ(label->property("textFormat").toInt(), int(Qt::PlainText));
            EXPECT_EQ(label->property("font").value<QFont>().pixelSize(), 18);
            EXPECT_EQ(item("mcqOptionBar_" + QString::number(i))->isVisible(), i == c.marked);
            // First and third in one shade, second and fourth in the other.
            const QColor shade = boxes[i]->property("color").value<QColor>();
            EXPECT_EQ(shade, boxes[i % 2]->property("color").value<QColor>());
            if (i % 2) {
                EXPECT_NE(shade, boxes[0]->property("color").value<QColor>());
            }
        }
        app().navigator().pop();
        ASSERT_TRUE(waitFor([&] { return backOnDashboard(); }));
    }
}

TEST_F(McqReviewView, PreviousAndNextAreEnabledOnlyWhereAMoveIsPossibleAndTheArrowsMove) {
    addQuestion(Question{});
    McqReviewPage *page = openReview();
    EXPECT_FALSE(enabled("mcqPreviousButton")) << "one question: neither way";
    EXPECT_FALSE(enabled("mcqNextButton"));
    EXPECT_LT(item("mcqNextButton")->opacity(), 1.0) << "disabled buttons are faded";
    app().navigator().pop();
    ASSERT_TRUE(waitFor([&] { return backOnDashboard(); }));

    addQuestions(2);
    page = openReview();
    const struct {
        int index;
        bool previous, next;
    } positions[] = {{0, false, true}, {1, true, true}, {2, true, false}};
    for (const auto &at : positions) {
        SCOPED_TRACE(at.index);
        ASSERT_TRUE(waitFor([&] { return !page->isLoading() && page->currentIndex() == at.index; }));
        EXPECT_EQ(enabled("mcqPreviousButton"), at.previous);
        EXPECT_EQ(enabled("mcqNextButton"), at.next);
        EXPECT_EQ(item("mcqPreviousButton")->opacity() == 1.0, at.previous);
        key(Qt::Key_Right);
    }
    // Right on the last stays there; Left moves back.
    ASSERT_TRUE(waitFor([&] { return !page->isLoading(); }));
    EXPECT_EQ(page->currentIndex(), 2);
    key(Qt::Key_Left);
    EXPECT_TRUE(waitFor([&] { return !page->isLoading() && page->currentIndex() == 1; }));
}

TEST_F(McqReviewView, TheKeptBadgeShowsWithAQuestionAndHidesWhenTheLastIsKept) {
    addQuestion(Question{});
    McqReviewPage *page = openReview();
    ASSERT_TRUE(visible("mcqKeptBadge"));
    EXPECT_EQ(text("mcqKeptBadgeText"), "0 of 25 kept");
    EXPECT_FALSE(visible("mcqErrorMessage"));

    key(Qt::Key_Return); // keeps the only question
    ASSERT_TRUE(waitFor([&] { return !page->isKeeping() && visible("mcqErrorMessage"); }));
    EXPECT_EQ(text("mcqErrorMessage"), "All questions reviewed! 1 questions kept for exam.");
    EXPECT_EQ(item("mcqErrorMessage")->property("font").value<QFont>().pixelSize(), 20);
    EXPECT_FALSE(visible("mcqKeptBadge"));
    EXPECT_FALSE(visible("mcqQuestionCard"));
    EXPECT_EQ(examRows(), 1);
}

TEST_F(McqReviewView, ArrowsAndEnterWorkOnTheQuestionButNotInsideATextField) {
    addQuestions(3);
    McqReviewPage *page = openReview();
    item("mcqModeSwitch")->forceActiveFocus();
    key(Qt::Key_Return); // the focused switch takes Enter itself
    ASSERT_TRUE(waitFor([&] { return !page->isSimpleMode() && visible("mcqContentField"); }));
    EXPECT_EQ(examRows(), 0) << "Enter on a button presses that button, it does not keep";

    for (const char *field : {"mcqContentField", "mcqTokenField"}) {
        SCOPED_TRACE(field);
        item(field)->forceActiveFocus();
        ASSERT_TRUE(item(field)->hasActiveFocus());
        // At the start of the text Left is not the field's, and at its end Right is not either.
        key(Qt::Key_Home, Qt::ControlModifier);
        key(Qt::Key_Left);
        key(Qt::Key_End, Qt::ControlModifier);
        key(Qt::Key_Right);
        key(Qt::Key_Return);
        QTest::qWait(0);
        EXPECT_EQ(page->currentIndex(), 0);
        EXPECT_EQ(examRows(), 0);
        EXPECT_FALSE(page->isKeeping());
        // Esc leaves the field, not the screen, so nothing typed is lost by it.
        key(Qt::Key_Escape);
        EXPECT_TRUE(page->mounted());
        EXPECT_FALSE(item(field)->hasActiveFocus());
    }
    EXPECT_TRUE(page->combinedText().endsWith("\n\n")) << "Enter in the question text is a new line";

    // Away from the fields the keys work again.
    item("mcqTokenField")->setFocus(false);
    ASSERT_TRUE(item("mcqReviewScreen")->hasActiveFocus());
    key(Qt::Key_Right);
    ASSERT_TRUE(waitFor([&] { return !page->isLoading() && page->currentIndex() == 1; }));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return examRows() == 1 && !page->isKeeping() && !page->isLoading(); }));
    EXPECT_EQ(page->keptCount(), 1);
    EXPECT_EQ(page->mcqIds().size(), 2);
}

TEST_F(McqReviewView, TheNotificationComesInHidesAndIsClosedByEscBeforeEscLeaves) {
    addQuestions(2);
    McqReviewPage *page = openReview();
    context().clock().holdSleeps(true); // the notification's 3 seconds pass when the test says so
    page->_showCustomNotification(QStringLiteral("<i>First</i>"));
    page->_showCustomNotification(QStringLiteral("Second"));
    // A newer one replaces the first at once, and comes in whole.
    EXPECT_TRUE(visible("mcqNotification"));
    EXPECT_EQ(text("mcqNotificationMessage"), "Second");
    EXPECT_EQ(item("mcqNotificationMessage")->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(item("mcqNotificationMessage")->property("font").value<QFont>().pixelSize(), 14);
    EXPECT_EQ(item("mcqNotification")->x(), 20);
    EXPECT_EQ(item("mcqNotification")->y(), 80);
    EXPECT_EQ(item("mcqNotification")->width(), m_window->width() - 40);
    ASSERT_TRUE(waitFor([&] { return item("mcqNotification")->opacity() == 1.0; }));

    // Its time up, it goes out; once gone, the view tells the controller, which forgets it.
    context().clock().advance(std::chrono::seconds(3));
    EXPECT_TRUE(page->notificationHiding());
    ASSERT_TRUE(waitFor([&] { return !page->notificationVisible() && !visible("mcqNotification"); }));

    // Esc closes a notification and stays. The hiding runs on the window's animation clock, which
    // keeps wall time: a loaded machine may run it to its end while the key is still being delivered
    // (the event turns after the press and the release), so the start of the hiding is taken from the
    // controller's changes rather than read once after the key.
    page->_showCustomNotification(QStringLiteral("Third"));
    ASSERT_TRUE(waitFor([&] { return item("mcqNotification")->opacity() == 1.0; }));
    bool hidingStarted = false;
    const QMetaObject::Connection watch = QObject::connect(page, &McqReviewPage::notificationChanged, page, [&] {
        if (page->notificationHiding()) hidingStarted = true;
    });
    key(Qt::Key_Escape);
    QObject::disconnect(watch);
    EXPECT_TRUE(hidingStarted) << "Esc starts hiding the notification";
    EXPECT_NE(review(), nullptr) << "and does not leave";
    ASSERT_TRUE(waitFor([&] { return !page->notificationVisible() && !visible("mcqNotification"); }));

    // Without one, Esc returns to the dashboard.
    key(Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return backOnDashboard(); }));
    EXPECT_EQ(app().navigator().depth(), 1);

    // The back key too.
    openReview();
    key(Qt::Key_Back);
    EXPECT_TRUE(waitFor([&] { return backOnDashboard(); }));
}

// The notification lies over the top of the body. A control the keyboard reached there is scrolled
// out from under it while it shows, whether the body stood at its top or a little below, and the body
// is back at its top once the notification has gone.
TEST_F(McqReviewView, TheNotificationDoesNotCoverTheControlWithTheKeyboardFocus) {
    addQuestions(2);
    McqReviewPage *page = openReview();
    shortenWindow();
    context().clock().holdSleeps(true);
    const struct {
        const char *control, *body;
        bool simple;
        // What brings the notification while the control keeps the focus: Left on the first
        // question, or (Left being the token field's own) the token saved.
        std::function<void()> notify;
        const char *message;
    } cases[] = {
        {"mcqSubjectPickerSimple", "mcqSimpleBody", true, [&] { key(Qt::Key_Left); }, "This is the first MCQ."},
        {"mcqTokenField", "mcqAdvancedBody", false, [&] { page->saveToken(); }, "Token saved"},
    };
    QQuickItem *note = item("mcqNotification");
    for (const auto &c : cases) {
        for (const qreal scrolled : {0.0, 10.0}) {
            SCOPED_TRACE(std::string(c.control) + " scrolled by " + std::to_string(int(scrolled)));
            if (page->isSimpleMode() != c.simple) page->toggleMode();
            QQuickItem *body = item(c.body);
            QQuickItem *control = item(c.control);
            ASSERT_TRUE(waitFor([&] { return body->isVisible(); }));
            body->setProperty("contentY", scrolled);
            item("mcqReviewScreen")->forceActiveFocus();
            for (int i = 0; i < 20 && !control->hasActiveFocus(); ++i)
                key(Qt::Key_Tab);
            ASSERT_TRUE(control->hasActiveFocus());
            ASSERT_EQ(body->property("contentY").toReal(), scrolled) << "the control was in view";

            c.notify();
            ASSERT_TRUE(waitFor([&] { return page->notificationVisible() && note->opacity() == 1.0; }));
            EXPECT_EQ(text("mcqNotificationMessage"), c.message);
            EXPECT_TRUE(control->hasActiveFocus());
            const qreal noteBottom = note->mapToScene(QPointF(0, note->height())).y();
            EXPECT_GE(control->mapToScene(QPointF(0, 0)).y(), noteBottom) << "below the notification";

            context().clock().advance(std::chrono::seconds(3));
            ASSERT_TRUE(waitFor([&] { return !page->notificationVisible() && !note->isVisible(); }));
            EXPECT_EQ(body->property("contentY").toReal(), 0.0) << "back at the top";
            // At rest the control lies where the notification shows, or this case proves nothing.
            EXPECT_LT(control->mapToScene(QPointF(0, 0)).y(), noteBottom);
        }
    }
}

// A mouse user's focus stays in the field she clicked (the buttons take no focus from a click): the
// notification a button brings does not move the body under her pointer, neither while it shows nor
// when it goes.
TEST_F(McqReviewView, TheNotificationDoesNotMoveTheBodyWhenTheMouseGaveTheFocus) {
    addQuestions(2);
    McqReviewPage *page = openReview();
    page->toggleMode();
    ASSERT_TRUE(waitFor([&] { return visible("mcqAdvancedBody"); }));
    shortenWindow();
    context().clock().holdSleeps(true);
    QQuickItem *body = item("mcqAdvancedBody");
    auto *content = body->property("contentItem").value<QQuickItem *>();
    QQuickItem *note = item("mcqNotification");
    const struct {
        const char *field, *button, *message;
        bool atTop; // the body at its top, or scrolled so that the field's top is just inside it
    } cases[] = {
        {"mcqTokenField", "mcqSaveTokenButton", "Token saved", true},
        {"mcqTokenField", "mcqSaveTokenButton", "Token saved", false},
        {"mcqContentField", "mcqUpdateButton", "Please enter admin token", false},
    };
    auto click = [&](QQuickItem *it, qreal y) {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, y)).toPoint());
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.atTop ? " at the top" : " scrolled"));
        QQuickItem *field = item(c.field);
        const qreal contentY = c.atTop ? 0.0 : field->mapToItem(content, QPointF(0, 0)).y() - 20;
        ASSERT_LE(contentY, body->property("contentHeight").toReal() - body->height()) << "within the body's bounds";
        body->setProperty("contentY", contentY);
        click(field, 30);
        ASSERT_TRUE(field->hasActiveFocus());
        click(item(c.button), item(c.button)->height() / 2);
        ASSERT_TRUE(waitFor([&] { return page->notificationVisible() && note->opacity() == 1.0; }));
        EXPECT_EQ(text("mcqNotificationMessage"), c.message);
        EXPECT_TRUE(field->hasActiveFocus()) << "the click on the button left the focus in the field";
        EXPECT_EQ(body->property("contentY").toReal(), contentY);
        const qreal noteBottom = note->mapToScene(QPointF(0, note->height())).y();

        context().clock().advance(std::chrono::seconds(3));
        ASSERT_TRUE(waitFor([&] { return !page->notificationVisible() && !note->isVisible(); }));
        EXPECT_EQ(body->property("contentY").toReal(), contentY);
        // Where it was clicked the field lies under the notification, or this case proves nothing.
        EXPECT_LT(field->mapToItem(content, QPointF(0, 0)).y() - contentY + body->mapToScene(QPointF(0, 0)).y(),
                  noteBottom);
    }
}

// Once the keyboard has moved the body for the notification, a click that takes the focus elsewhere
// does not pull the body back under the pointer while the notification still shows.
TEST_F(McqReviewView, AClickWhileTheNotificationShowsLeavesTheBodyWhereTheKeyboardPutIt) {
    addQuestions(2);
    McqReviewPage *page = openReview();
    page->toggleMode();
    ASSERT_TRUE(waitFor([&] { return visible("mcqAdvancedBody"); }));
    context().clock().holdSleeps(true);
    QQuickItem *body = item("mcqAdvancedBody");
    QQuickItem *token = item("mcqTokenField");
    item("mcqReviewScreen")->forceActiveFocus();
    for (int i = 0; i < 20 && !token->hasActiveFocus(); ++i)
        key(Qt::Key_Tab);
    ASSERT_TRUE(token->hasActiveFocus());
    page->saveToken();
    ASSERT_TRUE(waitFor([&] { return page->notificationVisible() && item("mcqNotification")->opacity() == 1.0; }));
    const qreal moved = body->property("contentY").toReal();
    ASSERT_LT(moved, 0.0) << "the keyboard's field was scrolled out from under the notification";

    QQuickItem *field = item("mcqContentField");
    QTest::mouseClick(m_window, Qt::LeftButton, {}, field->mapToScene(QPointF(field->width() / 2, 10)).toPoint());
    ASSERT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(body->property("contentY").toReal(), moved) << "the body stays until the notification goes";

    context().clock().advance(std::chrono::seconds(3));
    ASSERT_TRUE(waitFor([&] { return !page->notificationVisible() && !visible("mcqNotification"); }));
    EXPECT_EQ(body->property("contentY").toReal(), 0.0);
}

TEST_F(McqReviewView, TheExamCompleteDialogIsClosedOnlyByItsButton) {
    addQuestions(24, QStringLiteral("exam"));
    addQuestions(6);
    openReview();
    EXPECT_EQ(text("mcqKeptBadgeText"), "24 of 25 kept");
    key(Qt::Key_Return); // the 25th
    ASSERT_TRUE(waitFor([&] { return app().dialogs().isOpen() && visible("dialogTitle"); }));
    EXPECT_EQ(examRows(), 25);
    EXPECT_EQ(text("dialogTitle"), "Exam Complete!");
    EXPECT_TRUE(visible("dialogTitleIcon")) << "the green ticked circle before the title";
    EXPECT_EQ(text("dialogBody"), "The total exam questions have been reached for Mathematics.\n\n"
                                  "Please mark this subject as processed and press Synchronize on the dashboard.");

    // Pressed at once, while the dialog is still coming in, and again once it is in.
    for (int round = 0; round < 2; ++round) {
        key(Qt::Key_Escape);
        key(Qt::Key_Back);
        key(Qt::Key_Left);
        if (round == 0) {
            ASSERT_TRUE(waitFor([&] { return item("dialogButton_ok")->hasActiveFocus(); }));
        }
    }
    QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(4, 4)); // beside the dialog
    QTest::qWait(50);
    EXPECT_TRUE(app().dialogs().isOpen());
    EXPECT_TRUE(visible("dialogTitle"));
    EXPECT_NE(review(), nullptr);
    EXPECT_EQ(examRows(), 25);

    ASSERT_TRUE(item("dialogButton_ok")->hasActiveFocus()) << "OK has the keyboard";
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return backOnDashboard() && !app().dialogs().isOpen(); }));
    EXPECT_EQ(app().navigator().depth(), 1) << "the dashboard replaces the whole stack";
}

TEST_F(McqReviewView, TabReachesEveryControlWithANameInTheUsersLanguage) {
    addQuestions(3);
    for (const QString language : {"Afrikaans", "English"}) {
        SCOPED_TRACE(language.toStdString());
        app().userProvider().setUser(learner(language), QStringLiteral("token-1"));
        McqReviewPage *page = openReview(language);
        const QVariantMap labels = page->labels();
        key(Qt::Key_Right); // the middle question: Previous and Next both enabled
        ASSERT_TRUE(waitFor([&] { return !page->isLoading() && page->currentIndex() == 1; }));

        for (bool simple : {true, false}) {
            SCOPED_TRACE(simple ? "simple" : "advanced");
            if (page->isSimpleMode() != simple) page->toggleMode();
            QMap<QString, QString> expected{{"mcqBackButton", "back"},
                                            {"mcqModeSwitch", simple ? "modeAdvanced" : "modeSimple"},
                                            {"mcqPreviousButton", "previous"},
                                            {"mcqNextButton", "next"}};
            if (simple) {
                expected.insert("mcqSubjectPickerSimple", "subjectPicker");
                expected.insert("mcqKeepRound", "keepRound");
            } else {
                expected.insert("mcqSubjectPickerAdvanced", "subjectPicker");
                expected.insert("mcqTokenField", "adminToken");
                expected.insert("mcqSaveTokenButton", "saveToken");
                expected.insert("mcqContentField", "mcqContent");
                expected.insert("mcqKeepButton", "keep");
                expected.insert("mcqUpdateButton", "updateMcq");
            }
            QSet<QString> reached;
            item("mcqReviewScreen")->forceActiveFocus();
            for (int i = 0; i < 20; ++i) {
                key(Qt::Key_Tab);
                QQuickItem *focused = m_window->activeFocusItem();
                while (focused && !expected.contains(focused->objectName()))
                    focused = focused->parentItem();
                if (!focused) continue;
                const QString name = focused->objectName();
                reached.insert(name);
                EXPECT_EQ(accessibleName(focused), labels.value(expected[name]).toString()) << name.toStdString();
                EXPECT_FALSE(accessibleName(focused).isEmpty()) << name.toStdString();
            }
            EXPECT_EQ(reached, QSet<QString>(expected.keyBegin(), expected.keyEnd()));
        }
        EXPECT_EQ(labels.value("next").toString(), language == "English" ? "Next" : "Volgende");
        app().navigator().pop();
        ASSERT_TRUE(waitFor([&] { return backOnDashboard(); }));
    }
}

TEST_F(McqReviewView, TheAdvancedBodyShowsTheCounterTheCorrectBadgeAndTheLiteralFormat) {
    Question q;
    q.correct = "c";
    addQuestion(q);
    addQuestions(1, QStringLiteral("exam"));
    McqReviewPage *page = openReview();
    item("mcqModeSwitch")->forceActiveFocus();
    key(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return visible("mcqAdvancedBody"); }));
    EXPECT_FALSE(visible("mcqSimpleBody"));
    EXPECT_FALSE(visible("mcqKeepRound")) << "the round Keep belongs to the simple mode";
    EXPECT_EQ(text("mcqKeptValue"), "1");
    EXPECT_EQ(text("mcqCorrectBadgeText"), "Correct: C");
    EXPECT_EQ(text("mcqFormatReminder"), "Format: QUESTION: <text>\\nA: <text>\\nB: <text>\\nC: <text>\\nD: <text>");
    EXPECT_TRUE(item("mcqFormatReminder")->property("font").value<QFont>().italic());
    EXPECT_TRUE(item("mcqSubjectName")->property("font").value<QFont>().italic());
    EXPECT_EQ(text("mcqContentField"), page->combinedText());
    EXPECT_EQ(item("mcqTokenField")->property("echoMode").toInt(), 2) << "TextInput.Password";

    // Typing in the token field alone does not take the token; the tick does.
    item("mcqTokenField")->forceActiveFocus();
    type("secret");
    EXPECT_EQ(page->tokenFieldText(), "secret");
    EXPECT_TRUE(page->adminToken().isEmpty());
    item("mcqSaveTokenButton")->forceActiveFocus();
    key(Qt::Key_Return);
    EXPECT_EQ(page->adminToken(), "secret");

    // The mode switch keeps the question and the typed text.
    item("mcqContentField")->forceActiveFocus();
    QTest::keyClick(m_window, Qt::Key_End, Qt::ControlModifier);
    type("extra");
    page->toggleMode();
    page->toggleMode();
    EXPECT_TRUE(page->combinedText().endsWith("extra"));
    EXPECT_EQ(text("mcqContentField"), page->combinedText());
}

TEST_F(McqReviewView, ASubjectNameWithMarkupShowsAsTypedInThePicker) {
    // Subject names come from the server: one that looks like markup is shown as it is written.
    const QString name = QStringLiteral("<b>x</b>");
    QVariantMap user = learner("English");
    user["subject2"] = name;
    app().userProvider().setUser(user, QStringLiteral("token-1"));
    start("/dashboard");
    ASSERT_TRUE(waitFor([&] { return app().navigator().top<DashboardPage>() && pageItem(); }));
    addQuestion(Question{});
    addQuestion(Question{}, name);
    McqReviewPage *page = openReview();
    ASSERT_TRUE(page->subjects().contains(name));
    page->changeSubject(name);
    ASSERT_TRUE(waitFor([&] { return !page->isLoading() && visible("mcqSimpleBody"); }));
    QQuickItem *picker = item("mcqSubjectPickerSimple");
    ASSERT_TRUE(waitFor([&] { return picker->property("displayText").toString() == name; }));
    ui::expectComboShowsLiterally(picker, name);
    EXPECT_EQ(accessibleName(picker), page->labels().value("subjectPicker").toString());
}

} // namespace
