// The create-profile form offscreen against the local server: a profile made by keyboard alone, the
// accessible names, the two-up rows, the spinner, and the confirmation and success dialogs as shown.
#include "DevServer.h"
#include "UiHarness.h"
#include "admin/CreateNewProfilePage.h"
#include "admin/SubjectChoices.h"
#include "foundation/DialogService.h"
#include "foundation/Routes.h"
#include "session/UserProvider.h"

#include <QAccessible>
#include <QJsonObject>

namespace {

// Fixture that starts the local server, signs in as the administrator, opens the administration
// route and pushes the create-profile page over it. Each test then drives that page by keyboard or
// through its setters, and reads the QML items back by object name.
class CreateProfileView : public ui::Harness {
protected:
    // The order matters. The server must be running before signIn can return a token, and the user
    // with that token is set on the context before start() builds the administration views.
    void SetUp() override {
        ui::Harness::SetUp();
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        const QByteArray adminToken = server.signIn("admin");
        // An empty token means the sign-in failed. Every later request would then lack
        // credentials, so the test stops here.
        ASSERT_FALSE(adminToken.isEmpty());
        context(server.baseUrl())
            ->userProvider()
            .setUser(QVariantMap{{"user_id", qint64(1)}, {"username", "admin"}, {"role", "um_admin"}},
                     QString::fromLatin1(adminToken));
        // The create page is pushed on top of the administration route, so
        // navigator().top<CreateNewProfilePage>() below returns it rather than the administration
        // screen.
        start(routes::kAdmin);
        context()->navigator().pushNamed(routes::kAdminCreateProfile);
        // Polls until the page's button exists, because item() returns null until the pushed view
        // has been built.
        ASSERT_TRUE(waitFor([&] { return item("createProfileButton") != nullptr; }));
        page = context()->navigator().top<CreateNewProfilePage>();
        ASSERT_NE(page, nullptr);
    }

    // The harness is torn down first and the server stopped after it. A failed stop is reported
    // with the server's own error text.
    void TearDown() override {
        ui::Harness::TearDown();
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    }

    // A missing item yields "<missing NAME>" instead of a null dereference. For example, text("x")
    // compares as "<missing x>", so the failed EXPECT_EQ names the absent item.
    QString text(const QString &name) {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    // False both for an item that does not exist and for one that is hidden.
    bool shown(const QString &name) {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    // Only active focus counts, so an item that merely has focus inside an unfocused scope reads
    // false.
    bool focused(const QString &name) {
        QQuickItem *found = item(name);
        return found && found->hasActiveFocus();
    }
    // Returns an empty string when no accessible interface comes back for the item.
    QString accessibleName(const QString &name) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item(name));
        return iface ? iface->text(QAccessible::Name) : QString();
    }
    // Presses Tab at most 30 times and stops as soon as the item has active focus; if it already
    // has focus, no key is pressed. The scroll test's last entry, zuvIdInput after
    // createProfileButton, is reached this way by wrapping round the focus chain.
    bool tabTo(const QString &name) {
        for (int i = 0; i < 30 && !focused(name); ++i)
            QTest::keyClick(m_window, Qt::Key_Tab);
        return focused(name);
    }
    void key(Qt::Key k) { QTest::keyClick(m_window, k); }
    // Each character is sent as its Latin-1 byte, so a space types a space, as in "pass word1". A
    // character outside Latin-1 becomes 0.
    void type(const QString &text) {
        for (const QChar ch : text)
            QTest::keyClick(m_window, ch.toLatin1());
    }
    // An empty rectangle for a missing item, so a contains() check on it fails.
    QRectF sceneRect(const QString &name) {
        QQuickItem *found = item(name);
        // The item's own rectangle: a text field's bounding rectangle is that of its text.
        return found ? found->mapRectToScene(QRectF(0, 0, found->width(), found->height())) : QRectF();
    }

    // One server per test: started in SetUp and stopped in TearDown.
    DevServer server;
    // Points at the page the navigator owns; it is set in SetUp once the page is on top.
    CreateNewProfilePage *page = nullptr;
};

// Fills in and submits the whole form by keyboard, checking the accessible names, the password
// toggle, validation, both dialogs and the final sign-in of the new learner.
TEST_F(CreateProfileView, KeyboardAloneCreatesAProfile) {
    EXPECT_EQ(text("createProfileTitle"), "Create Profile");
    const struct {
        const char *item, *name;
    } names[] = {{"createProfileBackButton", "Back"},
                 {"zuvIdInput", "ZUV ID (Username)"},
                 {"passwordInput", "Password"},
                 {"passwordEyeButton", "Show password"},
                 {"firstNameInput", "First Name"},
                 {"middleNameInput", "Middle Name"},
                 {"surnameInput", "Surname"},
                 {"nicknameInput", "Nickname"},
                 {"languageDropdownBox", "Teaching Language"},
                 {"gradeDropdownBox", "Grade"},
                 {"createProfileButton", "Create Profile"}};
    for (const auto &n : names)
        EXPECT_EQ(accessibleName(n.item), n.name) << n.item;

    // The first field has the focus; Enter moves on to the next one.
    ASSERT_TRUE(waitFor([&] { return focused("zuvIdInput"); }));
    type("kid_kb");
    key(Qt::Key_Return);
    ASSERT_TRUE(focused("passwordInput"));
    type("pass word1");
    // echoMode 2 is TextInput.Password, so the typed password is masked; 0 at the check further
    // down is TextInput.Normal.
    EXPECT_EQ(item("passwordInput")->property("echoMode").toInt(), 2) << "hidden";
    key(Qt::Key_Tab);
    ASSERT_TRUE(focused("passwordEyeButton"));
    // Space and, further down, Return both press the eye button, each toggling passwordShown.
    key(Qt::Key_Space);
    EXPECT_TRUE(page->passwordShown());
    EXPECT_EQ(item("passwordInput")->property("echoMode").toInt(), 0) << "shown";
    EXPECT_EQ(accessibleName("passwordEyeButton"), "Hide password");
    EXPECT_TRUE(item("passwordEyeIcon")->property("source").toString().endsWith("/eye.png")) << "an open eye";
    key(Qt::Key_Return);
    EXPECT_FALSE(page->passwordShown());
    EXPECT_TRUE(item("passwordEyeIcon")->property("source").toString().endsWith("/eye_off.png")) << "a crossed eye";

    key(Qt::Key_Tab);
    ASSERT_TRUE(focused("firstNameInput"));
    type("Sipho");
    key(Qt::Key_Return);
    ASSERT_TRUE(focused("middleNameInput"));
    // The middle name is left empty, and Return still moves the focus on.
    key(Qt::Key_Return);
    ASSERT_TRUE(focused("surnameInput"));
    type("Nkosi");
    key(Qt::Key_Return);
    ASSERT_TRUE(focused("nicknameInput"));

    // Enter in the last field presses Create Profile: language and grade are still missing.
    key(Qt::Key_Return);
    // Only the two empty dropdowns are flagged. The ZUV ID field has a value, so its error stays
    // hidden, and failed validation opens no dialog.
    EXPECT_EQ(text("languageDropdownError"), "Required");
    EXPECT_EQ(text("gradeDropdownError"), "Required");
    EXPECT_FALSE(shown("zuvIdError"));
    EXPECT_FALSE(context()->dialogs().isOpen());

    // The dropdowns by arrow keys: English, then R.
    ASSERT_TRUE(tabTo("languageDropdownBox"));
    // Two Down presses land on English and one on the grade box lands on R, following the order of
    // the options the page lists.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(page->subjects().choices().language, "English");
    key(Qt::Key_Tab);
    ASSERT_TRUE(focused("gradeDropdownBox"));
    key(Qt::Key_Down);
    EXPECT_EQ(page->subjects().choices().grade, "R");

    // The confirmation: Create has the focus; Change keeps every value.
    ASSERT_TRUE(tabTo("createProfileButton"));
    key(Qt::Key_Return);
    DialogService &dialogs = context()->dialogs();
    // The dialog opens asynchronously, and the wait also requires the Create button to hold the
    // focus.
    ASSERT_TRUE(waitFor([&] { return dialogs.isOpen() && focused("dialogButton_create"); }));
    EXPECT_EQ(dialogs.title(), "Verify Details");
    // The rows are indexed from 0: row 0 is the ZUV ID, row 2 the surname, row 4 the grade. List
    // item 3 is one of grade R's subjects.
    EXPECT_EQ(text("dialogRowLabel_0"), "ZUV ID: ");
    EXPECT_EQ(text("dialogRowValue_0"), "kid_kb");
    EXPECT_EQ(text("dialogRowValue_2"), "Nkosi");
    EXPECT_EQ(text("dialogRowValue_4"), "R");
    EXPECT_EQ(text("dialogListTitle"), "Subjects:");
    EXPECT_EQ(text("dialogListItem_3"), "• Life Skills");
    EXPECT_EQ(accessibleName("dialogButton_change"), "Change");
    // Change closes the dialog and leaves every entry in place, the password and the grade
    // included.
    ASSERT_TRUE(tabTo("dialogButton_change"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !dialogs.isOpen(); }));
    EXPECT_EQ(text("zuvIdInput"), "kid_kb");
    EXPECT_EQ(text("passwordInput"), "pass word1");
    EXPECT_EQ(page->subjects().choices().grade, "R");

    // Esc counts as a tap beside it: Change again.
    ASSERT_TRUE(tabTo("nicknameInput"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return dialogs.isOpen() && focused("dialogButton_create"); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !dialogs.isOpen(); }));
    EXPECT_EQ(text("surnameInput"), "Nkosi");

    ASSERT_TRUE(tabTo("createProfileButton"));
    // Space on Create Profile opens the confirmation just as Return does.
    key(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return dialogs.isOpen() && focused("dialogButton_create"); }));
    key(Qt::Key_Return);
    // 15000 ms, because creating the profile is a round trip to the server.
    ASSERT_TRUE(waitFor([&] { return dialogs.isOpen() && dialogs.title() == "✅ Profile Created"; }, 15000));
    ASSERT_TRUE(waitFor([&] { return focused("dialogButton_ok"); }));
    // The success dialog masks the password, and row 2 joins the first name and surname with the
    // empty middle name dropped.
    EXPECT_EQ(text("dialogRowValue_1"), "••••••••••");
    EXPECT_EQ(text("dialogRowValue_2"), "Sipho Nkosi");
    EXPECT_EQ(text("dialogRowValue_4"), "5");
    // The success colours are compared exactly, so any change to them fails here.
    EXPECT_EQ(item("dialogRowsBox")->property("color").value<QColor>(), QColor("#D4EDDA"));
    EXPECT_EQ(item("dialogRowValue_0")->property("color").value<QColor>(), QColor("#155724"));
    key(Qt::Key_Escape);
    EXPECT_TRUE(dialogs.isOpen()) << "the success dialog closes only by OK";
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !dialogs.isOpen(); }));
    // OK clears the form: the text fields are empty and the language dropdown has no selection,
    // index -1.
    EXPECT_EQ(text("zuvIdInput"), "");
    EXPECT_EQ(text("surnameInput"), "");
    EXPECT_EQ(item("languageDropdownBox")->property("currentIndex").toInt(), -1);
    // The account now exists on the server with the typed credentials.
    EXPECT_FALSE(server.signIn("kid_kb", "pass word1").isEmpty()) << "the new learner signs in";
}

// Setting grade 10 through the page adds the mathematics and elective dropdowns and the K53 box.
// All of them are then checked for validation, accessible names, keyboard choice and K53 in the
// confirmation.
TEST_F(CreateProfileView, GradeTenSubjectsByKeyboardAndK53InTheConfirmation) {
    page->setZuvId("kid_ten");
    page->setPassword("password-1");
    page->setFirstName("Ann");
    page->setSurname("Lee");
    page->subjects().setChoices({.language = "English", .grade = "10"});
    // Polls until the grade-dependent dropdowns appear after setChoices.
    ASSERT_TRUE(waitFor([&] { return shown("mathematicsDropdownBox"); }));

    // Pressed with nothing chosen: each subject dropdown says "Required".
    ASSERT_TRUE(tabTo("nicknameInput"));
    // Return in the nickname field submits, so the empty subject boxes are flagged and no dialog
    // opens.
    key(Qt::Key_Return);
    for (const char *name : {"mathematicsDropdownError", "elective1DropdownError", "elective3DropdownError"})
        EXPECT_EQ(text(name), "Required") << name;
    EXPECT_FALSE(context()->dialogs().isOpen());

    const struct {
        const char *item, *name;
    } names[] = {{"mathematicsDropdownBox", "Mathematics"},
                 {"elective1DropdownBox", "Subject 1"},
                 {"elective2DropdownBox", "Subject 2"},
                 {"elective3DropdownBox", "Subject 3"},
                 {"k53CheckBox", "K53"}};
    for (const auto &n : names)
        EXPECT_EQ(accessibleName(n.item), n.name) << n.item;

    ASSERT_TRUE(tabTo("mathematicsDropdownBox"));
    key(Qt::Key_Down);
    EXPECT_EQ(page->subjects().choices().mathematics, "Mathematics");
    // Tab then one Down in each elective box. The expected picks below show that each box's first
    // option depends on the choices before it.
    for (const char *box : {"elective1DropdownBox", "elective2DropdownBox", "elective3DropdownBox"}) {
        key(Qt::Key_Tab);
        ASSERT_TRUE(focused(box)) << box;
        key(Qt::Key_Down);
    }
    EXPECT_EQ(page->subjects().choices().electives[0], "Computer Applications Technology – CAT");
    EXPECT_EQ(page->subjects().choices().electives[1], "Economics") << "the first one is no longer offered";
    EXPECT_EQ(page->subjects().choices().electives[2], "Business Studies");
    key(Qt::Key_Tab);
    ASSERT_TRUE(focused("k53CheckBox"));
    key(Qt::Key_Space);
    EXPECT_TRUE(page->subjects().choices().k53);
    key(Qt::Key_Tab);
    ASSERT_TRUE(focused("createProfileButton"));
    // The mathematics error goes away once a value is chosen.
    EXPECT_FALSE(shown("mathematicsDropdownError"));

    key(Qt::Key_Return);
    DialogService &dialogs = context()->dialogs();
    ASSERT_TRUE(waitFor([&] { return dialogs.isOpen() && focused("dialogButton_create"); }));
    EXPECT_EQ(text("dialogListItem_6"), "• K53");
    ASSERT_TRUE(tabTo("dialogButton_change"));
    // Change, pressed with Space, keeps the ticked K53.
    key(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return !dialogs.isOpen(); }));
    EXPECT_TRUE(page->subjects().choices().k53);
}

TEST_F(CreateProfileView, RowsStandTwoUpOnlyAboveSixHundredUnits) {
    // The form has 24 units on each side, so a window of 648 gives it exactly 600.
    for (const int width : {1100, 649, 648, 400}) {
        SCOPED_TRACE(width);
        // The form gets the window width minus 48, capped at 800. For example, 649 gives 601 and
        // two columns, 648 gives exactly 600 and one column, and 1100 gives 800.
        const bool twoUp = width > 648;
        m_window->resize(width, 760);
        ASSERT_TRUE(waitFor([&] {
            return qFuzzyCompare(item("createProfileForm")->width(), qMin(800.0, width - 48.0)) &&
                   item("namesRow")->property("columns").toInt() == (twoUp ? 2 : 1);
        }));
        // Its result is not asserted. It only waits for the fields to reach their new places
        // before the checks below measure them.
        waitFor([&] {
            const QRectF first = sceneRect("firstNameInput"), middle = sceneRect("middleNameInput");
            return twoUp ? qAbs(first.top() - middle.top()) < 1 : middle.top() > first.bottom();
        });
        for (const auto &[left, right] :
             {std::pair{"firstNameInput", "middleNameInput"}, std::pair{"surnameInput", "nicknameInput"},
              std::pair{"languageDropdownBox", "gradeDropdownBox"}}) {
            SCOPED_TRACE(left);
            const QRectF a = sceneRect(left), b = sceneRect(right), form = sceneRect("createProfileForm");
            EXPECT_NEAR(a.width(), b.width(), 1) << "equally wide";
            if (twoUp) {
                EXPECT_NEAR(a.top(), b.top(), 1);
                // Two-up fields stand 16 units apart.
                EXPECT_NEAR(b.left() - a.right(), 16, 1);
            } else {
                EXPECT_GT(b.top(), a.bottom());
                // In one column each field spans the whole form.
                EXPECT_NEAR(a.width(), form.width(), 1);
            }
        }
        // The button spans the form in both layouts.
        EXPECT_NEAR(sceneRect("createProfileButton").width(), sceneRect("createProfileForm").width(), 1);
    }
}

// In a 700 by 420 window, each item reached by Tab must end up inside the scrolling content's
// rectangle. The last entry needs a scroll back to the top.
TEST_F(CreateProfileView, WhatTabReachesScrollsIntoViewInAShortWindow) {
    m_window->resize(700, 420);
    page->subjects().setChoices({.language = "English", .grade = "10"});
    ASSERT_TRUE(waitFor([&] { return shown("mathematicsDropdownBox"); }));
    for (const char *name : {"zuvIdInput", "passwordEyeButton", "nicknameInput", "gradeDropdownBox",
                             "mathematicsDropdownBox", "k53CheckBox", "createProfileButton", "zuvIdInput"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(tabTo(name));
        const QRectF view = sceneRect("createProfileContent");
        // Polls, since the content may scroll after the focus has already moved.
        ASSERT_TRUE(waitFor([&] { return view.contains(sceneRect(name)); }));
    }
}

TEST_F(CreateProfileView, SpinnerWhileCreatingThenTheFormAgain) {
    // Delays the user-creation POST by 400 ms so the saving view stays up long enough to be seen.
    ASSERT_TRUE(server.injectFault({{"method", "POST"}, {"path", "/wp-json/wp/v2/users"}, {"delayMs", 400}}));
    page->setZuvId("kid_spin");
    page->setPassword("password-1");
    page->setFirstName("Ann");
    page->setSurname("Lee");
    page->subjects().setChoices({.language = "Afrikaans", .grade = "5"});
    // Answers "create" to the confirmation and an empty string to any other dialog.
    context()->dialogs().setScriptedAnswerer(
        [](const DialogSpec &spec) { return spec.title == "Verify Details" ? QStringLiteral("create") : QString(); });
    page->showConfirmationDialog();
    ASSERT_TRUE(waitFor([&] { return shown("createProfileSaving"); }));
    EXPECT_EQ(text("createProfileSavingText"), "Creating profile...");
    EXPECT_FALSE(shown("createProfileContent"));
    // Once saving ends, the form returns and the spinner is hidden.
    ASSERT_TRUE(waitFor([&] { return !page->isSaving(); }, 15000));
    EXPECT_TRUE(shown("createProfileContent"));
    EXPECT_FALSE(shown("createProfileSaving"));
}

// A grade 8 profile with every name filled gives a confirmation taller than a 420-high window. The
// dialog fits the window, its text scrolls, and PageDown moves it once that text has the focus.
TEST_F(CreateProfileView, ALongConfirmationScrollsByKeyboardInAShortWindow) {
    m_window->resize(700, 420);
    page->setZuvId("kid_long");
    page->setPassword("password-1");
    page->setFirstName("Ann");
    page->setMiddleName("Marie");
    page->setSurname("Lee");
    page->setNickname("Annie");
    page->subjects().setChoices({.language = "English", .grade = "8"});
    page->showConfirmationDialog();
    DialogService &dialogs = context()->dialogs();
    ASSERT_TRUE(waitFor([&] { return dialogs.isOpen() && focused("dialogButton_create"); }));
    QQuickItem *rich = item("dialogRich");
    // Waits until the rich text reports that it scrolls, since its height is known only after
    // layout.
    ASSERT_TRUE(waitFor([&] { return rich->property("scrolls").toBool(); }));
    EXPECT_LE(sceneRect("dialogBackground").height(), 420);
    ASSERT_TRUE(tabTo("dialogRich"));
    EXPECT_TRUE(shown("dialogRichFocusRing"));
    const qreal before = rich->property("contentY").toReal();
    key(Qt::Key_PageDown);
    // PageDown must move contentY forward from where it stood before.
    EXPECT_GT(rich->property("contentY").toReal(), before);
    // The ring frames the visible area wherever the text has scrolled to.
    EXPECT_EQ(sceneRect("dialogRichFocusRing"), sceneRect("dialogRich"));
    ASSERT_TRUE(tabTo("dialogButton_change"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !dialogs.isOpen(); }));
}

} // namespace
