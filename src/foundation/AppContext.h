#pragma once

#include "foundation/Settings.h"

#include <memory>

class Clock;
class SecureStorage;
class Preferences;
class Connectivity;
class WakeLock;
class UrlLauncher;
class DatabaseHelper;
class LoginData;
class UserProvider;
class SyncInfoProvider;
class EventManagerProvider;
class ThemeProvider;
class Navigator;
class DialogService;
class ToastService;

// What the program shares: settings, the clock, the platform services, the database, the five state
// holders, navigation, dialogs and the message bar. The program builds one; each test builds its own
// from in-memory services, a test clock and a database file in its own folder.
class AppContext {
public:
    struct Services {
        std::unique_ptr<Clock> clock;
        std::unique_ptr<SecureStorage> secureStorage;
        std::unique_ptr<Preferences> preferences;
        std::unique_ptr<Connectivity> connectivity;
        std::unique_ptr<WakeLock> wakeLock;
        std::unique_ptr<UrlLauncher> urlLauncher;
    };

    // The database file is "your_app_database.db" in settings.dataDir; nothing is opened yet.
    // The theme holder is created and loaded from the preferences before the other holders.
    AppContext(Settings settings, Services services);
    ~AppContext();
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    const Settings &settings() const { return m_settings; }
    Clock &clock() const { return *m_services.clock; }
    SecureStorage &secureStorage() const { return *m_services.secureStorage; }
    Preferences &preferences() const { return *m_services.preferences; }
    Connectivity &connectivity() const { return *m_services.connectivity; }
    WakeLock &wakeLock() const { return *m_services.wakeLock; }
    UrlLauncher &urlLauncher() const { return *m_services.urlLauncher; }
    DatabaseHelper &database() const { return *m_database; }

    LoginData &loginData() const { return *m_loginData; }
    UserProvider &userProvider() const { return *m_userProvider; }
    SyncInfoProvider &syncInfoProvider() const { return *m_syncInfoProvider; }
    EventManagerProvider &eventManagerProvider() const { return *m_eventManagerProvider; }
    ThemeProvider &themeProvider() const { return *m_themeProvider; }

    Navigator &navigator() const { return *m_navigator; }
    DialogService &dialogs() const { return *m_dialogs; }
    ToastService &toasts() const { return *m_toasts; }

private:
    Settings m_settings;
    Services m_services;
    std::unique_ptr<DatabaseHelper> m_database;
    std::unique_ptr<ThemeProvider> m_themeProvider;
    std::unique_ptr<LoginData> m_loginData;
    std::unique_ptr<UserProvider> m_userProvider;
    std::unique_ptr<SyncInfoProvider> m_syncInfoProvider;
    std::unique_ptr<EventManagerProvider> m_eventManagerProvider;
    std::unique_ptr<DialogService> m_dialogs;
    std::unique_ptr<ToastService> m_toasts;
    // Last, so it is torn down first: pages unmount while everything they use still exists.
    std::unique_ptr<Navigator> m_navigator;
};
