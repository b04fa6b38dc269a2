// Which subjects the seeded lessons of a grade and language carry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zuv::devserver {

inline constexpr int kGradeR = 13; // grade R is stored as "13"

// Subject names as the lessons carry them, in catalogue slot order. For Afrikaans grades 4-9 these
// are the names the client shows after sign-in ("Lewensvaardighede", "Natuurwetenskap &
// Tegnologie"), since lessons are matched against those.
std::vector<std::string_view> lessonSubjects(int grade, bool afrikaans);

// Short code used in lessonpartid, e.g. "wisk" for "Wiskunde".
std::string_view subjectCode(std::string_view subject);

// "af7", "en10", "afr" (grade R): the prefix of lessonpartid.
std::string groupCode(int grade, bool afrikaans);

} // namespace zuv::devserver
