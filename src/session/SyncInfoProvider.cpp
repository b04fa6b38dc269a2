#include "SyncInfoProvider.h"

#include "data/DatabaseHelper.h"
#include "foundation/AppContext.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"

#include <SQLiteCpp/Database.h>

SyncInfoProvider::SyncInfoProvider(DatabaseHelper &database, QObject *parent) : QObject(parent), m_database(database) {}

SyncInfoProvider::SyncInfoProvider(AppContext &context) : SyncInfoProvider(context.database()) {}

std::optional<QString> SyncInfoProvider::upsertSyncTrack(const SyncTrack &track) {
    // The cursor is readable before the write, so the download never waits on the disk for it.
    m_syncTracks.insert(track.syncName, track);
    emit changed();
    // The download's checkpoints trust the "saved" line: it is written only when a row was.
    QString error;
    try {
        if (m_database.upsertSyncTrack(track) > 0) {
            zlog::line("SyncInfoProvider: Sync track '" + track.syncName + "' upserted and saved to DB.");
            return std::nullopt;
        }
        // The store logs its error and returns no row; the connection still holds SQLite's text
        // (a full disk must be recognisable as one by the recovery screen).
        error = QString::fromUtf8(m_database.database().getErrorMsg());
        if (error.isEmpty() || error == QLatin1String("not an error"))
            error = QStringLiteral("the database wrote no row");
    } catch (const std::exception &e) {
        error = errorText(e);
    }
    zlog::line("SyncInfoProvider: FAILED to save sync track '" + track.syncName + "' to DB. Error: " + error);
    return error;
}

std::optional<QString> SyncInfoProvider::getLastSyncDate() const {
    const auto it = m_syncTracks.constFind(kLessonsSync);
    if (it == m_syncTracks.cend()) return std::nullopt;
    return it->lastSyncDate;
}

void SyncInfoProvider::setAllSyncTracks(const QList<SyncTrack> &tracks) {
    QMap<QString, SyncTrack> byName;
    for (const SyncTrack &track : tracks)
        byName.insert(track.syncName, track);
    m_syncTracks = std::move(byName);
    emit changed();
    zlog::line("SyncInfoProvider: All sync tracks updated. Count: " + QString::number(m_syncTracks.size()));
}

void SyncInfoProvider::clearSyncInfo() {
    m_syncTracks.clear();
    emit changed();
    zlog::line(QStringLiteral("SyncInfoProvider: All sync info cleared."));
}
