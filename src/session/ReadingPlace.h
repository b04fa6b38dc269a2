#pragma once

#include "data/DatabaseHelper.h"

#include <QStringList>
#include <optional>

class UserProvider;

// What the reader and the dashboard's continue card agree on: which lesson pages the signed-in user
// reads, the order of the subjects, and where reading continues.
namespace reading {

// The user's grade (studentgrade as stored, empty when missing) and language (preferredlanguage,
// "Afrikaans" when missing, as the screens choose their language).
DatabaseHelper::ReaderScope scopeFor(const UserProvider &users);

// The subjects of the stored lesson pages, those among the user's subject slots first in slot
// order, then the others in text order.
QStringList orderedSubjects(const QStringList &storedSubjects, const UserProvider &users);

// Where "Continue reading" opens: the page last read while it is still stored, else the first part of
// the first subject (orderedSubjects), else nothing (no lesson page is stored). Errors are thrown.
std::optional<DatabaseHelper::LessonPartEntry> continueEntry(DatabaseHelper &database, const UserProvider &users);

// How a lesson page is named wherever it is shown. "Dag 3" / "Day 3"; a page without a day number
// (0 or less) is "Ander" / "Other".
QString dayLabel(qint64 day, bool afrikaans);
// "Deel 2" / "Part 2".
QString partLabel(qint64 part, bool afrikaans);
// "Wiskunde · Dag 3 · Deel 2": the subject, the day, and the part when the page has a part number.
QString placeLabel(const DatabaseHelper::LessonPartEntry &entry, bool afrikaans);
// The chapter and section names the page carries, those present only, joined by " · ".
QString placeDetail(const DatabaseHelper::LessonPartEntry &entry);

} // namespace reading
