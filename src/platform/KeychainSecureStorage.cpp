/*
 * Stores secrets in the system secret store through qtkeychain jobs, and switches to in-memory
 * storage for the rest of the run when no store is there. Each operation first asks usingMemory,
 * which runs the probe once. Otherwise it runs a job and hands the answer to noStore, which
 * switches to memory only if no store has answered yet. Errors other than a missing entry become
 * std::runtime_error carrying the job's text.
 */
#include "KeychainSecureStorage.h"

#include "SessionBus.h"
#include "foundation/Logging.h"

#include <QCoroSignal>
#include <stdexcept>

namespace {

template <typename Job> QCoro::Task<SecretStoreJobs::Answer> run(std::unique_ptr<Job> job) {
    // Without this the job would delete itself on finishing; the unique_ptr owns it instead, so
    // its error and text can still be read after finished.
    job->setAutoDelete(false);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    SecretStoreJobs::Answer answer;
    answer.error = job->error();
    if (answer.error != QKeychain::NoError) answer.errorString = job->errorString();
    // Only read jobs carry text, and only a successful read's text is taken.
    if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>)
        if (answer.error == QKeychain::NoError) answer.text = job->textData();
    co_return answer;
}

[[noreturn]] void throwAnswer(const SecretStoreJobs::Answer &answer) {
    // An empty error text is replaced by one carrying the error code's number.
    const QString text = answer.errorString.isEmpty()
                             ? QStringLiteral("The secret store failed (error %1)").arg(int(answer.error))
                             : answer.errorString;
    throw std::runtime_error(text.toStdString());
}

} // namespace

QCoro::Task<SecretStoreJobs::Answer> QtKeychainJobs::read(QString key) {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(key);
    co_return co_await run(std::move(job));
}

QCoro::Task<SecretStoreJobs::Answer> QtKeychainJobs::write(QString key, QString value) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setKey(key);
    job->setTextData(value);
    co_return co_await run(std::move(job));
}

QCoro::Task<SecretStoreJobs::Answer> QtKeychainJobs::remove(QString key) {
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(key);
    co_return co_await run(std::move(job));
}

KeychainSecureStorage::KeychainSecureStorage(QString service)
    : KeychainSecureStorage(std::make_unique<QtKeychainJobs>(std::move(service)), &probeSystemStore) {}

KeychainSecureStorage::KeychainSecureStorage(std::unique_ptr<SecretStoreJobs> jobs, StoreProbe probe)
    : m_jobs(std::move(jobs)), m_probe(std::move(probe)) {}

QString KeychainSecureStorage::probeSystemStore() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    // The secret store is a D-Bus service here. qtkeychain reports an unreachable bus or a missing
    // service as a generic error, and may even start a bus to ask, so both are checked first.
    if (!platform::hasSessionBus()) return QStringLiteral("no D-Bus session bus");
    if (!platform::hasSecretServiceOnSessionBus()) return QStringLiteral("no secret service on the D-Bus session bus");
#endif
    // Elsewhere there is nothing to check first, so the probe reports no reason.
    return {};
}

bool KeychainSecureStorage::usingMemory() {
    // The probe runs once, at the first operation rather than in the constructor; a non-empty
    // reason switches to memory.
    if (!m_probed) {
        m_probed = true;
        if (const QString reason = m_probe(); !reason.isEmpty()) fallBackToMemory(reason);
    }
    return m_useMemory;
}

bool KeychainSecureStorage::noStore(const SecretStoreJobs::Answer &answer) {
    if (answer.error != QKeychain::NoBackendAvailable && answer.error != QKeychain::NotImplemented) {
        // Any other answer, EntryNotFound and real failures included, proves a store is there.
        m_storeAnswered = true;
        return false;
    }
    // Only a store that never answered can be missing; after an answer, secrets may sit in it, and
    // serving them from memory would hide them (a removal would seem to succeed, a read find nothing).
    if (m_storeAnswered) return false;
    fallBackToMemory(answer.errorString);
    return true;
}

void KeychainSecureStorage::fallBackToMemory(const QString &reason) {
    // The switch happens once and is never undone, so the message is logged at most once.
    if (m_useMemory) return;
    m_useMemory = true;
    zlog::line("SecureStorage: No secret store answered (" + reason +
               "); secrets are kept in memory for this run only.");
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key) {
    if (usingMemory()) co_return co_await m_memory.read(key);
    const SecretStoreJobs::Answer answer = co_await m_jobs->read(key);
    if (noStore(answer)) co_return co_await m_memory.read(key);
    if (answer.error == QKeychain::NoError) co_return answer.text;
    // A missing entry is an empty result, not an error.
    if (answer.error == QKeychain::EntryNotFound) co_return std::nullopt;
    // Also reached by a missing-backend answer that follows an earlier answer, since noStore then
    // returned false.
    throwAnswer(answer);
}

QCoro::Task<> KeychainSecureStorage::write(QString key, QString value) {
    // Once in memory, no call reaches the store again.
    if (usingMemory()) co_return co_await m_memory.write(key, value);
    const SecretStoreJobs::Answer answer = co_await m_jobs->write(key, value);
    if (noStore(answer)) co_return co_await m_memory.write(key, value);
    if (answer.error != QKeychain::NoError) throwAnswer(answer);
}

QCoro::Task<> KeychainSecureStorage::remove(QString key) {
    if (usingMemory()) co_return co_await m_memory.remove(key);
    const SecretStoreJobs::Answer answer = co_await m_jobs->remove(key);
    if (noStore(answer)) co_return co_await m_memory.remove(key);
    // Removing what is not there leaves the store as asked.
    if (answer.error != QKeychain::NoError && answer.error != QKeychain::EntryNotFound) throwAnswer(answer);
}
