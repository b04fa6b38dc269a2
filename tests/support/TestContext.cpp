#include "TestContext.h"

#include <gtest/gtest.h>

TestContext::TestContext(const QString &serverBaseUrl) {
    EXPECT_TRUE(m_dir.isValid());
    Settings settings;
    settings.serverBaseUrl = serverBaseUrl;
    settings.probeHost = QStringLiteral("probe.zuv1.test");
    settings.supportChatLinkBase = QStringLiteral("https://wa.me/");
    settings.supportChatNumber = QStringLiteral("27820000000");
    settings.supportEmail = QStringLiteral("support@zuv1.test");
    settings.profileEmailDomain = QStringLiteral("zuv1.test");
    settings.dataDir = m_dir.path();

    AppContext::Services services;
    auto clock = std::make_unique<TestClock>();
    m_clock = clock.get();
    services.clock = std::move(clock);
    auto storage = std::make_unique<MemorySecureStorage>();
    m_secureStorage = storage.get();
    services.secureStorage = std::move(storage);
    auto preferences = std::make_unique<MemoryPreferences>();
    m_preferences = preferences.get();
    services.preferences = std::move(preferences);
    auto connectivity = std::make_unique<FakeConnectivity>();
    m_connectivity = connectivity.get();
    services.connectivity = std::move(connectivity);
    auto wakeLock = std::make_unique<MemoryWakeLock>();
    m_wakeLock = wakeLock.get();
    services.wakeLock = std::move(wakeLock);
    auto launcher = std::make_unique<RecordingUrlLauncher>();
    m_urlLauncher = launcher.get();
    services.urlLauncher = std::move(launcher);

    m_context = std::make_unique<AppContext>(std::move(settings), std::move(services));
}

TestContext::~TestContext() = default;
