#include "Clock.h"

#include <QCoroTimer>
#include <QTimer>

QString Clock::nowIsoString() const { return now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}
