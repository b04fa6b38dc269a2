#pragma once

#include "TestClock.h"
#include "foundation/AppContext.h"
#include "platform/Connectivity.h"
#include "platform/Preferences.h"
#include "platform/SecureStorage.h"
#include "platform/UrlLauncher.h"
#include "platform/WakeLock.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// An AppContext over in-memory platform services, a test clock and a database file in its own
// temporary folder. The typed accessors reach the twins for arranging and checking.
class TestContext {
public:
    // Memory: the in-memory twin (preferences() reaches it). System: the program's own QSettings
    // store, a file in the test's own config folder; preferences() must not be used then.
    enum class PreferencesKind { Memory, System };

    // dataDir: the data folder of an earlier context (kept with keepDataDir), for the program's next
    // start over what the last one left; empty: a new folder of its own.
    explicit TestContext(const QString &serverBaseUrl = QStringLiteral("http://127.0.0.1:9"),
                         PreferencesKind preferencesKind = PreferencesKind::Memory, const QString &dataDir = {});
    ~TestContext();

    AppContext &context() { return *m_context; }
    AppContext *operator->() { return m_context.get(); }
    QString dataDir() const { return m_dataDir; }
    // The data folder stays on disk when the context goes, for a look at what the closed program
    // left (the test's own temporary folder, where it lies, still goes when the test ends).
    void keepDataDir() { m_dir.setAutoRemove(false); }

    // Runs inside every host lookup, while the connectivity probe is in flight: what a user does
    // during the probe (edit a field, press a button) goes here.
    std::function<void()> duringHostLookup;

    TestClock &clock() { return *m_clock; }
    MemorySecureStorage &secureStorage() { return *m_secureStorage; }
    MemoryPreferences &preferences() { return *m_preferences; }
    FakeConnectivity &connectivity() { return *m_connectivity; }
    MemoryWakeLock &wakeLock() { return *m_wakeLock; }
    RecordingUrlLauncher &urlLauncher() { return *m_urlLauncher; }

private:
    QTemporaryDir m_dir;
    QString m_dataDir;
    TestClock *m_clock;
    MemorySecureStorage *m_secureStorage;
    MemoryPreferences *m_preferences;
    std::unique_ptr<FakeConnectivity> m_fakeConnectivity;
    FakeConnectivity *m_connectivity;
    MemoryWakeLock *m_wakeLock;
    RecordingUrlLauncher *m_urlLauncher;
    std::unique_ptr<AppContext> m_context;
};

namespace await_detail {
// QCoro::waitFor never returns when the task throws (its loop is never quit), so the failure is
// caught inside a coroutine that always finishes, and rethrown outside.
template <typename T> QCoro::Task<std::optional<T>> caught(QCoro::Task<T> task, std::exception_ptr &error) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    co_return std::nullopt;
}
inline QCoro::Task<bool> caught(QCoro::Task<> task, std::exception_ptr &error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    co_return true;
}
} // namespace await_detail

// Runs a task to its end on a local event loop and gives its result; what the task throws is
// thrown here.
template <typename T> T await(QCoro::Task<T> &&task) {
    std::exception_ptr error;
    std::optional<T> result = QCoro::waitFor(await_detail::caught(std::move(task), error));
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}
inline void await(QCoro::Task<> &&task) {
    std::exception_ptr error;
    QCoro::waitFor(await_detail::caught(std::move(task), error));
    if (error) std::rethrow_exception(error);
}
