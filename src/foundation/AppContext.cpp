#include "AppContext.h"

#include "data/DatabaseHelper.h"
#include "foundation/Clock.h"
#include "foundation/DialogService.h"
#include "foundation/Navigator.h"
#include "foundation/ToastService.h"
#include "login/LoginData.h"
#include "platform/Connectivity.h"
#include "platform/Preferences.h"
#include "platform/SecureStorage.h"
#include "platform/UrlLauncher.h"
#include "platform/WakeLock.h"
#include "session/EventManagerProvider.h"
#include "session/SyncInfoProvider.h"
#include "session/ThemeProvider.h"
#include "session/UserProvider.h"

#include <QDir>

AppContext::AppContext(Settings settings, Services services)
    : m_settings(std::move(settings)), m_services(std::move(services)) {
    m_database = std::make_unique<DatabaseHelper>(
        QDir(m_settings.dataDir).filePath(QString::fromLatin1(DatabaseHelper::kFileName)), *m_services.clock);
    m_themeProvider = std::make_unique<ThemeProvider>(*m_services.preferences);
    m_themeProvider->loadTheme();
    // The shared holders, once, in this order.
    m_loginData = std::make_unique<LoginData>(*this);
    m_userProvider = std::make_unique<UserProvider>(*this);
    m_syncInfoProvider = std::make_unique<SyncInfoProvider>(*this);
    m_eventManagerProvider = std::make_unique<EventManagerProvider>(*this);
    m_dialogs = std::make_unique<DialogService>();
    m_toasts = std::make_unique<ToastService>();
    m_navigator = std::make_unique<Navigator>();
}

AppContext::~AppContext() {
    m_navigator->clear();
    // With the screens gone, a flow still waiting on the clock goes on now (it finds its screen
    // unmounted) while the holders and services it may touch still exist.
    m_services.clock->endSleeps();
}
