/*
 * Converts a SyncTrack to and from the column map of a sync_tracking row, using rowmaps helpers
 * for the optional date, and renders it for logs.
 */
#include "SyncTrack.h"

#include "data/RowMaps.h"

QVariantMap SyncTrack::toMap() const {
    return {{QStringLiteral("sync_name"), syncName},
            {QStringLiteral("last_sync_date"), rowmaps::fromOptional(lastSyncDate)}};
}

SyncTrack SyncTrack::fromMap(const QVariantMap &map) {
    return {rowmaps::requireText(map, QStringLiteral("sync_name")),
            rowmaps::optionalText(map, QStringLiteral("last_sync_date"))};
}

QString SyncTrack::toString() const {
    return "SyncTrack(syncName: " + syncName + ", lastSyncDate: " + rowmaps::text(lastSyncDate) + ")";
}
