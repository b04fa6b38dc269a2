#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <map>
#include <memory>

// Time as the program sees it: now, today, and the fixed waits of the flows. Tests drive their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
    // Local time as ISO-8601 text without a zone, with fractional seconds.
    QString nowIsoString() const;
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) = 0;
    // The program is closing: every sleep under way ends now, as if its time had passed, and any
    // later one ends at once. A flow left waiting on a timer that will never fire would never finish
    // (its coroutine frames would stay allocated), so whoever owns the clock calls this once the
    // screens are gone and while everything a resumed flow may still touch exists.
    virtual void endSleeps() {}
};

// The real clock. It owns the timers of its sleeps, so it can end them (endSleeps, or when it goes).
class SystemClock final : public Clock {
public:
    SystemClock() = default;
    ~SystemClock() override;
    SystemClock(const SystemClock &) = delete;
    SystemClock &operator=(const SystemClock &) = delete;

    QDateTime now() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;
    void endSleeps() override;
    // Sleeps under way.
    int pendingSleeps() const { return int(m_pending.size()); }

private:
    struct Pending {
        std::unique_ptr<QTimer> timer;
        std::coroutine_handle<> waiter;
    };
    struct SleepAwaiter;
    // The timer of sleep id fired: its flow goes on.
    void _wake(quint64 id);

    std::map<quint64, Pending> m_pending;
    quint64 m_nextId = 1;
    bool m_ended = false;
};
