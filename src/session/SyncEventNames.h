#pragma once

#include <QString>
#include <QStringList>

// The steps of a full synchronisation, each kept as one sync event per user.
namespace SyncEventNames {

inline const QString FullSyncProcess = QStringLiteral("Full_sync_process");
inline const QString UserActivitiesSync = QStringLiteral("User_activities_sync");
inline const QString LessonsSync = QStringLiteral("Lessons_sync");
inline const QString CreateDaytasksFromLessons = QStringLiteral("Create_daytasks_from_lessons");
inline const QString CreateDayTracker = QStringLiteral("Create_day_tracker");
inline const QString CreateBooksIndex = QStringLiteral("Create_books_index");

// All six, "Full_sync_process" first.
inline QStringList getAll() {
    return {FullSyncProcess,           UserActivitiesSync, LessonsSync,
            CreateDaytasksFromLessons, CreateDayTracker,   CreateBooksIndex};
}

} // namespace SyncEventNames

// The status texts of a sync event.
namespace SyncEventStatus {

// A step set up, not yet completed.
inline const QString Pending = QStringLiteral("0");
// The full synchronisation set up.
inline const QString FullSyncSetUp = QStringLiteral("1");
inline const QString Success = QStringLiteral("2");

} // namespace SyncEventStatus
