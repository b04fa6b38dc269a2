#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <chrono>

// Time as the program sees it: now, today, and the fixed waits of the flows. Tests drive their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
    // Local time as ISO-8601 text without a zone, with fractional seconds.
    QString nowIsoString() const;
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;
};
