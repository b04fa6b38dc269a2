// The real secret store on a machine with no D-Bus session bus: secrets stay in memory, the log says
// so once, no bus is started, and nothing is written under the home folder. Its own executable,
// because it changes the process environment (restored at the end) and the session bus of QtDBus
// and libdbus is looked up once per process.
#include "LogCapture.h"
#include "TestContext.h"
#include "platform/KeychainSecureStorage.h"
#include "platform/SessionBus.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Sets or unsets environment variables for one test and restores them afterwards.
class EnvironmentScope {
public:
    ~EnvironmentScope() {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it)
            if (it->has_value())
                qputenv(it.key().constData(), **it);
            else
                qunsetenv(it.key().constData());
    }
    void set(const char *name, const QString &value) {
        save(name);
        qputenv(name, value.toLocal8Bit());
    }
    void unset(const char *name) {
        save(name);
        qunsetenv(name);
    }

private:
    void save(const char *name) {
        if (m_saved.contains(name)) return;
        m_saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    QHash<QByteArray, std::optional<QByteArray>> m_saved;
};

// A machine without a session: no bus address, an empty runtime folder, an empty home, no display.
struct NoSession {
    NoSession() {
        env.unset("DBUS_SESSION_BUS_ADDRESS");
        env.unset("DISPLAY");
        env.unset("WAYLAND_DISPLAY");
        env.set("XDG_RUNTIME_DIR", runtime.path());
        env.set("HOME", home.path());
    }
    QTemporaryDir home;
    QTemporaryDir runtime;
    EnvironmentScope env;
};

QStringList everythingUnder(const QString &folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// Processes other than this one that carry the given home folder in their environment: anything
// this process started, such as a bus daemon launched on its behalf, which would outlive it.
QStringList processesWithHome(const QString &home) {
    const QByteArray needle = "HOME=" + QFile::encodeName(home);
    QStringList found;
    const QString self = QString::number(::getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid == self || pid.toLongLong() <= 0) continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly)) continue;
        if (environ.readAll().split('\0').contains(needle)) found << pid;
    }
    return found;
}

// Whether QtDBus has been asked for a bus in this process: its first use starts the thread that
// serves every D-Bus connection, and asking libdbus for the session bus with nothing announced
// is what would start one.
bool qtDBusStarted() {
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "QDBusConnection") return true;
    }
    return false;
}

TEST(SecureStorageWithoutSessionBus, KeepsSecretsInMemorySaysSoOnceAndWritesNothing) {
    NoSession session;
    ASSERT_TRUE(session.home.isValid() && session.runtime.isValid());
    LogCapture log;

    EXPECT_FALSE(platform::hasSessionBus());
    KeychainSecureStorage storage;
    EXPECT_EQ(await(storage.read("auth_token")), std::nullopt);
    await(storage.write("auth_token", "jwt"));
    await(storage.write("user_id", "42"));
    EXPECT_EQ(await(storage.read("auth_token")), "jwt");
    await(storage.remove("auth_token"));
    EXPECT_EQ(await(storage.read("auth_token")), std::nullopt);
    EXPECT_EQ(await(storage.read("user_id")), "42");

    EXPECT_EQ(log.matching("SecureStorage:"),
              QStringList{"SecureStorage: No secret store answered (no D-Bus session bus); secrets are kept in "
                          "memory for this run only."});
    EXPECT_EQ(everythingUnder(session.home.path()), QStringList());
    EXPECT_EQ(everythingUnder(session.runtime.path()), QStringList());
    EXPECT_EQ(processesWithHome(session.home.path()), QStringList());
    EXPECT_FALSE(qtDBusStarted());
}

TEST(SecureStorageWithoutSessionBus, OnlyAnAnnouncedBusCounts) {
    NoSession session;
    // A file named like the user bus that is not a socket.
    QFile notASocket(QDir(session.runtime.path()).filePath("bus"));
    ASSERT_TRUE(notASocket.open(QIODevice::WriteOnly));
    notASocket.close();
    EXPECT_FALSE(platform::hasSessionBus());
    // An address that asks for a bus to be started is no running bus.
    session.env.set("DBUS_SESSION_BUS_ADDRESS", "autolaunch:");
    EXPECT_FALSE(platform::hasSessionBus());
    session.env.set("DBUS_SESSION_BUS_ADDRESS", " ");
    EXPECT_FALSE(platform::hasSessionBus());
    EXPECT_EQ(processesWithHome(session.home.path()), QStringList());
    EXPECT_FALSE(qtDBusStarted());
}

} // namespace
