#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

// One named synchronisation and how far it got (a row of sync_tracking). For "lessons_sync" the
// last sync date is the decimal text of the lesson cursor.
struct SyncTrack {
    QString syncName;
    std::optional<QString> lastSyncDate;

    // Exactly "sync_name" and "last_sync_date".
    QVariantMap toMap() const;
    // "sync_name" must be text, "last_sync_date" text or null; otherwise rowmaps::TypeError.
    static SyncTrack fromMap(const QVariantMap &map);
    QString toString() const;

    bool operator==(const SyncTrack &) const = default;
};
