// Navigation, "mounted", launched flows, dialogs that belong to their page, the home route of each
// role, and the message bar.
#include "LogCapture.h"
#include "TestContext.h"
#include "admin/AdminDashboardPage.h"
#include "dashboard/DashboardPage.h"
#include "foundation/DialogService.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "foundation/ToastService.h"
#include "login/LoginScreen.h"
#include "app/AppRoutes.h"
#include "startup/StartupLoadingPage.h"

#include <QCoroSignal>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <data/DatabaseHelper.h>
#include <gtest/gtest.h>

namespace {

// A page with nothing but a name, used to tell stack entries apart: a page named "A" reports the
// view "test/A.qml", which viewNames collects.
class PlainPage : public Page {
public:
    PlainPage(AppContext &context, QString name) : Page(context), name(std::move(name)) {}
    QString viewName() const override { return "test/" + name + ".qml"; }
    QString name;
};

// A screen whose flow writes to the database, asks a question, then navigates: the shape of every
// real flow.
class QuestionPage : public Page {
public:
    using Page::Page;
    QString viewName() const override { return QStringLiteral("test/Question.qml"); }
    bool finished = false;
    bool navigated = false;

    // The order matters: the database write comes before the await, the mounted() check comes
    // right after it, and only a "yes" answer navigates. The replaceNamed call swaps this page for
    // the dashboard, so a page that navigated is itself off the stack afterwards.
    QCoro::Task<> run() {
        // The row is written before the question, so it stands whatever the answer is and whether
        // or not the screen is still shown when the answer comes.
        context().database().database().exec("INSERT INTO sync_tracking VALUES ('lessons_sync', '100')");
        DialogSpec question{
            .title = "Gaan voort?", .buttons = {{"no", "Kanselleer"}, {"yes", "Ja"}}, .defaultButton = "yes"};
        // The dialog belongs to this page: as the dialog tests show, it resolves to an empty
        // string if the page leaves the stack while the dialog is open or queued.
        const QString answer = co_await showDialog(question);
        finished = true;
        if (!mounted()) co_return;
        if (answer == "yes") {
            navigated = true;
            context().navigator().replaceNamed("/dashboard");
        }
    }
};

// A screen with a busy flag whose flow waits for a dialog and may then fail.
class BusyPage : public Page {
    Q_OBJECT
public:
    using Page::Page;
    QString viewName() const override { return QStringLiteral("test/Busy.qml"); }
    // BusyFlag runs its callback on every change. A launch that sets and later clears the flag
    // adds two to busyChanges; a refused launch adds none.
    BusyFlag isWorking{[this] { ++busyChanges; }};
    int busyChanges = 0;
    int runs = 0;

    // runs counts only starts that reach the body, so a launch refused by the busy flag leaves it
    // unchanged. A non-empty failure makes the flow throw after the dialog is answered.
    QCoro::Task<> work(QString failure) {
        ++runs;
        DialogSpec spec{.title = "Werk", .buttons = {{"ok", "OK"}}};
        co_await showDialog(spec);
        if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
    }
};

// Lists the view names in stack order, bottom first. After pushing A and B and replacing B with C,
// the result is {"test/A.qml", "test/C.qml"}.
std::vector<QString> viewNames(const Navigator &navigator) {
    std::vector<QString> names;
    for (const auto &page : navigator.stack())
        names.push_back(page->viewName());
    return names;
}

// Each of the six stack operations below (two pushes, replace, pop, push, replaceAll) changes the
// top page, so each one emits currentPageChanged once, which gives the count of six at the end.
TEST(Navigator, StackOperationsAndMounted) {
    TestContext t;
    Navigator &nav = t->navigator();
    auto a = makePage<PlainPage>(t.context(), "A");
    auto b = makePage<PlainPage>(t.context(), "B");
    auto c = makePage<PlainPage>(t.context(), "C");
    // The spy is created before the first push so that all six changes are counted.
    QSignalSpy changed(&nav, &Navigator::currentPageChanged);

    nav.push(a);
    nav.push(b);
    EXPECT_TRUE(a->mounted()) << "a page under another is still on the stack";
    EXPECT_EQ(nav.currentPage(), b.get());
    // replace swaps only the top page: B goes, and A stays below it.
    nav.replace(c);
    EXPECT_FALSE(b->mounted());
    EXPECT_EQ(viewNames(nav), (std::vector<QString>{"test/A.qml", "test/C.qml"}));
    nav.pop();
    EXPECT_FALSE(c->mounted());
    EXPECT_EQ(nav.currentPage(), a.get());
    nav.push(b);
    // replaceAll drops every page, including A lying under B, and leaves C alone on the stack.
    nav.replaceAll(c);
    EXPECT_FALSE(a->mounted());
    EXPECT_FALSE(b->mounted());
    EXPECT_TRUE(c->mounted());
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(changed.count(), 6);
}

// back() returns false both when a single page is left and when the top page refuses to go back.
TEST(Navigator, BackRespectsTheTopPageAndNeverEmptiesTheStack) {
    TestContext t;
    registerAppRoutes(t.context());
    Navigator &nav = t->navigator();
    nav.pushNamed("/dashboard");
    EXPECT_FALSE(nav.back()) << "the last page stays";
    nav.push(makePage<PlainPage>(t.context(), "Flow"));
    EXPECT_TRUE(nav.back());
    // replaceNamed swaps the Flow page for the dashboard, so the stack ends as login then
    // dashboard. back() still fails here because the dashboard refuses it, even though a page lies
    // below.
    nav.replaceAllNamed("/login");
    nav.push(makePage<PlainPage>(t.context(), "Flow"));
    nav.replaceNamed("/dashboard");
    EXPECT_FALSE(nav.back()) << "the dashboard refuses back";
}

TEST(Navigator, NamedRoutes) {
    TestContext t;
    registerAppRoutes(t.context());
    Navigator &nav = t->navigator();
    nav.pushNamed("/login");
    EXPECT_NE(nav.top<LoginScreen>(), nullptr);
    nav.replaceNamed("/dashboard");
    EXPECT_NE(nav.top<DashboardPage>(), nullptr);
    EXPECT_THROW(nav.pushNamed("/nowhere"), std::invalid_argument);
    // The start route hands over to the sign-in screen once it has been shown.
    nav.replaceAllNamed("/");
    EXPECT_NE(nav.top<StartupLoadingPage>(), nullptr);
    // The spy is made after replaceAllNamed, so it waits only for the startup page's own
    // hand-over. QSignalSpy::wait runs the event loop until the signal arrives or a second has
    // passed.
    QSignalSpy changed(&nav, &Navigator::currentPageChanged);
    ASSERT_TRUE(changed.wait(1000));
    EXPECT_NE(nav.top<LoginScreen>(), nullptr);
    // Depth stays one: the startup page is replaced by the sign-in screen, not covered by it.
    EXPECT_EQ(nav.depth(), 1);
}

TEST(Flows, ScreenClosedWhileAwaitingADialog) {
    TestContext t;
    registerAppRoutes(t.context());
    auto page = makePage<QuestionPage>(t.context());
    // QPointer turns null once the page object is deleted; the test uses that to see when the page
    // goes.
    QPointer<QuestionPage> watch = page.get();
    t->navigator().pushNamed("/login");
    t->navigator().push(page);
    QuestionPage *raw = page.get();
    // The flow runs until showDialog suspends it, so the question is already open when launch
    // returns, as the assertion below requires.
    auto flow = raw->launch(&QuestionPage::run);
    page.reset(); // only the navigator and the flow hold the page now

    ASSERT_TRUE(t->dialogs().isOpen());
    t->navigator().pop(); // the user leaves while the question is open
    EXPECT_FALSE(t->dialogs().isOpen()) << "the question closes with its screen";
    // The question closed with its page, so this answer reaches no dialog. The flow ends without
    // navigating whatever it receives, because the page is no longer mounted.
    t->dialogs().answer("yes");
    EXPECT_NE(watch, nullptr) << "the running flow keeps its page alive";
    await(std::move(flow));

    EXPECT_TRUE(raw->finished);
    EXPECT_FALSE(raw->navigated) << "an unmounted screen never navigates";
    EXPECT_NE(t->navigator().top<LoginScreen>(), nullptr);
    EXPECT_EQ(t->database().database().execAndGet("SELECT last_sync_date FROM sync_tracking").getString(), "100")
        << "data work done before the await stands";
    // The page is deleted through a deferred delete. Flushing DeferredDelete events lets that
    // deletion happen once the flow has released the page.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(watch, nullptr) << "the page goes once the flow lets go";
}

TEST(Flows, LaunchRefusesASecondStartLogsFailuresAndAlwaysClearsTheBusyFlag) {
    TestContext t;
    auto page = makePage<BusyPage>(t.context());
    t->navigator().push(page);
    LogCapture log;

    // Launching with a BusyFlag sets the flag before the flow runs and clears it when the flow
    // ends, whether the flow returns or throws.
    auto first = page->launch(page->isWorking, &BusyPage::work, QString());
    EXPECT_TRUE(page->isWorking.isSet());
    // The flag is still set, so this second launch gives back a task that never calls work. runs
    // stays at one.
    auto second = page->launch(page->isWorking, &BusyPage::work, QString());
    await(std::move(second));
    EXPECT_EQ(page->runs, 1) << "a second start while busy is refused";
    t->dialogs().answer("ok");
    await(std::move(first));
    EXPECT_FALSE(page->isWorking.isSet());

    auto failing = page->launch(page->isWorking, &BusyPage::work, QStringLiteral("skyf is vol"));
    t->dialogs().answer("ok");
    await(std::move(failing));
    EXPECT_FALSE(page->isWorking.isSet()) << "a flow that throws still clears its flag";
    EXPECT_TRUE(log.contains("BusyPage: Flow failed: skyf is vol")) << log.joined().toStdString();
    // Four changes in total: a set and a clear for the first run and for the failing run. The
    // refused launch adds nothing.
    EXPECT_EQ(page->busyChanges, 4);

    // A flow whose screen closes mid-way ends too, and lets go of the flag.
    auto closed = page->launch(page->isWorking, &BusyPage::work, QString());
    // clear() unmounts the page while its dialog is open. The pending showDialog then resolves, so
    // the flow ends and clears the flag.
    t->navigator().clear();
    await(std::move(closed));
    EXPECT_FALSE(page->isWorking.isSet());
    // Three runs: the first, the failing one and this closed one. The refused start never counted.
    EXPECT_EQ(page->runs, 3);
}

TEST(Flows, MountedScreenNavigatesOnTheAnswer) {
    TestContext t;
    registerAppRoutes(t.context());
    auto page = makePage<QuestionPage>(t.context());
    t->navigator().push(page);
    // With a scripted answerer, no dialog waits for the test: every question gets whatever the
    // lambda returns, here the default button "yes".
    t->dialogs().setScriptedAnswerer([](const DialogSpec &spec) {
        EXPECT_EQ(spec.title, "Gaan voort?");
        return spec.defaultButton;
    });
    await(page->launch(&QuestionPage::run));
    EXPECT_TRUE(page->navigated);
    EXPECT_NE(t->navigator().top<DashboardPage>(), nullptr);
    // The flow replaced its own page with the dashboard, so the page that navigated is no longer
    // mounted.
    EXPECT_FALSE(page->mounted());
}

// A context with one screen on the stack, to own the dialogs.
struct DialogFixture {
    TestContext t;
    // Members are initialised in declaration order, so t already exists when screen and dialogs
    // are built from it. Moving t below them would break both.
    std::shared_ptr<PlainPage> screen = makePage<PlainPage>(t.context(), "Screen");
    DialogService &dialogs = t->dialogs();
    // The screen is pushed so that its dialogs are shown; the next test shows that a page which is
    // not mounted opens nothing.
    DialogFixture() { t->navigator().push(screen); }
};

TEST(Dialogs, AnswersDismissalAndQueue) {
    DialogFixture f;
    DialogService &dialogs = f.dialogs;
    DialogSpec locked{
        .title = "Profiel Gesluit", .buttons = {{"ok", "OK"}}, .defaultButton = "ok", .dismissible = false};
    DialogSpec failure{.title = "Inteken Misluk", .buttons = {{"ok", "OK"}}, .dismissible = true};

    auto first = f.screen->showDialog(locked);
    auto second = f.screen->showDialog(failure);
    EXPECT_EQ(dialogs.title(), "Profiel Gesluit") << "one dialog at a time, in order";
    dialogs.dismiss();
    EXPECT_TRUE(dialogs.isOpen()) << "a tap outside does nothing where it is not allowed";
    // An id that matches none of the dialog's buttons is ignored, and the same dialog stays open.
    dialogs.answer("nonexistent");
    EXPECT_EQ(dialogs.title(), "Profiel Gesluit");
    // The serial is read before the answer, so the test can check it changes once the queued
    // dialog takes over.
    const int serial = dialogs.serial();
    dialogs.answer("ok");
    EXPECT_EQ(await(std::move(first)), "ok");
    EXPECT_EQ(dialogs.title(), "Inteken Misluk");
    EXPECT_NE(dialogs.serial(), serial);
    dialogs.dismiss();
    // Dismissing a dismissible dialog resolves its task with an empty QString, not with any button
    // id.
    EXPECT_EQ(await(std::move(second)), QString()) << "a tap outside answers nothing";
    EXPECT_FALSE(dialogs.isOpen());
    // history records every dialog that was shown, whether it was answered or dismissed.
    EXPECT_EQ(dialogs.history().size(), 2);
}

TEST(Dialogs, CloseWithThePageThatOpenedThem) {
    DialogFixture f;
    auto top = makePage<PlainPage>(f.t.context(), "Top");
    f.t->navigator().push(top);

    auto topFirst = top->showDialog({.title = "Stel Terug", .buttons = {{"yes", "Ja, stel terug"}}});
    auto below = f.screen->showDialog({.title = "Onder", .buttons = {{"ok", "OK"}}});
    auto topQueued = top->showDialog({.title = "Tweede", .buttons = {{"ok", "OK"}}});
    // The queue is first in, first out across pages: Top's first dialog is open, the screen's
    // dialog comes next, and Top's second waits behind both.
    ASSERT_EQ(f.dialogs.title(), "Stel Terug");

    // Popping Top resolves both its open dialog and its queued dialog to empty, and the screen's
    // dialog becomes current.
    f.t->navigator().pop();
    EXPECT_EQ(f.dialogs.title(), "Onder") << "the open and the queued dialog of the closed page are gone";
    // "Onder" has only an "ok" button, so this "yes" is ignored and "Onder" stays open, as checked
    // below.
    f.dialogs.answer("yes");
    EXPECT_EQ(await(std::move(topFirst)), QString()) << "closed with its page: no button was pressed";
    EXPECT_EQ(await(std::move(topQueued)), QString());
    EXPECT_EQ(f.dialogs.title(), "Onder") << "the other page's dialog stays";
    f.dialogs.answer("ok");
    EXPECT_EQ(await(std::move(below)), "ok");

    // A page that is not shown opens nothing, scripted or not.
    EXPECT_EQ(await(top->showDialog({.title = "Laat", .buttons = {{"ok", "OK"}}})), QString());
    // The scripted answerer would return "ok", but Top is no longer mounted, so its question still
    // resolves empty and never enters history.
    f.dialogs.setScriptedAnswerer([](const DialogSpec &spec) { return spec.buttons.first().id; });
    EXPECT_EQ(await(top->showDialog({.title = "Laat", .buttons = {{"ok", "OK"}}})), QString());
    EXPECT_EQ(await(f.screen->showDialog({.title = "Nou", .buttons = {{"ok", "OK"}}})), "ok");
    QStringList titles;
    for (const DialogSpec &spec : f.dialogs.history())
        titles << spec.title;
    // history holds the two dialogs that closed with their page, but neither of Top's later
    // questions, which were asked while it was unmounted.
    EXPECT_EQ(titles, (QStringList{"Stel Terug", "Onder", "Tweede", "Nou"}));
}

TEST(Dialogs, ButtonsReachTheView) {
    DialogFixture f;
    DialogService &dialogs = f.dialogs;
    auto task =
        f.screen->showDialog({.title = "Stel Terug",
                              .buttons = {{"no", "Kanselleer", "plain"}, {"yes", "Ja, stel terug", "destructive"}},
                              .defaultButton = "no"});
    // buttons() hands each button to the view as a map carrying at least "text" and "style"; the
    // third field of each button spec becomes its style.
    const QVariantList buttons = dialogs.buttons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[1].toMap()["text"], "Ja, stel terug");
    EXPECT_EQ(buttons[1].toMap()["style"], "destructive");
    EXPECT_EQ(dialogs.defaultButton(), "no");
    dialogs.answer("no");
    EXPECT_EQ(await(std::move(task)), "no");
}

struct RoleCase {
    QString role;
    QString route;
};

TEST(Routes, EachRoleHasOneHomeAndEveryHomeIsRegistered) {
    TestContext t;
    registerAppRoutes(t.context());
    // The role match is exact and case sensitive: "UM_ADMIN", the empty role and any unknown role
    // all fall back to "/dashboard". Every home route must also be registered.
    const RoleCase cases[] = {
        {"um_admin", "/admin"}, {"um_closed", "/login"},    {"um_user", "/dashboard"},
        {"", "/dashboard"},     {"UM_ADMIN", "/dashboard"}, {"teacher", "/dashboard"},
    };
    for (const RoleCase &c : cases) {
        EXPECT_EQ(routes::homeForRole(c.role), c.route) << c.role.toStdString();
        EXPECT_TRUE(t->navigator().hasRoute(c.route)) << c.route.toStdString();
    }
    t->navigator().pushNamed(routes::homeForRole("um_admin"));
    EXPECT_NE(t->navigator().top<AdminDashboardPage>(), nullptr);
    // The admin home refuses back, as the dashboard does.
    EXPECT_FALSE(t->navigator().top<AdminDashboardPage>()->canGoBack());
}

TEST(Toasts, ANewMessageReplacesTheOldAndTimesOut) {
    ToastService toasts;
    toasts.show("Stel terug het misluk", "error");
    // The timeout given with this second message is the one that runs out during the wait below,
    // since this message replaced the first.
    toasts.show("Data suksesvol verwyder", "success", 10);
    EXPECT_EQ(toasts.message(), "Data suksesvol verwyder");
    EXPECT_EQ(toasts.kind(), "success");
    QSignalSpy changed(&toasts, &ToastService::changed);
    ASSERT_TRUE(changed.wait(1000));
    EXPECT_FALSE(toasts.visible());
    // history keeps every message that was shown, including the one replaced before it timed out.
    EXPECT_EQ(toasts.history(), (QStringList{"Stel terug het misluk", "Data suksesvol verwyder"}));
}

} // namespace

#include "NavigationAndDialogsTest.moc"
