// The platform services that talk over a real D-Bus session bus: a private bus daemon of this test
// (nothing can be started on it), a stand-in screensaver on a second connection, and the wake
// lock's D-Bus requests against it. Its own executable: the process's session bus is set once.
#include "platform/SessionBus.h"
#include "LogCapture.h"
#include "TestContext.h"
#include "platform/KeychainSecureStorage.h"
#include "platform/WakeLock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr auto kScreenSaver = "org.freedesktop.ScreenSaver";

// A screensaver that holds each Inhibit call until the test answers it.
class ScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // The connection is kept so that grant and refuse answer on the same connection that received
    // the call.
    explicit ScreenSaver(QDBusConnection connection) : m_connection(std::move(connection)) {}
    // Every Inhibit call in order of arrival, none answered until grant or refuse is called; the
    // index passed to those is this order, so 0 is the first request.
    QList<QDBusMessage> inhibits;
    // Cookies handed back through UnInhibit, in order; waitForReleased compares the whole list, so
    // a repeated or extra release makes it fail.
    QList<uint> released;

    // For example grant(0, 5) answers the first request with cookie 5, which the lock must later
    // hand back, so released becomes {5}.
    void grant(int index, uint cookie) { m_connection.send(inhibits.at(index).createReply(cookie)); }
    // The message of this D-Bus error is what the wake lock writes after "WakeLock: Inhibit
    // failed: ".
    void refuse(int index, const QString &message) {
        m_connection.send(inhibits.at(index).createErrorReply(QStringLiteral("org.example.Refused"), message));
    }

public slots:
    // With a delayed reply QtDBus sends nothing for the returned 0; the caller waits until grant
    // or refuse replies to the stored message.
    uint Inhibit(const QString &, const QString &, const QDBusMessage &message) {
        message.setDelayedReply(true);
        inhibits << message;
        return 0;
    }
    void UnInhibit(uint cookie) { released << cookie; }

private:
    QDBusConnection m_connection;
};

// The private bus: only this test's connections, nothing to activate.
class SessionBusTest : public ::testing::Test {
protected:
    // Runs once for the suite, before any test opens the session bus, so the address set here is
    // the one the process keeps for all of them.
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        const QString config = s_dir->filePath("bus.conf");
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Session-type bus listening in the temporary folder, EXTERNAL authentication, a policy
        // allowing every send, receive and name; no service folders are given, so no service can
        // be activated.
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                  "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                                  "<policy context=\"default\"><allow send_destination=\"*\"/><allow "
                                  "receive_sender=\"*\"/><allow own=\"*\"/>"
                                  "</policy></busconfig>\n")
                       .arg(s_dir->path())
                       .toUtf8());
        file.close();
        s_daemon = new QProcess;
        // --nofork keeps the daemon a child of the QProcess so kill reaches it; --print-address=1
        // writes the bus address as one line on standard output.
        s_daemon->start(QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                         QStringLiteral("--print-address=1")});
        ASSERT_TRUE(s_daemon->waitForStarted(10000));
        // The address line is read only after it is complete, waiting up to 10 s.
        ASSERT_TRUE(QTest::qWaitFor([] { return s_daemon->canReadLine(); }, 10000));
        const QByteArray address = s_daemon->readLine().trimmed();
        // The previous value is saved so TearDownTestSuite can restore it, or unset the variable
        // if there was none.
        s_savedAddress = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")
                             ? std::optional(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
                             : std::nullopt;
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        s_address = QString::fromUtf8(address);
    }
    // Restores the environment first, then stops the daemon and waits for it before freeing it and
    // removing its folder.
    static void TearDownTestSuite() {
        if (s_savedAddress)
            qputenv("DBUS_SESSION_BUS_ADDRESS", *s_savedAddress);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (s_daemon) {
            s_daemon->kill();
            s_daemon->waitForFinished(10000);
        }
        delete s_daemon;
        delete s_dir;
    }

    // A second client of the bus, for the stand-in services; disconnected when the test ends.
    QDBusConnection otherClient(const QString &name) {
        m_names << name;
        return QDBusConnection::connectToBus(s_address, name);
    }
    void TearDown() override {
        for (const QString &name : m_names)
            QDBusConnection::disconnectFromBus(name);
    }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline QProcess *s_daemon = nullptr;
    static inline QString s_address;
    static inline std::optional<QByteArray> s_savedAddress;
    QStringList m_names;
};

TEST_F(SessionBusTest, AnAnnouncedBusIsFoundAndASecretServiceOnItSeen) {
    // The announced address of the private daemon counts as a session bus.
    EXPECT_TRUE(platform::hasSessionBus());
    // Nothing owns the secret service name on the private bus yet.
    EXPECT_FALSE(platform::hasSecretServiceOnSessionBus());
    {
        // A bus with no secret service on it: qtkeychain would only report a generic error, so the
        // store is not asked and the secrets stay in memory.
        LogCapture log;
        KeychainSecureStorage storage;
        await(storage.write("auth_token", "jwt"));
        EXPECT_EQ(await(storage.read("auth_token")), "jwt");
        EXPECT_EQ(log.matching("SecureStorage:"),
                  QStringList{"SecureStorage: No secret store answered (no secret service on the D-Bus session "
                              "bus); secrets are kept in memory for this run only."});
    }
    QDBusConnection store = otherClient("secrets");
    // Owning the name alone is enough for the check below; no object is exported behind it.
    ASSERT_TRUE(store.registerService(QStringLiteral("org.freedesktop.secrets")));
    EXPECT_TRUE(platform::hasSecretServiceOnSessionBus());
}

struct Desktop {
    // The object is exported at the screensaver path with all slots before the name is claimed, so
    // a call arriving once the name is owned finds it.
    explicit Desktop(QDBusConnection connection) : screenSaver(connection) {
        EXPECT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                                              QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(connection.registerService(kScreenSaver));
    }
    // Waits up to 10 s while the event loop delivers incoming calls; at least count requests must
    // have arrived.
    bool waitForInhibits(int count) {
        return QTest::qWaitFor([&] { return screenSaver.inhibits.size() >= count; }, 10000);
    }
    // Passes only when the released list equals cookies exactly.
    bool waitForReleased(QList<uint> cookies) {
        return QTest::qWaitFor([&] { return screenSaver.released == cookies; }, 10000);
    }
    ScreenSaver screenSaver;
};

TEST_F(SessionBusTest, TheWakeLockAsksTheScreenSaverAndReleasesItsCookie) {
    Desktop desktop(otherClient("desktop"));
    SystemWakeLock lock;
    lock.enable();
    ASSERT_TRUE(desktop.waitForInhibits(1));
    // The two string arguments of the call; the QDBusMessage parameter of the slot is not among
    // them.
    EXPECT_EQ(desktop.screenSaver.inhibits.at(0).arguments(), (QVariantList{"zuv1", "Downloading lessons"}));
    desktop.screenSaver.grant(0, 5);
    // The lock reports itself enabled whether or not the cookie has been processed yet.
    EXPECT_TRUE(lock.isEnabled());
    // Whether the answer is in yet or not, switching off releases its cookie.
    lock.disable();
    EXPECT_FALSE(lock.isEnabled());
    EXPECT_TRUE(desktop.waitForReleased({5}));
}

TEST_F(SessionBusTest, ARefusalOrAMissingScreenSaverTurnsTheWakeLockOff) {
    LogCapture log;
    {
        SystemWakeLock lock;
        // No one owns the screensaver name yet, so the request fails, the lock turns itself off
        // and logs exactly one failure line.
        lock.enable();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !lock.isEnabled(); }, 10000));
        EXPECT_EQ(log.matching("WakeLock: Inhibit failed: ").size(), 1);
    }
    Desktop desktop(otherClient("desktop"));
    SystemWakeLock lock;
    lock.enable();
    ASSERT_TRUE(desktop.waitForInhibits(1));
    // The refusal's message, "not now", must appear in the lock's failure line.
    desktop.screenSaver.refuse(0, "not now");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lock.isEnabled(); }, 10000));
    EXPECT_TRUE(log.contains("WakeLock: Inhibit failed: not now"));
}

TEST_F(SessionBusTest, ACookieThatArrivesAfterTheLockIsGoneIsReleased) {
    Desktop desktop(otherClient("desktop"));
    {
        SystemWakeLock lock;
        // The lock is destroyed at the end of this block while its request is still unanswered.
        lock.enable();
        ASSERT_TRUE(desktop.waitForInhibits(1));
    }
    // The cookie arrives only now; the test passes only if it is still handed back through
    // UnInhibit.
    desktop.screenSaver.grant(0, 9);
    EXPECT_TRUE(desktop.waitForReleased({9}));
}

} // namespace

#include "SessionBusTest.moc"
