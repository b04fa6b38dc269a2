#include "KeychainSecureStorage.h"

#include "foundation/Logging.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>
#include <stdexcept>

namespace {

bool storeUnavailable(QKeychain::Error error) {
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented ||
           error == QKeychain::AccessDeniedByUser || error == QKeychain::AccessDenied || error == QKeychain::OtherError;
}

template <typename Job> QCoro::Task<> runJob(Job *job) {
    job->setAutoDelete(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service) : m_service(std::move(service)) {}

void KeychainSecureStorage::fallBackToMemory(const QString &reason) {
    if (m_useMemory) return;
    m_useMemory = true;
    zlog::line("SecureStorage: No secret store answered (" + reason +
               "); secrets are kept in memory for this run only.");
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key) {
    if (m_useMemory) co_return co_await m_memory.read(key);
    std::unique_ptr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service));
    job->setKey(key);
    co_await runJob(job.get());
    if (job->error() == QKeychain::NoError) co_return job->textData();
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (storeUnavailable(job->error())) {
        fallBackToMemory(job->errorString());
        co_return co_await m_memory.read(key);
    }
    throw std::runtime_error(job->errorString().toStdString());
}

QCoro::Task<> KeychainSecureStorage::write(QString key, QString value) {
    if (m_useMemory) co_return co_await m_memory.write(key, value);
    std::unique_ptr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(m_service));
    job->setKey(key);
    job->setTextData(value);
    co_await runJob(job.get());
    if (job->error() == QKeychain::NoError) co_return;
    if (storeUnavailable(job->error())) {
        fallBackToMemory(job->errorString());
        co_return co_await m_memory.write(key, value);
    }
    throw std::runtime_error(job->errorString().toStdString());
}

QCoro::Task<> KeychainSecureStorage::remove(QString key) {
    if (m_useMemory) co_return co_await m_memory.remove(key);
    std::unique_ptr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(m_service));
    job->setKey(key);
    co_await runJob(job.get());
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound) co_return;
    if (storeUnavailable(job->error())) {
        fallBackToMemory(job->errorString());
        co_return co_await m_memory.remove(key);
    }
    throw std::runtime_error(job->errorString().toStdString());
}
