#pragma once

#include "foundation/Clock.h"

#include <QList>
#include <coroutine>
#include <vector>

// A clock the test sets. sleep() returns on the next event-loop turn and moves the time forward by
// the requested duration, so flows with fixed waits run without waiting; the waits are recorded.
//
// Held sleeps (opt-in, holdSleeps(true)): a sleep then waits until the test moves the time past its
// end with advance(), which resumes every sleep that is due, in the order of their ends, before it
// returns. Time does not move by itself then. For timing that matters: "still shown after 2.9
// seconds, hiding at 3". A clock that goes away resumes the sleeps it still holds, so no flow is
// left suspended for ever.
class TestClock final : public Clock {
public:
    explicit TestClock(QDateTime start = QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
    ~TestClock() override;

    QDateTime now() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;

    void setNow(const QDateTime &now) { m_now = now; }
    void setToday(const QDate &date) { m_now.setDate(date); }
    void advance(std::chrono::milliseconds duration);
    const QList<std::chrono::milliseconds> &sleeps() const { return m_sleeps; }

    void holdSleeps(bool hold) { m_hold = hold; }
    // Resumes the sleeps it holds, as the clock going away does.
    void endSleeps() override;
    // Sleeps waiting for advance().
    int heldSleeps() const { return int(m_held.size()); }

private:
    struct Held {
        QDateTime due;
        std::coroutine_handle<> waiter;
    };
    struct HeldAwaiter {
        TestClock *clock;
        QDateTime due;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { clock->m_held.push_back({due, waiter}); }
        void await_resume() const noexcept {}
    };

    QDateTime m_now;
    QList<std::chrono::milliseconds> m_sleeps;
    bool m_hold = false;
    std::vector<Held> m_held;
};
