#pragma once

#include <QHash>
#include <QString>
#include <optional>

// A small key/value store of text preferences (the theme choice).
class Preferences {
public:
    virtual ~Preferences() = default;
    virtual std::optional<QString> value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QString &value) = 0;
};

// QSettings in the user's config folder (the registry on Windows).
class SystemPreferences final : public Preferences {
public:
    std::optional<QString> value(const QString &key) const override;
    void setValue(const QString &key, const QString &value) override;
};

class MemoryPreferences final : public Preferences {
public:
    std::optional<QString> value(const QString &key) const override;
    void setValue(const QString &key, const QString &value) override;

private:
    QHash<QString, QString> m_values;
};
