// The update form offscreen: the record's values in the fields, the read-only ZUV ID, every field,
// dropdown and the K53 box reached by Tab with its accessible name, and Enter in a text field
// opening the confirmation.
#include "DevServer.h"
#include "UiHarness.h"
#include "admin/AdminUpdateUserProfile.h"
#include "admin/ManageUserProfilePage.h"
#include "foundation/DialogService.h"
#include "foundation/Routes.h"
#include "session/UserProvider.h"

#include <QAccessible>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A record's URL is this prefix plus its id, for example id 4 gives ".../users/4".
const QString kUsers = QStringLiteral("/wp-json/quelto/v1/users/");

class UpdateView : public ui::Harness {
protected:
    // The order matters. The base Harness installs the warning handler first, and the server must
    // run before sign-in. context(server.baseUrl()) must be the first call to context(), because
    // later calls ignore their argument. The admin user is set before start so the admin route
    // opens signed in.
    void SetUp() override {
        ui::Harness::SetUp();
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        adminToken = server.signIn("admin");
        ASSERT_FALSE(adminToken.isEmpty());
        context(server.baseUrl())
            ->userProvider()
            .setUser(QVariantMap{{"user_id", qint64(1)}, {"username", "admin"}, {"role", "um_admin"}},
                     QString::fromLatin1(adminToken));
        start(routes::kAdmin);
    }
    void TearDown() override {
        // The base TearDown destroys the app and context first, so nothing is still talking to the
        // server when it stops.
        ui::Harness::TearDown();
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    }

    // This reads the record straight from the server with the admin token. A non-200 reply is
    // recorded as a failure, but its body is still parsed, giving an empty map if it is not a JSON
    // object.
    QVariantMap recordOf(int id) {
        const DevServer::Reply reply =
            server.http("GET", kUsers + QString::number(id), {}, {{"Authorization", "Bearer " + adminToken}});
        EXPECT_EQ(reply.status, 200);
        return QJsonDocument::fromJson(reply.body).object().toVariantMap();
    }

    AdminUpdateUserProfile *open(const QVariantMap &record) {
        Navigator &navigator = context()->navigator();
        // The manage page is pushed first, so the update form sits above it as the top of the
        // stack.
        navigator.push(makePage<ManageUserProfilePage>(context().context(), record));
        navigator.push(makePage<AdminUpdateUserProfile>(context().context(), record));
        EXPECT_TRUE(waitFor([&] { return item("updateFirstNameInput") != nullptr; }));
        return navigator.top<AdminUpdateUserProfile>();
    }

    // A missing item counts as not focused instead of crashing.
    bool focused(const QString &name) {
        QQuickItem *found = item(name);
        return found && found->hasActiveFocus();
    }
    // Returns an empty string when the item has no accessible interface.
    QString accessibleName(const QString &name) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item(name));
        return iface ? iface->text(QAccessible::Name) : QString();
    }
    QString focusedName() {
        QQuickItem *focus = m_window->activeFocusItem();
        return focus ? focus->objectName() : QString();
    }

    DevServer server;
    QByteArray adminToken;
};

TEST_F(UpdateView, FieldsShowTheRecordAndTheZuvIdCannotBeEdited) {
    AdminUpdateUserProfile *form = open(recordOf(4));
    ASSERT_NE(form, nullptr);
    QQuickItem *username = item("updateUsernameInput");
    ASSERT_NE(username, nullptr);
    EXPECT_EQ(username->property("text").toString(), "learner.en10");
    EXPECT_TRUE(username->property("readOnly").toBool());
    EXPECT_EQ(item("updateFirstNameInput")->property("text").toString(), form->firstName());
    EXPECT_EQ(item("updateLanguageBox")->property("displayText").toString(), "English");
    EXPECT_EQ(item("updateGradeBox")->property("displayText").toString(), "10");

    // Typing reaches the form; the ZUV ID stays as it was.
    ASSERT_TRUE(waitFor([&] { return focused("updateFirstNameInput"); }));
    // End then 'x' appends to the first name.
    QTest::keyClick(m_window, Qt::Key_End);
    QTest::keyClick(m_window, 'x');
    // A fresh server read still gives the original first name, since nothing was sent, so the form
    // must hold it plus "x".
    EXPECT_EQ(form->firstName(), recordOf(4).value("first_name").toString() + "x");
    // Backtab from the first name lands on the ZUV ID, the last stop in the Tab cycle.
    QTest::keyClick(m_window, Qt::Key_Backtab);
    ASSERT_TRUE(waitFor([&] { return focused("updateUsernameInput"); }));
    // The field is read-only, so the typed 'z' leaves the form's username unchanged.
    QTest::keyClick(m_window, 'z');
    EXPECT_EQ(form->username(), "learner.en10");
}

TEST_F(UpdateView, TabReachesEveryControlWithItsNameAndEnterInATextFieldAsksToConfirm) {
    AdminUpdateUserProfile *form = open(recordOf(4));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitFor([&] { return focused("updateFirstNameInput"); }));
    QStringList order{focusedName()};
    // The limit of 30 ends the loop if focus never returns to the first field. The loop stops as
    // soon as the cycle comes back to where it began.
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(m_window, Qt::Key_Tab);
        const QString name = focusedName();
        if (name == order.first()) break;
        order << name;
    }
    const QList<QPair<QString, QString>> expected{{"updateFirstNameInput", "First Name *"},
                                                  {"updateMiddleNameInput", "Middle Name"},
                                                  {"updateLastNameInput", "Surname *"},
                                                  {"updateNicknameInput", "Nickname"},
                                                  {"updateLanguageBox", "Teaching Language"},
                                                  {"updateGradeBox", "Grade"},
                                                  {"mathematicsDropdownBox", "Mathematics"},
                                                  {"elective1DropdownBox", "Subject 1"},
                                                  {"elective2DropdownBox", "Subject 2"},
                                                  {"elective3DropdownBox", "Subject 3"},
                                                  {"k53CheckBox", "K53"},
                                                  {"updateProfileButton", "Update Profile"},
                                                  {"updateUsernameInput", "ZUV ID (Username)"}};
    for (const auto &[name, accessible] : expected) {
        EXPECT_TRUE(order.contains(name)) << name.toStdString() << " in " << order.join(", ").toStdString();
        EXPECT_EQ(accessibleName(name), accessible);
    }
    // Only these relative orders are pinned; the rest of the list just has to appear somewhere in
    // the cycle.
    EXPECT_LT(order.indexOf("updateGradeBox"), order.indexOf("mathematicsDropdownBox"));
    EXPECT_LT(order.indexOf("k53CheckBox"), order.indexOf("updateProfileButton"));

    // Space ticks K53 and clears it again.
    const bool k53 = form->subjects().k53();
    item("k53CheckBox")->forceActiveFocus();
    QTest::keyClick(m_window, Qt::Key_Space);
    EXPECT_EQ(form->subjects().k53(), !k53);
    QTest::keyClick(m_window, Qt::Key_Space);
    EXPECT_EQ(form->subjects().k53(), k53);

    // Enter in the nickname field runs the check and opens the confirmation; Esc closes it, nothing sent.
    server.reset();
    item("updateNicknameInput")->forceActiveFocus();
    QTest::keyClick(m_window, Qt::Key_Return);
    DialogService &dialogs = context()->dialogs();
    ASSERT_TRUE(waitFor([&] { return dialogs.isOpen(); }));
    EXPECT_EQ(dialogs.title(), "Confirm Changes");
    ASSERT_TRUE(waitFor([&] { return focused("dialogButton_update"); }));
    EXPECT_EQ(accessibleName("dialogButton_cancel"), "Cancel");
    QTest::keyClick(m_window, Qt::Key_Escape);
    // Waiting for the form to be no longer busy as well ensures the check has finished before the
    // requests are inspected.
    ASSERT_TRUE(waitFor([&] { return !dialogs.isOpen() && !form->isBusy(); }));
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
