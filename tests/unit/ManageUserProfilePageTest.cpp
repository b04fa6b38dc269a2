// What the profile screen shows for a server user record, and where its buttons stand.
#include "admin/ManageUserProfilePage.h"
#include "TestContext.h"

#include <gtest/gtest.h>

namespace {

// One row of the parameterised test: the input record and what each of the page's getters is
// expected to return.
struct Shown {
    const char *what;
    QVariantMap record;
    QString username, status, lockButton, firstName;
    bool middleNameRow;
    QString lastName, grade, language;
    QStringList subjects;
};

class ProfileShows : public ::testing::TestWithParam<Shown> {};

TEST_P(ProfileShows, CardsAndLockRule) {
    const Shown &c = GetParam();
    SCOPED_TRACE(c.what);
    TestContext t;
    // The page is built straight from the record, with no load step, so it is checked right after
    // construction.
    auto page = makePage<ManageUserProfilePage>(t.context(), c.record);
    EXPECT_EQ(page->username(), c.username);
    EXPECT_EQ(page->statusText(), c.status);
    // The lock state is checked against the status text, so Locked and isProfileLocked must agree
    // in every case.
    EXPECT_EQ(page->isProfileLocked(), c.status == "Locked");
    EXPECT_EQ(page->lockButtonText(), c.lockButton);
    EXPECT_EQ(page->firstName(), c.firstName);
    EXPECT_EQ(page->hasMiddleName(), c.middleNameRow);
    EXPECT_EQ(page->lastName(), c.lastName);
    EXPECT_EQ(page->grade(), c.grade);
    EXPECT_EQ(page->language(), c.language);
    EXPECT_EQ(page->subjects(), c.subjects);
    EXPECT_FALSE(page->isLoading());
}

// Subject slots are numbered keys with gaps. Slot 2 is blank and slot 3 is null, and both are left
// out of the subjects list, while slot 5 keeps its spaces.
const QVariantMap kFull{{"user_id", qint64(4)},           {"username", "learner.en10"},
                        {"first_name", "Thandi"},         {"middle_name", "Grace"},
                        {"last_name", "Sample"},          {"studentgrade", "10"},
                        {"preferredlanguage", "English"}, {"role", "um_user"},
                        {"subject1", "English HL"},       {"subject2", "   "},
                        {"subject3", QVariant()},         {"subject5", " Mathematics "},
                        {"subject14", "Geography"}};

// Across these cases, a missing text shows N/A and a missing user name shows Unknown. Only the
// role um_closed, in exactly that case, shows Locked with the Unlock button. A blank middle name
// hides its row, and the grade is shown as stored.
INSTANTIATE_TEST_SUITE_P(
    Records, ProfileShows,
    ::testing::Values(Shown{"a full learner record; blank and null slots skipped, the others untrimmed in slot order",
                            kFull, "learner.en10", "Active", "Lock Profile", "Thandi", true, "Sample", "10", "English",
                            QStringList{"English HL", " Mathematics ", "Geography"}},
                      Shown{"a locked record",
                            QVariantMap{{"role", "um_closed"}, {"username", "x"}},
                            "x",
                            "Locked",
                            "Unlock Profile",
                            "N/A",
                            false,
                            "N/A",
                            "N/A",
                            "N/A",
                            {}},
                      Shown{"an administrator's record counts as not locked",
                            QVariantMap{{"role", "um_admin"}, {"username", "a"}},
                            "a",
                            "Active",
                            "Lock Profile",
                            "N/A",
                            false,
                            "N/A",
                            "N/A",
                            "N/A",
                            {}},
                      Shown{"no role, no user name, empty first name, blank middle name, grade R as stored",
                            QVariantMap{{"first_name", ""}, {"middle_name", "  "}, {"studentgrade", "13"}},
                            "Unknown",
                            "Active",
                            "Lock Profile",
                            "N/A",
                            false,
                            "N/A",
                            "13",
                            "N/A",
                            {}},
                      Shown{"null values read as missing",
                            QVariantMap{{"username", QVariant()}, {"role", QVariant()}},
                            "Unknown",
                            "Active",
                            "Lock Profile",
                            "N/A",
                            false,
                            "N/A",
                            "N/A",
                            "N/A",
                            {}},
                      Shown{"a role only differing in case is not locked",
                            QVariantMap{{"role", "UM_CLOSED"}},
                            "Unknown",
                            "Active",
                            "Lock Profile",
                            "N/A",
                            false,
                            "N/A",
                            "N/A",
                            "N/A",
                            {}}));

TEST(ProfileLayout, ButtonsStandSideBySideOnlyAboveSixHundredUnits) {
    // The bound is strict: at 600 the buttons are stacked, and at 601 they stand side by side.
    EXPECT_FALSE(ManageUserProfilePage::buttonsSideBySide(600));
    EXPECT_TRUE(ManageUserProfilePage::buttonsSideBySide(601));
    EXPECT_FALSE(ManageUserProfilePage::buttonsSideBySide(320));
}

} // namespace
