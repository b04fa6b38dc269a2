// Deterministic demo data written into a new data file.
#pragma once

#include "Schema.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace zuv::devserver {

// Just below the first "updated" value; the seeded lessons count up from here in id order.
inline constexpr qint64 kUpdatedBase = 1767225600; // 2026-01-01 00:00:00 UTC

struct SeedUser {
    int id;
    QString username;
    QJsonObject fields; // every name of kUserFields
};

std::vector<SeedUser> demoUsers();

// One value per entry of kLessonColumns (text as UTF-8); the "id" entry is left at 0.
using LessonRow = std::array<std::variant<qint64, std::string>, kLessonColumns.size()>;

// Calls sink once per lesson, in the order that gives the seeded ids 1, 2, 3, ...
void forEachDemoLesson(const std::function<void(const LessonRow &)> &sink);

} // namespace zuv::devserver
