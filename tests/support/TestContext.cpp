/*
 * Builds an AppContext whose platform services are test twins and keeps plain pointers to them for
 * the typed accessors; the context owns the services themselves. ProbedConnectivity wraps the fake
 * connectivity and runs the test's duringHostLookup hook at the start of each lookup. It holds
 * references to both the fake and the hook, so a hook set after construction still takes effect,
 * and both must outlive the context.
 */
#include "TestContext.h"

#include "app/AppRoutes.h"

#include <gtest/gtest.h>

namespace {

// The fake connectivity, with the test's hook run during each lookup.
class ProbedConnectivity final : public Connectivity {
public:
    // Both are references into the TestContext, not copies, so later changes to the hook or the
    // fake are seen here.
    ProbedConnectivity(FakeConnectivity &fake, std::function<void()> &hook) : m_fake(fake), m_hook(hook) {}
    QStringList connectionKinds() const override { return m_fake.connectionKinds(); }
    QCoro::Task<QStringList> lookupHost(QString host, std::chrono::milliseconds timeout) override {
        // An empty hook is skipped. A set hook runs before the fake answers, while the lookup is
        // still pending.
        if (m_hook) m_hook();
        return m_fake.lookupHost(std::move(host), timeout);
    }

private:
    FakeConnectivity &m_fake;
    std::function<void()> &m_hook;
};

} // namespace

// m_dir is declared before m_dataDir, so the temporary folder already exists when the initializer
// reads its path.
TestContext::TestContext(const QString &serverBaseUrl, PreferencesKind preferencesKind, const QString &dataDir)
    : m_dataDir(dataDir.isEmpty() ? m_dir.path() : dataDir) {
    // A folder that could not be created fails the test but does not stop the construction.
    EXPECT_TRUE(m_dir.isValid());
    Settings settings;
    settings.serverBaseUrl = serverBaseUrl;
    settings.probeHost = QStringLiteral("probe.zuv1.test");
    settings.supportChatLinkBase = QStringLiteral("https://wa.me/");
    settings.supportChatNumber = QStringLiteral("27820000000");
    settings.supportEmail = QStringLiteral("support@zuv1.test");
    settings.profileEmailDomain = QStringLiteral("zuv1.test");
    settings.dataDir = m_dataDir;

    AppContext::Services services;
    auto clock = std::make_unique<TestClock>();
    m_clock = clock.get();
    services.clock = std::move(clock);
    auto storage = std::make_unique<MemorySecureStorage>();
    m_secureStorage = storage.get();
    services.secureStorage = std::move(storage);
    // In System mode there is no twin to reach, so m_preferences stays null.
    if (preferencesKind == PreferencesKind::System) {
        m_preferences = nullptr;
        services.preferences = std::make_unique<SystemPreferences>();
    } else {
        auto preferences = std::make_unique<MemoryPreferences>();
        m_preferences = preferences.get();
        services.preferences = std::move(preferences);
    }
    // The fake is owned here rather than by the context, so it outlives the ProbedConnectivity
    // that refers to it.
    m_fakeConnectivity = std::make_unique<FakeConnectivity>();
    m_connectivity = m_fakeConnectivity.get();
    services.connectivity = std::make_unique<ProbedConnectivity>(*m_fakeConnectivity, duringHostLookup);
    auto wakeLock = std::make_unique<MemoryWakeLock>();
    m_wakeLock = wakeLock.get();
    services.wakeLock = std::move(wakeLock);
    auto launcher = std::make_unique<RecordingUrlLauncher>();
    m_urlLauncher = launcher.get();
    services.urlLauncher = std::move(launcher);

    // The pointers taken above stay valid because the context now owns each service.
    m_context = std::make_unique<AppContext>(std::move(settings), std::move(services));
    // The program's named routes, so a flow can navigate by route as it does in the program.
    registerAppRoutes(*m_context);
}

TestContext::~TestContext() = default;
