#include "Clock.h"

#include <QTimer>
#include <utility>

QString Clock::nowIsoString() const { return now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

SystemClock::~SystemClock() { endSleeps(); }

// Suspends the sleeping flow on a timer the clock keeps, under a number of its own.
struct SystemClock::SleepAwaiter {
    SystemClock &clock;
    std::chrono::milliseconds duration;

    bool await_ready() const noexcept { return clock.m_ended; }
    void await_suspend(std::coroutine_handle<> waiter) {
        const quint64 id = clock.m_nextId++;
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        SystemClock *owner = &clock;
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [owner, id] { owner->_wake(id); });
        timer->start(duration);
        clock.m_pending.emplace(id, Pending{std::move(timer), waiter});
    }
    void await_resume() const noexcept {}
};

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds duration) { co_await SleepAwaiter{*this, duration}; }

void SystemClock::_wake(quint64 id) {
    const auto found = m_pending.find(id);
    if (found == m_pending.end()) return;
    // The entry leaves the list before its flow goes on (which may sleep again); its timer goes once
    // the flow is resumed, as a timer local to the sleep would.
    Pending pending = std::move(found->second);
    m_pending.erase(found);
    pending.waiter.resume();
}

void SystemClock::endSleeps() {
    m_ended = true;
    // A resumed flow may end other sleeps' owners or sleep again (which now ends at once): one at a
    // time, each taken out of the list before it runs.
    while (!m_pending.empty()) {
        Pending pending = std::move(m_pending.begin()->second);
        m_pending.erase(m_pending.begin());
        pending.timer->stop();
        pending.timer.reset();
        pending.waiter.resume();
    }
}
