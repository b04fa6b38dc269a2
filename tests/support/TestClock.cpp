#include "TestClock.h"

#include <QCoroTimer>
#include <QTimer>
#include <algorithm>

TestClock::TestClock(QDateTime start) : m_now(std::move(start)) {}

TestClock::~TestClock() { endSleeps(); }

void TestClock::endSleeps() {
    // Whatever still waits ends now, so its flow finishes (a flow checks its screen after a wait).
    std::vector<Held> held = std::move(m_held);
    m_held.clear();
    for (const Held &sleep : held)
        sleep.waiter.resume();
}

QCoro::Task<> TestClock::sleep(std::chrono::milliseconds duration) {
    m_sleeps << duration;
    if (m_hold) {
        // Resumed by advance() or by the clock going away; `this` is not touched after that.
        co_await HeldAwaiter{this, m_now.addMSecs(duration.count())};
        co_return;
    }
    advance(duration);
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

void TestClock::advance(std::chrono::milliseconds duration) {
    m_now = m_now.addMSecs(duration.count());
    // The due sleeps leave the list before any of them runs: a resumed flow may sleep again.
    std::vector<Held> due;
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (it->due <= m_now) {
            due.push_back(*it);
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const Held &a, const Held &b) { return a.due < b.due; });
    for (const Held &sleep : due)
        sleep.waiter.resume();
}
