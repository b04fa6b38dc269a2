#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <optional>

// Small secrets (the sign-in token, user id and user name). Failures of the store are thrown.
class SecureStorage {
public:
    virtual ~SecureStorage() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// In-memory store: the twin for tests, and the fallback when the system has no secret store.
class MemorySecureStorage final : public SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    const QHash<QString, QString> &entries() const { return m_entries; }
    // Makes every later call throw, to test the callers' failure paths.
    void setFailing(bool failing) { m_failing = failing; }

private:
    QHash<QString, QString> m_entries;
    bool m_failing = false;
};
