/*
 * Maps a grade and language to the subject names its seeded lessons carry, maps each subject name
 * to a short code, and maps a grade and language to a group prefix. The prefix and the code
 * together make up lessonpartid. Subject lists are fixed per phase: grades R-3, 4-6, 7-9 and
 * 10-12. Each phase has an Afrikaans and an English variant. All tables are constant and built
 * once at load, and the functions only read them.
 */
#include "Catalogue.h"

#include <utility>

namespace zuv::devserver {

namespace {

using List = std::vector<std::string_view>;

// The order of each list is the slot order the lessons use. lessonSubjects returns a copy of the
// vector, so callers cannot change these tables.
const List kAfFoundation{"Afrikaans HT", "English FAL", "Wiskunde", "Lewensvaardighede",
                         "Coding & Robotics"};
const List kAfIntermediate{"Afrikaans HT",      "English FAL",
                           "Wiskunde",          "Lewensvaardighede",
                           "Natuurwetenskap & Tegnologie", "Sosiale Wetenskappe"};
const List kAfSenior{"Afrikaans HT",      "English FAL",
                     "Wiskunde",          "Lewensvaardighede",
                     "Natuurwetenskap & Tegnologie", "Sosiale Wetenskappe",
                     "Ekonomiese en Bestuurswetenskappe"};
// Grades 10-12: the compulsory subjects, the electives the demo learners hold and a few more.
// "Natuurwetenskappe" and "Tegnologie" are there because learner.af10 holds them.
const List kAfFet{"Afrikaans HT",      "Engels FAL",        "Wiskunde",
                  "Wiskunde Geletterdheid", "Natuurwetenskappe", "Tegnologie",
                  "Ekonomie",          "Besigheidstudies",  "Lewenswetenskappe",
                  "Geografie",         "Lewensoriëntering", "Rekeningkunde",
                  "Fisiese Wetenskap", "Rekenaartoepassingstegnologie – RTT"};

const List kEnFoundation{"Afrikaans EAT", "English HL", "Mathematics", "Life Skills",
                         "Coding & Robotics"};
const List kEnIntermediate{"Afrikaans EAT",    "English HL", "Mathematics", "Life Orientation",
                           "Natural Sciences", "Technology", "Social Sciences"};
const List kEnSenior{"Afrikaans EAT",    "English HL", "Mathematics",     "Life Orientation",
                     "Natural Sciences", "Technology", "Social Sciences",
                     "Economic & Management Sciences (EMS)"};
const List kEnFet{"Afrikaans EAT",   "English HL",       "Mathematics",
                  "Mathematical Literacy", "Computer Applications Technology – CAT",
                  "Economics",       "Business Studies", "Life Sciences",
                  "History",         "Geography",        "Life Orientation",
                  "Accounting",      "Physical Sciences"};

// Lookup is by exact, case-sensitive name, and both languages share the table. Some codes repeat
// across languages: "lo" serves both Lewensoriëntering and Life Orientation, and "geo" and "it"
// also repeat. A code alone therefore does not tell the language.
constexpr std::pair<std::string_view, std::string_view> kCodes[]{
    {"Afrikaans HT", "afht"},
    {"English FAL", "enfal"},
    {"Engels FAL", "engfal"},
    {"Wiskunde", "wisk"},
    {"Wiskunde Geletterdheid", "wiskg"},
    {"Lewensvaardighede", "lv"},
    {"Lewensoriëntering", "lo"},
    {"Coding & Robotics", "cr"},
    {"Natuurwetenskap & Tegnologie", "nwt"},
    {"Natuurwetenskappe", "nw"},
    {"Tegnologie", "teg"},
    {"Sosiale Wetenskappe", "sw"},
    {"Ekonomiese en Bestuurswetenskappe", "ebw"},
    {"Rekenaartoepassingstegnologie – RTT", "rtt"},
    {"Ekonomie", "ekon"},
    {"Besigheidstudies", "bes"},
    {"Landbouwetenskappe", "lbw"},
    {"Lewenswetenskappe", "lw"},
    {"Geskiedenis", "gesk"},
    {"Geografie", "geo"},
    {"Rekeningkunde", "rek"},
    {"Fisiese Wetenskap", "fw"},
    {"Inligtingstegnologie – IT", "it"},
    {"K53", "k53"},
    {"Afrikaans EAT", "afeat"},
    {"English HL", "enhl"},
    {"Mathematics", "math"},
    {"Mathematical Literacy", "mlit"},
    {"Life Skills", "ls"},
    {"Life Orientation", "lo"},
    {"Natural Sciences", "ns"},
    {"Technology", "tech"},
    {"Social Sciences", "ss"},
    {"Economic & Management Sciences (EMS)", "ems"},
    {"Computer Applications Technology – CAT", "cat"},
    {"Economics", "econ"},
    {"Business Studies", "bs"},
    {"Agricultural Sciences", "agri"},
    {"Life Sciences", "lsci"},
    {"History", "hist"},
    {"Geography", "geo"},
    {"Accounting", "acc"},
    {"Physical Sciences", "ps"},
    {"Information Technology – IT", "it"},
};

} // namespace

std::vector<std::string_view> lessonSubjects(int grade, bool afrikaans)
{
    // Grade R is stored as 13, so it must be caught before the range tests, or it would fall
    // through to the grades 10-12 list. Any grade of 3 or below, including 0 or a negative number,
    // gets the foundation list. For example, grade 5 gets the intermediate list.
    if (grade == kGradeR || grade <= 3)
        return afrikaans ? kAfFoundation : kEnFoundation;
    if (grade <= 6)
        return afrikaans ? kAfIntermediate : kEnIntermediate;
    if (grade <= 9)
        return afrikaans ? kAfSenior : kEnSenior;
    // Every grade above 9 other than 13 lands here. So 10, 11 and 12 share one list, and so would
    // any larger number.
    return afrikaans ? kAfFet : kEnFet;
}

std::string_view subjectCode(std::string_view subject)
{
    // Linear scan in which the first equal name wins. An unknown name gets the fallback "subj", so
    // two unknown subjects in one group end up sharing that code.
    for (const auto &[name, code] : kCodes)
        if (name == subject)
            return code;
    return "subj";
}

std::string groupCode(int grade, bool afrikaans)
{
    // Grade 10 in English gives "en10". Grade 13 in Afrikaans gives "afr", not "af13". Nothing
    // bounds grade, so grade 0 in English gives "en0".
    return std::string(afrikaans ? "af" : "en") + (grade == kGradeR ? "r" : std::to_string(grade));
}

} // namespace zuv::devserver
