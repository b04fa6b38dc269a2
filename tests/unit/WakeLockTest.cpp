// The system wake lock's states against an inhibitor answered by hand: every request, answer and
// release, in every order.
#include "platform/WakeLock.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

namespace {

// What the desktop saw, kept by the test so it outlives the lock.
struct Desktop {
    // One unanswered inhibit request. grant() and refuse() call one of its callbacks and swap an
    // empty function into that slot, so a second answer to the same callback finds std::function
    // empty and throws std::bad_function_call.
    struct Pending {
        ScreenSaverInhibitor::Granted granted;
        ScreenSaverInhibitor::Refused refused;
    };
    // Returned by unavailableReason(). WithNoDesktopToAskItStaysOffAndSaysSo sets it to a reason,
    // and the lock then stays off without calling inhibit().
    QString unavailableReason;
    std::vector<Pending> pending; // requests in the order sent, answered by grant() or refuse()
    // Cookies passed to unInhibit, in call order; tests compare the whole vector, so order and
    // repeats count.
    std::vector<quint32> released;
    // When set, inhibit() calls granted synchronously, so the grant reaches the lock before its
    // enable() returns and nothing goes into pending.
    bool answerAtOnce = false;
    quint32 immediateCookie = 0;
    // Counts every inhibit() call, including ones answered at once.
    int requests = 0;

    // The request index is the order of inhibit() calls, 0 for the first. pending.at() throws
    // std::out_of_range for a request never sent or already dropped by ~FakeInhibitor.
    void grant(std::size_t request, quint32 cookie) { std::exchange(pending.at(request).granted, nullptr)(cookie); }
    void refuse(std::size_t request, const QString &message) {
        std::exchange(pending.at(request).refused, nullptr)(message);
    }
};

class FakeInhibitor final : public ScreenSaverInhibitor {
public:
    explicit FakeInhibitor(Desktop &desktop) : m_desktop(desktop) {}
    // Dropping the stored callbacks makes any later grant() or refuse() on this desktop throw
    // out_of_range; TheDestructorReleasesWhatIsHeld checks that pending is empty.
    ~FakeInhibitor() override {
        // Answers may no longer reach the destroyed lock.
        m_desktop.pending.clear();
    }
    QString unavailableReason() override { return m_desktop.unavailableReason; }
    void inhibit(Granted granted, Refused refused) override {
        ++m_desktop.requests;
        // Returning the void call ends inhibit() here, so an immediate grant is never also queued.
        if (m_desktop.answerAtOnce) return granted(m_desktop.immediateCookie);
        m_desktop.pending.push_back({std::move(granted), std::move(refused)});
    }
    void unInhibit(quint32 cookie) override { m_desktop.released.push_back(cookie); }

private:
    Desktop &m_desktop;
};

// desktop is declared before lock, so it is built first and destroyed last; the lock's destructor
// can still record releases in it.
struct Fixture {
    Desktop desktop;
    // A unique_ptr lets tests reset() the lock to run its destructor while desktop stays readable.
    std::unique_ptr<SystemWakeLock> lock = std::make_unique<SystemWakeLock>(std::make_unique<FakeInhibitor>(desktop));
};

TEST(SystemWakeLock, GrantedThenDisabledReleasesItsCookie) {
    Fixture f;
    f.lock->enable();
    EXPECT_TRUE(f.lock->isEnabled()); // on while the request is on its way
    f.lock->enable();                 // already on: no second request
    EXPECT_EQ(f.desktop.requests, 1);
    // Request 0 answered with cookie 11: the lock stays on and releases nothing until disable().
    f.desktop.grant(0, 11);
    EXPECT_TRUE(f.lock->isEnabled());
    EXPECT_TRUE(f.desktop.released.empty());
    f.lock->disable();
    EXPECT_FALSE(f.lock->isEnabled());
    EXPECT_EQ(f.desktop.released, std::vector<quint32>{11});
    f.lock->disable(); // already off: nothing more to release
    EXPECT_EQ(f.desktop.released, std::vector<quint32>{11});
}

TEST(SystemWakeLock, ARefusedRequestTurnsItOffAndItCanBeAskedAgain) {
    Fixture f;
    LogCapture log;
    f.lock->enable();
    f.desktop.refuse(0, "no screensaver here");
    EXPECT_FALSE(f.lock->isEnabled());
    EXPECT_TRUE(log.contains("WakeLock: Inhibit failed: no screensaver here"));
    // Nothing was granted, so disable() has no cookie to hand back.
    f.lock->disable();
    EXPECT_TRUE(f.desktop.released.empty());

    f.lock->enable();
    // The refusal left no request in flight, so enable() sends a new one, index 1.
    EXPECT_EQ(f.desktop.requests, 2);
    f.desktop.grant(1, 12);
    EXPECT_TRUE(f.lock->isEnabled());
}

TEST(SystemWakeLock, DisabledBeforeTheAnswerReleasesTheCookieWhenItArrives) {
    Fixture f;
    f.lock->enable();
    f.lock->disable();
    EXPECT_FALSE(f.lock->isEnabled());
    EXPECT_TRUE(f.desktop.released.empty());
    // A grant for a request abandoned by disable() is released at once and leaves the lock off.
    f.desktop.grant(0, 21);
    EXPECT_FALSE(f.lock->isEnabled());
    EXPECT_EQ(f.desktop.released, std::vector<quint32>{21});

    // An abandoned request that is refused changes nothing either.
    f.lock->enable();
    f.lock->disable();
    f.desktop.refuse(1, "too late");
    EXPECT_FALSE(f.lock->isEnabled());
}

// enable, disable, enable sends two requests; the first is stale and the second is live.
TEST(SystemWakeLock, EnableDisableEnableBeforeTheFirstAnswerKeepsOnlyTheSecondRequest) {
    // Both orders of the two answers.
    for (bool firstAnswersFirst : {true, false}) {
        SCOPED_TRACE(firstAnswersFirst ? "first answer first" : "second answer first");
        Fixture f;
        f.lock->enable();
        f.lock->disable();
        f.lock->enable();
        EXPECT_EQ(f.desktop.requests, 2);
        if (firstAnswersFirst) {
            // The stale cookie 31 is released on arrival, and the lock stays on while request 1 is
            // still asking.
            f.desktop.grant(0, 31);
            EXPECT_EQ(f.desktop.released, std::vector<quint32>{31});
            EXPECT_TRUE(f.lock->isEnabled());
            f.desktop.grant(1, 32);
        } else {
            f.desktop.grant(1, 32);
            f.desktop.grant(0, 31);
            EXPECT_EQ(f.desktop.released, std::vector<quint32>{31});
        }
        EXPECT_TRUE(f.lock->isEnabled());
        f.lock->disable();
        // Cookie 31 was released when it arrived and 32 by disable(), giving {31, 32} in both
        // orders.
        EXPECT_EQ(f.desktop.released, (std::vector<quint32>{31, 32}));
    }
}

TEST(SystemWakeLock, TheFirstRequestRefusedLateDoesNotTurnOffTheSecond) {
    Fixture f;
    f.lock->enable();
    f.lock->disable();
    f.lock->enable();
    f.desktop.refuse(0, "refused");
    EXPECT_TRUE(f.lock->isEnabled());
    f.desktop.grant(1, 41);
    f.lock->disable();
    EXPECT_EQ(f.desktop.released, std::vector<quint32>{41});
}

TEST(SystemWakeLock, AnInhibitorThatAnswersAtOnce) {
    Fixture f;
    f.desktop.answerAtOnce = true;
    f.desktop.immediateCookie = 51;
    // The grant arrives inside enable(), and the lock still ends up on and holding cookie 51.
    f.lock->enable();
    EXPECT_TRUE(f.lock->isEnabled());
    f.lock->disable();
    EXPECT_EQ(f.desktop.released, std::vector<quint32>{51});
}

TEST(SystemWakeLock, WithNoDesktopToAskItStaysOffAndSaysSo) {
    Fixture f;
    LogCapture log;
    f.desktop.unavailableReason = "no D-Bus session";
    f.lock->enable();
    EXPECT_FALSE(f.lock->isEnabled());
    // With a reason set, the lock never calls inhibit().
    EXPECT_EQ(f.desktop.requests, 0);
    EXPECT_TRUE(log.contains("WakeLock: no D-Bus session; the display may sleep."));
}

TEST(SystemWakeLock, TheDestructorReleasesWhatIsHeld) {
    Fixture f;
    f.lock->enable();
    f.desktop.grant(0, 61);
    // Destroying the lock runs its destructor, which hands back the held cookie 61.
    f.lock.reset();
    EXPECT_EQ(f.desktop.released, std::vector<quint32>{61});

    // Destroyed while asking: nothing is held yet, and no answer reaches the destroyed lock.
    Fixture asking;
    asking.lock->enable();
    asking.lock.reset();
    EXPECT_TRUE(asking.desktop.released.empty());
    EXPECT_TRUE(asking.desktop.pending.empty());
}

} // namespace
