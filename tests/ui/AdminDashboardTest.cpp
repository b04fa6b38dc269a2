// The administrator's home offscreen: the grid and its look in both themes, the layout rules, the
// keyboard, the screens the cards open, and the administrator's sign-out with its failure paths.
#include "LogCapture.h"
#include "UiHarness.h"
#include "admin/AdminDashboardPage.h"
#include "admin/CreateNewProfilePage.h"
#include "admin/ReportsAndMemosPage.h"
#include "admin/UsersListPage.h"
#include "data/DatabaseHelper.h"
#include "foundation/DialogService.h"
#include "login/LoginData.h"
#include "login/LoginScreen.h"
#include "session/SignedOutMark.h"
#include "session/ThemeProvider.h"
#include "session/UserProvider.h"

#include <QAccessible>
#include <QFont>

namespace {

// Checks the static layout rules directly, without a window: header room is 140 when compact and
// 180 otherwise, and a card height is half the rest minus 16, never below 120.
TEST(AdminDashboardLayout, CompactColumnsAndCardHeightFollowTheAvailableSpace) {
    struct Case {
        qreal height;
        bool compact;
        qreal cardHeight;
    };
    // For example, 649 is compact: (649 - 140) / 2 - 16 = 238.5. One pixel more, 650 is not
    // compact: (650 - 180) / 2 - 16 = 219.
    const Case heights[] = {
        {400, true, 120},                                                           // R = 260, 114 is raised to 120
        {649, true, 238.5}, {650, false, 219}, {800, false, 294}, {100, true, 120}, // R would be negative
    };
    for (const Case &c : heights) {
        EXPECT_EQ(AdminDashboardPage::isCompact(c.height), c.compact) << c.height;
        EXPECT_EQ(AdminDashboardPage::cardHeight(c.height), c.cardHeight) << c.height;
    }
    // The column threshold lies between 600 and 601: 600 still gives two columns, and 601 gives
    // four.
    EXPECT_EQ(AdminDashboardPage::columnCount(600), 2);
    EXPECT_EQ(AdminDashboardPage::columnCount(601), 4);
}

// The fixture signs in an administrator: a user row, a session user with a token and three stored
// keys. It then opens /admin and waits for the dashboard.
class AdminDashboardView : public ui::Harness {
protected:
    void SetUp() override {
        ui::Harness::SetUp();
        app().database().insertZuvUser({{"user_id", qint64(1)}, {"username", "admin"}, {"role", "um_admin"}});
        app().userProvider().setUser(
            QVariantMap{{"user_id", qint64(1)}, {"username", "admin"}, {"first_name", "Thandi"}, {"role", "um_admin"}},
            QStringLiteral("token-1"));
        // These three entries are what later tests expect to stay after a cancelled sign-out and
        // to be gone after a completed one.
        for (const char *key : {"auth_token", "user_id", "username"})
            await(context().secureStorage().write(key, "stored"));
        start("/admin");
        // adminCard3 is the last card, so waiting for it means the whole grid has been built.
        ASSERT_TRUE(waitFor([&] { return dashboard() && item("adminCard3"); }));
    }

    AppContext &app() { return context().context(); }
    // Null while another page is on top of the navigator.
    AdminDashboardPage *dashboard() { return app().navigator().top<AdminDashboardPage>(); }
    QString text(const char *name) { return item(name)->property("text").toString(); }
    // Reads the named property as a colour; properties such as the gradient's startColor are
    // passed in by name.
    QColor colour(QQuickItem *it, const char *property = "color") { return it->property(property).value<QColor>(); }
    QFont font(QQuickItem *it) { return it->property("font").value<QFont>(); }
    QQuickItem *card(int index) { return item("adminCard" + QString::number(index)); }
    QQuickItem *inside(QQuickItem *root, const char *name) { return ui::findItem(root, name); }
    void key(Qt::Key k) { QTest::keyClick(m_window, k); }
    bool visualFocus(QQuickItem *it) { return it->property("visualFocus").toBool(); }
    // Returns a visible placeholder when there is no interface, so the failing comparison shows
    // why.
    QString accessibleName(QQuickItem *it) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(it);
        return iface ? iface->text(QAccessible::Name) : QString("<no interface>");
    }
};

TEST_F(AdminDashboardView, TheGridShowsFourCardsInOrderInTheAdministrationLookOfEachTheme) {
    const QString titles[] = {"Create Profile", "Manage Profiles", "Reports and Memos", "Log Out"};
    const QString images[] = {"Synchronize.png", "Lessons.png", "Books.png", "out.png"};
    const struct {
        bool dark;
        QColor page, card, accent, gradientStart, gradientEnd;
    } themes[] = {
        {true, QColor("#0F172A"), QColor("#1E293B"), QColor("#A78BFA"), QColor("#A78BFA"), QColor("#8B5CF6")},
        {false, QColor("#F8F9FA"), QColor("#FAFAFA"), QColor("#7C3AED"), QColor("#7C3AED"), QColor("#6D28D9")},
    };
    m_window->resize(1100, 800);
    // Waits until the page has its new height, so the card sizes below come from 800 and not from
    // the old size.
    ASSERT_TRUE(waitFor([&] { return item("adminDashboard")->height() == 800; }));
    for (const auto &theme : themes) {
        SCOPED_TRACE(theme.dark ? "dark" : "light");
        app().themeProvider().toggleTheme(theme.dark);
        // Waiting for the page colour makes sure the theme change has reached the items before
        // their colours are read.
        ASSERT_TRUE(waitFor([&] { return colour(item("adminDashboard")) == theme.page; }));
        QQuickItem *gradient = item("adminHeaderGradient");
        EXPECT_EQ(colour(gradient, "startColor"), theme.gradientStart);
        EXPECT_EQ(colour(gradient, "endColor"), theme.gradientEnd);
        EXPECT_EQ(text("welcomeLabel"), "Welcome,");
        EXPECT_EQ(text("displayName"), "Thandi");
        for (const char *name : {"welcomeLabel", "displayName"})
            EXPECT_EQ(font(item(name)).family(), "Segoe UI") << name;
        EXPECT_EQ(font(item("displayName")).pixelSize(), 26);

        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            QQuickItem *c = card(i);
            EXPECT_EQ(inside(c, "cardTitle")->property("text").toString(), titles[i]);
            EXPECT_EQ(font(inside(c, "cardTitle")).family(), "Segoe UI");
            EXPECT_EQ(font(inside(c, "cardTitle")).pixelSize(), 14);
            // Only the file-name ending is compared, so the resource prefix does not matter.
            EXPECT_TRUE(inside(c, "cardImage")->property("source").toUrl().path().endsWith(images[i]));
            EXPECT_EQ(colour(inside(c, "cardImage")), theme.accent) << "the image is tinted in the accent";
            EXPECT_EQ(inside(c, "cardImage")->width(), 52);
            EXPECT_TRUE(inside(c, "cardImage")->isVisible());
            EXPECT_EQ(colour(inside(c, "cardSurface")), theme.card);
            EXPECT_EQ(accessibleName(c), titles[i]);
            // Four columns at this width, a card height of (800 - 180) / 2 - 16.
            EXPECT_EQ(c->height(), 294);
            // Same y and rising x for every card means all four sit in one row.
            if (i > 0) {
                EXPECT_EQ(c->y(), card(0)->y());
                EXPECT_GT(c->x(), card(i - 1)->x());
            }
        }
    }

    // Two columns and the compact sizes in a narrow, low window.
    m_window->resize(560, 500);
    ASSERT_TRUE(waitFor([&] { return item("adminDashboard")->property("compact").toBool(); }));
    // The relayout is asynchronous, so the test waits until card 2 has moved to the second row.
    ASSERT_TRUE(waitFor([&] { return card(2)->y() > card(0)->y(); }));
    EXPECT_EQ(card(1)->y(), card(0)->y());
    EXPECT_GT(card(1)->x(), card(0)->x());
    // Card 2 starts the second row under card 0, and card 3 sits beside it, giving a two-by-two
    // grid.
    EXPECT_EQ(card(2)->x(), card(0)->x());
    EXPECT_EQ(card(3)->y(), card(2)->y());
    EXPECT_EQ(card(0)->height(), 164); // (500 - 140) / 2 - 16
    EXPECT_EQ(inside(card(0), "cardImage")->width(), 44);
    EXPECT_EQ(font(inside(card(0), "cardTitle")).pixelSize(), 12);
    EXPECT_EQ(font(item("displayName")).pixelSize(), 22);
}

// The first name is shown, or the username when the first name is empty, or "User" when neither is
// there. Markup is shown as it is.
TEST_F(AdminDashboardView, TheGreetingNamesTheAdministratorAndFollowsTheUser) {
    const struct {
        QVariantMap user;
        const char *shown;
    } cases[] = {
        {{{"username", "admin"}, {"first_name", "Thandi"}}, "Thandi"},
        {{{"username", "admin"}, {"first_name", ""}}, "admin"},
        {{{"user_id", qint64(1)}}, "User"},
        {{{"first_name", "<b>Sipho</b>"}}, "<b>Sipho</b>"},
    };
    for (const auto &c : cases) {
        // Only the user changes; a null token leaves the session's token out.
        app().userProvider().setUser(c.user, std::nullopt);
        EXPECT_TRUE(waitFor([&] { return text("displayName") == c.shown; })) << c.shown;
    }
    // Plain text is what keeps the markup case from being rendered as bold.
    EXPECT_EQ(item("displayName")->property("textFormat").toInt(), Qt::PlainText);
}

// Both clearing the user and setting an empty map must send the administrator back to sign-in.
TEST_F(AdminDashboardView, AnAbsentOrEmptyUserRedirectsToTheSignInScreen) {
    const std::function<void()> removals[] = {
        [&] { app().userProvider().clearUser(); },
        [&] { app().userProvider().setUser(QVariantMap(), QStringLiteral("token-1")); },
    };
    for (const auto &remove : removals) {
        // Each round starts again from a single dashboard route.
        app().navigator().replaceAllNamed("/admin");
        ASSERT_TRUE(waitFor([&] { return dashboard() && item("adminCard0"); }));
        remove();
        // Checked right after the removal, before any waiting, so the spinner must appear at once.
        EXPECT_TRUE(item("redirect_spinner")->isVisible());
        ASSERT_TRUE(waitFor([&] { return app().navigator().top<LoginScreen>() != nullptr; }));
        EXPECT_EQ(app().navigator().depth(), 1) << "no route remains below the sign-in screen";
        // A user is restored so the next round's dashboard is not redirected straight away.
        app().userProvider().setUser(QVariantMap{{"username", "admin"}}, std::nullopt);
    }
}

TEST_F(AdminDashboardView, KeyboardReachesTheSwitchAndEveryCardAndOperatesThem) {
    m_window->resize(1100, 800);
    key(Qt::Key_Tab);
    QQuickItem *themeSwitch = item("themeSwitch");
    // The first Tab lands on the theme switch, before any card.
    ASSERT_TRUE(waitFor([&] { return themeSwitch->hasActiveFocus(); })) << "the switch comes first";
    EXPECT_TRUE(visualFocus(themeSwitch));
    // The expected name assumes the dark theme at the start.
    EXPECT_EQ(accessibleName(themeSwitch), "Switch to light theme");
    const bool dark = app().themeProvider().isDarkMode();
    // Space toggles the theme, and Return toggles it back.
    key(Qt::Key_Space);
    EXPECT_NE(app().themeProvider().isDarkMode(), dark);
    key(Qt::Key_Return);
    EXPECT_EQ(app().themeProvider().isDarkMode(), dark);

    // Four more Tabs reach the cards in their order, each showing its focus ring.
    for (int i = 0; i < 4; ++i) {
        key(Qt::Key_Tab);
        EXPECT_TRUE(card(i)->hasActiveFocus()) << i;
        EXPECT_TRUE(inside(card(i), "focusRing")->isVisible()) << i;
    }
    // Arrows move within the grid; they stop at its edges.
    key(Qt::Key_Left);
    EXPECT_TRUE(card(2)->hasActiveFocus());
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_TRUE(card(0)->hasActiveFocus());
    key(Qt::Key_Right);
    EXPECT_TRUE(card(1)->hasActiveFocus());

    // Enter opens Manage Profiles on top; its back button, by keyboard, returns.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return app().navigator().top<UsersListPage>() && item("backButton"); }));
    EXPECT_EQ(app().navigator().depth(), 2);
    // Focus is moved in code, and then the Enter key, not Return, operates the back button.
    item("backButton")->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_EQ(accessibleName(item("backButton")), "Back");
    key(Qt::Key_Enter);
    ASSERT_TRUE(waitFor([&] { return dashboard() && card(0); }));

    // Space on Create Profile, then on Reports and Memos.
    const struct {
        int card;
        std::function<bool()> opened;
    } opens[] = {
        {0, [&] { return app().navigator().top<CreateNewProfilePage>() != nullptr; }},
        {2, [&] { return app().navigator().top<ReportsAndMemosPage>() != nullptr; }},
    };
    for (const auto &open : opens) {
        card(open.card)->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Space);
        ASSERT_TRUE(waitFor(open.opened)) << open.card;
        EXPECT_EQ(app().navigator().depth(), 2);
        // back() reports that a page was popped, which returns the test to the dashboard for the
        // next round.
        EXPECT_TRUE(app().navigator().back());
        ASSERT_TRUE(waitFor([&] { return dashboard() && card(0); }));
    }
}

TEST_F(AdminDashboardView, ReportsAndMemosShowsItsNoticeUnderTheHeaderBar) {
    const struct {
        bool dark;
        QColor accent, page;
    } themes[] = {{true, QColor("#A78BFA"), QColor("#0F172A")}, {false, QColor("#7C3AED"), QColor("#F8F9FA")}};
    // A click inside card 2, Reports and Memos, 20 pixels from its corner.
    QTest::mouseClick(m_window, Qt::LeftButton, {}, card(2)->mapToScene(QPointF(20, 20)).toPoint());
    ASSERT_TRUE(waitFor([&] { return app().navigator().top<ReportsAndMemosPage>() && item("reportsNotice"); }));
    for (const auto &theme : themes) {
        app().themeProvider().toggleTheme(theme.dark);
        ASSERT_TRUE(waitFor([&] { return colour(item("reportsAndMemosPage")) == theme.page; }));
        EXPECT_EQ(colour(item("reportsIcon")), theme.accent);
    }
    EXPECT_EQ(item("reportsIcon")->width(), 80);
    EXPECT_EQ(text("headerTitle"), "Reports and Memos");
    const QFont title = font(item("headerTitle"));
    EXPECT_EQ(title.family(), "Segoe UI");
    EXPECT_EQ(title.pixelSize(), 22);
    // Compared within a tolerance, since the spacing is a floating-point value.
    EXPECT_NEAR(title.letterSpacing(), 0.3, 0.01);
    EXPECT_EQ(text("reportsTitle"), "Reports and Memos");
    EXPECT_EQ(font(item("reportsTitle")).pixelSize(), 24);
    EXPECT_EQ(text("reportsNotice"), "This feature is coming soon.");
    EXPECT_EQ(font(item("reportsNotice")).family(), "Lato");
    EXPECT_EQ(item("headerBack")->width(), 40);
    EXPECT_EQ(item("headerBack")->x(), 16);

    QQuickItem *back = item("headerBack");
    // The header's back button pops the page and leaves only the dashboard.
    QTest::mouseClick(m_window, Qt::LeftButton, {}, back->mapToScene(QPointF(20, 20)).toPoint());
    ASSERT_TRUE(waitFor([&] { return dashboard() != nullptr; }));
    EXPECT_EQ(app().navigator().depth(), 1);
}

TEST_F(AdminDashboardView, AnImageThatCannotBeLoadedShowsARedErrorIcon) {
    app().themeProvider().toggleTheme(false);
    // Pointing one card at an image that does not exist makes its load fail.
    card(1)->setProperty("imageSource", QUrl("qrc:/Zuv1/ui/assets/images/missing.png"));
    ASSERT_TRUE(waitFor([&] { return inside(card(1), "cardImageError")->isVisible(); }));
    EXPECT_FALSE(inside(card(1), "cardImage")->isVisible());
    EXPECT_EQ(inside(card(1), "cardImageError")->width(), 52);
    // The error icon is one red in the light theme and another in the dark theme.
    EXPECT_TRUE(waitFor([&] { return colour(inside(card(1), "cardImageError")) == QColor("#E91C0D"); }));
    app().themeProvider().toggleTheme(true);
    EXPECT_TRUE(waitFor([&] { return colour(inside(card(1), "cardImageError")) == QColor("#DA3A3A"); }));
    // The load failure adds a warning, which is cleared here because this test expects it.
    ui::warnings().clear(); // the failed load is reported, as it should be
}

TEST_F(AdminDashboardView, SignOutByKeyboardForgetsTheSessionAndOpensAnEmptySignInScreen) {
    // A form left filled (typed and abandoned on an earlier sign-in screen) must not reappear.
    app().loginData().setUsername("admin");
    app().loginData().setPassword("secret-pass");

    card(3)->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return app().dialogs().isOpen() && item("dialogButton_yes"); }));
    EXPECT_EQ(app().dialogs().title(), "Log Out?");
    EXPECT_EQ(app().dialogs().body(), "You will have to sign in again to use the app. Log out?");
    EXPECT_EQ(text("dialogButton_no"), "No");
    EXPECT_EQ(text("dialogButton_yes"), "Yes");
    EXPECT_EQ(font(item("dialogTitle")).family(), "Lato");
    // No takes the focus first, so a stray Return does not sign the user out.
    ASSERT_TRUE(waitFor([&] { return item("dialogButton_no")->hasActiveFocus(); })) << "No is the default";
    // Tab moves to Yes, and Return confirms it.
    key(Qt::Key_Tab);
    ASSERT_TRUE(item("dialogButton_yes")->hasActiveFocus());
    key(Qt::Key_Return);

    ASSERT_TRUE(waitFor([&] { return app().navigator().top<LoginScreen>() && item("usernameInput"); }));
    EXPECT_EQ(app().navigator().depth(), 1);
    EXPECT_FALSE(app().userProvider().isLoggedIn());
    EXPECT_EQ(app().userProvider().token(), std::nullopt);
    // All three keys written in SetUp are gone.
    EXPECT_TRUE(context().secureStorage().entries().isEmpty());
    // The signed-out mark in the preferences keeps a restart from signing the administrator back
    // in.
    EXPECT_TRUE(signed_out::isSet(context().preferences())) << "a restart does not restore the administrator";
    EXPECT_EQ(text("usernameInput"), "");
    EXPECT_EQ(text("passwordInput"), "");
    EXPECT_EQ(app().loginData().password(), "");
    // Signing out leaves the local user row in the database.
    EXPECT_EQ(app().database().getAllZuvUsers().size(), 1) << "the local data stays";
}

// The sign-out's two dialogs keep the shared dialog background; only the profile screens' dialogs
// sit on the administration card colour.
TEST_F(AdminDashboardView, TheSignOutDialogsHaveTheSharedDialogBackground) {
    const struct {
        bool dark;
        QStringList kinds;
        QString title;
        QColor background;
    } cases[] = {
        {true, {"wifi"}, "Log Out?", QColor("#242938")},
        {true, {"none"}, "No Internet", QColor("#242938")},
        {false, {"wifi"}, "Log Out?", QColor("#FFFFFF")},
        {false, {"none"}, "No Internet", QColor("#FFFFFF")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.toStdString() + (c.dark ? " dark" : " light"));
        app().themeProvider().toggleTheme(c.dark);
        context().connectivity().kinds = c.kinds;
        // logoutUser starts the flow without waiting for it, so the real dialog opens and its
        // background can be read.
        dashboard()->logoutUser();
        ASSERT_TRUE(waitFor([&] { return app().dialogs().isOpen() && item("dialogBackground"); }));
        EXPECT_EQ(app().dialogs().title(), c.title);
        EXPECT_TRUE(waitFor([&] { return colour(item("dialogBackground")) == c.background; }))
            << colour(item("dialogBackground")).name().toStdString();
        // Dismissing the dialog leaves the dashboard and the session as they were, ready for the
        // next case.
        app().dialogs().dismiss();
        ASSERT_TRUE(waitFor([&] { return !app().dialogs().isOpen() && dashboard(); }));
    }
    EXPECT_TRUE(app().userProvider().isLoggedIn());
}

// Neither a missing connection nor any answer but "yes" signs out. "bluetooth" alone counts as
// having no connection, and an empty answer stands for a tap outside.
TEST_F(AdminDashboardView, WithoutAConnectionOrAYesNothingChanges) {
    const struct {
        const char *name;
        QStringList kinds;
        QString answer;
        QString title;
    } cases[] = {
        {"no connection", {"none"}, "ok", "No Internet"},
        {"no connection, dismissed", {"none"}, "", "No Internet"},
        {"only another kind", {"bluetooth"}, "ok", "No Internet"},
        {"No", {"wifi"}, "no", "Log Out?"},
        {"tap outside", {"ethernet"}, "", "Log Out?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        context().connectivity().kinds = c.kinds;
        QList<DialogSpec> shown;
        // The scripted answerer records each dialog and answers it, so no dialog is shown on
        // screen.
        app().dialogs().setScriptedAnswerer([&](const DialogSpec &spec) {
            shown << spec;
            return c.answer;
        });
        // Runs the sign-out flow to its end, so the state checks below see the finished result.
        await(dashboard()->launch(&AdminDashboardPage::_logoutUser));
        // Exactly one question is asked per attempt.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].title, c.title);
        if (c.title == "No Internet") {
            EXPECT_EQ(shown[0].body, "You must be connected to the internet to log out.");
            ASSERT_EQ(shown[0].buttons.size(), 1);
            EXPECT_EQ(shown[0].buttons[0].text, "OK");
        }
        EXPECT_NE(dashboard(), nullptr);
        EXPECT_FALSE(dashboard()->isLoggingOut());
        EXPECT_TRUE(app().userProvider().isLoggedIn());
        EXPECT_EQ(app().userProvider().token(), "token-1");
        // The three entries written in SetUp are still there.
        EXPECT_EQ(context().secureStorage().entries().size(), 3);
    }
}

TEST_F(AdminDashboardView, OnceConfirmedTheSignOutShowsOnlyItsSpinnerAndCannotStartAgain) {
    int questions = 0;
    app().dialogs().setScriptedAnswerer([&](const DialogSpec &) {
        ++questions;
        return QStringLiteral("yes");
    });
    AdminDashboardPage *home = dashboard();
    // Looks at the screen when the sign-out clears the user, and tries a second sign-out there.
    bool spinnerOnly = false, flagSet = false;
    // Runs when the sign-out clears the user. It records the logging-out flag and whether only the
    // sign-out spinner shows, then tries a second sign-out.
    QMetaObject::Connection during = QObject::connect(&app().userProvider(), &UserProvider::changed, [&] {
        flagSet = home->isLoggingOut();
        spinnerOnly = item("admin_dashboard_logging_out_spinner")->isVisible() &&
                      !item("redirect_spinner")->isVisible() && !item("adminDashboardScroll")->isVisible();
        // A second start at this point must not ask again, as the single counted question
        // confirms.
        home->logoutUser();
    });
    await(home->launch(&AdminDashboardPage::_logoutUser));
    // Disconnected before the checks, so later changes to the user do not run a lambda whose
    // locals are gone.
    QObject::disconnect(during);
    EXPECT_TRUE(flagSet);
    EXPECT_TRUE(spinnerOnly);
    EXPECT_EQ(questions, 1);
    ASSERT_NE(app().navigator().top<LoginScreen>(), nullptr);
    EXPECT_EQ(app().navigator().depth(), 1);
}

TEST_F(AdminDashboardView, AFailingStoreIsLoggedAndTheSignOutStillEnds) {
    LogCapture log;
    // Setting the secure storage to fail makes the cleanup step of the sign-out fail.
    context().secureStorage().setFailing(true);
    app().dialogs().setScriptedAnswerer([](const DialogSpec &) { return QStringLiteral("yes"); });
    await(dashboard()->launch(&AdminDashboardPage::_logoutUser));
    // The failure is logged, but the sign-out still reaches the sign-in screen and clears the
    // user.
    EXPECT_TRUE(log.contains("AdminDashboardPage: Error during logout cleanup: Secure storage is not available"))
        << log.joined().toStdString();
    EXPECT_NE(app().navigator().top<LoginScreen>(), nullptr);
    EXPECT_FALSE(app().userProvider().isLoggedIn());
}

} // namespace
