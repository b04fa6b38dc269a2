/*
 * Implements the in-memory store. Each call first throws std::runtime_error when failing is set,
 * before the hash is touched. Read gives nullopt for an absent key, write replaces an existing
 * value, and removing an absent key does nothing.
 */
#include "SecureStorage.h"

#include <stdexcept>

namespace {
void throwIfFailing(bool failing) {
    if (failing) throw std::runtime_error("Secure storage is not available");
}
} // namespace

QCoro::Task<std::optional<QString>> MemorySecureStorage::read(QString key) {
    throwIfFailing(m_failing);
    auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd()) co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecureStorage::write(QString key, QString value) {
    throwIfFailing(m_failing);
    m_entries.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecureStorage::remove(QString key) {
    throwIfFailing(m_failing);
    m_entries.remove(key);
    co_return;
}
