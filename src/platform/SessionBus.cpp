#include "SessionBus.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#define ZUV_DESKTOP_SESSION_BUS 1
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef ZUV_DESKTOP_SESSION_BUS

namespace {

// An address that names a bus to connect to, and no autolaunch among its alternatives.
bool announcedAddress(const QString &address) {
    if (address.trimmed().isEmpty()) return false;
    for (const QString &entry : address.split(';', Qt::SkipEmptyParts))
        if (entry.trimmed().startsWith(QLatin1String("autolaunch:"))) return false;
    return true;
}

// The user bus of a systemd session: a socket of this user at $XDG_RUNTIME_DIR/bus.
bool runtimeBusSocket() {
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtimeDir.isEmpty()) return false;
    const QByteArray path = QFile::encodeName(QDir(runtimeDir).filePath(QStringLiteral("bus")));
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) return false;
    return S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid();
}

} // namespace

bool hasSessionBus() {
    // Checked before QDBusConnection is touched: with neither, libdbus would autolaunch a bus.
    if (!announcedAddress(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS")) && !runtimeBusSocket()) return false;
    return QDBusConnection::sessionBus().isConnected();
}

bool hasSecretServiceOnSessionBus() {
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus) return false;
    const QStringList services{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                               QStringLiteral("org.kde.kwalletd5"), QStringLiteral("org.kde.kwalletd")};
    const QDBusReply<QStringList> running = bus->registeredServiceNames();
    const QDBusReply<QStringList> startable = bus->activatableServiceNames();
    for (const QString &service : services)
        if ((running.isValid() && running.value().contains(service)) ||
            (startable.isValid() && startable.value().contains(service)))
            return true;
    return false;
}

#else

bool hasSessionBus() { return false; }
bool hasSecretServiceOnSessionBus() { return false; }

#endif

} // namespace platform
