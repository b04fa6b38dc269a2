// Manage Profiles offscreen against the local server, signed in as its administrator: the cards,
// the search by typing, the empty and error views, the keyboard, and the reload when a profile closes.
#include "DevServer.h"
#include "UiHarness.h"
#include "admin/ManageUserProfilePage.h"
#include "admin/UsersListPage.h"
#include "foundation/DialogService.h"
#include "session/ThemeProvider.h"
#include "session/UserProvider.h"

#include <QAccessible>
#include <QJsonDocument>

// Failure messages show texts, not UTF-16 units.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Path of the user list. listRequests counts only requests made to exactly this path, so a write
// to "/users/4" is not counted.
const QString kUsersPath = QStringLiteral("/wp-json/quelto/v1/users");

// Signed in as the server's administrator with a real token, on the admin route. Manage Profiles
// is pushed on top and its first cards are loaded before each test.
class UsersListView : public ui::Harness {
protected:
    void SetUp() override {
        ui::Harness::SetUp();
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        context(server.baseUrl());
        // signIn returns the server's token for admin, and an empty result means the sign-in
        // failed.
        const QByteArray token = server.signIn("admin");
        ASSERT_FALSE(token.isEmpty());
        app().userProvider().setUser(QVariantMap{{"user_id", qint64(1)}, {"username", "admin"}, {"role", "um_admin"}},
                                     QString::fromLatin1(token));
        start("/admin");
        m_window->resize(1000, 760);
        // The requests made so far are forgotten here. That way the list's first load is the only
        // request counted, and the tests expect listRequests() to be 1.
        server.reset();
        // The list is pushed onto the admin page, giving a depth of 2.
        open();
    }

    void TearDown() override {
        ui::Harness::TearDown();
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    }

    // Opens Manage Profiles and waits for its first cards.
    void open() {
        app().navigator().push(makePage<UsersListPage>(app()));
        ASSERT_TRUE(waitFor([&] { return card(0) != nullptr; }));
    }

    AppContext &app() { return context().context(); }
    UsersListPage *screen() { return app().navigator().top<UsersListPage>(); }
    // The list's own card at index (a card the list let go of may linger in the tree until deleted).
    QQuickItem *card(int index) {
        // itemAtIndex is the ListView method that returns a delegate. It gives null for an index
        // that has no delegate, and then found stays null.
        QQuickItem *list = item("userList");
        QQuickItem *found = nullptr;
        if (list) QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, index));
        return found;
    }
    QString inCard(int index, const char *name) {
        // A missing label and a hidden label both read as an empty string, the same as a label
        // with no text.
        QQuickItem *found = ui::findItem(card(index), name);
        return found && found->isVisible() ? found->property("text").toString() : QString();
    }
    // The ListView's count is the number of model entries left after the search, not the number of
    // delegates created.
    int cardCount() { return item("userList")->property("count").toInt(); }
    QString text(const char *name) { return item(name)->property("text").toString(); }
    // Checks that the item exists before it reads its visibility.
    bool shown(const char *name) { return item(name) && item(name)->isVisible(); }
    QQuickItem *focused() { return m_window->activeFocusItem(); }
    void key(Qt::Key k) { QTest::keyClick(m_window, k); }
    void type(const QString &text) {
        for (QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }
    QString accessibleName(QQuickItem *it) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(it);
        // The placeholder text puts a missing interface into the failure message, instead of
        // comparing it as an empty name.
        return iface ? iface->text(QAccessible::Name) : QString("<no interface>");
    }
    int listRequests() {
        int count = 0;
        // Each request whose path matches adds 1, since a true bool adds 1 and a false one adds 0.
        for (const auto &request : server.requests())
            count += request.toObject().value("path").toString() == kUsersPath;
        return count;
    }
    // The card of the given user name, or -1.
    int cardOf(const QString &username) {
        // Indexes without a delegate are skipped, so an account whose card was not created gives
        // -1.
        for (int i = 0; i < cardCount(); ++i)
            if (card(i) && inCard(i, "cardUsername") == username) return i;
        return -1;
    }

    ManageUserProfilePage *profile() { return app().navigator().top<ManageUserProfilePage>(); }
    // Gives an empty string when no profile page is on top.
    QString profileOf() { return profile() ? profile()->currentUser().value("username").toString() : QString(); }

    DevServer server;
};

TEST_F(UsersListView, CardsShowEveryProfileAndTypingNarrowsThem) {
    // There is one card for each demo account, from a single request.
    EXPECT_EQ(cardCount(), int(zuv::demo::kAccounts.size()));
    EXPECT_EQ(listRequests(), 1);
    EXPECT_EQ(text("headerTitle"), "Manage Profiles");
    // Header text and card text use different font families: Segoe UI here, Lato for the user
    // names.
    EXPECT_EQ(item("headerTitle")->property("font").value<QFont>().family(), "Segoe UI");
    EXPECT_EQ(item("searchField")->property("placeholderText").toString(), "Search by name, username, or grade...");
    EXPECT_FALSE(shown("clearSearchButton")) << "no clear button while the field is empty";

    // The server's order; an administrator's record counts as not active.
    EXPECT_EQ(inCard(0, "cardUsername"), "admin");
    EXPECT_EQ(inCard(0, "cardFullName"), "Ada Admin");
    // The administrator's record shows as Locked.
    EXPECT_EQ(inCard(0, "statusText"), "Locked");
    EXPECT_EQ(inCard(1, "cardUsername"), "learner.af7");
    EXPECT_EQ(inCard(1, "cardGrade"), "Grade: 7");
    EXPECT_EQ(inCard(1, "statusText"), "Active");
    EXPECT_EQ(ui::findItem(card(1), "cardUsername")->property("font").value<QFont>().family(), "Lato");

    // The search field has the keyboard once the list shows.
    ASSERT_TRUE(waitFor([&] { return focused() == item("searchField"); }));
    // A text to type and the single card it must leave, with that card's labels and status colour.
    struct Case {
        const char *typed;
        const char *username, *fullName, *grade, *status;
        QColor statusColour;
    };
    // Matching ignores case ("SAMP" finds Sample) and looks at the surname and the full name. The
    // blanks around the third text do not stop the match.
    const Case cases[] = {
        {"SAMP", "learner.en10", "Thandi Sample", "Grade: 10", "Active", QColor("#34D399")},
        {"toets", "learner.r", "Ruan Toets", "Grade: 13", "Active", QColor("#34D399")},
        {" lerato locked ", "learner.locked", "Lerato Locked", "Grade: 8", "Locked", QColor("#F87171")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // The field is emptied through its property before each case, so every case types into an
        // empty field.
        item("searchField")->setProperty("text", "");
        type(c.typed);
        // The list lays its cards out again on the next frame.
        ASSERT_TRUE(waitFor([&] { return cardCount() == 1 && inCard(0, "cardUsername") == c.username; }));
        EXPECT_EQ(inCard(0, "cardUsername"), c.username);
        EXPECT_EQ(inCard(0, "cardFullName"), c.fullName);
        EXPECT_EQ(inCard(0, "cardGrade"), c.grade);
        EXPECT_EQ(inCard(0, "statusText"), c.status);
        // The status is green when Active and red when Locked.
        EXPECT_EQ(ui::findItem(card(0), "statusText")->property("color").value<QColor>(), c.statusColour);
        EXPECT_TRUE(shown("clearSearchButton"));
    }

    // "zzz" is added to the last case's text, so no record matches.
    type("zzz");
    ASSERT_TRUE(waitFor([&] { return shown("emptyView"); }));
    EXPECT_EQ(text("emptyView"), "No users match your search");
    EXPECT_FALSE(shown("userList"));

    // The clear button empties the field and shows every card again; nothing is loaded for a search.
    QQuickItem *clear = item("clearSearchButton");
    // Clicks the centre of the clear button. The point is mapped into scene coordinates because
    // mouseClick takes window points.
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      clear->mapToScene(QPointF(clear->width() / 2, clear->height() / 2)).toPoint());
    ASSERT_TRUE(waitFor([&] { return cardCount() == int(zuv::demo::kAccounts.size()); }));
    // The page's own search text is empty as well, not just the field.
    EXPECT_EQ(screen()->searchText(), "");
    EXPECT_FALSE(shown("emptyView"));
    EXPECT_EQ(focused(), item("searchField"));
    // Still one request, because searching and clearing filter the cards already loaded.
    EXPECT_EQ(listRequests(), 1);
}

TEST_F(UsersListView, TheAdministrationLookFollowsTheTheme) {
    // For each theme, the page colour and the accent colour of the user names.
    const struct {
        bool dark;
        QColor page, accent;
    } themes[] = {{true, QColor("#0F172A"), QColor("#A78BFA")}, {false, QColor("#F8F9FA"), QColor("#7C3AED")}};
    for (const auto &theme : themes) {
        SCOPED_TRACE(theme.dark ? "dark" : "light");
        // Passing true selects the dark theme.
        app().themeProvider().toggleTheme(theme.dark);
        ASSERT_TRUE(waitFor([&] { return item("usersListPage")->property("color").value<QColor>() == theme.page; }));
        EXPECT_EQ(ui::findItem(card(0), "cardUsername")->property("color").value<QColor>(), theme.accent);
    }
}

TEST_F(UsersListView, FailedLoadsShowTheirTextAsItStandsAndRetryLoadsAgain) {
    // The server's message carries markup, and the error view must show that markup as literal
    // text.
    const QString markup = QStringLiteral("<b>Down</b> for <i>maintenance</i> &amp; <a href=\"x\">more</a>");
    // The next GET of the list answers 500 with this JSON message.
    ASSERT_TRUE(server.injectFault(
        {{"method", "GET"},
         {"path", kUsersPath},
         {"status", 500},
         {"body", QString::fromUtf8(QJsonDocument(QJsonObject{{"message", markup}}).toJson(QJsonDocument::Compact))}}));
    QQuickItem *refresh = item("refreshButton");
    // A click on Refresh starts the load that fails.
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      refresh->mapToScene(QPointF(refresh->width() / 2, refresh->height() / 2)).toPoint());
    ASSERT_TRUE(waitFor([&] { return shown("errorView"); }));
    // The server's message is appended after the status code exactly as sent.
    EXPECT_EQ(text("errorText"), "Error loading users: Exception: Server error (500): " + markup);
    // PlainText makes the tags show as text instead of formatting the message or making a link.
    EXPECT_EQ(item("errorText")->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_FALSE(shown("searchField")) << "no search field with the error view";
    EXPECT_FALSE(shown("userList"));

    // A rejected token; Retry by keyboard.
    app().userProvider().setUser(app().userProvider().userData(), QStringLiteral("not-a-token"));
    item("retryButton")->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_EQ(accessibleName(item("retryButton")), "Retry");
    key(Qt::Key_Return);
    // The error view is already showing from the first failure, so the wait is for the new message
    // as well.
    ASSERT_TRUE(waitFor([&] {
        return shown("errorView") && text("errorText").endsWith("Authentication failed. Please log in again.");
    }));
    EXPECT_EQ(text("errorText"), "Error loading users: Exception: Authentication failed. Please log in again.");

    // A fresh admin token makes the load succeed. Space on Retry works like Enter did.
    app().userProvider().setUser(app().userProvider().userData(), QString::fromLatin1(server.signIn("admin")));
    item("retryButton")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return shown("userList") && cardCount() == int(zuv::demo::kAccounts.size()); }));
    EXPECT_FALSE(shown("errorView"));
}

TEST_F(UsersListView, AnEmptyListSaysSo) {
    // The next list load answers 200 with an empty array.
    ASSERT_TRUE(server.injectFault({{"method", "GET"}, {"path", kUsersPath}, {"status", 200}, {"body", "[]"}}));
    screen()->refresh();
    ASSERT_TRUE(waitFor([&] { return shown("emptyView"); }));
    EXPECT_EQ(text("emptyView"), "No users found");
    // The empty view keeps the search field, unlike the error view.
    EXPECT_TRUE(shown("searchField"));
}

TEST_F(UsersListView, KeyboardReachesEveryControlAndClosingAProfileReloadsTheList) {
    // The focus order is: Back, Refresh, the search field, the clear button while it shows, then
    // the cards.
    ASSERT_TRUE(waitFor([&] { return focused() == item("searchField"); }));
    EXPECT_EQ(accessibleName(item("searchField")), "Search users");
    key(Qt::Key_Backtab);
    EXPECT_EQ(focused(), item("refreshButton"));
    // visualFocus is set for keyboard focus, which makes the button draw its focus frame.
    EXPECT_TRUE(item("refreshButton")->property("visualFocus").toBool());
    EXPECT_EQ(accessibleName(item("refreshButton")), "Refresh");
    key(Qt::Key_Backtab);
    EXPECT_EQ(focused(), item("backButton"));
    EXPECT_EQ(accessibleName(item("backButton")), "Back");
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), item("searchField"));
    // The focused search field's frame draws a border 2 pixels wide.
    EXPECT_EQ(ui::findItem(item("searchField"), "searchFrame")
                  ->property("border")
                  .value<QObject *>()
                  ->property("width")
                  .toInt(),
              2);

    type("sample");
    ASSERT_TRUE(waitFor(
        [&] { return cardCount() == 1 && inCard(0, "cardUsername") == "learner.en10" && shown("clearSearchButton"); }));
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), item("clearSearchButton"));
    EXPECT_EQ(accessibleName(item("clearSearchButton")), "Clear search");
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), card(0));
    EXPECT_TRUE(card(0)->property("visualFocus").toBool());
    EXPECT_EQ(ui::findItem(card(0), "cardFrame")->property("border").value<QObject *>()->property("width").toInt(), 2);
    // The card's accessible name joins the user name, full name, grade and status, separated by
    // commas.
    EXPECT_EQ(accessibleName(card(0)), "learner.en10, Thandi Sample, Grade: 10, Active");

    // Enter opens the profile of that record on top of the list; nothing is loaded for it.
    key(Qt::Key_Return);
    // Enter opens the profile at once: it is checked straight after the key press, with no wait.
    ASSERT_EQ(profileOf(), "learner.en10");
    // The profile holds the record from the list, user_id 4, and no request loaded it.
    EXPECT_EQ(profile()->currentUser().value("user_id").toLongLong(), 4);
    // Depth 3: the admin page, the list, and the profile.
    EXPECT_EQ(app().navigator().depth(), 3);
    EXPECT_EQ(listRequests(), 1);

    // Lock it there and close the profile while the write is still on its way: the list loads again
    // once the write has its answer, and the whole list shows although the search text is still there.
    ASSERT_TRUE(
        server.injectFault({{"method", "POST"}, {"path", kUsersPath + "/4"}, {"action", "delay"}, {"delayMs", 400}}));
    // Every dialog answers "confirm", so the lock toggle's confirmation goes through.
    app().dialogs().setScriptedAnswerer([](const DialogSpec &) { return QStringLiteral("confirm"); });
    profile()->toggleLockStatus();
    // Waits until the write has started before the profile is closed.
    ASSERT_TRUE(waitFor([&] { return profile() && profile()->isTogglingLock(); }));
    profile()->close();
    // Straight after closing, the list is the current page again.
    ASSERT_EQ(screen(), app().navigator().currentPage());
    ASSERT_TRUE(waitFor([&] { return listRequests() == 2 && !screen()->loading() && cardOf("learner.en10") >= 0; }));
    QStringList order;
    for (const auto &request : server.requests())
        order << request.toObject().value("method").toString() + " " + request.toObject().value("path").toString();
    // The reload waits for the write: the POST for user 4 comes just before the last GET of the
    // list.
    EXPECT_EQ(order.indexOf("POST " + kUsersPath + "/4"), order.lastIndexOf("GET " + kUsersPath) - 1)
        << order.join(", ").toStdString();
    EXPECT_EQ(text("searchField"), "sample");
    // All accounts show, although the field still holds "sample".
    EXPECT_EQ(cardCount(), int(zuv::demo::kAccounts.size()));
    // The reloaded card shows the lock the write made.
    EXPECT_EQ(inCard(cardOf("learner.en10"), "statusText"), "Locked");

    // Space opens a card too, and so does a click.
    ASSERT_TRUE(waitFor([&] { return focused() == item("searchField"); }));
    // The first Tab reaches the clear button, which shows because the field still has text. The
    // second Tab reaches the first card.
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), card(0));
    // With the whole list showing, the first card is the administrator's.
    key(Qt::Key_Space);
    ASSERT_EQ(profileOf(), "admin");
    // Popping the profile reloads the list a third time.
    app().navigator().pop();
    ASSERT_TRUE(waitFor([&] { return screen() && listRequests() == 3 && inCard(1, "cardUsername") == "learner.af7"; }));
    // Clicks at (40, 20) inside card 1, mapped into scene coordinates.
    QTest::mouseClick(m_window, Qt::LeftButton, {}, card(1)->mapToScene(QPointF(40, 20)).toPoint());
    EXPECT_EQ(profileOf(), "learner.af7");
}

TEST_F(UsersListView, BackClosesTheList) {
    ASSERT_TRUE(waitFor([&] { return focused() == item("searchField"); }));
    // Two Backtab presses from the search field reach Back, passing Refresh on the way.
    key(Qt::Key_Backtab);
    key(Qt::Key_Backtab);
    ASSERT_EQ(focused(), item("backButton"));
    key(Qt::Key_Space);
    // Back pops the list, which leaves only the admin page.
    EXPECT_EQ(app().navigator().depth(), 1);
    EXPECT_EQ(screen(), nullptr);
}

} // namespace
