#pragma once

#include <QObject>
#include <functional>

class Preferences;

// The light/dark choice, kept under "theme_preference". Screens read isDarkMode; the dashboards'
// header cards toggle it.
class ThemeProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool darkMode READ isDarkMode NOTIFY themeChanged)

public:
    enum class ThemeMode { Light, Dark, System };

    // platformIsDark answers for the System mode (nothing sets it, but isDarkMode handles it).
    explicit ThemeProvider(Preferences &preferences, std::function<bool()> platformIsDark = {});

    // Reads the stored choice: exactly "light" gives light, anything else or nothing gives dark.
    // Does not notify (it runs before any screen exists).
    void loadTheme();
    // Notifies at once, then stores "dark" or "light".
    Q_INVOKABLE void toggleTheme(bool isDark);

    bool isDarkMode() const;
    ThemeMode themeMode() const { return m_themeMode; }

signals:
    void themeChanged();

private:
    Preferences &m_preferences;
    std::function<bool()> m_platformIsDark;
    ThemeMode m_themeMode = ThemeMode::Dark;
};
