// The demo accounts of zuv1-devserver. The seeder creates exactly these, and tests read the same
// table, so a change here changes both at once.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zuv::demo {

// Every demo account signs in with this password.
inline constexpr const char *kPassword = "demo-pass-1";

struct Account
{
    int id;                 // user id in a freshly seeded data folder
    const char *username;
    const char *role;       // "um_admin", "um_user" or "um_closed" (locked)
    const char *grade;      // studentgrade as stored: "1".."12", "13" for grade R, "" for the admin
    const char *language;   // preferredlanguage: "Afrikaans" or "English"
    const char *firstName;
    const char *lastName;
    // subject1..subject14 as stored (catalogue names, before the client normalises them);
    // unused slots are null and are sent as JSON null.
    std::array<const char *, 14> subjects;

    constexpr std::size_t subjectCount() const
    {
        std::size_t n = 0;
        while (n < subjects.size() && subjects[n] != nullptr)
            ++n;
        return n;
    }
};

// The learner to try the question review and the exam upload with. Her first subject (subject1,
// "Afrikaans HT") has 30 questions, like every seeded subject; her second, kFewQuestionsSubject of
// grade 7 Afrikaans, has questions on its first kFewQuestionsDays days only (21), fewer than the
// 25 a subject asks for, so both ends of the review can be reached.
inline constexpr const char *kReviewLearner = "learner.af7";
inline constexpr const char *kFewQuestionsGrade = "7";
inline constexpr const char *kFewQuestionsLanguage = "Afrikaans";
inline constexpr const char *kFewQuestionsSubject = "English FAL";
inline constexpr int kFewQuestionsDays = 7;

inline constexpr std::array kAccounts{
    Account{1, "admin", "um_admin", "", "English", "Ada", "Admin", {}},
    Account{2, "learner.af7", "um_user", "7", "Afrikaans", "Anna", "Voorbeeld",
            {"Afrikaans HT", "English FAL", "Wiskunde", "Lewensoriëntering", "Natuurwetenskappe",
             "Tegnologie", "Sosiale Wetenskappe", "Ekonomiese en Bestuurswetenskappe"}},
    Account{3, "learner.af10", "um_user", "10", "Afrikaans", "Pieter", "Proef",
            {"Afrikaans HT", "Engels FAL", "Wiskunde", "Natuurwetenskappe", "Tegnologie", "Ekonomie",
             "Geografie"}},
    Account{4, "learner.en10", "um_user", "10", "English", "Thandi", "Sample",
            {"Afrikaans EAT", "English HL", "Mathematics", "Physical Sciences", "Life Sciences",
             "Geography"}},
    Account{5, "learner.r", "um_user", "13", "Afrikaans", "Ruan", "Toets",
            {"Afrikaans HT", "English FAL", "Wiskunde", "Lewensvaardighede", "Coding & Robotics"}},
    Account{6, "learner.locked", "um_closed", "8", "English", "Lerato", "Locked",
            {"Afrikaans EAT", "English HL", "Mathematics", "Life Orientation", "Natural Sciences",
             "Technology", "Social Sciences", "Economic & Management Sciences (EMS)"}},
    Account{7, "learner.en4", "um_user", "4", "English", "Sipho", "Example",
            {"Afrikaans EAT", "English HL", "Mathematics", "Life Orientation", "Natural Sciences",
             "Technology", "Social Sciences"}},
    Account{8, "learner.af4", "um_user", "4", "Afrikaans", "Elmarie", "Demo",
            {"Afrikaans HT", "English FAL", "Wiskunde", "Lewensoriëntering", "Natuurwetenskappe",
             "Tegnologie", "Sosiale Wetenskappe"}},
    Account{9, "learner.en1", "um_user", "1", "English", "Lindiwe", "Trial",
            {"Afrikaans EAT", "English HL", "Mathematics", "Life Skills", "Coding & Robotics"}},
    Account{10, "learner.en7", "um_user", "7", "English", "Kabelo", "Mock",
            {"Afrikaans EAT", "English HL", "Mathematics", "Life Orientation", "Natural Sciences",
             "Technology", "Social Sciences", "Economic & Management Sciences (EMS)"}},
    Account{11, "learner.af12", "um_user", "12", "Afrikaans", "Johan", "Fiktief",
            {"Afrikaans HT", "Engels FAL", "Wiskunde Geletterdheid", "Lewensoriëntering",
             "Besigheidstudies", "Rekeningkunde", "Rekenaartoepassingstegnologie – RTT"}},
    Account{12, "learner.en12", "um_user", "12", "English", "Naledi", "Placeholder",
            {"Afrikaans EAT", "English HL", "Mathematical Literacy", "Life Orientation",
             "Business Studies", "Accounting", "History"}},
};

constexpr const Account *findAccount(std::string_view username)
{
    for (const Account &a : kAccounts)
        if (username == a.username)
            return &a;
    return nullptr;
}

} // namespace zuv::demo
