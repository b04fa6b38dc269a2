// The real clock's sleeps: they end when their time has passed, and a sleep still under way when the
// program closes ends too (its flow finishes instead of staying suspended, which LeakSanitizer reports
// as the flow's coroutine frames), while everything the flow may still touch exists.
#include "foundation/AppContext.h"
#include "foundation/Clock.h"
#include "foundation/Navigator.h"
#include "foundation/Page.h"
#include "mcq/McqReviewPage.h"
#include "platform/Connectivity.h"
#include "platform/Preferences.h"
#include "platform/SecureStorage.h"
#include "platform/UrlLauncher.h"
#include "platform/WakeLock.h"
#include "session/UserProvider.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Sleeps, then notes what it found: a detached flow, as a notification's hiding is.
QCoro::Task<> sleepThenMark(Clock &clock, std::chrono::milliseconds duration, int &woken) {
    co_await clock.sleep(duration);
    ++woken;
}

// Sleeps again after its first sleep ended.
QCoro::Task<> sleepTwice(Clock &clock, int &woken) {
    co_await clock.sleep(1h);
    co_await clock.sleep(1h);
    ++woken;
}

TEST(SystemClock, ASleepEndsWhenItsTimeHasPassed) {
    SystemClock clock;
    int woken = 0;
    sleepThenMark(clock, 1ms, woken);
    EXPECT_EQ(clock.pendingSleeps(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return woken == 1; }, 5000));
    EXPECT_EQ(clock.pendingSleeps(), 0);
}

TEST(SystemClock, SleepsUnderWayEndWhenTheClockGoesAndLaterOnesAtOnce) {
    int woken = 0;
    {
        SystemClock clock;
        sleepThenMark(clock, 1h, woken);
        sleepThenMark(clock, 3s, woken);
        sleepTwice(clock, woken);
        EXPECT_EQ(clock.pendingSleeps(), 3);
        EXPECT_EQ(woken, 0);
    }
    // Every flow finished, the one that slept again included.
    EXPECT_EQ(woken, 3);
}

TEST(SystemClock, EndSleepsEndsThoseUnderWayAndEveryLaterOne) {
    SystemClock clock;
    int woken = 0;
    sleepThenMark(clock, 1h, woken);
    clock.endSleeps();
    EXPECT_EQ(woken, 1);
    sleepThenMark(clock, 1h, woken);
    EXPECT_EQ(woken, 2);
    EXPECT_EQ(clock.pendingSleeps(), 0);
}

// --- The program closing with a sleep under way ---

// The program's context over the real clock and in-memory platform services.
struct Program {
    QTemporaryDir dir;
    SystemClock *clock = nullptr;
    std::unique_ptr<AppContext> context;

    Program() {
        Settings settings;
        settings.serverBaseUrl = QStringLiteral("http://127.0.0.1:9");
        settings.dataDir = dir.path();
        AppContext::Services services;
        auto systemClock = std::make_unique<SystemClock>();
        clock = systemClock.get();
        services.clock = std::move(systemClock);
        services.secureStorage = std::make_unique<MemorySecureStorage>();
        services.preferences = std::make_unique<MemoryPreferences>();
        services.connectivity = std::make_unique<FakeConnectivity>();
        services.wakeLock = std::make_unique<MemoryWakeLock>();
        services.urlLauncher = std::make_unique<RecordingUrlLauncher>();
        context = std::make_unique<AppContext>(std::move(settings), std::move(services));
    }
};

// What a flow that waited finds when it goes on: under AddressSanitizer, a holder already gone is
// a use after free here.
QCoro::Task<> sleepThenReadSession(AppContext &context, int &woken, bool &loggedIn) {
    co_await context.clock().sleep(1h);
    loggedIn = context.userProvider().isLoggedIn();
    ++woken;
}

TEST(SystemClock, AFlowWaitingWhenTheProgramClosesFinishesWhileTheHoldersStillExist) {
    int woken = 0;
    bool loggedIn = true;
    {
        Program program;
        sleepThenReadSession(*program.context, woken, loggedIn);
        EXPECT_EQ(program.clock->pendingSleeps(), 1);
    }
    EXPECT_EQ(woken, 1);
    EXPECT_FALSE(loggedIn);
}

// The question review's notification hides 3 seconds after it shows; the program closes before.
TEST(SystemClock, ANotificationShowingWhenTheProgramClosesLeavesNoFlowBehind) {
    Program program;
    auto page = makePage<McqReviewPage>(*program.context, QStringLiteral("Mathematics"));
    program.context->navigator().push(page);
    page->saveToken(); // "Token saved"
    ASSERT_TRUE(page->notificationVisible());
    EXPECT_GE(program.clock->pendingSleeps(), 1);
    page.reset();
    // Closing: the context goes with the notification's wait under way. Its frames would be reported
    // as leaked when this process ends.
    program.context.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
