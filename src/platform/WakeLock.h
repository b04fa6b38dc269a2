#pragma once

#include <QObject>
#include <QString>

// Keeps the display awake during long work. Failures are only logged.
class WakeLock {
public:
    virtual ~WakeLock() = default;
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual bool isEnabled() const = 0;
};

// Linux: the desktop's screensaver inhibit over D-Bus. Windows: the thread execution state.
class SystemWakeLock final : public QObject, public WakeLock {
    Q_OBJECT
public:
    ~SystemWakeLock() override;
    void enable() override;
    void disable() override;
    bool isEnabled() const override { return m_enabled; }

private:
    bool m_enabled = false;
    quint32 m_cookie = 0;
    bool m_haveCookie = false;
    bool m_releaseWhenCookieArrives = false;
};

class MemoryWakeLock final : public WakeLock {
public:
    void enable() override { m_enabled = true; }
    void disable() override { m_enabled = false; }
    bool isEnabled() const override { return m_enabled; }

private:
    bool m_enabled = false;
};
