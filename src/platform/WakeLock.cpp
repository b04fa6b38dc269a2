#include "WakeLock.h"

#include "foundation/Logging.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace {
#ifndef Q_OS_WIN
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
#endif
} // namespace

SystemWakeLock::~SystemWakeLock() {
    if (m_enabled) disable();
}

void SystemWakeLock::enable() {
    if (m_enabled) return;
    m_enabled = true;
#ifdef Q_OS_WIN
    if (!SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED))
        zlog::line("WakeLock: SetThreadExecutionState failed.");
#else
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        zlog::line("WakeLock: no D-Bus session; the display may sleep.");
        return;
    }
    auto call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
    call << QStringLiteral("zuv1") << QStringLiteral("Downloading lessons");
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<quint32> reply = *w;
        w->deleteLater();
        if (reply.isError()) {
            zlog::line("WakeLock: Inhibit failed: " + reply.error().message());
            return;
        }
        m_cookie = reply.value();
        m_haveCookie = true;
        if (m_releaseWhenCookieArrives) {
            m_releaseWhenCookieArrives = false;
            m_enabled = true;
            disable();
        }
    });
#endif
}

void SystemWakeLock::disable() {
    if (!m_enabled) return;
    m_enabled = false;
#ifdef Q_OS_WIN
    SetThreadExecutionState(ES_CONTINUOUS);
#else
    if (!m_haveCookie) {
        // The inhibit may still be on its way; release it when its answer arrives.
        m_releaseWhenCookieArrives = true;
        return;
    }
    auto call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"));
    call << m_cookie;
    m_haveCookie = false;
    QDBusConnection::sessionBus().asyncCall(call);
#endif
}
