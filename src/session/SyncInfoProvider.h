#pragma once

#include "data/SyncTrack.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <optional>

class AppContext;
class DatabaseHelper;

// The sync tracks in memory, one per sync name, written through to the database. Only
// "lessons_sync" is in use: its last sync date is the lesson-download cursor. Never throws.
class SyncInfoProvider : public QObject {
    Q_OBJECT

public:
    static inline const QString kLessonsSync = QStringLiteral("lessons_sync");
    // When the last lesson download completed, as ISO local date and time. Kept apart from
    // "lessons_sync", whose date is the download's cursor and never a time.
    static inline const QString kLessonsSyncCompletedAt = QStringLiteral("lessons_sync_completed_at");

    explicit SyncInfoProvider(DatabaseHelper &database, QObject *parent = nullptr);
    explicit SyncInfoProvider(AppContext &context);

    // Keeps and announces the track at once, then writes it; a failed write is logged and the
    // in-memory value stays. The write's error, or nothing when the row was saved: the download's
    // cursor must not be taken as saved when it was not.
    std::optional<QString> upsertSyncTrack(const SyncTrack &track);
    // The "lessons_sync" cursor held in memory, without reading the database.
    std::optional<QString> getLastSyncDate() const;
    // Replaces every track; a later entry of the same name wins.
    void setAllSyncTracks(const QList<SyncTrack> &tracks);
    // Empties the memory only.
    void clearSyncInfo();

    const QMap<QString, SyncTrack> &syncTracks() const { return m_syncTracks; }

signals:
    void changed();

private:
    DatabaseHelper &m_database;
    QMap<QString, SyncTrack> m_syncTracks;
};
