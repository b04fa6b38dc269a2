// Field names of the records zuv1-devserver stores and sends, in the order they are stored.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zuv::devserver {

// Profile fields of a user record besides user_id and username; all text or null.
inline constexpr std::array<const char *, 41> kUserFields{
    "first_name",      "last_name",     "cell_no",       "idpassnumber1", "middle_name",
    "kindgeslag",      "birthdate",     "province",      "addrcity",      "addrtown",
    "addrStreet",      "addrCode",      "fathernodetailscheck", "fathername", "fathersurname",
    "fathercellno",    "fatheremail",   "mothernodetails", "motherfirstname", "mothersurname",
    "mothercell",      "motheremail",   "studentgrade",  "subject1",      "subject2",
    "subject3",        "subject4",      "subject5",      "subject6",      "subject7",
    "subject8",        "subject9",      "subject10",     "subject11",     "subject12",
    "subject13",       "subject14",     "nickname",      "email",         "role",
    "preferredlanguage"};

enum class ColumnKind { Int, Text };

struct Column
{
    const char *name;
    ColumnKind kind;
};

// Stored lesson columns; "syncfilterdate" and "modified_gmt" are sent as copies of "updated".
inline constexpr std::array<Column, 40> kLessonColumns{{
    {"id", ColumnKind::Int},
    {"daynr", ColumnKind::Int},
    {"imagefilelocal", ColumnKind::Text},
    {"startdate", ColumnKind::Text},
    {"lessonpartnr", ColumnKind::Int},
    {"enddate", ColumnKind::Text},
    {"lessonsubject", ColumnKind::Text},
    {"soundurl", ColumnKind::Text},
    {"imageurl", ColumnKind::Text},
    {"soundfile", ColumnKind::Text},
    {"html", ColumnKind::Text},
    {"lessonpartid", ColumnKind::Text},
    {"lessonstatus", ColumnKind::Text},
    {"lessonquestion", ColumnKind::Text},
    {"optiontexta", ColumnKind::Text},
    {"optiontextb", ColumnKind::Text},
    {"optiontextc", ColumnKind::Text},
    {"optiontextd", ColumnKind::Text},
    {"optiontexte", ColumnKind::Text},
    {"optiontextf", ColumnKind::Text},
    {"correctanswer", ColumnKind::Text},
    {"selectedoption", ColumnKind::Text},
    {"amountoflessonparts", ColumnKind::Int},
    {"studentgrade", ColumnKind::Text},
    {"timerequired", ColumnKind::Int},
    {"imagename", ColumnKind::Text},
    {"soundname", ColumnKind::Text},
    {"pagetype", ColumnKind::Text},
    {"user_can_print", ColumnKind::Int},
    {"pagenr", ColumnKind::Int},
    {"chapter_number", ColumnKind::Int},
    {"chapter_name", ColumnKind::Text},
    {"sub_chapter_number", ColumnKind::Text},
    {"sub_chapter_name", ColumnKind::Text},
    {"section_number", ColumnKind::Text},
    {"section_name", ColumnKind::Text},
    {"subsection_number", ColumnKind::Text},
    {"subsection_name", ColumnKind::Text},
    {"preferredlanguage", ColumnKind::Text},
    {"updated", ColumnKind::Int},
}};

// The keys of an exam upload: one person's choice of a question for the exam, in the order the
// client sends them.
inline constexpr std::array<const char *, 10> kExamFields{
    "pagetype",    "lessonquestion", "optiontexta",   "optiontextb",  "optiontextc",
    "optiontextd", "correctanswer",  "lessonsubject", "studentgrade", "preferredlanguage"};

// Lesson keys a write never applies: the id and the change time (with its copies) belong to the
// server; grade and language would move the lesson to another group, which no client does.
inline constexpr std::array<const char *, 6> kServerKeptLessonKeys{"id",           "updated",      "syncfilterdate",
                                                                   "modified_gmt", "studentgrade", "preferredlanguage"};

consteval std::size_t lessonColumn(std::string_view name)
{
    for (std::size_t i = 0; i < kLessonColumns.size(); ++i)
        if (name == kLessonColumns[i].name)
            return i;
    throw "unknown lesson column";
}

} // namespace zuv::devserver
