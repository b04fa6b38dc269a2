// Expected to fail: a slot run by the event loop makes a QObject that nobody deletes, and the leak check
// at exit must report it; ctest passes the case only on that report, naming the slot. If the report ever
// stops coming, the suppressions or the sanitizer options hide leaks made under the event loop, where
// almost all of the program's code runs.
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The slot, as the program's own code: a QObject without a parent that is never deleted.
void leakFromSlot(bool &ran) {
    auto *orphan = new QObject;
    orphan->setObjectName(QStringLiteral("leaked on purpose"));
    ran = true;
}

} // namespace

TEST(LeakCanary, ObjectMadeInASlotAndNeverDeletedFailsTheRun) {
    bool ran = false;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&ran] { leakFromSlot(ran); });
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    if (!ran) {
        // Without the leak this case proves nothing: end with success, so that the expected failure
        // does not come and ctest reports the canary as failed. A gtest failure would end the process
        // with an error, which ctest would take for the expected one.
        std::fputs("leak canary: the slot never ran\n", stderr);
        std::fflush(stderr);
        std::_Exit(EXIT_SUCCESS);
    }
}
