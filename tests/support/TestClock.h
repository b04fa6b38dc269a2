#pragma once

#include "foundation/Clock.h"

#include <QList>

// A clock the test sets. sleep() returns on the next event-loop turn and moves the time forward by
// the requested duration, so flows with fixed waits run without waiting; the waits are recorded.
class TestClock final : public Clock {
public:
    explicit TestClock(QDateTime start = QDateTime(QDate(2026, 6, 1), QTime(10, 0)));

    QDateTime now() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;

    void setNow(const QDateTime &now) { m_now = now; }
    void setToday(const QDate &date) { m_now.setDate(date); }
    void advance(std::chrono::milliseconds duration) { m_now = m_now.addMSecs(duration.count()); }
    const QList<std::chrono::milliseconds> &sleeps() const { return m_sleeps; }

private:
    QDateTime m_now;
    QList<std::chrono::milliseconds> m_sleeps;
};
