// GoogleTest main with a Qt application object, so tests can use event loops and coroutines.
#include <QCoreApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>
#ifdef ZUV_TEST_GUI
#include <QGuiApplication>
#endif

int main(int argc, char **argv) {
    // No test ever touches a real user's data, config or caches.
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the cases (ctest does it to register them one by one) needs no application object.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
#ifdef ZUV_TEST_GUI
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    const int result = RUN_ALL_TESTS();
    // Objects released with deleteLater() go now, so the leak checker sees only real leaks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
