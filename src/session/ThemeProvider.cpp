/*
 * Holds the light/dark choice in memory and mirrors it to the preferences under one key. loadTheme
 * reads it once at start without notifying. toggleTheme changes memory, notifies, then writes.
 * isDarkMode answers from the held mode.
 */
#include "ThemeProvider.h"

#include "platform/Preferences.h"

namespace {
const QString kThemeKey = QStringLiteral("theme_preference");
}

ThemeProvider::ThemeProvider(Preferences &preferences, std::function<bool()> platformIsDark)
    : m_preferences(preferences), m_platformIsDark(std::move(platformIsDark)) {}

void ThemeProvider::loadTheme() {
    const QString stored = m_preferences.value(kThemeKey).value_or(QStringLiteral("dark"));
    m_themeMode = stored == QLatin1String("light") ? ThemeMode::Light : ThemeMode::Dark;
}

void ThemeProvider::toggleTheme(bool isDark) {
    m_themeMode = isDark ? ThemeMode::Dark : ThemeMode::Light;
    emit themeChanged();
    m_preferences.setValue(kThemeKey, isDark ? QStringLiteral("dark") : QStringLiteral("light"));
}

bool ThemeProvider::isDarkMode() const {
    switch (m_themeMode) {
    case ThemeMode::Light: return false;
    case ThemeMode::Dark: return true;
    // The System mode asks the injected callback; with no callback given it reads as light.
    case ThemeMode::System: return m_platformIsDark && m_platformIsDark();
    }
    return true;
}
