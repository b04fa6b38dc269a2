#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <variant>

// Keeps the display awake during long work. Failures are only logged.
class WakeLock {
public:
    virtual ~WakeLock() = default;
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual bool isEnabled() const = 0;
};

// The system's "keep the display on" request, asked for and answered later: the desktop's
// org.freedesktop.ScreenSaver Inhibit and UnInhibit over D-Bus on Linux, the thread execution
// state on Windows. Tests answer by hand.
class ScreenSaverInhibitor {
public:
    using Granted = std::function<void(quint32 cookie)>;
    using Refused = std::function<void(const QString &message)>;
    virtual ~ScreenSaverInhibitor() = default;
    // Empty when a request can be sent, else why not (no session bus).
    virtual QString unavailableReason() = 0;
    // Sends one request. Exactly one of granted or refused is called later (or at once), unless the
    // inhibitor is destroyed first; a cookie granted after that is released by the inhibitor itself.
    virtual void inhibit(Granted granted, Refused refused) = 0;
    virtual void unInhibit(quint32 cookie) = 0;
};

// The wake lock over an inhibitor, with its states explicit:
// - Off: nothing held, nothing asked for;
// - Requesting: asked for, no answer yet; the lock counts as on;
// - On: the request was granted with its cookie.
// Every enable() from Off sends a new request; only the newest one counts. An older request
// (disabled before its answer) is abandoned: its cookie is released on arrival and its answer
// never changes the state. A refused request turns the lock off. The destructor releases what is
// held.
class SystemWakeLock final : public WakeLock {
public:
    SystemWakeLock();
    explicit SystemWakeLock(std::unique_ptr<ScreenSaverInhibitor> inhibitor);
    ~SystemWakeLock() override;

    void enable() override;
    void disable() override;
    bool isEnabled() const override { return !std::holds_alternative<Off>(m_state); }

private:
    struct Off {};
    struct Requesting {
        quint64 request;
    };
    struct On {
        quint32 cookie;
    };

    void granted(quint64 request, quint32 cookie);
    void refused(quint64 request, const QString &message);

    std::unique_ptr<ScreenSaverInhibitor> m_inhibitor;
    std::variant<Off, Requesting, On> m_state = Off{};
    quint64 m_lastRequest = 0;
};

class MemoryWakeLock final : public WakeLock {
public:
    void enable() override { m_enabled = true; }
    void disable() override { m_enabled = false; }
    bool isEnabled() const override { return m_enabled; }

private:
    bool m_enabled = false;
};
