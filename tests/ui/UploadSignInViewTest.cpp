// The learner's home offscreen, by keyboard and mouse: the upload sign-in dialog (focus, Tab, Enter,
// Esc and a tap beside it, the texts dropped with the dialog, the spinner that nothing closes, the
// error dialog) and the sign-out question that Esc or a tap beside it answers with no.
#include "DevServer.h"
#include "UiHarness.h"
#include "dashboard/DashboardPage.h"
#include "foundation/DialogService.h"
#include "foundation/ToastService.h"
#include "session/UserProvider.h"
#include "sync/ExamUploadPage.h"

namespace {

// Path the sign-in posts to. The first test delays the answer on this path so the spinner can be
// watched while it is showing.
const QString kTokenPath = QStringLiteral("/wp-json/jwt-auth/v1/token");

// Each test starts on the dashboard, signed in as a learner with a stored session token. A fresh
// local server runs for each test: SetUp starts it and TearDown stops it.
class UploadSignInView : public ui::Harness {
protected:
    void SetUp() override {
        ui::Harness::SetUp();
        // A failed ASSERT ends SetUp at once, and gtest then skips the test body, so no test runs
        // without a server.
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        context(server.baseUrl());
        // The learner already holds a session token here. The first test checks at its end that
        // signing in to the upload leaves this token unchanged.
        app().userProvider().setUser(QVariantMap{{"user_id", qint64(2)},
                                                 {"username", "learner.af7"},
                                                 {"first_name", "Anna"},
                                                 {"role", "um_user"},
                                                 {"preferredlanguage", "English"}},
                                     QStringLiteral("session-token"));
        // This written token is the only stored entry. The sign-out test counts the entries and
        // expects exactly one.
        await(context().secureStorage().write("auth_token", "session-token"));
        start("/dashboard");
        // Waits until both cards exist and the first card holds the focus, so every keyboard test
        // starts from the same known focus.
        ASSERT_TRUE(waitFor([&] { return dashboard() && card(1) && card(0)->hasActiveFocus(); }));
        // The window gets a known size, so the point that clickBeside uses falls at a fixed place,
        // away from the dialog.
        m_window->resize(900, 700);
    }

    void TearDown() override {
        ui::Harness::TearDown();
        // The harness is torn down before the server stops, so the window is gone before its
        // server is.
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    }

    AppContext &app() { return context().context(); }
    DashboardPage *dashboard() { return app().navigator().top<DashboardPage>(); }
    // Cards are found by the object name "card" plus their index. card(1) opens the upload sign-in
    // (see openByKeyboard) and card(3) asks the sign-out question.
    QQuickItem *card(int index) { return item("card" + QString::number(index)); }
    // item() can return null, and text() dereferences its result, so call text() only for items
    // known to be in the tree.
    QString text(const char *name) { return item(name)->property("text").toString(); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(m_window, k, modifiers); }
    // Sends one key click per character, through toLatin1, so only Latin-1 text is typed as
    // written.
    void type(const QString &text) {
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }
    // A popup's items are in the window only while it shows.
    bool spinnerShown() {
        // A spinner that is missing from the tree and one that is hidden both count as not shown.
        QQuickItem *spinner = item("uploadSignInSpinner");
        return spinner && spinner->isVisible();
    }
    bool dialogShown() {
        QQuickItem *field = item("uploadSignInUsername");
        return field && field->isVisible();
    }

    // Upload by keyboard: Tab from Download, then Enter.
    void openByKeyboard() {
        // TabFocusReason gives the Upload card focus as a Tab press would, so Enter then acts on
        // it as keyboard focus.
        card(1)->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
        // An ASSERT inside a void helper returns only from the helper. The calling test carries on
        // after a failure unless it checks for one.
        ASSERT_TRUE(waitFor([&] { return dialogShown() && item("uploadSignInUsername")->hasActiveFocus(); }))
            << "the user name has the focus when the dialog opens";
    }

    // A click well beside the dialog.
    void clickBeside() { QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(8, 8)); }

    // Each test gets its own server instance. SetUp starts it and TearDown stops it.
    DevServer server;
};

TEST_F(UploadSignInView, TabMovesBetweenTheFieldsAndEnterSignsInToTheUpload) {
    openByKeyboard();
    EXPECT_EQ(text("uploadSignInTitle"), "Sign In");
    EXPECT_EQ(text("uploadSignInUsernameLabel"), "Username");
    EXPECT_EQ(text("uploadSignInPasswordLabel"), "Password");
    EXPECT_EQ(text("uploadSignInCancel"), "Cancel");
    EXPECT_EQ(text("uploadSignInSubmit"), "Sign In");
    // In QML an echoMode of 2 is TextInput.Password and 0 is TextInput.Normal.
    EXPECT_EQ(item("uploadSignInPassword")->property("echoMode").toInt(), 2) << "the password is hidden";
    EXPECT_EQ(item("uploadSignInUsername")->property("echoMode").toInt(), 0);

    type("learner.en10");
    // The Tab order in the dialog is: user name, password, Cancel, Sign In. Two Shift+Tab presses
    // from Sign In lead back to the password.
    key(Qt::Key_Tab);
    ASSERT_TRUE(item("uploadSignInPassword")->hasActiveFocus());
    type(zuv::demo::kPassword);
    key(Qt::Key_Tab);
    EXPECT_TRUE(item("uploadSignInCancel")->hasActiveFocus());
    key(Qt::Key_Tab);
    EXPECT_TRUE(item("uploadSignInSubmit")->hasActiveFocus());
    key(Qt::Key_Tab, Qt::ShiftModifier);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(item("uploadSignInPassword")->hasActiveFocus()) << "Shift+Tab goes back";
    // The password keeps its text while the focus moves away and back.
    EXPECT_EQ(text("uploadSignInPassword"), zuv::demo::kPassword);

    // The server takes its time: the spinner shows, and neither Esc nor a click closes it.
    ASSERT_TRUE(server.injectFault({{"method", "POST"}, {"path", kTokenPath}, {"delayMs", 600}}));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return spinnerShown(); }));
    EXPECT_FALSE(dialogShown()) << "the dialog is gone before the spinner shows";
    key(Qt::Key_Escape);
    clickBeside();
    // The delayed answer may already have come back and put the upload page on top, which leaves
    // no dashboard on top. That case counts as a pass too.
    EXPECT_TRUE(dashboard() == nullptr || spinnerShown()) << "nothing but the answer closes the spinner";
    // Up to 15 seconds are allowed for the delayed sign-in and the page change that follows it.
    ASSERT_TRUE(waitFor([&] { return app().navigator().top<ExamUploadPage>() != nullptr; }, 15000));
    // Depth 2 means the upload page lies on the dashboard and nothing else was pushed.
    EXPECT_EQ(app().navigator().depth(), 2);
    // What the upload's own view says is its own tests' concern.
    ui::warnings().removeIf([](const QString &line) { return line.contains("sync/ExamUploadPage.qml"); });
    // The upload sign-in leaves the learner's own session token as it was.
    EXPECT_EQ(app().userProvider().token(), "session-token");
}

TEST_F(UploadSignInView, EscAndATapBesideCloseTheDialogAndItsTextsGoWithIt) {
    // There are three ways to close the dialog: Esc, a click beside it, and Enter on Cancel.
    const std::function<void()> closers[] = {
        [&] { key(Qt::Key_Escape); },
        [&] { clickBeside(); },
        [&] {
            item("uploadSignInCancel")->forceActiveFocus(Qt::TabFocusReason);
            key(Qt::Key_Return);
        },
    };
    // Each round opens the dialog, types into it and closes it, then opens it again and closes it
    // with Esc. Each round therefore ends with the dialog closed, ready for the next round.
    for (const auto &close : closers) {
        openByKeyboard();
        type("learner.en10");
        key(Qt::Key_Tab);
        type("secret");
        close();
        // uploadSignInOpen is the page's own flag. The wait that follows checks that the popup's
        // items have also left the tree.
        ASSERT_TRUE(waitFor([&] { return !dashboard()->uploadSignInOpen(); }));
        EXPECT_TRUE(waitFor([&] { return item("uploadSignInUsername") == nullptr; }))
            << "the fields go with the dialog";
        openByKeyboard();
        // When the dialog opens again its fields are empty, because the typed text went away with
        // the items that held it.
        EXPECT_EQ(text("uploadSignInUsername"), "");
        EXPECT_EQ(text("uploadSignInPassword"), "");
        key(Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return !dashboard()->uploadSignInOpen(); }));
    }
    // None of the three ways of closing sent the sign-in, so the server saw no request at all.
    EXPECT_TRUE(server.requests().isEmpty());
    // Only the dashboard is on the stack.
    EXPECT_EQ(app().navigator().depth(), 1);
}

TEST_F(UploadSignInView, AnEmptyFieldKeepsTheDialogAndARefusalShowsTheErrorDialog) {
    openByKeyboard();
    type("learner.en10");
    // Enter with only the user name typed shows a toast and keeps the dialog open.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return item("toastBar") && item("toastBar")->isVisible(); }));
    EXPECT_EQ(text("toastText"), "Please enter username and password");
    EXPECT_TRUE(dialogShown());
    EXPECT_EQ(text("uploadSignInUsername"), "learner.en10") << "what was typed stays while the dialog does";

    key(Qt::Key_Tab);
    type("not-the-password");
    key(Qt::Key_Return);
    // The wrong password is refused by the server. The error opens through the app's dialog
    // service, and up to 15 seconds are allowed for it.
    ASSERT_TRUE(waitFor([&] { return app().dialogs().isOpen(); }, 15000));
    ASSERT_TRUE(waitFor([&] { return item("dialogTitle") && item("dialogTitle")->isVisible(); }));
    EXPECT_EQ(text("dialogTitle"), "Error");
    // Only the prefix of the message is fixed. The rest comes from the server's refusal and is
    // printed if the check fails.
    EXPECT_TRUE(text("dialogBody").startsWith("Could not sign in: Login failed: ")) << text("dialogBody").toStdString();
    EXPECT_FALSE(dialogShown());
    EXPECT_FALSE(spinnerShown());
    // Focus starts on OK, so Enter closes the error dialog.
    ASSERT_TRUE(waitFor([&] { return item("dialogButton_ok") && item("dialogButton_ok")->hasActiveFocus(); }))
        << "OK has the focus";
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !app().dialogs().isOpen(); }));
    // After OK the dashboard is still the top page, and nothing was pushed.
    EXPECT_EQ(app().navigator().top<DashboardPage>(), dashboard());
    EXPECT_EQ(app().navigator().depth(), 1);
}

TEST_F(UploadSignInView, EscOrATapBesideTheSignOutQuestionKeepsTheLearnerSignedIn) {
    // There are two ways to answer the sign-out question with no, and both must leave the learner
    // signed in.
    const std::function<void()> closers[] = {[&] { key(Qt::Key_Escape); }, [&] { clickBeside(); }};
    for (const auto &close : closers) {
        // card(3) asks the sign-out question.
        card(3)->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return item("dialogButton_no") && item("dialogButton_no")->hasActiveFocus(); }))
            << "the question opens with No focused";
        EXPECT_EQ(text("dialogTitle"), "Log Out?");
        close();
        ASSERT_TRUE(waitFor([&] { return !app().dialogs().isOpen(); }));
        // qWait(0) runs the pending events once, so any work queued by the closing has run before
        // the checks below.
        QTest::qWait(0);
        EXPECT_TRUE(app().userProvider().isLoggedIn());
        // The one stored entry is the token written in SetUp.
        EXPECT_EQ(context().secureStorage().entries().size(), 1) << "nothing stored was touched";
        EXPECT_FALSE(dashboard()->isLoggingOut());
    }
}

} // namespace
