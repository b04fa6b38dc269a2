// The update form against the local server: the form filled from a stored record, what a save
// writes (keys, order, grade R, the id fallback, the nickname fallback), the checks that stop a
// save, the failures, and how the form leaves together with the profile screen under it.
#include "admin/AdminUpdateUserProfile.h"
#include "DevServer.h"
#include "TestContext.h"
#include "admin/ManageUserProfilePage.h"
#include "admin/UsersListPage.h"
#include "foundation/DialogService.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "foundation/ToastService.h"
#include "session/UserProvider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The trailing slash keeps the list route out of writes(), which matches by this prefix.
const QString kUsers = QStringLiteral("/wp-json/quelto/v1/users/");

// The keys a save sends, in the order it sends them.
const QStringList kSentKeys{"user_id",   "first_name", "last_name",        "middle_name", "studentgrade", "subject1",
                            "subject2",  "subject3",   "subject4",         "subject5",    "subject6",     "subject7",
                            "subject8",  "subject9",   "subject10",        "subject11",   "subject12",    "subject13",
                            "subject14", "nickname",   "preferredlanguage"};

// Each test gets a fresh server and an admin session with the admin screen pushed, so the
// navigator depth starts at 1.
class UpdateProfile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        adminToken = server.signIn("admin");
        ASSERT_FALSE(adminToken.isEmpty());
        t = std::make_unique<TestContext>(server.baseUrl());
        (*t)->userProvider().setUser(QVariantMap{{"user_id", qint64(1)}, {"username", "admin"}, {"role", "um_admin"}},
                                     QString::fromLatin1(adminToken));
        (*t)->navigator().pushNamed(routes::kAdmin);
        (*t)->dialogs().setScriptedAnswerer(
            [this](const DialogSpec &spec) { return spec.title == "Error" ? QStringLiteral("ok") : confirmAnswer; });
        server.reset();
    }

    void TearDown() override {
        // The form is released first, then the context it was built with, and only then is the
        // server stopped.
        form.reset();
        t.reset();
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    }

    // A failed read only records a failure and returns an empty map, because this helper must
    // return a value.
    QVariantMap recordOf(int id) {
        const DevServer::Reply reply =
            server.http("GET", kUsers + QString::number(id), {}, {{"Authorization", "Bearer " + adminToken}});
        EXPECT_EQ(reply.status, 200);
        return QJsonDocument::fromJson(reply.body).object().toVariantMap();
    }
    // The record is written through the server's own POST route. ASSERT_EQ returns from this void
    // helper at once on failure.
    void store(int id, const QJsonObject &fields) {
        ASSERT_EQ(server
                      .http("POST", kUsers + QString::number(id), QJsonDocument(fields).toJson(),
                            {{"Authorization", "Bearer " + adminToken}, {"Content-Type", "application/json"}})
                      .status,
                  200);
        server.reset();
    }

    // The profile screen with the record and the form on top of it, as the profile screen opens it.
    void open(const QVariantMap &record) {
        // The profile screen is pushed below the form, so closing the form can also close it, and
        // two pops undo open().
        profile = makePage<ManageUserProfilePage>(t->context(), record);
        (*t)->navigator().push(profile);
        form = makePage<AdminUpdateUserProfile>(t->context(), record);
        (*t)->navigator().push(form);
    }

    // The way the administrator goes: the users list, the profile, its Update Profile button.
    void openThroughList(const QString &username) {
        (*t)->navigator().push(makePage<UsersListPage>(t->context()));
        // Both the list and the profile screen are real pages, so the navigator depth becomes 4:
        // admin, list, profile, form.
        auto *list = (*t)->navigator().top<UsersListPage>();
        // openUser needs the loaded rows, so the test waits until the list stops loading.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->loading(); }));
        int row = -1;
        for (int i = 0; i < list->users().rowCount(); ++i)
            if (list->users().record(i).value("username") == username) row = i;
        ASSERT_GE(row, 0);
        list->openUser(row);
        auto *shown = (*t)->navigator().top<ManageUserProfilePage>();
        ASSERT_NE(shown, nullptr);
        shown->openUpdateForm();
        auto *top = (*t)->navigator().top<AdminUpdateUserProfile>();
        ASSERT_NE(top, nullptr);
        // The form is taken from the navigator and shared with the fixture, so it stays alive
        // after being popped.
        form = std::static_pointer_cast<AdminUpdateUserProfile>(top->shared_from_this());
    }

    // This runs the form's submit action with its submitting flag and its confirmation step, and
    // waits for it to finish.
    void submit() { await(form->launch(form->_isSubmitting, &AdminUpdateUserProfile::_showConfirmationDialog)); }

    // The profile writes the server received: path, body, and the body's keys in the order sent.
    struct Write {
        QString path;
        QJsonObject body;
        QStringList keys;
    };
    // Only POSTs under kUsers count as profile writes. Key order comes from the recorded bodyKeys,
    // because QJsonObject sorts its keys and would lose the order sent.
    QList<Write> writes() {
        QList<Write> found;
        for (const QJsonValue &value : server.requests()) {
            const QJsonObject request = value.toObject();
            if (request.value("method").toString() != "POST" || !request.value("path").toString().startsWith(kUsers))
                continue;
            QStringList keys;
            for (const QJsonValue &key : request.value("bodyKeys").toArray())
                keys << key.toString();
            found.append({request.value("path").toString(),
                          QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object(), keys});
        }
        return found;
    }

    QStringList dialogTitles() {
        QStringList titles;
        for (const DialogSpec &spec : (*t)->dialogs().history())
            titles << spec.title;
        return titles;
    }
    // With an empty history, value() returns a default DialogSpec, so the body is empty.
    QString lastDialogBody() { return (*t)->dialogs().history().value((*t)->dialogs().history().size() - 1).body; }

    subjects::Choices choices() { return form->subjects().choices(); }

    DevServer server;
    QByteArray adminToken;
    std::unique_ptr<TestContext> t;
    std::shared_ptr<ManageUserProfilePage> profile;
    std::shared_ptr<AdminUpdateUserProfile> form;
    // "update" confirms the save. A test sets "cancel" to decline it.
    QString confirmAnswer = QStringLiteral("update");
};

TEST_F(UpdateProfile, AStoredGrade10RecordOpensWithItsChoicesAndSavesThemBackUnchanged) {
    // Record 4 is stored with known subjects first. The form must then rebuild its choices from
    // what the server returns.
    store(4, QJsonObject{{"subject1", "Afrikaans EAT"},
                         {"subject2", "English HL"},
                         {"subject3", "Mathematics"},
                         {"subject4", "Accounting"},
                         {"subject5", "History"},
                         {"subject6", "Geography"},
                         {"subject7", "K53"},
                         {"nickname", "Thandi"}});
    const QVariantMap before = recordOf(4);
    openThroughList("learner.en10");

    EXPECT_EQ(form->username(), "learner.en10");
    EXPECT_EQ(form->firstName(), before.value("first_name").toString());
    EXPECT_EQ(form->lastName(), before.value("last_name").toString());
    EXPECT_EQ(form->nickname(), "Thandi");
    // The two language subjects are not part of the choices. The three electives fill their slots
    // in order, and the K53 subject sets the k53 flag.
    subjects::Choices expected{.language = "English", .grade = "10", .mathematics = "Mathematics"};
    expected.electives[0] = "Accounting";
    expected.electives[1] = "History";
    expected.electives[2] = "Geography";
    expected.k53 = true;
    EXPECT_EQ(choices(), expected);
    EXPECT_EQ(form->subjects().section(), "choices");

    submit();
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes()[0].path, kUsers + "4");
    // The keys must arrive in exactly the order of kSentKeys.
    EXPECT_EQ(writes()[0].keys, kSentKeys) << "the keys in the order the server expects them";
    // Saving the unchanged form changes nothing on the server (an empty slot was null before).
    const QVariantMap after = recordOf(4);
    // Values are compared as strings, so a slot that was null and is now empty counts as
    // unchanged.
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_EQ(after.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
}

// A grade R record opens as "R" with the fixed catalogue list, but the save sends grade "13" and
// all five catalogue subjects.
TEST_F(UpdateProfile, GradeROpensAsRWithTheCatalogueListAndSaves13) {
    openThroughList("learner.r");
    EXPECT_EQ(choices().grade, "R");
    EXPECT_EQ(choices().language, "Afrikaans");
    EXPECT_EQ(form->subjects().section(), "catalogue");
    const QStringList catalogue{"Afrikaans HT", "English FAL", "Wiskunde", "Lewensvaardighede", "Coding & Robotics"};
    EXPECT_EQ(form->subjects().finalSubjects(), catalogue);

    submit();
    ASSERT_EQ(writes().size(), 1);
    const QJsonObject sent = writes()[0].body;
    EXPECT_EQ(sent.value("studentgrade"), "13");
    // Slots past the end of the catalogue expect an empty string, because QStringList::value
    // returns an empty string for an index out of range.
    for (int slot = 1; slot <= 14; ++slot)
        EXPECT_EQ(sent.value(QStringLiteral("subject%1").arg(slot)).toString(), catalogue.value(slot - 1)) << slot;
    // Record 5 is read back to show the server kept "13".
    EXPECT_EQ(recordOf(5).value("studentgrade"), "13");
}

TEST_F(UpdateProfile, ASaveSendsTheNamesTrimmedTheNicknameFallbackAndTheChosenSubjects) {
    QVariantMap record = recordOf(4);
    open(record);
    // Names are set with spaces around them, and the nickname with spaces only.
    form->setFirstName("  Lerato ");
    form->setMiddleName(" M ");
    form->setLastName(" Dube ");
    form->setNickname("   ");
    form->subjects().setGrade("11");
    form->subjects().setMathematics("Mathematical Literacy");
    form->subjects().setElective(0, "History");
    form->subjects().setElective(1, "Geography");
    form->subjects().setElective(2, "Life Orientation");
    form->subjects().setK53(true);

    submit();
    ASSERT_EQ(writes().size(), 1);
    const QJsonObject sent = writes()[0].body;
    // The nickname holds only spaces, so the save sends the trimmed first name in its place. Slots
    // 8 to 14 expect empty strings.
    QJsonObject expected{
        {"user_id", 4},         {"first_name", "Lerato"}, {"last_name", "Dube"},           {"middle_name", "M"},
        {"studentgrade", "11"}, {"nickname", "Lerato"},   {"preferredlanguage", "English"}};
    const QStringList list{"Afrikaans EAT",    "English HL", "Mathematical Literacy", "History", "Geography",
                           "Life Orientation", "K53"};
    for (int slot = 1; slot <= 14; ++slot)
        expected.insert(QStringLiteral("subject%1").arg(slot), list.value(slot - 1));
    // The whole body is compared, so any extra key, such as the user name, e-mail or role, fails
    // the test.
    EXPECT_EQ(sent, expected) << "no user name, e-mail or role";

    // The confirmation showed what was sent.
    const DialogSpec &confirm = (*t)->dialogs().history().first();
    EXPECT_EQ(confirm.title, "Confirm Changes");
    const QVariantList rows = confirm.extra.value("rows").toList();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first().toMap().value("label"), "Username:");
    EXPECT_EQ(rows.first().toMap().value("value"), "learner.en10");
    EXPECT_EQ(confirm.extra.value("list").toStringList(), list);
    QStringList buttons;
    for (const DialogButton &button : confirm.buttons)
        buttons << button.text;
    EXPECT_EQ(buttons, (QStringList{"Cancel", "Update"}));

    const QVariantMap stored = recordOf(4);
    EXPECT_EQ(stored.value("nickname"), "Lerato");
    EXPECT_EQ(stored.value("subject7"), "K53");
    EXPECT_EQ(stored.value("username"), "learner.en10");
}

// With user_id removed, the form falls back to id 7 for both the path and the user_id it sends.
TEST_F(UpdateProfile, ARecordWithOnlyIdIsSavedThroughIdAndSendsItAsUserId) {
    QVariantMap record = recordOf(7);
    record.remove("user_id");
    ASSERT_EQ(record.value("id"), qint64(7));
    open(record);
    submit();
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes()[0].path, kUsers + "7");
    EXPECT_EQ(writes()[0].body.value("user_id"), 7);
}

// Without a language only the grade survives, and no subject section is shown.
TEST_F(UpdateProfile, ARecordWithoutLanguageOpensEmptyAndAChosenSectionStartsEmpty) {
    QVariantMap record = recordOf(4);
    record.remove("preferredlanguage");
    open(record);
    EXPECT_EQ(choices(), (subjects::Choices{.grade = "10"}));
    EXPECT_EQ(form->subjects().section(), "none");

    // Choosing a language opens the choices section with no subject picked yet.
    form->subjects().setLanguage("English");
    EXPECT_EQ(form->subjects().section(), "choices");
    EXPECT_EQ(choices(), (subjects::Choices{.language = "English", .grade = "10"}));
}

// Record 3 holds an Afrikaans grade 10 learner with subjects chosen.
TEST_F(UpdateProfile, ALanguageChangeKeepsTheGradeAndTheEmptiedSubjectsFailTheCheck) {
    open(recordOf(3)); // Afrikaans grade 10
    ASSERT_FALSE(choices().mathematics.isEmpty());
    form->subjects().setK53(true);
    // Switching language clears mathematics and the electives but keeps the grade and k53.
    form->subjects().setLanguage("English");
    EXPECT_EQ(choices(), (subjects::Choices{.language = "English", .grade = "10", .k53 = true}));

    // The check fails on exactly four fields, so no confirmation appears and nothing is sent.
    submit();
    const QVariantMap errors = form->fieldErrors();
    for (const char *field : {"mathematics", "elective1", "elective2", "elective3"})
        EXPECT_EQ(errors.value(field), "Required") << field;
    EXPECT_EQ(errors.size(), 4);
    EXPECT_TRUE((*t)->dialogs().history().isEmpty()) << "no confirmation";
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(UpdateProfile, EmptyRequiredFieldsShowRequiredAndAChoiceAfterwardsPassesTheNextCheck) {
    // Record 2 is an Afrikaans grade 7 learner with no subject dropdowns, so only the name fields
    // can fail.
    QVariantMap record = recordOf(2); // Afrikaans grade 7: no subject dropdowns
    open(record);
    form->setFirstName("   ");
    form->setLastName("");
    form->setUsername(" ");
    // "cancel" is set before the first submit, but that submit stops at the check, so no dialog
    // opens and the history stays empty.
    confirmAnswer = QStringLiteral("cancel");
    submit();
    EXPECT_EQ(form->fieldErrors(),
              (QVariantMap{{"username", "Required"}, {"firstName", "Required"}, {"lastName", "Required"}}));
    EXPECT_TRUE((*t)->dialogs().history().isEmpty());

    form->setFirstName("Anna");
    // Errors are recomputed only on submit, so typing a value leaves the old three errors in
    // place.
    EXPECT_EQ(form->fieldErrors().size(), 3) << "no re-checking while typing";
    form->setLastName("Botha");
    form->setUsername("learner.af7");
    submit();
    EXPECT_TRUE(form->fieldErrors().isEmpty());
    EXPECT_EQ(dialogTitles(), QStringList{"Confirm Changes"});
    EXPECT_TRUE(writes().isEmpty()) << "Cancel sends nothing";
    EXPECT_EQ(form->firstName(), "Anna") << "the form keeps its values";
}

TEST_F(UpdateProfile, FailuresShowTheErrorDialogAndKeepTheForm) {
    struct Case {
        const char *what;
        QVariantMap record;
        // An empty fault injects nothing. A body ending in ": " is checked as a prefix that must
        // be followed by more text.
        QJsonObject fault; // empty: none
        std::optional<QString> token;
        QString body; // the dialog's text, or its start when it ends in ": "
        // writes records whether the request reached the server. The failures without a token,
        // without an id and with a text id stop before any request is sent.
        bool writes;
    };
    const QString admin = QString::fromLatin1(adminToken);
    const QVariantMap learner = recordOf(4);
    QVariantMap noId = learner;
    noId.remove("user_id");
    noId.remove("id");
    QVariantMap textId = learner;
    // The id is stored as the string "4", not as a number.
    textId.insert("user_id", "4");
    const Case cases[] = {
        {"the server refuses", learner,
         QJsonObject{{"path", kUsers + "4"}, {"status", 403}, {"body", R"({"message":"no"})"}}, admin,
         "Error updating profile: Exception: Access denied. You do not have permission to update users.", true},
        {"a server error", learner,
         QJsonObject{{"path", kUsers + "4"}, {"status", 500}, {"body", R"({"message":"<b>Down</b>"})"}}, admin,
         "Error updating profile: Exception: Server error (500): <b>Down</b>", true},
        {"the connection drops", learner, QJsonObject{{"path", kUsers + "4"}, {"action", "drop"}, {"times", -1}}, admin,
         "Error updating profile: ", true},
        {"no token", learner, {}, std::nullopt, "Authentication token not found. Please log in again.", false},
        {"no id at all", noId, {}, admin, "User ID not found.", false},
        {"an id that is text",
         textId,
         {},
         admin,
         "Error updating profile: Exception: User ID is not an integer",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The server is reset before each case, and the case's fault is then injected into the
        // fresh state.
        server.reset();
        if (!c.fault.isEmpty()) {
            ASSERT_TRUE(server.injectFault(c.fault));
        }
        (*t)->userProvider().setUser((*t)->userProvider().userData(), c.token);
        open(c.record);
        form->setFirstName("Edited");
        submit();
        EXPECT_EQ(dialogTitles().last(), "Error");
        if (c.body.endsWith(": ")) {
            EXPECT_TRUE(lastDialogBody().startsWith(c.body)) << lastDialogBody().toStdString();
            EXPECT_GT(lastDialogBody().size(), c.body.size()) << "the error's own text follows";
        } else {
            EXPECT_EQ(lastDialogBody(), c.body);
        }
        EXPECT_EQ(writes().size() > 0, c.writes);
        EXPECT_FALSE(form->isSaving());
        EXPECT_EQ(form->firstName(), "Edited");
        // After a failure the form stays on top with its edits, it is no longer saving, and no
        // toast has appeared.
        EXPECT_EQ((*t)->navigator().currentPage(), form.get()) << "the form stays open";
        EXPECT_TRUE((*t)->toasts().history().isEmpty());
        (*t)->navigator().pop();
        (*t)->navigator().pop();
    }
    // Because every case failed, the stored first name never changed.
    EXPECT_EQ(recordOf(4).value("first_name"), learner.value("first_name"));
}

TEST_F(UpdateProfile, SuccessShowsTheMessageForFourSecondsThenClosesBothScreensAndTheListReloads) {
    openThroughList("learner.en7");
    // Stack index 1 is the users list pushed above the admin screen.
    auto *list = dynamic_cast<UsersListPage *>((*t)->navigator().stack().at(1).get());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ((*t)->navigator().depth(), 4);
    form->setNickname("Sizwe");
    // The server is reset before submitting, so the wait below sees only the list reload caused by
    // the save.
    server.reset();

    submit();
    EXPECT_EQ((*t)->toasts().history(), QStringList{"Profile updated successfully"});
    EXPECT_EQ((*t)->toasts().kind(), "admin-success");
    // The 4000 ms pause is recorded by the test clock rather than waited out.
    EXPECT_TRUE(t->clock().sleeps().contains(4000ms));
    EXPECT_EQ((*t)->navigator().currentPage(), list) << "form and profile screen closed";
    EXPECT_FALSE(form->isSaving());
    // The list loads again and shows the change.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const QJsonValue &r : server.requests())
            if (r.toObject().value("method") == "GET" && r.toObject().value("path") == "/wp-json/quelto/v1/users")
                return !list->loading();
        return false;
    }));
    bool found = false;
    for (int i = 0; i < list->users().rowCount(); ++i)
        if (list->users().record(i).value("username") == "learner.en7") {
            found = true;
            EXPECT_EQ(list->users().record(i).value("nickname"), "Sizwe");
        }
    EXPECT_TRUE(found);
}

TEST_F(UpdateProfile, ClosedDuringTheMessageLeavesTheScreensAlone) {
    // The form opens over the profile screen, which sits on the admin screen.
    open(recordOf(4));
    // The administrator goes back as the message shows: the flow must not close anything more.
    QObject::connect(&(*t)->toasts(), &ToastService::changed, form.get(), [this] {
        if ((*t)->toasts().visible()) form->back();
    });
    submit();
    EXPECT_EQ((*t)->toasts().history(), QStringList{"Profile updated successfully"});
    EXPECT_EQ((*t)->navigator().depth(), 1) << "the dashboard stays";
}

TEST_F(UpdateProfile, BackClosesTheFormAndTheProfileScreen) {
    openThroughList("learner.af4");
    ASSERT_EQ((*t)->navigator().depth(), 4);
    // From depth 4, back() closes both the form and the profile screen, leaving the users list on
    // top at depth 2, and sends no write.
    form->back();
    EXPECT_EQ((*t)->navigator().depth(), 2);
    EXPECT_NE((*t)->navigator().top<UsersListPage>(), nullptr);
    EXPECT_TRUE(writes().isEmpty());
}

} // namespace
