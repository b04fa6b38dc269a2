// Every screen, dialog and the message bar by keyboard and screen reader, in each language the
// screen speaks: Tab reaches every control on show and comes round, each stop shows its focus and
// has a name and a role, and a screen's names change with its language (no English name left on
// an Afrikaans screen). One table of screens over the shared walk of KeyboardAccess.h.
#include "KeyboardAccess.h"
#include "DevServer.h"
#include "UiHarness.h"
#include "admin/AdminUpdateUserProfile.h"
#include "admin/CreateNewProfilePage.h"
#include "admin/ManageUserProfilePage.h"
#include "admin/SubjectChoices.h"
#include "admin/UsersListPage.h"
#include "dashboard/DashboardPage.h"
#include "data/DatabaseHelper.h"
#include "foundation/DialogService.h"
#include "foundation/Routes.h"
#include "foundation/ToastService.h"
#include "login/LoginData.h"
#include "login/LoginScreen.h"
#include "mcq/McqReviewPage.h"
#include "session/UserProvider.h"
#include "startup/StartupLoadingPage.h"
#include "sync/LessonsSyncPage.h"
#include "sync/SyncRollbackPage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <SQLiteCpp/SQLiteCpp.h>

// Lets googletest print a QString as quoted text in failure messages; it sits in the global
// namespace, where QString is, so argument lookup finds it.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace {

const QString kEnglish = QStringLiteral("English");
const QString kAfrikaans = QStringLiteral("Afrikaans");

// The same learner, user 4, in whichever language a row asks for; her two subjects are among the
// names the reader rows keep in both languages.
QVariantMap learner(const QString &language) {
    return {{"user_id", qint64(4)},      {"username", "learner.en10"}, {"first_name", "Thandi"},
            {"role", "um_user"},         {"studentgrade", "10"},       {"preferredlanguage", language},
            {"subject1", "Mathematics"}, {"subject2", "Geography"}};
}
const QVariantMap kAdmin{{"user_id", qint64(1)}, {"username", "admin"}, {"first_name", "Ada"}, {"role", "um_admin"}};

// Screens that stay as they are shown, without running their sequence.
using StillStartup = ui::Still<StartupLoadingPage>;
using StillRollback = ui::Still<SyncRollbackPage>;
using StillLessonsSync = ui::Still<LessonsSyncPage>;
using StillMcqReview = ui::Still<McqReviewPage>;

// Declared first because Screen's open function takes the fixture before the fixture is defined.
class AccessFixture;

// One row of the screen table; its name also becomes the test's name.
struct Screen {
    const char *name;
    // Walked in order; the name comparison uses only the first two.
    QStringList languages;
    // Shows the screen in the language and gives the item whose controls Tab must reach.
    std::function<QQuickItem *(AccessFixture &, const QString &language)> open;
    // Names that are the same words in both languages (proper names, numbers).
    QStringList sameInBothLanguages = {};
    ui::WalkOptions walk = {};
};

class AccessFixture : public ui::Harness {
public:
    void SetUp() override {
        ui::Harness::SetUp();
        // Accessibility is turned on before any window is made, as the shared walk needs.
        ui::activateAccessibility();
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        adminToken = server.signIn("admin");
        context(server.baseUrl());
    }
    void TearDown() override {
        // A dialog opened by dialog() is still awaiting its answer; answering with its first
        // button ends the flow before the harness takes the services down.
        if (m_pending) {
            // The dialog's flow ends, and lets go of its page, while the services it used still exist.
            app().dialogs().answer(m_pendingAnswer);
            EXPECT_TRUE(waitFor([&] { return m_pending->isReady(); }));
            m_pending.reset();
        }
        if (m_window && app().loginData().isSigningIn()) {
            // A sign-in waiting on its dialog ends with its screen while the context it uses still
            // exists (it would resume after the context is gone otherwise).
            app().navigator().replaceAll(makePage<StillStartup>(app()));
            EXPECT_TRUE(waitFor([&] { return !app().loginData().isSigningIn(); }));
        }
        ui::Harness::TearDown();
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    }

    using ui::Harness::waitFor;
    AppContext &app() { return context().context(); }
    QQuickItem *named(const QString &name) { return item(name); }
    // False while there is no window or nothing holds the focus.
    bool focusOn(const QString &name) {
        QQuickItem *it = m_window ? m_window->activeFocusItem() : nullptr;
        return it && it->objectName() == name;
    }

    // The window on route with the user signed in, or, when it shows already, that route again.
    void home(const QVariantMap &user, const QString &route, std::optional<QString> token = QStringLiteral("token-1")) {
        app().userProvider().setUser(user, token);
        // The first call makes the window on the route; later calls within the test replace the
        // whole stack instead.
        if (!m_window) {
            start(route);
        } else {
            // Kept as a QPointer so the comparison below does not touch a page item already
            // destroyed; the wait then sees the new page's view rather than the old one.
            const QPointer<QQuickItem> before = pageItem();
            app().navigator().replaceAllNamed(route);
            EXPECT_TRUE(waitFor([&] { return pageItem() != before; }));
        }
        EXPECT_TRUE(waitFor([&] { return pageItem() != nullptr && app().navigator().depth() > 0; }));
    }
    // Waits until the top view has this objectName, but returns the top view even after a timeout,
    // so the caller's checks still run and report.
    QQuickItem *page(const QString &objectName) {
        EXPECT_TRUE(waitFor([&] { return pageItem() && pageItem()->objectName() == objectName; }))
            << "the view " << objectName.toStdString() << " shows";
        return pageItem();
    }
    // The content of the popup that holds the named item.
    QQuickItem *popupHolding(const QString &name) {
        // Climbs the parents until it reaches the popup's item; if the named item is not inside a
        // popup, the result is null.
        QQuickItem *it = item(name);
        while (it && !QByteArray(it->metaObject()->className()).contains("PopupItem"))
            it = it->parentItem();
        return it;
    }
    // A dialog of the page on top, as its flow would show it.
    QQuickItem *dialog(DialogSpec spec) {
        // The first button's id is the answer TearDown gives; a dialog without buttons is answered
        // with an empty string.
        m_pendingAnswer = spec.buttons.isEmpty() ? QString() : spec.buttons.constFirst().id;
        // The flow's task is kept so TearDown can finish it; StillShown wraps the page on top.
        m_pending.emplace(app().dialogs().show(StillShown(*app().navigator().currentPage()), std::move(spec)));
        // The dialog counts as shown once the focus has moved inside its popup, which is where the
        // walk starts from.
        EXPECT_TRUE(waitFor([&] {
            return popupHolding("dialogTitle") && m_window->activeFocusItem() &&
                   popupHolding("dialogTitle")->isAncestorOf(m_window->activeFocusItem());
        }));
        return popupHolding("dialogTitle");
    }
    void storeLessons() {
        QList<QVariantMap> rows;
        // Lessons 101 and 102, parts 1 and 2 (id − 100) of day 1, for learner 4 in grade 10.
        for (qint64 id : {101, 102})
            rows << QVariantMap{{"idonserver", id},
                                {"lessonsubject", "Mathematics"},
                                {"daynr", qint64(1)},
                                {"lessonpartnr", id - 100},
                                {"html", "<h2>Mathematics</h2><p>Equations balance like a scale.</p>"},
                                {"studentgrade", "10"},
                                {"userid", qint64(4)},
                                {"pagetype", "lesson"},
                                {"chapter_name", "Algebra"},
                                {"section_name", "Equations"}};
        app().database().batchUpsertLessons(rows);
    }
    void storeQuestions() {
        // Two English multiple-choice questions whose options 4, 5, 6 and 7 read the same in both
        // languages, as the rows' lists of shared names expect.
        app().database().database().exec(
            "INSERT OR IGNORE INTO lessonslocal (idonserver, lessonsubject, studentgrade, pagetype, lessonquestion, "
            "optiontexta, optiontextb, optiontextc, optiontextd, correctanswer, preferredlanguage) VALUES "
            "(901, 'Mathematics', '10', 'mcq', 'What is 2 + 2?', '4', '5', '6', '7', 'A', 'English'), "
            "(902, 'Mathematics', '10', 'mcq', 'What is 3 + 3?', '6', '5', '4', '7', 'A', 'English')");
    }
    QVariantMap record(int id) {
        // Fetches learner id's record from the server with the administrator's token, as the users
        // list would pass it to the profile page; any status other than 200 fails the test.
        const DevServer::Reply reply = server.http("GET", "/wp-json/quelto/v1/users/" + QString::number(id), {},
                                                   {{"Authorization", "Bearer " + adminToken}});
        EXPECT_EQ(reply.status, 200);
        return QJsonDocument::fromJson(reply.body).object().toVariantMap();
    }
    // The administrator's view of learner `id`'s profile, opened from her home as the users list opens it.
    void openProfile(int id) {
        home(kAdmin, routes::kAdmin, QString::fromLatin1(adminToken));
        app().navigator().push(makePage<ManageUserProfilePage>(app(), record(id)));
        EXPECT_TRUE(waitFor([&] { return named("lockButton") != nullptr; }));
    }
    QQuickWindow *window() { return m_window; }
    TestClock &clock() { return context().clock(); }

    // Presses key on the named control as a person would, after Tab brought them there.
    void press(const QString &name, Qt::Key key = Qt::Key_Return) {
        QQuickItem *it = item(name);
        ASSERT_NE(it, nullptr) << name.toStdString();
        // The focus is given for a Tab reason, so the control shows it as after Tab before the key
        // goes to the window.
        it->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window, key);
    }
    // The open dialog of the given title once its default button has the focus.
    QQuickItem *shownDialog(const QString &title, int ms = 15000) {
        // Waits for a dialog with this exact title whose popup holds the focus; a title in the
        // other language never matches.
        EXPECT_TRUE(waitFor(
            [&] {
                QQuickItem *popup = popupHolding("dialogTitle");
                return app().dialogs().isOpen() && app().dialogs().title() == title && popup &&
                       m_window->activeFocusItem() && popup->isAncestorOf(m_window->activeFocusItem());
            },
            ms))
            << "the dialog " << title.toStdString() << " shows";
        return popupHolding("dialogTitle");
    }
    // The sign-in screen's own sign-in with these credentials, as the sign-in button starts it.
    void signInAs(const QString &username, const QString &password = zuv::demo::kPassword) {
        // Signed out and without a session, the sign-in runs through the login data as the
        // screen's own button starts it.
        home({}, routes::kLogin, std::nullopt);
        page("loginScreen");
        app().loginData().setUsername(username);
        app().loginData().setPassword(password);
        press("signInButton", Qt::Key_Space);
    }
    // The create form filled in for a grade R learner, whose subjects need no choosing.
    void fillCreateForm() {
        home(kAdmin, routes::kAdmin, QString::fromLatin1(adminToken));
        auto create = makePage<CreateNewProfilePage>(app());
        app().navigator().push(create);
        page("createProfilePage");
        create->setZuvId("kid_walk");
        create->setPassword("password-1");
        create->setFirstName("Sipho");
        create->setMiddleName("Lwazi");
        create->setSurname("Nkosi");
        create->setNickname("Sp");
        // Grade R needs no subject choices, so the form can be sent as it stands.
        create->subjects().setChoices({.language = "English", .grade = "R"});
    }

    DevServer server;
    QByteArray adminToken;

private:
    // Set only by dialog(); answered and awaited in TearDown.
    std::optional<QCoro::Task<QString>> m_pending;
    QString m_pendingAnswer; // a button of the pending dialog, which closes it
};

class KeyboardAccess : public AccessFixture, public ::testing::WithParamInterface<Screen> {};

// Each row becomes one test case; rows in both languages are walked twice, English then Afrikaans.
const Screen kScreens[] = {
    {"SignIn",
     {kAfrikaans},
     [](AccessFixture &t, const QString &) {
         t.home({}, routes::kLogin, std::nullopt);
         return t.page("loginScreen");
     }},
    {"StartUp",
     {kEnglish, kAfrikaans},
     [](AccessFixture &t, const QString &language) {
         t.home(learner(language), routes::kLogin);
         t.app().navigator().replaceAll(makePage<StillStartup>(t.app()));
         return t.page("startupScreen");
     }},
    {"Dashboard",
     {kEnglish, kAfrikaans},
     [](AccessFixture &t, const QString &language) {
         t.home(learner(language), routes::kDashboard);
         // The walk begins from the screen's first focus, so the test waits until the first card
         // holds it.
         EXPECT_TRUE(t.waitFor([&] { return t.focusOn("card0"); }));
         return t.page("dashboard");
     },
     {"Download"}},
    {"DashboardWithLessons",
     {kEnglish, kAfrikaans},
     [](AccessFixture &t, const QString &language) {
         t.storeLessons();
         t.home(learner(language), routes::kDashboard);
         EXPECT_TRUE(t.waitFor([&] { return t.named("continueCard") && t.named("continueCard")->isVisible(); }));
         return t.page("dashboard");
     },
     {"Download"}},
    {"Download",
     {kEnglish, kAfrikaans},
     [](AccessFixture &t, const QString &language) {
         // Without a session the download stops at its message and its OK.
         t.home(learner(language), routes::kDashboard, std::nullopt);
         t.app().navigator().push(makePage<LessonsSyncPage>(t.app()));
         EXPECT_TRUE(
             t.waitFor([&] { return t.named("lessonsSyncOkButton") && t.named("lessonsSyncOkButton")->isVisible(); }));
         return t.page("lessonsSyncScreen");
     },
     {"OK"}},
    {"SyncRollback",
     {kEnglish, kAfrikaans},
     [](AccessFixture &t, const QString &language) {
         t.home(learner(language), routes::kDashboard);
         t.app().navigator().replaceAll(makePage<StillRollback>(t.app(), QStringLiteral("Fetch error")));
         return t.page("syncRollbackScreen");
     }},
    {"SyncRollbackDialog",
     {kEnglish, kAfrikaans},
     [](AccessFixture &t, const QString &language) {
         t.home(learner(language), routes::kDashboard);
         t.app().navigator().replaceAll(makePage<StillRollback>(t.app(), QStringLiteral("Fetch error")));
         t.page("syncRollbackScreen");
         // The dialog is built by the page's own function, in Afrikaans when the flag is true.
         return t.dialog(SyncRollbackPage::syncFailedDialog(QStringLiteral("Fetch error"), language == kAfrikaans));
     },
     {"OK"}},
    {"SyncComplete",
     {kEnglish, kAfrikaans},
     [](AccessFixture &t, const QString &language) {
         t.home(learner(language), routes::kDashboard);
         t.app().navigator().push(makePage<StillLessonsSync>(t.app()));
         t.page("lessonsSyncScreen");
         return t.dialog(LessonsSyncPage::completionDialog(language == kAfrikaans));
     },
     {"OK"}},
    {"SignOutQuestion",
     {kEnglish, kAfrikaans},
     [](AccessFixture &t, const QString &language) {
         t.home(learner(language), routes::kDashboard);
         EXPECT_TRUE(t.waitFor([&] { return t.focusOn("card0"); }));
         // The fourth card asks whether to sign out; the question gives its focus to the No
         // button.
         t.named("card3")->forceActiveFocus(Qt::TabFocusReason);
         QTest::keyClick(t.window(), Qt::Key_Return);
         EXPECT_TRUE(t.waitFor([&] { return t.focusOn("dialogButton_no"); }));
         return t.popupHolding("dialogTitle");
     }},
    {"McqReview",
     {kEnglish, kAfrikaans},
     [](AccessFixture &t, const QString &language) {
         t.storeQuestions();
         t.home(learner(language), routes::kDashboard);
         t.app().navigator().pushNamed(routes::kMcqReview, QStringLiteral("Mathematics"));
         return t.page("mcqReviewScreen");
     },
     {"4", "5", "6", "7"}},
    {"McqReviewAdvanced",
     {kEnglish, kAfrikaans},
     [](AccessFixture &t, const QString &language) {
         t.storeQuestions();
         t.home(learner(language), routes::kDashboard);
         t.app().navigator().pushNamed(routes::kMcqReview, QStringLiteral("Mathematics"));
         t.page("mcqReviewScreen");
         EXPECT_TRUE(t.waitFor([&] { return t.named("mcqKeepRound") && t.named("mcqKeepRound")->isVisible(); }));
         // Return on the mode switch shows the administrator's fields, whose English texts are
         // listed as shared words.
         t.press("mcqModeSwitch");
         EXPECT_TRUE(t.waitFor([&] { return t.named("mcqTokenField") && t.named("mcqTokenField")->isVisible(); }));
         return t.page("mcqReviewScreen");
     },
     // The administrator's own texts are English on both screens.
     {"4", "5", "6", "7", "Admin Token", "Save token", "MCQ Content:", "Update MCQ"}},
    {"McqNotification",
     {kEnglish, kAfrikaans},
     [](AccessFixture &t, const QString &language) {
         t.storeQuestions();
         t.home(learner(language), routes::kDashboard);
         t.app().navigator().pushNamed(routes::kMcqReview, QStringLiteral("Mathematics"));
         t.page("mcqReviewScreen");
         EXPECT_TRUE(t.waitFor([&] { return t.named("mcqKeepRound") && t.named("mcqKeepRound")->isVisible(); }));
         // Left on the first question says so; the notification stays until it is closed.
         t.clock().holdSleeps(true);
         // Left on the first question, with nothing before it, is what brings up the notification.
         QTest::keyClick(t.window(), Qt::Key_Left);
         EXPECT_TRUE(t.waitFor(
             [&] { return t.named("mcqNotificationClose") && t.named("mcqNotification")->opacity() > 0.99; }));
         return t.page("mcqReviewScreen");
     },
     {"4", "5", "6", "7"}},
    {"ExamComplete",
     {kEnglish, kAfrikaans},
     [](AccessFixture &t, const QString &language) {
         t.home(learner(language), routes::kDashboard);
         t.app().navigator().push(makePage<StillMcqReview>(t.app(), QStringLiteral("Mathematics")));
         t.page("mcqReviewScreen");
         return t.dialog(McqReviewPage::examCompleteDialog(language == kAfrikaans, QStringLiteral("Mathematics")));
     },
     {"OK"}},
    {"ExamUpload",
     {kEnglish, kAfrikaans},
     [](AccessFixture &t, const QString &language) {
         // The upload offers nothing to operate while it runs; it ends in its closing dialog (here:
         // no questions kept).
         t.home(learner(language), routes::kDashboard);
         // With no questions kept, the upload ends in its "No Questions" dialog, titled in the
         // row's language.
         t.app().navigator().pushNamed(routes::kExamUpload, QStringLiteral("token-1"));
         t.page("examUploadScreen");
         return t.shownDialog(language == kAfrikaans ? "Geen Vrae" : "No Questions");
     },
     {"OK"}},
    {"UploadSignIn",
     {kEnglish, kAfrikaans},
     [](AccessFixture &t, const QString &language) {
         t.home(learner(language), routes::kDashboard);
         EXPECT_TRUE(t.waitFor([&] { return t.focusOn("card0"); }));
         // The second card opens the upload sign-in popup, whose username field takes the focus.
         t.named("card1")->forceActiveFocus(Qt::TabFocusReason);
         QTest::keyClick(t.window(), Qt::Key_Return);
         EXPECT_TRUE(t.waitFor([&] { return t.focusOn("uploadSignInUsername"); }));
         return t.popupHolding("uploadSignInUsername");
     }},
    {"ReaderContents",
     {kEnglish, kAfrikaans},
     [](AccessFixture &t, const QString &language) {
         t.storeLessons();
         t.home(learner(language), routes::kDashboard);
         // An empty argument opens the reader on its contents; "101" opens that lesson.
         t.app().navigator().pushNamed(routes::kReader, QString());
         EXPECT_TRUE(t.waitFor([&] {
             QQuickItem *it = t.window()->activeFocusItem();
             return it && it->objectName().startsWith("readerRow_");
         }));
         return t.page("reader");
     },
     {"Mathematics", "Geography", "Algebra", "Equations"}},
    {"ReaderLesson",
     {kEnglish, kAfrikaans},
     [](AccessFixture &t, const QString &language) {
         t.storeLessons();
         t.home(learner(language), routes::kDashboard);
         t.app().navigator().pushNamed(routes::kReader, QStringLiteral("101"));
         EXPECT_TRUE(t.waitFor([&] { return t.focusOn("readerKeys"); }));
         return t.page("reader");
     }},
    {"AdminDashboard",
     {kEnglish},
     [](AccessFixture &t, const QString &) {
         t.home(kAdmin, routes::kAdmin, QString::fromLatin1(t.adminToken));
         return t.page("adminDashboard");
     }},
    {"CreateProfile",
     {kEnglish},
     [](AccessFixture &t, const QString &) {
         t.home(kAdmin, routes::kAdmin, QString::fromLatin1(t.adminToken));
         auto create = makePage<CreateNewProfilePage>(t.app());
         t.app().navigator().push(create);
         create->subjects().setChoices({.language = "English", .grade = "10"});
         return t.page("createProfilePage");
     }},
    {"UsersList",
     {kEnglish},
     [](AccessFixture &t, const QString &) {
         t.home(kAdmin, routes::kAdmin, QString::fromLatin1(t.adminToken));
         t.app().navigator().push(makePage<UsersListPage>(t.app()));
         EXPECT_TRUE(t.waitFor([&] {
             auto *list = t.app().navigator().top<UsersListPage>();
             return t.focusOn("searchField") && list && !list->loading();
         }));
         return t.page("usersListPage");
     }},
    {"ManageUserProfile",
     {kEnglish},
     [](AccessFixture &t, const QString &) {
         t.home(kAdmin, routes::kAdmin, QString::fromLatin1(t.adminToken));
         t.app().navigator().push(makePage<ManageUserProfilePage>(t.app(), t.record(4)));
         EXPECT_TRUE(t.waitFor([&] { return t.named("lockButton") != nullptr; }));
         return t.page("manageProfilePage");
     }},
    {"UpdateProfile",
     {kEnglish},
     [](AccessFixture &t, const QString &) {
         t.openProfile(4);
         t.app().navigator().push(makePage<AdminUpdateUserProfile>(t.app(), t.record(4)));
         EXPECT_TRUE(t.waitFor([&] { return t.named("updateFirstNameInput") != nullptr; }));
         return t.page("updateProfilePage");
     }},
    {"ReportsAndMemos",
     {kEnglish},
     [](AccessFixture &t, const QString &) {
         t.home(kAdmin, routes::kAdmin, QString::fromLatin1(t.adminToken));
         t.page("adminDashboard");
         t.press("adminCard2");
         return t.page("reportsAndMemosPage");
     }},
    // The sign-in's dialogs, in its one language.
    {"SignInFailure",
     {kAfrikaans},
     [](AccessFixture &t, const QString &) {
         // A wrong password leads to the failure dialog, titled in Afrikaans.
         t.signInAs("learner.af7", "not-the-password");
         QQuickItem *dialog = t.shownDialog("Inteken Misluk");
         // With its technical details open.
         t.press("dialogDetailsToggle");
         EXPECT_TRUE(t.waitFor([&] { return t.named("dialogDetails")->isVisible(); }));
         return dialog;
     }},
    {"ResetQuestion",
     {kAfrikaans},
     [](AccessFixture &t, const QString &) {
         t.home({}, routes::kLogin, std::nullopt);
         t.page("loginScreen");
         t.press("resetLink", Qt::Key_Space);
         return t.shownDialog("Stel Terug");
     }},
    {"ClosedProfile",
     {kAfrikaans},
     [](AccessFixture &t, const QString &) {
         t.signInAs("learner.locked");
         return t.shownDialog("Profiel Gesluit");
     }},
    {"NewUserQuestion",
     {kAfrikaans},
     [](AccessFixture &t, const QString &) {
         // Another learner's data is on the device.
         t.app().database().insertZuvUser({{"user_id", qint64(9)}, {"username", "jan"}, {"role", "um_user"}});
         t.signInAs("learner.af7");
         return t.shownDialog("Nuwe gebruiker opgespoor");
     }},
    // The administrator's questions and answers.
    {"VerifyDetails",
     {kEnglish},
     [](AccessFixture &t, const QString &) {
         t.fillCreateForm();
         // A short window: the details scroll.
         t.window()->resize(1100, 420);
         t.press("createProfileButton");
         QQuickItem *dialog = t.shownDialog("Verify Details");
         EXPECT_TRUE(t.waitFor([&] { return t.named("dialogRich")->property("scrolls").toBool(); }));
         return dialog;
     }},
    {"ProfileCreated",
     {kEnglish},
     [](AccessFixture &t, const QString &) {
         t.fillCreateForm();
         t.press("createProfileButton");
         t.shownDialog("Verify Details");
         // Return goes to the focused default button, which sends the form on.
         QTest::keyClick(t.window(), Qt::Key_Return); // on Create
         return t.shownDialog("✅ Profile Created");
     }},
    {"LockQuestion",
     {kEnglish},
     [](AccessFixture &t, const QString &) {
         t.openProfile(4);
         t.press("lockButton");
         return t.shownDialog("Lock Profile?");
     }},
    {"UnlockQuestion",
     {kEnglish},
     [](AccessFixture &t, const QString &) {
         // For user 6 the lock button asks to unlock, as the expected title shows.
         t.openProfile(6);
         t.press("lockButton");
         return t.shownDialog("Unlock Profile?");
     }},
    {"ConfirmChanges",
     {kEnglish},
     [](AccessFixture &t, const QString &) {
         t.openProfile(4);
         t.app().navigator().push(makePage<AdminUpdateUserProfile>(t.app(), t.record(4)));
         EXPECT_TRUE(t.waitFor([&] { return t.named("updateFirstNameInput") != nullptr; }));
         t.press("updateProfileButton");
         return t.shownDialog("Confirm Changes");
     }},
};

TEST_P(KeyboardAccess, TabReachesEveryControlWithAVisibleFocusAndANameInTheScreensLanguage) {
    const Screen &screen = GetParam();
    // One map from stop path to accessible name per language; the rows have one or two languages.
    QHash<QString, QString> named[2];
    for (int l = 0; l < screen.languages.size(); ++l) {
        SCOPED_TRACE(screen.languages[l].toStdString());
        QQuickItem *root = screen.open(*this, screen.languages[l]);
        ASSERT_NE(root, nullptr);
        // Every stop's name is kept under its path, so the same control can be found again in the
        // other language.
        for (const ui::TabStop &stop : ui::walkTabChain(m_window, root, screen.walk))
            named[l].insert(stop.path, stop.name);
    }
    // Rows with a single language only check the walk.
    if (screen.languages.size() < 2) return;
    // The same stop in the other language has another name, unless the words are the same.
    for (auto it = named[0].cbegin(); it != named[0].cend(); ++it) {
        const QString other = named[1].value(it.key());
        // Paths the second walk did not reach, and names listed as the same words in both
        // languages, are skipped.
        if (!named[1].contains(it.key()) || screen.sameInBothLanguages.contains(it.value())) continue;
        EXPECT_NE(other, it.value()) << it.key().toStdString() << " keeps its " << screen.languages[0].toStdString()
                                     << " name in " << screen.languages[1].toStdString();
    }
}

// Items whose role is not their type's own (a heading, a row or a card that is a button only when it
// opens something, a button that shows a state): a screen reader hears that role whether it was on
// when the screen was made or connects later. A control is always heard as its type, so one that is
// not a button at times is left out then, and a reader reads what it holds in its place.
struct Said {
    const char *item;
    QAccessible::Role role; // NoRole: left out of what a screen reader reads
    bool checkable = false;
    bool checked = false;
};
struct SaidOnScreen {
    const char *screen;
    QList<Said> items;
};
class DeclaredRoles : public AccessFixture, public ::testing::WithParamInterface<SaidOnScreen> {};

// Whether a screen reader that walks the window's tree meets the item.
bool inReadersTree(QQuickItem *item) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    QAccessibleInterface *parent = iface ? iface->parent() : nullptr;
    return parent && parent->indexOfChild(iface) >= 0;
}

// Each screen name must match a row of kScreens, whose open function shows the screen.
const SaidOnScreen kSaid[] = {
    {"Dashboard",
     {{"continueCard", QAccessible::NoRole},
      {"continueTitle", QAccessible::StaticText},
      {"continuePlace", QAccessible::StaticText},
      {"downloadLessonsButton", QAccessible::Button}}},
    {"DashboardWithLessons", {{"continueCard", QAccessible::Button}}},
    {"ReaderContents",
     {{"readerContentsHeading", QAccessible::Heading},
      {"readerSavedHeading", QAccessible::Heading},
      {"readerRow_0", QAccessible::NoRole},
      {"readerDayLabel_0", QAccessible::Heading},
      {"readerRow_1", QAccessible::Button}}},
    {"ReaderLesson",
     {{"readerTitle", QAccessible::Heading},
      {"readerPageText", QAccessible::StaticText},
      {"readerSaveButton", QAccessible::Button, true, false}}},
    {"VerifyDetails", {{"dialogRich", QAccessible::Grouping}}},
    {"SignInFailure", {{"dialogDetailsToggle", QAccessible::Button, true, true}}},
};

TEST_P(DeclaredRoles, AScreenReaderHearsTheRoleAndStateTheViewGivesWhenEverItConnects) {
    const SaidOnScreen &said = GetParam();
    // A name missing from kScreens fails the case at the assertion below.
    const Screen *screen = std::find_if(std::begin(kScreens), std::end(kScreens),
                                        [&](const Screen &s) { return QByteArray(s.name) == said.screen; });
    ASSERT_NE(screen, std::end(kScreens));
    // Opened in its first language only; the roles checked here do not depend on language.
    ASSERT_NE(screen->open(*this, screen->languages.constFirst()), nullptr);
    // The first pass checks the items as the screen made them; turning accessibility off and on at
    // the end of that pass makes the second pass what a reader that connects late hears.
    for (const char *when : {"as the screen is made", "after a screen reader connects late"}) {
        SCOPED_TRACE(when);
        for (const Said &expected : said.items) {
            QQuickItem *it = item(QString::fromLatin1(expected.item));
            ASSERT_NE(it, nullptr) << expected.item;
            EXPECT_EQ(inReadersTree(it), expected.role != QAccessible::NoRole) << expected.item;
            if (expected.role == QAccessible::NoRole) continue;
            const ui::Heard heard = ui::heard(it);
            EXPECT_EQ(int(heard.role), int(expected.role)) << expected.item;
            EXPECT_FALSE(heard.name.isEmpty()) << expected.item;
            EXPECT_EQ(heard.checkable, expected.checkable) << expected.item;
            EXPECT_EQ(heard.checked, expected.checked) << expected.item;
        }
        QAccessible::setActive(false);
        QAccessible::setActive(true);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, DeclaredRoles, ::testing::ValuesIn(kSaid),
                         [](const ::testing::TestParamInfo<SaidOnScreen> &info) {
                             return std::string(info.param.screen);
                         });

// The message bar offers nothing to operate; a screen reader announces it as an alert with its text.
TEST_F(AccessFixture, TheMessageBarIsAnAlertNamedByItsMessage) {
    home(learner(kAfrikaans), routes::kDashboard);
    const QString message = QStringLiteral("Geen internetverbinding nie");
    app().toasts().show(message, QStringLiteral("error"));
    ASSERT_TRUE(waitFor([&] { return item("toastBar") && item("toastBar")->isVisible(); }));
    EXPECT_EQ(ui::accessibleRole(item("toastBar")), QAccessible::AlertMessage);
    EXPECT_EQ(ui::accessibleName(item("toastBar")), message);
    // Hidden again so the bar does not outlast the test.
    app().toasts().hide();
}

// Each case is named after its row, so a failure shows which screen it came from.
INSTANTIATE_TEST_SUITE_P(Screens, KeyboardAccess, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen> &info) { return std::string(info.param.name); });

} // namespace
