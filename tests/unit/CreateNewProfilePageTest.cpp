// The create-profile form without a server: the ZUV ID and password validators, the form check and
// the order of the checks before the confirmation, live re-checking, what the confirmation shows,
// Change, the missing token, and emptying the form.
#include "admin/CreateNewProfilePage.h"
#include "TestContext.h"
#include "admin/SubjectCatalogue.h"
#include "admin/SubjectChoices.h"
#include "foundation/DialogService.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "foundation/ToastService.h"
#include "session/UserProvider.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The ZUV ID validator takes the trimmed text, the password validator the text as typed.
struct Validated {
    const char *field; // "zuvId" or "password"
    QString text;
    QString message; // empty: passes
};

// Runs MessageAndResult once for each row of the Validated table.
class Validators : public ::testing::TestWithParam<Validated> {};

TEST_P(Validators, MessageAndResult) {
    const Validated &c = GetParam();
    SCOPED_TRACE(c.text.toStdString());
    // Each case gets its own context and page, so no message from an earlier case carries over.
    TestContext t;
    auto page = makePage<CreateNewProfilePage>(t.context());
    // The field name picks which validator runs and which message is read.
    const bool zuvId = QLatin1String(c.field) == QLatin1String("zuvId");
    const bool passed = zuvId ? page->_validateZuvId(c.text) : page->_validatePassword(c.text);
    EXPECT_EQ(passed, c.message.isEmpty());
    EXPECT_EQ(zuvId ? page->zuvIdMessage() : page->passwordMessage(), c.message);
    EXPECT_EQ(zuvId ? page->passwordMessage() : page->zuvIdMessage(), QString()) << "the other field is left alone";

    // A passing text clears a message shown before.
    if (c.message.isEmpty()) {
        // Empty text first sets the "required" message, so the next call shows that a passing text
        // clears it.
        zuvId ? page->_validateZuvId({}) : page->_validatePassword({});
        EXPECT_TRUE(zuvId ? page->_validateZuvId(c.text) : page->_validatePassword(c.text));
        EXPECT_EQ(zuvId ? page->zuvIdMessage() : page->passwordMessage(), QString());
    }
}

// These messages are shared by the table and by the form tests below.
const QString kShort = QStringLiteral("ZUV ID must be at least 3 characters");
const QString kChars = QStringLiteral("ZUV ID can only contain letters, numbers, _ and -");

// Length is checked before characters, so "a." gets kShort. A ZUV ID passes with letters, digits,
// _ and -, but not é, @, blanks or a final newline. A password needs 8 characters, blanks
// included, and is not trimmed.
INSTANTIATE_TEST_SUITE_P(
    Table, Validators,
    ::testing::Values(Validated{"zuvId", "", "ZUV ID is required"}, Validated{"zuvId", "a", kShort},
                      Validated{"zuvId", "ab", kShort}, Validated{"zuvId", "a.", kShort} /* length comes first */,
                      Validated{"zuvId", "abc", ""}, Validated{"zuvId", "A_b-9", ""}, Validated{"zuvId", "___", ""},
                      Validated{"zuvId", "ab c", kChars}, Validated{"zuvId", "ab.c", kChars},
                      Validated{"zuvId", "abé", kChars}, Validated{"zuvId", "abc\n", kChars} /* $ is the text's end */,
                      Validated{"zuvId", "ab@c", kChars}, Validated{"password", "", "Password is required"},
                      Validated{"password", "1234567", "Password must be at least 8 characters"},
                      Validated{"password", " abcdef ", ""}, Validated{"password", "12345678", ""},
                      Validated{"password", "        ", ""} /* eight blanks pass */,
                      Validated{"password", "       ", "Password must be at least 8 characters"}));

// Signed in as admin with a token, with the admin page below and the create page on top. Dialogs
// are answered by a script instead of a person.
class CreateForm : public ::testing::Test {
protected:
    void SetUp() override {
        t.context().userProvider().setUser(QVariantMap{{"user_id", qint64(1)}, {"role", "um_admin"}},
                                           QStringLiteral("token"));
        t.context().navigator().pushNamed(routes::kAdmin);
        page = makePage<CreateNewProfilePage>(t.context());
        t.context().navigator().push(page);
        // The "Verify Details" confirmation gets confirmAnswer. Any other dialog gets the id of
        // its first button, or an empty answer, like a tap beside, when it has no buttons.
        t.context().dialogs().setScriptedAnswerer([this](const DialogSpec &spec) {
            if (spec.title == "Verify Details") return confirmAnswer;
            return spec.buttons.isEmpty() ? QString() : spec.buttons.first().id;
        });
    }

    // A form that passes every check: English grade 4 (the catalogue list).
    void fillValid() {
        page->setZuvId("thandi_01");
        page->setPassword("secret-pass");
        page->setFirstName("Thandi");
        page->setSurname("Mokoena");
        // Grade 4 needs no mathematics or elective choices.
        page->subjects().setChoices(subjects::Choices{.language = "English", .grade = "4"});
    }

    // press runs _showConfirmationDialog through launch, guarded by _isConfirming, and awaits it.
    // Checks after press therefore see the finished run.
    void press() { await(page->launch(page->_isConfirming, &CreateNewProfilePage::_showConfirmationDialog)); }

    // Titles of every dialog shown so far, in order.
    QStringList dialogTitles() {
        QStringList titles;
        for (const DialogSpec &spec : t.context().dialogs().history())
            titles << spec.title;
        return titles;
    }

    TestContext t;
    std::shared_ptr<CreateNewProfilePage> page;
    // "change" goes back to the form without sending. Tests set "create" or an empty answer where
    // they need one.
    QString confirmAnswer = QStringLiteral("change");
};

TEST_F(CreateForm, FormCheckMarksEachRequiredField) {
    // Every required field is marked "Required" when the form is empty.
    const QVariantMap required{{"zuvId", "Required"},   {"password", "Required"}, {"firstName", "Required"},
                               {"surname", "Required"}, {"language", "Required"}, {"grade", "Required"}};
    struct Case {
        const char *what;
        std::function<void()> arrange;
        QVariantMap errors;
    };
    // Blanks in the text fields count as empty. The single-blank password passes the form check,
    // and the language and grade are set.
    QVariantMap blanks = required;
    blanks.remove("password");
    blanks.remove("language");
    blanks.remove("grade");
    // Grade 11 with no subject choices lacks mathematics and all three electives.
    const QVariantMap choicesMissing{
        {"mathematics", "Required"}, {"elective1", "Required"}, {"elective2", "Required"}, {"elective3", "Required"}};
    // The grade 12 case lacks only the third elective.
    QVariantMap oneElective = choicesMissing;
    oneElective.remove("mathematics");
    oneElective.remove("elective1");
    oneElective.remove("elective2");
    const Case cases[] = {
        {"an empty form", [] {}, required},
        {"blanks in the text fields; the password's blanks pass",
         [&] {
             page->setZuvId("   ");
             page->setPassword(" ");
             page->setFirstName("\t");
             page->setSurname("  ");
             // An empty middle name is not an error.
             page->setMiddleName("");
             page->subjects().setChoices({.language = "English", .grade = "R"});
         },
         blanks},
        {"a valid grade 4 form", [&] { fillValid(); }, {}},
        {"grade 11 without subject choices",
         [&] {
             fillValid();
             page->subjects().setChoices({.language = "Afrikaans", .grade = "11"});
         },
         choicesMissing},
        {"grade 12 with the third elective missing",
         [&] {
             fillValid();
             page->subjects().setChoices({.language = "English",
                                          .grade = "12",
                                          .mathematics = "Mathematics",
                                          .electives = {"History", "Accounting", ""}});
         },
         oneElective},
        {"grade 10 complete, K53 not ticked",
         [&] {
             fillValid();
             page->subjects().setChoices({.language = "English",
                                          .grade = "10",
                                          .mathematics = "Mathematical Literacy",
                                          .electives = {"History", "Geography", "Economics"}});
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The form is cleared between cases so nothing carries over.
        page->_clearForm();
        c.arrange();
        // _validateForm returns true exactly when the error map is empty.
        EXPECT_EQ(page->_validateForm(), c.errors.isEmpty());
        EXPECT_EQ(page->fieldErrors(), c.errors);
    }
}

TEST_F(CreateForm, ChecksRunInOrderAndStopAtTheFirstFailure) {
    struct Case {
        const char *what;
        QString zuvId, password, firstName;
        QVariantMap errors;
        QString zuvIdMessage, passwordMessage;
        bool confirmation;
    };
    // The cases walk the checks in order. Each failure stops the later checks, and only a form
    // that passes every check reaches the confirmation.
    const Case cases[] = {
        {"the form check first: no validator message while a field is Required", "a b", "short", "",
         QVariantMap{{"firstName", "Required"}}, "", "", false},
        {"then the ZUV ID: the password is not checked yet", "a b", "short", "Thandi", {}, kChars, "", false},
        {"then the password", "abc", "short", "Thandi", {}, "", "Password must be at least 8 characters", false},
        {"the ZUV ID is trimmed before its check", "  abc  ", "        ", "Thandi", {}, "", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        page->_clearForm();
        // fillValid sets every field, then the case overrides three of them.
        fillValid();
        page->setZuvId(c.zuvId);
        page->setPassword(c.password);
        page->setFirstName(c.firstName);
        // The dialog count before press. A larger count afterwards means the confirmation opened.
        const int shown = int(t.context().dialogs().history().size());
        press();
        EXPECT_EQ(page->fieldErrors(), c.errors);
        EXPECT_EQ(page->zuvIdMessage(), c.zuvIdMessage);
        EXPECT_EQ(page->passwordMessage(), c.passwordMessage);
        EXPECT_EQ(t.context().dialogs().history().size() > shown, c.confirmation);
        // None of these failures shows a toast.
        EXPECT_TRUE(t.context().toasts().history().isEmpty());
    }
}

TEST_F(CreateForm, TypingChecksAgainOnlyWhileAMessageShows) {
    QSignalSpy changes(page.get(), &CreateNewProfilePage::formChanged);
    page->setZuvId("a");
    page->setPassword("x");
    // Before a failed press, setting the fields runs no validator.
    EXPECT_EQ(page->zuvIdMessage(), QString()) << "before any error, typing shows no message";
    EXPECT_EQ(page->passwordMessage(), QString());

    fillValid();
    page->setZuvId("ab");
    page->setPassword("short");
    // The press stops at the ZUV ID with kShort, so the password is not checked.
    press();
    ASSERT_EQ(page->zuvIdMessage(), kShort);
    EXPECT_EQ(page->passwordMessage(), QString()) << "stopped at the ZUV ID";

    page->setZuvId("ab.");
    EXPECT_EQ(page->zuvIdMessage(), kChars) << "checked again while typing";
    page->setZuvId("  ab ");
    // "  ab " trims to "ab", which is two characters.
    EXPECT_EQ(page->zuvIdMessage(), kShort) << "on the trimmed text";
    page->setZuvId(" abc");
    EXPECT_EQ(page->zuvIdMessage(), QString()) << "corrected: the message goes";
    page->setZuvId("a");
    // With no message showing, typing runs no check.
    EXPECT_EQ(page->zuvIdMessage(), QString()) << "no message shown, so no check";

    page->setZuvId("abc");
    press();
    ASSERT_EQ(page->passwordMessage(), "Password must be at least 8 characters");
    page->setPassword("");
    EXPECT_EQ(page->passwordMessage(), "Password is required");
    page->setPassword("1234567 ");
    // "1234567 " is 8 characters once the blank is counted.
    EXPECT_EQ(page->passwordMessage(), QString()) << "as typed: the blank counts";
    page->setPassword("1");
    EXPECT_EQ(page->passwordMessage(), QString());
}

TEST_F(CreateForm, ConfirmationShowsTheTrimmedValuesAndChangeOrATapBesideKeepsEverything) {
    // Values with blanks around them. The confirmation shows them trimmed, while the form keeps
    // them as typed.
    page->setZuvId("  thandi_01 ");
    page->setPassword(" secret pass ");
    page->setFirstName(" Thandi ");
    page->setMiddleName("  ");
    page->setSurname(" Mokoena");
    page->setNickname(" Tee ");
    const subjects::Choices choices{.language = "English",
                                    .grade = "11",
                                    .mathematics = "Mathematical Literacy",
                                    .electives = {"History", "Geography", "Life Orientation"},
                                    .k53 = true};
    page->subjects().setChoices(choices);

    // Change and an empty answer, as from a tap beside, both leave the form untouched and send
    // nothing.
    for (const QString &answer : {QStringLiteral("change"), QString()}) {
        SCOPED_TRACE(answer.isEmpty() ? "a tap beside the dialog" : "Change");
        confirmAnswer = answer;
        press();
        const DialogSpec &spec = t.context().dialogs().history().last();
        EXPECT_EQ(spec.title, "Verify Details");
        // dismissible is what allows a tap beside the dialog to close it.
        EXPECT_TRUE(spec.dismissible);
        ASSERT_EQ(spec.buttons.size(), 2);
        EXPECT_EQ(spec.buttons[0].text, "Change");
        EXPECT_EQ(spec.buttons[1].text, "Create");
        EXPECT_EQ(spec.buttons[1].style, "filled");
        EXPECT_EQ(spec.extra.value("rows").toList(),
                  (QVariantList{dialogRow("ZUV ID:", "thandi_01"), dialogRow("Name:", "Thandi"),
                                dialogRow("Surname:", "Mokoena"), dialogRow("Nickname:", "Tee"),
                                dialogRow("Language:", "English"), dialogRow("Grade:", "11")}))
            << "no middle name row for blanks; the password is not shown";
        EXPECT_EQ(spec.extra.value("listTitle"), "Subjects:");
        // The subject list holds two language subjects, the mathematics choice, the three
        // electives and K53, in that order.
        EXPECT_EQ(spec.extra.value("list").toStringList(),
                  (QStringList{"Afrikaans EAT", "English HL", "Mathematical Literacy", "History", "Geography",
                               "Life Orientation", "K53"}));

        EXPECT_EQ(page->zuvId(), "  thandi_01 ");
        EXPECT_EQ(page->password(), " secret pass ");
        EXPECT_EQ(page->firstName(), " Thandi ");
        EXPECT_EQ(page->middleName(), "  ");
        EXPECT_EQ(page->surname(), " Mokoena");
        EXPECT_EQ(page->nickname(), " Tee ");
        EXPECT_EQ(page->subjects().choices(), choices);
        EXPECT_FALSE(page->isSaving());
    }
    // Only the two confirmations were shown, and no success or error dialog followed.
    EXPECT_EQ(dialogTitles(), (QStringList{"Verify Details", "Verify Details"})) << "nothing was sent";

    // Grade R shows as "R"; a middle name has its row.
    page->setMiddleName(" Grace ");
    page->setNickname("");
    page->subjects().setChoices({.language = "Afrikaans", .grade = "R"});
    press();
    const DialogSpec &spec = t.context().dialogs().history().last();
    EXPECT_EQ(spec.extra.value("rows").toList(),
              (QVariantList{dialogRow("ZUV ID:", "thandi_01"), dialogRow("Name:", "Thandi"),
                            dialogRow("Middle Name:", "Grace"), dialogRow("Surname:", "Mokoena"),
                            dialogRow("Language:", "Afrikaans"), dialogRow("Grade:", "R")}));
    // The grade R list has five entries.
    EXPECT_EQ(spec.extra.value("list").toStringList().size(), 5);
}

TEST_F(CreateForm, WithoutATokenTheErrorDialogSaysSoAndNothingIsSaving) {
    // A missing token and an empty token both count as no token.
    for (const std::optional<QString> &token : {std::optional<QString>(), std::optional<QString>(QString())}) {
        t.context().userProvider().setUser(t.context().userProvider().userData(), token);
        fillValid();
        // "create" makes the confirmation go on to saving.
        confirmAnswer = "create";
        QSignalSpy saving(page.get(), &CreateNewProfilePage::isSavingChanged);
        press();
        EXPECT_EQ(dialogTitles().last(), "Error");
        EXPECT_EQ(t.context().dialogs().history().last().body, "Authentication token not found. Please log in again.");
        // isSavingChanged fires twice: once when saving starts and once when the missing token
        // stops it.
        EXPECT_EQ(saving.count(), 2) << "the spinner showed and went";
        EXPECT_FALSE(page->isSaving());
        // The form keeps the values from fillValid.
        EXPECT_EQ(page->zuvId(), "thandi_01") << "the form keeps its values";
    }
}

TEST_F(CreateForm, ClearFormEmptiesEverythingInOneChangeAndKeepsThePasswordShown) {
    page->setZuvId("a");
    page->setPassword("b");
    page->setFirstName("c");
    page->setMiddleName("d");
    page->setSurname("e");
    page->setNickname("f");
    page->subjects().setChoices({.language = "English",
                                 .grade = "10",
                                 .mathematics = "Mathematics",
                                 .electives = {"Accounting", "History", ""},
                                 .k53 = true});
    // The validators and the form check run on bad values, so messages and errors are set before
    // the clear.
    page->_validateZuvId("a");
    page->_validatePassword("b");
    page->_validateForm();
    // The password is made visible here, and the clear must leave it visible.
    page->togglePasswordShown();
    ASSERT_FALSE(page->zuvIdMessage().isEmpty());
    ASSERT_FALSE(page->passwordMessage().isEmpty());
    ASSERT_FALSE(page->fieldErrors().isEmpty());

    QSignalSpy form(page.get(), &CreateNewProfilePage::formChanged);
    QSignalSpy choices(&page->subjects(), &SubjectChoices::changed);
    page->_clearForm();
    // One formChanged signal and one subjects changed signal, however many fields were emptied.
    EXPECT_EQ(form.count(), 1);
    EXPECT_EQ(choices.count(), 1);
    for (const QString &text : {page->zuvId(), page->password(), page->firstName(), page->middleName(), page->surname(),
                                page->nickname(), page->zuvIdMessage(), page->passwordMessage()})
        EXPECT_EQ(text, QString());
    EXPECT_TRUE(page->fieldErrors().isEmpty());
    // The choices go back to their defaults, K53 included.
    EXPECT_EQ(page->subjects().choices(), subjects::Choices{}) << "K53 cleared too";
    EXPECT_TRUE(page->passwordShown());
}

} // namespace
