#pragma once

#include "SecureStorage.h"

// The operating system's secret store through qtkeychain. When no store answers (a Linux machine
// without a secret service) it says so once in the log and keeps secrets in memory for this run
// only; it never writes them to a plain file.
class KeychainSecureStorage final : public SecureStorage {
public:
    explicit KeychainSecureStorage(QString service = QStringLiteral("zuv1"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    void fallBackToMemory(const QString &reason);

    QString m_service;
    bool m_useMemory = false;
    MemorySecureStorage m_memory;
};
