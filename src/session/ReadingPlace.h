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

} // namespace reading
