// Expected to fail: a slot run by the event loop makes a QObject that nobody deletes, and the leak check
// at exit must report it; ctest passes the case only on that report, naming the slot. If the report ever
// stops coming, the suppressions or the sanitizer options hide leaks made under the event loop, where
// almost all of the program's code runs.
#include <QEventLoop>
#include <QObject>
#include <QTimer>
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
    ASSERT_TRUE(ran) << "the slot never ran, so nothing leaked";
}
