/*
 * Picks the platform inhibitor and drives SystemWakeLock's states over it. enable() from Off
 * numbers a new request, moves to Requesting and asks the inhibitor. The answer comes back through
 * granted() or refused() with that number, and only an answer matching the current Requesting
 * number changes the state. disable() releases a held cookie or abandons a pending request. A
 * grant for an abandoned request is released as soon as it arrives.
 */
#include "WakeLock.h"

#include "SessionBus.h"
#include "foundation/Logging.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#endif

namespace {

#ifdef Q_OS_WIN

// The thread execution state: granted or refused at once; there is no cookie.
class ExecutionStateInhibitor final : public ScreenSaverInhibitor {
public:
    QString unavailableReason() override { return {}; }
    void inhibit(Granted granted, Refused refused) override {
        // ES_CONTINUOUS keeps these flags set for the thread until the next call. The grant passes
        // cookie 0, which unInhibit ignores.
        if (SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED))
            granted(0);
        else
            refused(QStringLiteral("SetThreadExecutionState failed"));
    }
    // Calling with ES_CONTINUOUS alone clears the display and system flags this thread set.
    void unInhibit(quint32) override { SetThreadExecutionState(ES_CONTINUOUS); }
};

#else

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// Only sends the call; no reply is awaited or checked.
void sendUnInhibit(quint32 cookie) {
    auto call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"));
    call << cookie;
    QDBusConnection::sessionBus().send(call);
}

// The desktop's screensaver on the session bus.
class DBusScreenSaverInhibitor final : public QObject, public ScreenSaverInhibitor {
public:
    ~DBusScreenSaverInhibitor() override {
        // Answers still on their way outlive this object: their cookies are released on arrival.
        for (auto *watcher : findChildren<QDBusPendingCallWatcher *>(Qt::FindDirectChildrenOnly)) {
            // Drops the connection whose lambda holds this lock's granted and refused callbacks,
            // so only the release handler below runs.
            QObject::disconnect(watcher, nullptr, this, nullptr);
            // Without an application there is no parent to move to, and the watcher is deleted
            // with this object as its child.
            if (!QCoreApplication::instance()) continue;
            watcher->setParent(QCoreApplication::instance());
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [](QDBusPendingCallWatcher *w) {
                const QDBusPendingReply<quint32> reply = *w;
                if (!reply.isError()) sendUnInhibit(reply.value());
                w->deleteLater();
            });
        }
    }

    QString unavailableReason() override {
        return platform::hasSessionBus() ? QString() : QStringLiteral("no D-Bus session");
    }

    void inhibit(Granted granted, Refused refused) override {
        auto call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
        call << QStringLiteral("zuv1") << QStringLiteral("Downloading lessons");
        auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [granted = std::move(granted), refused = std::move(refused)](QDBusPendingCallWatcher *w) {
                    const QDBusPendingReply<quint32> reply = *w;
                    // deleteLater rather than delete, because the watcher is still inside its own
                    // finished signal.
                    w->deleteLater();
                    if (reply.isError())
                        refused(reply.error().message());
                    else
                        granted(reply.value());
                });
    }

    void unInhibit(quint32 cookie) override { sendUnInhibit(cookie); }
};

#endif

std::unique_ptr<ScreenSaverInhibitor> systemInhibitor() {
#ifdef Q_OS_WIN
    return std::make_unique<ExecutionStateInhibitor>();
#else
    return std::make_unique<DBusScreenSaverInhibitor>();
#endif
}

} // namespace

SystemWakeLock::SystemWakeLock() : SystemWakeLock(systemInhibitor()) {}

SystemWakeLock::SystemWakeLock(std::unique_ptr<ScreenSaverInhibitor> inhibitor) : m_inhibitor(std::move(inhibitor)) {}

SystemWakeLock::~SystemWakeLock() { disable(); }

void SystemWakeLock::enable() {
    // Requesting and On both return here, so a second enable() never sends a second request.
    if (!std::holds_alternative<Off>(m_state)) return;
    if (const QString reason = m_inhibitor->unavailableReason(); !reason.isEmpty()) {
        zlog::line("WakeLock: " + reason + "; the display may sleep.");
        return;
    }
    // The first request is numbered 1. For example: enable (1), disable, enable (2). When the
    // grant for 1 arrives, the state is Requesting{2}, so that cookie is released.
    const quint64 request = ++m_lastRequest;
    // The state changes before the request goes out: an inhibitor may answer at once.
    m_state = Requesting{request};
    m_inhibitor->inhibit([this, request](quint32 cookie) { granted(request, cookie); },
                         [this, request](const QString &message) { refused(request, message); });
}

void SystemWakeLock::disable() {
    if (const auto *on = std::get_if<On>(&m_state)) {
        // Copied first because on points into m_state, which the next assignment replaces.
        const quint32 cookie = on->cookie;
        m_state = Off{};
        m_inhibitor->unInhibit(cookie);
        return;
    }
    // A request still on its way is abandoned: granted() releases its cookie when it arrives.
    m_state = Off{};
}

void SystemWakeLock::granted(quint64 request, quint32 cookie) {
    const auto *requesting = std::get_if<Requesting>(&m_state);
    if (requesting && requesting->request == request) {
        m_state = On{cookie};
        return;
    }
    // Reached for an abandoned or superseded request, and for any grant arriving while Off or On.
    m_inhibitor->unInhibit(cookie);
}

void SystemWakeLock::refused(quint64 request, const QString &message) {
    // Logged for every refusal. A stale one leaves the current state untouched.
    zlog::line("WakeLock: Inhibit failed: " + message);
    const auto *requesting = std::get_if<Requesting>(&m_state);
    if (requesting && requesting->request == request) m_state = Off{};
}
