#include "TestClock.h"

#include <QCoroTimer>
#include <QTimer>

TestClock::TestClock(QDateTime start) : m_now(std::move(start)) {}

QCoro::Task<> TestClock::sleep(std::chrono::milliseconds duration) {
    m_sleeps << duration;
    advance(duration);
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}
