// The subject catalogue and its rules: the lists of every grade and language, the electives on
// offer, what each change of a form clears, the completeness check, the subject slots, and stored
// records read back into choices.
#include "admin/SubjectCatalogue.h"
#include "admin/SubjectChoices.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using subjects::Choices;
using subjects::FormKind;

namespace {

// The names as the learner's record must hold them, written out here rather than taken from the
// code under test: U+2013 en dash with a blank each side, U+00EB in "Lewensoriëntering".
const QString kLewensOr = QString::fromUtf8("Lewensori\xC3\xAB"
                                            "ntering");
// These names are both inputs to choices() and expected outputs, so the catalogue must spell them
// exactly the same way, dash and all, for the equality checks to pass.
const QString kRtt = QString::fromUtf8("Rekenaartoepassingstegnologie \xE2\x80\x93 RTT");
const QString kCat = QString::fromUtf8("Computer Applications Technology \xE2\x80\x93 CAT");
const QString kInligting = QString::fromUtf8("Inligtingstegnologie \xE2\x80\x93 IT");
const QString kInfoTech = QString::fromUtf8("Information Technology \xE2\x80\x93 IT");

// QStringList equality compares entry by entry, so these expected lists also fix the order the
// catalogue must return. The Afrikaans lists keep "English FAL" through grade 9.
const QStringList kAfrikaansFoundation{"Afrikaans HT", "English FAL", "Wiskunde", "Lewensvaardighede",
                                       "Coding & Robotics"};
const QStringList kAfrikaansIntermediate{"Afrikaans HT",      "English FAL", "Wiskunde",           kLewensOr,
                                         "Natuurwetenskappe", "Tegnologie",  "Sosiale Wetenskappe"};
// The senior list is the intermediate list with one subject appended, eight entries in all. The
// slot test below relies on that count.
const QStringList kAfrikaansSenior = kAfrikaansIntermediate + QStringList{"Ekonomiese en Bestuurswetenskappe"};
const QStringList kEnglishFoundation{"Afrikaans EAT", "English HL", "Mathematics", "Life Skills", "Coding & Robotics"};
const QStringList kEnglishIntermediate{"Afrikaans EAT",    "English HL", "Mathematics",    "Life Orientation",
                                       "Natural Sciences", "Technology", "Social Sciences"};
const QStringList kEnglishSenior = kEnglishIntermediate + QStringList{"Economic & Management Sciences (EMS)"};

// These are the elective pools for grades 10 to 12. The "All" list is offered with any
// mathematics, and the "MathOnly" list is appended only with full mathematics. Tests concatenate
// them as All + MathOnly, so the math-only names must come after the last "All" entry.
const QStringList kAfrikaansAll{
    kRtt,          "Ekonomie",  "Besigheidstudies", "Landbouwetenskappe", "Lewenswetenskappe",
    "Geskiedenis", "Geografie", kLewensOr};
const QStringList kAfrikaansMathOnly{"Rekeningkunde", "Fisiese Wetenskap", kInligting};
const QStringList kEnglishAll{kCat,      "Economics", "Business Studies", "Agricultural Sciences", "Life Sciences",
                              "History", "Geography", "Life Orientation"};
const QStringList kEnglishMathOnly{"Accounting", "Physical Sciences", kInfoTech};

// Builds a Choices value from parts. Parameters left at their defaults leave the matching fields
// as given, and K53 stays unticked.
Choices choices(const QString &language, const QString &grade, const QString &mathematics = {},
                const QStringList &electives = {}, bool k53 = false) {
    Choices c;
    c.language = language;
    c.grade = grade;
    c.mathematics = mathematics;
    // The loop stops at the list's end or at three, whichever comes first. Extra electives are
    // ignored, and a shorter list leaves the later slots as they were.
    for (int i = 0; i < electives.size() && i < 3; ++i)
        c.electives[i] = electives[i];
    c.k53 = k53;
    return c;
}

// Renders every field into one string. ChangesClear and ReadBack compare these strings, so one
// comparison checks all fields at once. The same string also serves as the failure message.
std::string describe(const Choices &c) {
    // The first arg() call fills %1 to %6 at once. The second fills the lowest placeholder left,
    // which is %7, with the K53 flag.
    return QStringLiteral("%1/%2/%3/[%4|%5|%6]/k53=%7")
        .arg(c.language, c.grade, c.mathematics, c.electives[0], c.electives[1], c.electives[2])
        .arg(c.k53)
        .toStdString();
}

// --- The final list: every grade of both languages ---------------------------------------------

struct FinalCase {
    // The input choices for one case.
    Choices choices;
    // The exact list finalSubjects must return, order included.
    QStringList expected;
};

class FinalSubjects : public ::testing::TestWithParam<FinalCase> {};

// Each case feeds its choices to finalSubjects and compares the whole list.
TEST_P(FinalSubjects, FollowTheCatalogueOrTheChoices) {
    const FinalCase &c = GetParam();
    EXPECT_EQ(subjects::finalSubjects(c.choices), c.expected) << describe(c.choices);
}

// Builds the case table once; ValuesIn copies it when the suite is registered.
std::vector<FinalCase> finalCases() {
    std::vector<FinalCase> cases;
    // Expands one language and a set of grades into one case per grade, all expecting the same
    // list.
    const auto add = [&](const QString &language, const QStringList &grades, const QStringList &list) {
        for (const QString &grade : grades)
            cases.push_back({choices(language, grade), list});
    };
    add("Afrikaans", {"R", "1", "2", "3"}, kAfrikaansFoundation);
    add("Afrikaans", {"4", "5", "6"}, kAfrikaansIntermediate);
    add("Afrikaans", {"7", "8", "9"}, kAfrikaansSenior);
    add("English", {"R", "1", "2", "3"}, kEnglishFoundation);
    add("English", {"4", "5", "6"}, kEnglishIntermediate);
    add("English", {"7", "8", "9"}, kEnglishSenior);
    // Grades 10 to 12: compulsory subjects, then only what is chosen, "K53" last.
    for (const QString grade : {"10", "11", "12"}) {
        // With no mathematics or electives, only the two compulsory subjects come out. For
        // Afrikaans the second one reads "Engels FAL" here, unlike the catalogue lists.
        cases.push_back({choices("Afrikaans", grade), {"Afrikaans HT", "Engels FAL"}});
        cases.push_back({choices("English", grade), {"Afrikaans EAT", "English HL"}});
        // The order is compulsory subjects, then mathematics, then the electives in slot order,
        // then "K53".
        cases.push_back({choices("Afrikaans", grade, "Wiskunde", {"Rekeningkunde", kRtt, kInligting}, true),
                         {"Afrikaans HT", "Engels FAL", "Wiskunde", "Rekeningkunde", kRtt, kInligting, "K53"}});
    }
    cases.push_back(
        {choices("English", "11", "Mathematical Literacy", {"History", "Geography", "Life Orientation"}, true),
         {"Afrikaans EAT", "English HL", "Mathematical Literacy", "History", "Geography", "Life Orientation", "K53"}});
    // A gap stays a gap: an elective left out does not shift the ones after it into its place twice.
    cases.push_back({choices("English", "10", "Mathematics", {"", "History", ""}),
                     {"Afrikaans EAT", "English HL", "Mathematics", "History"}});
    // Empty mathematics and electives add nothing, so "K53" directly follows the compulsory pair.
    cases.push_back({choices("English", "10", {}, {}, true), {"Afrikaans EAT", "English HL", "K53"}});
    // K53 belongs to grades 10 to 12 only; the catalogue list ignores it.
    cases.push_back({choices("English", "R", {}, {}, true), kEnglishFoundation});
    // No language or no grade: nothing.
    cases.push_back({choices("", "5"), {}});
    // An empty grade yields an empty list even when a language is set.
    cases.push_back({choices("English", ""), {}});
    // A grade that is no number is built from choices, like grades 10 to 12.
    cases.push_back({choices("English", "Grade 7", "Mathematics"), {"Afrikaans EAT", "English HL", "Mathematics"}});
    // The lists cover all 13 grades in both languages, plus the edge cases above.
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryGradeAndLanguage, FinalSubjects, ::testing::ValuesIn(finalCases()));

// Starts from a record holding a stale subject12 to show the fill overwrites it rather than
// leaving it.
TEST(FinalSubjectsEdges, AfrikaansGradeSevenFillsEightSlotsAndLeavesTheRestEmpty) {
    QVariantMap record{{"subject12", "stale"}};
    subjects::fillSubjectSlots(record, subjects::finalSubjects(choices("Afrikaans", "7")));
    // Exactly 14 entries means the fill writes subject1 to subject14 and adds no other keys.
    ASSERT_EQ(record.size(), 14);
    for (int slot = 1; slot <= 8; ++slot)
        EXPECT_EQ(record.value(QStringLiteral("subject%1").arg(slot)).toString(), kAfrikaansSenior[slot - 1]);
    for (int slot = 9; slot <= 14; ++slot) {
        const QVariant value = record.value(QStringLiteral("subject%1").arg(slot));
        EXPECT_EQ(value.typeId(), QMetaType::QString) << slot;
        EXPECT_EQ(value.toString(), QString("")) << slot;
        // An empty but non-null QString shows that unused slots are written as empty text rather
        // than as null.
        EXPECT_FALSE(value.toString().isNull()) << "sent as \"\", not as null: " << slot;
    }
}

TEST(FinalSubjectsEdges, EnglishGradeRHasFiveWithLifeSkillsFourth) {
    const QStringList list = subjects::finalSubjects(choices("English", "R"));
    // Grade R uses the English foundation list, which has five entries.
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(list[3], "Life Skills");
}

TEST(FinalSubjectsEdges, TheNamesCarryTheEnDashAndTheDiaeresis) {
    const QStringList electives = subjects::availableSubjects(choices("Afrikaans", "10", "Wiskunde"));
    // These lookups build the names independently of the constants above, so the check does not
    // depend on how those were written.
    EXPECT_TRUE(electives.contains(QString::fromUtf8("Rekenaartoepassingstegnologie \u2013 RTT")));
    EXPECT_FALSE(electives.contains("Rekenaartoepassingstegnologie - RTT"));
    EXPECT_TRUE(electives.contains(QString::fromUtf16(u"Lewensori\u00EBntering")));
    // Only the senior phase says "Engels"; the lower grades keep "English FAL".
    EXPECT_EQ(subjects::compulsorySubjects("Afrikaans"), QStringList({"Afrikaans HT", "Engels FAL"}));
    // Grade 9 follows the catalogue list, which keeps "English FAL".
    EXPECT_TRUE(subjects::finalSubjects(choices("Afrikaans", "9")).contains("English FAL"));
}

TEST(CatalogueLists, GradesLanguagesAndMathematics) {
    EXPECT_EQ(subjects::grades(), QStringList({"R", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
    EXPECT_EQ(subjects::languages(), QStringList({"Afrikaans", "English"}));
    EXPECT_EQ(subjects::mathematicsOptions("Afrikaans"), QStringList({"Wiskunde", "Wiskunde Geletterdheid"}));
    EXPECT_EQ(subjects::mathematicsOptions("English"), QStringList({"Mathematics", "Mathematical Literacy"}));
    // An unknown or empty language gives no mathematics options, which in turn offers no
    // electives.
    EXPECT_TRUE(subjects::mathematicsOptions("").isEmpty());
    // fullMathematics gives the first entry of each language's mathematics options. The elective
    // lists use it to decide whether the math-only subjects are added.
    EXPECT_EQ(subjects::fullMathematics("Afrikaans"), "Wiskunde");
    EXPECT_EQ(subjects::fullMathematics("English"), "Mathematics");
    EXPECT_TRUE(subjects::compulsorySubjects("").isEmpty());
}

// Some grades fit neither rule: "Grade 10" and lowercase "r". finalSubjects still builds those
// from choices, as the "Grade 7" case shows, while isComplete treats them as complete. So
// isChosenByLearnerGrade only means a number above 9.
TEST(CatalogueLists, WhichRuleAGradeFollows) {
    struct Case {
        QString grade;
        bool catalogueList;
        bool chosen;
    };
    for (const Case &c :
         {Case{"R", true, false}, Case{"1", true, false}, Case{"9", true, false}, Case{"10", false, true},
          Case{"12", false, true}, Case{"13", false, true}, Case{"Grade 10", false, false}, Case{"r", false, false}}) {
        EXPECT_EQ(subjects::usesCatalogueList(c.grade), c.catalogueList) << c.grade.toStdString();
        EXPECT_EQ(subjects::isChosenByLearnerGrade(c.grade), c.chosen) << c.grade.toStdString();
    }
}

TEST(CatalogueLists, GradeRTravelsAsThirteen) {
    // Only R is renamed. Numbers pass through in both directions, and an empty grade stays empty.
    EXPECT_EQ(subjects::gradeForServer("R"), "13");
    EXPECT_EQ(subjects::gradeForServer("12"), "12");
    EXPECT_EQ(subjects::gradeForForm("13"), "R");
    EXPECT_EQ(subjects::gradeForForm("7"), "7");
    EXPECT_EQ(subjects::gradeForForm(""), "");
}

// --- The electives on offer -----------------------------------------------------------------------

struct OfferCase {
    Choices choices;
    // A zero-based elective slot. Index 3 lies past the three slots.
    int index;
    QStringList expected;
};

class ElectivesOnOffer : public ::testing::TestWithParam<OfferCase> {};

TEST_P(ElectivesOnOffer, DependOnTheMathematicsAndTheOtherTwoChoices) {
    const OfferCase &c = GetParam();
    // The slot index and the choices appear in the failure message.
    EXPECT_EQ(subjects::electiveOptions(c.choices, c.index), c.expected) << describe(c.choices) << " #" << c.index;
}

// Takes the list by value, so the caller's list is untouched. removeAll drops every copy of each
// name.
QStringList without(QStringList list, const QStringList &removed) {
    for (const QString &name : removed)
        list.removeAll(name);
    return list;
}

// The offer for a slot leaves out names chosen in the other two slots, but never that slot's own
// value. With "History" in slots 0 and 1, slot 1's list keeps "History" although slot 0 holds it.
// An index out of range returns an empty list.
INSTANTIATE_TEST_SUITE_P(
    Cases, ElectivesOnOffer,
    ::testing::Values(
        // Nothing before a mathematics choice, nothing without a language.
        OfferCase{choices("English", "10"), 0, {}}, OfferCase{choices("", "10", "Mathematics"), 0, {}},
        // Full mathematics adds the mathOnly list after "Life Orientation"; literacy does not.
        OfferCase{choices("English", "10", "Mathematics"), 0, kEnglishAll + kEnglishMathOnly},
        OfferCase{choices("English", "10", "Mathematical Literacy"), 0, kEnglishAll},
        OfferCase{choices("Afrikaans", "12", "Wiskunde"), 2, kAfrikaansAll + kAfrikaansMathOnly},
        OfferCase{choices("Afrikaans", "12", "Wiskunde Geletterdheid"), 1, kAfrikaansAll},
        // The other language's mathematics is no full mathematics here.
        OfferCase{choices("Afrikaans", "12", "Mathematics"), 0, kAfrikaansAll},
        // "Economics" as elective 1 leaves the lists of 2 and 3 but stays in its own.
        OfferCase{choices("English", "11", "Mathematics", {"Economics"}), 0, kEnglishAll + kEnglishMathOnly},
        OfferCase{choices("English", "11", "Mathematics", {"Economics"}), 1,
                  without(kEnglishAll + kEnglishMathOnly, {"Economics"})},
        OfferCase{choices("English", "11", "Mathematics", {"Economics"}), 2,
                  without(kEnglishAll + kEnglishMathOnly, {"Economics"})},
        OfferCase{choices("English", "11", "Mathematics", {"Economics", "History", "Accounting"}), 1,
                  without(kEnglishAll + kEnglishMathOnly, {"Economics", "Accounting"})},
        // A restored duplicate stays in both of its own lists.
        OfferCase{choices("English", "11", "Mathematics", {"History", "History"}), 1,
                  without(kEnglishAll + kEnglishMathOnly, {})},
        OfferCase{choices("English", "11", "Mathematics"), 3, {}}));

TEST(ElectivesOnOffer, AccountingComesOnlyWithFullMathematicsAfterLifeOrientation) {
    const QStringList literacy = subjects::availableSubjects(choices("English", "10", "Mathematical Literacy"));
    EXPECT_FALSE(literacy.contains("Accounting"));
    const QStringList full = subjects::availableSubjects(choices("English", "10", "Mathematics"));
    ASSERT_TRUE(full.contains("Accounting"));
    // "Accounting" comes right after "Life Orientation". This confirms the math-only list is
    // appended after the last entry of the common list.
    EXPECT_EQ(full.indexOf("Accounting"), full.indexOf("Life Orientation") + 1);
}

// --- What each change clears ----------------------------------------------------------------------

struct ChangeCase {
    // Names the case in failure output.
    const char *name;
    Choices before;
    // Applied to before; the result must match after in every field.
    std::function<Choices(const Choices &)> change;
    // The expected choices after the change.
    Choices after;
};

class ChangesClear : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangesClear, WhatTheChangeMakesStale) {
    const ChangeCase &c = GetParam();
    // Compared through describe, so any field cleared or kept by mistake shows up.
    EXPECT_EQ(describe(c.change(c.before)), describe(c.after)) << c.name;
}

// A complete grade 10 choice with K53 ticked. It is the start of most change cases and the
// complete case in the completeness test.
const Choices kFull = choices("English", "10", "Mathematics", {"Accounting", "History", "Economics"}, true);

// Changes cascade downward. Language clears mathematics and electives, and the grade too on the
// create form. Grade clears mathematics and electives. Mathematics clears the electives. K53 is
// never cleared by another change. Setting a value already held clears nothing. withK53 treats an
// empty or null QVariant as unticked. Grade 10 to 9 and back keeps K53 although grade 9 ignores
// it.
INSTANTIATE_TEST_SUITE_P(
    Table, ChangesClear,
    ::testing::Values(
        ChangeCase{"mathematics clears all electives, even those still offered", kFull,
                   [](const Choices &c) { return subjects::withMathematics(c, "Mathematical Literacy"); },
                   choices("English", "10", "Mathematical Literacy", {}, true)},
        ChangeCase{"grade clears mathematics and electives", kFull,
                   [](const Choices &c) { return subjects::withGrade(c, "11"); },
                   choices("English", "11", {}, {}, true)},
        ChangeCase{"language on the create form also clears the grade", kFull,
                   [](const Choices &c) { return subjects::withLanguage(c, "Afrikaans", FormKind::Create); },
                   choices("Afrikaans", "", {}, {}, true)},
        ChangeCase{"language on the update form keeps the grade", kFull,
                   [](const Choices &c) { return subjects::withLanguage(c, "Afrikaans", FormKind::Update); },
                   choices("Afrikaans", "10", {}, {}, true)},
        ChangeCase{"an elective clears nothing", kFull,
                   [](const Choices &c) { return subjects::withElective(c, 1, "Geography"); },
                   choices("English", "10", "Mathematics", {"Accounting", "Geography", "Economics"}, true)},
        ChangeCase{"K53 cleared clears nothing", kFull, [](const Choices &c) { return subjects::withK53(c, false); },
                   choices("English", "10", "Mathematics", {"Accounting", "History", "Economics"}, false)},
        ChangeCase{"K53 ticked clears nothing", choices("English", "10", "Mathematics", {"History"}),
                   [](const Choices &c) { return subjects::withK53(c, true); },
                   choices("English", "10", "Mathematics", {"History"}, true)},
        ChangeCase{"a checkbox change without a value is not ticked", kFull,
                   [](const Choices &c) { return subjects::withK53(c, QVariant()); },
                   choices("English", "10", "Mathematics", {"Accounting", "History", "Economics"}, false)},
        ChangeCase{"a null checkbox value is not ticked", kFull,
                   [](const Choices &c) { return subjects::withK53(c, QVariant::fromValue(nullptr)); },
                   choices("English", "10", "Mathematics", {"Accounting", "History", "Economics"}, false)},
        ChangeCase{"grade 10 to 9 and back keeps K53", choices("English", "10", "Mathematics", {"History"}, true),
                   [](const Choices &c) { return subjects::withGrade(subjects::withGrade(c, "9"), "10"); },
                   choices("English", "10", {}, {}, true)},
        ChangeCase{"choosing the grade already chosen clears nothing", kFull,
                   [](const Choices &c) { return subjects::withGrade(c, "10"); }, kFull},
        ChangeCase{"choosing the mathematics already chosen clears nothing", kFull,
                   [](const Choices &c) { return subjects::withMathematics(c, "Mathematics"); }, kFull},
        ChangeCase{"an elective index out of range changes nothing", kFull,
                   [](const Choices &c) { return subjects::withElective(c, 3, "Geography"); }, kFull}));

// --- The completeness check -----------------------------------------------------------------------

TEST(Completeness, GradesAboveNineNeedMathematicsAndThreeElectives) {
    struct Case {
        Choices choices;
        bool complete;
    };
    // Grade 12 with two electives, a missing mathematics, or a blank first elective are each
    // incomplete. Grades R to 9, a non-numeric grade and empty choices need nothing, so they count
    // as complete.
    for (const Case &c : {
             Case{kFull, true},
             Case{choices("English", "12", "Mathematics", {"Accounting", "History"}), false},
             Case{choices("English", "12", "", {"Accounting", "History", "Economics"}), false},
             Case{choices("English", "11", "Mathematics", {"", "History", "Economics"}), false},
             Case{choices("English", "10"), false},
             Case{choices("Afrikaans", "9"), true},
             Case{choices("Afrikaans", "R"), true},
             // The check applies to numbers above 9 only.
             Case{choices("English", "Grade 11"), true},
             Case{choices("", ""), true},
         })
        EXPECT_EQ(subjects::isComplete(c.choices), c.complete) << describe(c.choices);
}

// --- Stored records back into choices ---------------------------------------------------------------

QVariantMap storedRecord(const QVariantList &values) {
    // Keys run subject1 upward in list order. Values are stored as given, so non-string values
    // reach the parser unchanged.
    QVariantMap record;
    for (int i = 0; i < values.size(); ++i)
        record.insert(QStringLiteral("subject%1").arg(i + 1), values[i]);
    return record;
}

struct ReadBackCase {
    // Names the case in failure output.
    const char *name;
    QVariantMap record;
    Choices read; // language and grade as the form read them from the record
    // The choices parseExistingSubjects must return.
    Choices expected;
};

class ReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(ReadBack, RestoresTheChoicesOfTheStoredSlots) {
    const ReadBackCase &c = GetParam();
    // Parses the record against the language and grade already read, and compares every field
    // through describe.
    EXPECT_EQ(describe(subjects::parseExistingSubjects(c.record, c.read)), describe(c.expected)) << c.name;
}

// A QVariant holding a null pointer value, which is distinct from an empty QVariant. It stands for
// a null slot in a stored record.
const QVariant kNull = QVariant::fromValue(nullptr);

// The language's compulsory subjects are dropped from the record. The first mathematics name
// found, in a fixed name order, becomes the mathematics. "K53" sets the flag. The remaining
// non-blank slots fill the electives in slot order, and any past three are dropped. Blank, missing
// and null slots are skipped. Kept values are not trimmed. "subject14" sorts before "subject5" as
// a map key, yet "History" comes first, so the slots are read by number. Grades R to 9, or a
// missing language or grade, return the read choices as they were.
INSTANTIATE_TEST_SUITE_P(
    Records, ReadBack,
    ::testing::Values(
        ReadBackCase{"Afrikaans 12: a fourth elective is dropped",
                     storedRecord({"Afrikaans HT", "Engels FAL", "Wiskunde", "Ekonomie", "Geografie", "Rekeningkunde",
                                   "Geskiedenis", "", "", "", "", "", "", ""}),
                     choices("Afrikaans", "12"),
                     choices("Afrikaans", "12", "Wiskunde", {"Ekonomie", "Geografie", "Rekeningkunde"})},
        ReadBackCase{"Afrikaans 10: English FAL is no compulsory subject there",
                     storedRecord({"Afrikaans HT", "English FAL", "Wiskunde", "Ekonomie"}), choices("Afrikaans", "10"),
                     choices("Afrikaans", "10", "Wiskunde", {"English FAL", "Ekonomie"})},
        ReadBackCase{
            "English 10 with K53",
            storedRecord({"Afrikaans EAT", "English HL", "Mathematics", "Accounting", "History", "Geography", "K53"}),
            choices("English", "10"),
            choices("English", "10", "Mathematics", {"Accounting", "History", "Geography"}, true)},
        ReadBackCase{
            "English 11 literacy",
            storedRecord({"Afrikaans EAT", "English HL", "Mathematical Literacy", "History", "Geography",
                          "Life Orientation", "K53", "", "", "", "", "", "", ""}),
            choices("English", "11"),
            choices("English", "11", "Mathematical Literacy", {"History", "Geography", "Life Orientation"}, true)},
        ReadBackCase{"mathematics names are looked for in a fixed order, whatever the slot order",
                     storedRecord({"Mathematical Literacy", "Wiskunde", "History"}), choices("English", "12"),
                     choices("English", "12", "Wiskunde", {"Mathematical Literacy", "History"})},
        ReadBackCase{"null, missing and blank slots are skipped; the rest keep their blanks",
                     QVariantMap{{"subject1", "Afrikaans EAT"},
                                 {"subject2", kNull},
                                 {"subject3", "   "},
                                 {"subject5", " History "},
                                 {"subject9", "Mathematics"},
                                 {"subject14", "Geography"}},
                     choices("English", "10"), choices("English", "10", "Mathematics", {" History ", "Geography"})},
        ReadBackCase{"no mathematics found leaves it not chosen", storedRecord({"Afrikaans EAT", "History"}),
                     choices("English", "11"), choices("English", "11", "", {"History"})},
        ReadBackCase{"grades R to 9 keep the catalogue list, whatever the slots held",
                     storedRecord({"Afrikaans EAT", "Mathematics", "History", "K53"}), choices("English", "R"),
                     choices("English", "R")},
        ReadBackCase{"no language: nothing restored", storedRecord({"Mathematics", "History", "K53"}),
                     choices("", "10"), choices("", "10")},
        ReadBackCase{"no grade: nothing restored", storedRecord({"Mathematics", "History", "K53"}),
                     choices("English", ""), choices("English", "")},
        ReadBackCase{"numbers in slots are read as text", storedRecord({qint64(53), "Mathematics"}),
                     choices("English", "10"), choices("English", "10", "Mathematics", {"53"})}));

// --- The form's state object ------------------------------------------------------------------------

TEST(SubjectChoicesState, SectionFollowsLanguageAndGrade) {
    // Section is "none" until both language and grade are set. Then it is "catalogue" for R to 9
    // and "choices" above that.
    SubjectChoices state(FormKind::Create);
    EXPECT_EQ(state.section(), "none");
    state.setLanguage("English");
    EXPECT_EQ(state.section(), "none");
    state.setGrade("R");
    EXPECT_EQ(state.section(), "catalogue");
    EXPECT_EQ(state.finalSubjects(), kEnglishFoundation);
    state.setGrade("11");
    EXPECT_EQ(state.section(), "choices");
    EXPECT_EQ(state.compulsorySubjects(), QStringList({"Afrikaans EAT", "English HL"}));
    EXPECT_EQ(state.mathematicsOptions(), QStringList({"Mathematics", "Mathematical Literacy"}));
    // Grade 11 with no mathematics chosen is incomplete.
    EXPECT_FALSE(state.isComplete());
}

TEST(SubjectChoicesState, EachChangeNotifiesOnceAndTheFormKindDecidesTheLanguageRule) {
    for (const FormKind form : {FormKind::Create, FormKind::Update}) {
        SubjectChoices state(form);
        state.setChoices(kFull);
        // The spy is attached after setChoices, so only the changes below are counted.
        QSignalSpy changed(&state, &SubjectChoices::changed);
        // The setter's index is zero-based, while the accessors are numbered from 1, so index 0
        // sets elective1.
        state.setElective(0, "Geography");
        EXPECT_EQ(state.elective1(), "Geography");
        EXPECT_FALSE(state.elective2Options().contains("Geography"));
        EXPECT_EQ(changed.count(), 1);
        state.setLanguage("English"); // the same language: no change
        EXPECT_EQ(changed.count(), 1);
        // Changing the language emits one signal, although it clears several fields.
        state.setLanguage("Afrikaans");
        EXPECT_EQ(changed.count(), 2);
        EXPECT_EQ(state.grade(), form == FormKind::Update ? "10" : "");
        EXPECT_EQ(state.mathematics(), "");
        EXPECT_EQ(state.elective1(), "");
        // K53 survives the language change, as in withLanguage.
        EXPECT_TRUE(state.k53());
        EXPECT_EQ(state.updateForm(), form == FormKind::Update);
        state.clear();
        // clear emits once and resets every field to a default Choices.
        EXPECT_EQ(changed.count(), 3);
        EXPECT_EQ(describe(state.choices()), describe(Choices{}));
    }
}

TEST(SubjectChoicesState, ElectiveOptionsFollowTheChoices) {
    SubjectChoices state(FormKind::Update);
    // Without mathematics, no elective options are offered.
    state.setChoices(choices("English", "10"));
    EXPECT_TRUE(state.elective1Options().isEmpty());
    state.setMathematics("Mathematics");
    EXPECT_EQ(state.elective3Options(), kEnglishAll + kEnglishMathOnly);
    // Index 1 sets elective2. It drops out of elective3's options but stays in elective2's own
    // list.
    state.setElective(1, "Accounting");
    EXPECT_EQ(state.elective3Options(), without(kEnglishAll + kEnglishMathOnly, {"Accounting"}));
    EXPECT_EQ(state.elective2Options(), kEnglishAll + kEnglishMathOnly);
    state.setK53(true);
    EXPECT_TRUE(state.k53());
    // An empty QVariant unticks K53, the same rule withK53 follows.
    state.setK53(QVariant());
    EXPECT_FALSE(state.k53());
}

} // namespace
