#pragma once

#include "SecureStorage.h"

#include <functional>
#include <memory>
#include <qt6keychain/keychain.h>

// The three requests KeychainSecureStorage makes of the operating system's secret store, answered
// as qtkeychain answers them. The real one runs qtkeychain's jobs; tests answer with any error.
class SecretStoreJobs {
public:
    struct Answer {
        QKeychain::Error error = QKeychain::NoError;
        QString errorString;
        QString text; // the secret, for a read that found one
    };
    virtual ~SecretStoreJobs() = default;
    virtual QCoro::Task<Answer> read(QString key) = 0;
    virtual QCoro::Task<Answer> write(QString key, QString value) = 0;
    virtual QCoro::Task<Answer> remove(QString key) = 0;
};

class QtKeychainJobs final : public SecretStoreJobs {
public:
    explicit QtKeychainJobs(QString service) : m_service(std::move(service)) {}
    QCoro::Task<Answer> read(QString key) override;
    QCoro::Task<Answer> write(QString key, QString value) override;
    QCoro::Task<Answer> remove(QString key) override;

private:
    QString m_service;
};

// The operating system's secret store through qtkeychain. When there is no store (no session bus
// on Linux, no secret service on it, or qtkeychain has no back-end for this system) it says so once
// in the log and keeps secrets in memory for this run only; it never writes them to a plain file.
// Once a store is there, every failure it reports (access denied, a locked keyring, anything else)
// is thrown to the caller, so a failed removal never looks like a success.
class KeychainSecureStorage final : public SecureStorage {
public:
    // Why there is no store to talk to, or an empty text when there may be one.
    using StoreProbe = std::function<QString()>;

    explicit KeychainSecureStorage(QString service = QStringLiteral("zuv1"));
    KeychainSecureStorage(std::unique_ptr<SecretStoreJobs> jobs, StoreProbe probe);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // The probe of this system: on Linux a session bus, and a secret service on it.
    static QString probeSystemStore();

private:
    // True when this run keeps its secrets in memory; asks the probe on the first call only.
    bool usingMemory();
    // True when the answer means there is no store here, which switches the run to memory. Any
    // other answer, a failure included, shows that a store is there.
    bool noStore(const SecretStoreJobs::Answer &answer);
    void fallBackToMemory(const QString &reason);

    std::unique_ptr<SecretStoreJobs> m_jobs;
    StoreProbe m_probe;
    bool m_probed = false;
    bool m_storeAnswered = false;
    bool m_useMemory = false;
    MemorySecureStorage m_memory;
};
