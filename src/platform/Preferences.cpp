/*
 * SystemPreferences opens a fresh QSettings on each call, which uses the application's default
 * settings location, and syncs after every write. MemoryPreferences keeps the pairs in a hash for
 * this run only.
 */
#include "Preferences.h"

#include <QSettings>

std::optional<QString> SystemPreferences::value(const QString &key) const {
    QSettings settings;
    // An absent key gives nullopt, so a stored empty string stays distinct from no value.
    if (!settings.contains(key)) return std::nullopt;
    return settings.value(key).toString();
}

void SystemPreferences::setValue(const QString &key, const QString &value) {
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
}

std::optional<QString> MemoryPreferences::value(const QString &key) const {
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) return std::nullopt;
    return *it;
}

void MemoryPreferences::setValue(const QString &key, const QString &value) { m_values.insert(key, value); }
