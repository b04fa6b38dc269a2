// The profile screen offscreen: its cards and texts, the buttons side by side or stacked, and the
// lock and unlock by keyboard against the local server, with their dialogs and the success bar.
#include "DevServer.h"
#include "UiHarness.h"
#include "admin/ManageUserProfilePage.h"
#include "foundation/DialogService.h"
#include "foundation/Routes.h"
#include "foundation/ToastService.h"
#include "session/UserProvider.h"

#include <QAccessible>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Base path of the user records; an id is appended for one record, used both for reading here and
// by the POST that the fault below matches.
const QString kUsers = QStringLiteral("/wp-json/quelto/v1/users/");

// Fixture: the server is started, an admin signs in there for a real token, and the session is set
// to that admin before the admin route opens; each test then pushes a profile page above it.
class ProfileView : public ui::Harness {
protected:
    void SetUp() override {
        ui::Harness::SetUp();
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        // An empty token means the admin sign-in failed, and the test stops.
        adminToken = server.signIn("admin");
        ASSERT_FALSE(adminToken.isEmpty());
        context(server.baseUrl())
            ->userProvider()
            .setUser(
                QVariantMap{{"user_id", qint64(1)}, {"username", "admin"}, {"first_name", "Ada"}, {"role", "um_admin"}},
                QString::fromLatin1(adminToken));
        // The admin page is the base of the stack; open() pushes each profile page above it.
        start(routes::kAdmin);
    }

    void TearDown() override {
        ui::Harness::TearDown();
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    }

    // Reads the record straight from the server with the admin's bearer token, so a test sees what
    // was stored, not what the screen shows. A non-200 status is reported and the body parsed
    // anyway.
    QVariantMap recordOf(int id) {
        const DevServer::Reply reply =
            server.http("GET", kUsers + QString::number(id), {}, {{"Authorization", "Bearer " + adminToken}});
        EXPECT_EQ(reply.status, 200);
        return QJsonDocument::fromJson(reply.body).object().toVariantMap();
    }

    ManageUserProfilePage *open(const QVariantMap &record) {
        // The page is built from the given record; open waits for the lock button before returning
        // the page on top.
        context()->navigator().push(makePage<ManageUserProfilePage>(context().context(), record));
        EXPECT_TRUE(waitFor([&] { return item("lockButton") != nullptr; }));
        return context()->navigator().top<ManageUserProfilePage>();
    }

    QString text(const char *name) {
        QQuickItem *found = item(name);
        // A missing item gives a placeholder naming it, so a failed comparison shows which item
        // was absent.
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    bool shown(const char *name) {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    bool focused(const char *name) {
        QQuickItem *found = item(name);
        return found && found->hasActiveFocus();
    }
    QString accessibleName(const char *name) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item(name));
        return iface ? iface->text(QAccessible::Name) : QString();
    }
    // Tab until the named item has the focus; false after a whole round without it.
    bool tabTo(const char *name) {
        // At most 12 Tab presses, then the result says whether the focus arrived.
        for (int i = 0; i < 12 && !focused(name); ++i)
            QTest::keyClick(m_window, Qt::Key_Tab);
        return focused(name);
    }
    QRectF sceneRect(const char *name) {
        // The item's own rectangle in scene coordinates, empty when the item is missing.
        QQuickItem *found = item(name);
        return found ? found->mapRectToScene(found->boundingRect()) : QRectF();
    }
    // The role as the server stores it; the tests expect um_closed after a lock and um_user after
    // an unlock.
    QString storedRole(int id) { return recordOf(id).value("role").toString(); }

    DevServer server;
    QByteArray adminToken;
};

TEST_F(ProfileView, CardsShowTheRecordAsPlainText) {
    // Markup in the user name, an empty last name, a blank subject2 and no subject3, to check each
    // fallback.
    QVariantMap record{
        {"user_id", qint64(4)}, {"username", "<b>learner</b>"}, {"first_name", "Thandi"}, {"middle_name", "Grace"},
        {"last_name", ""},      {"studentgrade", "13"},         {"role", "um_closed"},    {"subject1", "English HL"},
        {"subject2", "  "},     {"subject4", "Mathematics"}};
    open(record);
    EXPECT_EQ(text("profileTitle"), "Manage Profile");
    EXPECT_EQ(text("profileUsername"), "<b>learner</b>");
    // textFormat 0 is Text.PlainText, so the tags in the name are shown as typed.
    EXPECT_EQ(item("profileUsername")->property("textFormat").toInt(), 0) << "Text.PlainText";
    // Role um_closed shows Locked, and the button offers Unlock.
    EXPECT_EQ(text("profileStatusText"), "Locked");
    EXPECT_EQ(text("profileFirstName"), "Thandi");
    EXPECT_TRUE(shown("profileMiddleNameRow"));
    EXPECT_EQ(text("profileMiddleName"), "Grace");
    // An empty value and a missing preferred language both show N/A.
    EXPECT_EQ(text("profileLastName"), "N/A");
    EXPECT_EQ(text("profileGrade"), "13");
    EXPECT_EQ(text("profileLanguage"), "N/A");
    // Subjects are numbered by position on screen, skipping the blank and the missing ones, so
    // only two items exist.
    EXPECT_EQ(text("profileSubject_0"), "• English HL");
    EXPECT_EQ(text("profileSubject_1"), "• Mathematics");
    EXPECT_EQ(item("profileSubject_2"), nullptr);
    EXPECT_FALSE(shown("profileNoSubjects"));
    EXPECT_EQ(text("lockButton"), "Unlock Profile");
    EXPECT_EQ(text("updateButton"), "Update Profile");

    context()->navigator().pop();
    // Only an id and a blank middle name: the name falls back to Unknown, no role counts as
    // Active, and the middle name row and subject list give way to the empty-state text.
    open({{"user_id", qint64(4)}, {"middle_name", "   "}});
    EXPECT_EQ(text("profileUsername"), "Unknown");
    EXPECT_EQ(text("profileStatusText"), "Active");
    EXPECT_FALSE(shown("profileMiddleNameRow"));
    EXPECT_TRUE(shown("profileNoSubjects"));
    EXPECT_EQ(text("profileNoSubjects"), "No subjects assigned");
    EXPECT_TRUE(item("profileNoSubjects")->property("font").value<QFont>().italic());
    EXPECT_EQ(text("lockButton"), "Lock Profile");
}

TEST_F(ProfileView, ButtonsStandSideBySideOnlyAboveSixHundredUnits) {
    open(recordOf(4));
    // The column has 24 units on each side, so a window of 648 gives it exactly 600.
    struct Case {
        int windowWidth;
        bool sideBySide;
    };
    // 649 and 648 bracket the threshold: 649 − 48 = 601 is side by side, 648 − 48 = 600 stacks, so
    // the column must be wider than 600.
    for (const Case c : {Case{1100, true}, Case{649, true}, Case{648, false}, Case{400, false}}) {
        SCOPED_TRACE(c.windowWidth);
        m_window->resize(c.windowWidth, 760);
        ASSERT_TRUE(waitFor([&] {
            // The column is the window width less 48, capped at 800; for 1100 that gives 800.
            return qFuzzyCompare(item("profileColumn")->width(), qMin(800.0, c.windowWidth - 48.0)) &&
                   item("profileButtons")->property("columns").toInt() == (c.sideBySide ? 2 : 1);
        }));
        // The layout places its items on the next polish.
        waitFor([&] {
            const QRectF lock = sceneRect("lockButton"), update = sceneRect("updateButton");
            return c.sideBySide ? qAbs(lock.top() - update.top()) < 1 : update.top() > lock.bottom();
        });
        // The wait above is not asserted; the checks below judge the positions it allowed to
        // settle.
        const QRectF lock = sceneRect("lockButton"), update = sceneRect("updateButton"),
                     column = sceneRect("profileColumn");
        EXPECT_NEAR(lock.width(), update.width(), 1) << "equally wide";
        if (c.sideBySide) {
            EXPECT_NEAR(lock.top(), update.top(), 1);
            // The lock button comes first, with a 16 unit gap to the update button.
            EXPECT_NEAR(update.left() - lock.right(), 16, 1) << "lock/unlock first, 16 units apart";
        } else {
            EXPECT_NEAR(update.top() - lock.bottom(), 16, 1) << "lock/unlock on top, 16 units apart";
            EXPECT_NEAR(lock.width(), column.width(), 1) << "full width";
        }
    }
}

TEST_F(ProfileView, TabScrollsTheFocusedButtonIntoView) {
    open(recordOf(4));
    // The buttons lie under the four cards, below the fold of these windows; stacked (narrow) the
    // update button lies lower still. A focus ring the user cannot see is no visible focus.
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{1100, 760}, Case{400, 500}}) {
        SCOPED_TRACE(c.width);
        m_window->resize(c.width, c.height);
        ASSERT_TRUE(
            waitFor([&] { return qFuzzyCompare(item("profileColumn")->width(), qMin(800.0, c.width - 48.0)); }));
        QQuickItem *content = item("profileContent");
        // Scrolled to the top, so the buttons start below the visible part of the content.
        content->setProperty("contentY", 0);
        ASSERT_GT(sceneRect("lockButton").bottom(), sceneRect("profileContent").bottom()) << "starts below the fold";
        // Lock, update, then lock again, so the scroll must also work when the focus returns
        // upward.
        for (const char *name : {"lockButton", "updateButton", "lockButton"}) {
            ASSERT_TRUE(tabTo(name));
            ASSERT_TRUE(waitFor([&] {
                const QString ring = QString::fromLatin1(name) + "FocusRing";
                // The whole focus ring, not just the button, must lie inside the visible rectangle
                // of the content.
                return sceneRect("profileContent").contains(item(ring)->mapRectToScene(item(ring)->boundingRect()));
            })) << name
                << " with its focus ring lies inside the visible part";
        }
        // The Tab chain still reaches the header's back button afterwards.
        ASSERT_TRUE(tabTo("profileBackButton"));
    }
}

TEST_F(ProfileView, LockAndUnlockByKeyboard) {
    open(recordOf(4));
    // Each button has an accessible name, and two of them are checked word for word.
    for (const char *name : {"profileBackButton", "lockButton", "updateButton"})
        EXPECT_FALSE(accessibleName(name).isEmpty()) << name;
    EXPECT_EQ(accessibleName("profileBackButton"), "Back");
    EXPECT_EQ(accessibleName("lockButton"), "Lock Profile");

    ASSERT_TRUE(tabTo("updateButton"));
    ASSERT_TRUE(tabTo("profileBackButton")) << "the header's back button is in the Tab chain";
    EXPECT_TRUE(item("profileBackButton")->property("visualFocus").toBool()) << "its frame shows the keyboard focus";
    ASSERT_TRUE(tabTo("lockButton"));
    // Only the focused button shows its ring.
    EXPECT_TRUE(shown("lockButtonFocusRing"));
    EXPECT_FALSE(shown("updateButtonFocusRing"));

    DialogService &dialogs = context()->dialogs();
    // Return on the lock button opens the question with Cancel focused, so a second Return would
    // cancel, not confirm.
    QTest::keyClick(m_window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return dialogs.isOpen() && focused("dialogButton_cancel"); }))
        << "Cancel has the focus first";
    EXPECT_EQ(dialogs.title(), "Lock Profile?");
    EXPECT_EQ(dialogs.body(),
              "Are you sure you want to lock this profile? The user will not be able to access the app.");
    EXPECT_EQ(accessibleName("dialogButton_confirm"), "Confirm");
    QTest::keyClick(m_window, Qt::Key_Tab);
    ASSERT_TRUE(waitFor([&] { return focused("dialogButton_confirm"); }));
    EXPECT_TRUE(shown("dialogFocusRing_confirm"));
    // Space on Confirm sends the lock; the wait checks the screen, then the role stored on the
    // server.
    QTest::keyClick(m_window, Qt::Key_Space);

    ASSERT_TRUE(waitFor([&] { return text("profileStatusText") == "Locked"; }));
    EXPECT_EQ(storedRole(4), "um_closed");
    EXPECT_TRUE(shown("toastBar"));
    EXPECT_EQ(text("toastText"), "Profile locked successfully");
    EXPECT_EQ(text("lockButton"), "Unlock Profile");

    // The unlock path opens its question with Space and confirms with the keypad Enter, returning
    // the stored role to um_user.
    ASSERT_TRUE(tabTo("lockButton"));
    QTest::keyClick(m_window, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return dialogs.isOpen() && dialogs.title() == "Unlock Profile?"; }));
    ASSERT_TRUE(tabTo("dialogButton_confirm"));
    QTest::keyClick(m_window, Qt::Key_Enter);
    ASSERT_TRUE(waitFor([&] { return text("profileStatusText") == "Active"; }));
    EXPECT_EQ(storedRole(4), "um_user");
    EXPECT_EQ(text("toastText"), "Profile unlocked successfully");

    // The back button closes the screen.
    ASSERT_TRUE(tabTo("profileBackButton"));
    // Space on the back button pops the profile page.
    QTest::keyClick(m_window, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return context()->navigator().top<ManageUserProfilePage>() == nullptr; }));
}

TEST_F(ProfileView, ErrorDialogShowsTheServersMessageAsPlainText) {
    // Every POST for user 4 answers 500 with a message holding markup and an entity.
    ASSERT_TRUE(server.injectFault({{"method", "POST"},
                                    {"path", kUsers + "4"},
                                    {"status", 500},
                                    {"body", R"({"message":"<b>Down</b> &amp; <i>out</i>"})"}}));
    open(recordOf(4));
    ASSERT_TRUE(tabTo("lockButton"));
    QTest::keyClick(m_window, Qt::Key_Return);
    DialogService &dialogs = context()->dialogs();
    ASSERT_TRUE(waitFor([&] { return dialogs.isOpen() && focused("dialogButton_cancel"); }));
    ASSERT_TRUE(tabTo("dialogButton_confirm"));
    QTest::keyClick(m_window, Qt::Key_Return);

    ASSERT_TRUE(waitFor([&] { return dialogs.isOpen() && dialogs.title() == "Error"; }));
    // The text shown is a fixed prefix, then the exception with its status, then the server's
    // message exactly as sent, entity undecoded.
    const QString expected = "Error updating profile: Exception: Server error (500): <b>Down</b> &amp; <i>out</i>";
    ASSERT_TRUE(waitFor([&] { return text("dialogBody") == expected; }));
    // Plain text, so the server's tags are never rendered.
    EXPECT_EQ(item("dialogBody")->property("textFormat").toInt(), 0) << "Text.PlainText";
    ASSERT_TRUE(waitFor([&] { return focused("dialogButton_ok"); }));
    QTest::keyClick(m_window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !dialogs.isOpen(); }));
    // After the failure the screen still says Active, the spinner is hidden, and the server kept
    // um_user.
    EXPECT_EQ(text("profileStatusText"), "Active");
    EXPECT_FALSE(shown("profileSpinner"));
    EXPECT_EQ(storedRole(4), "um_user");
}

} // namespace
