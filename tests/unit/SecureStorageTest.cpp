// The secret store over qtkeychain: when it falls back to memory (no store at all) and when a
// failure of the store reaches the caller, for every error kind qtkeychain reports.
#include "LogCapture.h"
#include "TestContext.h"
#include "platform/KeychainSecureStorage.h"

#include <gtest/gtest.h>

namespace {

enum class Op { Read, Write, Remove };

const char *opName(Op op) {
    switch (op) {
    case Op::Read: return "read";
    case Op::Write: return "write";
    case Op::Remove: return "remove";
    }
    return "";
}

// The operating system's store as qtkeychain would answer: entries it keeps, and a fault that makes
// one kind of request answer with an error until cleared.
struct StoreState {
    QHash<QString, QString> entries;
    std::optional<std::pair<Op, QKeychain::Error>> fault;
    int calls = 0;
};

class FakeJobs final : public SecretStoreJobs {
public:
    explicit FakeJobs(StoreState &state) : m_state(state) {}

    QCoro::Task<Answer> read(QString key) override {
        if (auto failure = take(Op::Read)) co_return *failure;
        if (!m_state.entries.contains(key)) co_return Answer{QKeychain::EntryNotFound, "Entry not found", {}};
        co_return Answer{QKeychain::NoError, {}, m_state.entries.value(key)};
    }
    QCoro::Task<Answer> write(QString key, QString value) override {
        if (auto failure = take(Op::Write)) co_return *failure;
        m_state.entries.insert(key, value);
        co_return Answer{};
    }
    QCoro::Task<Answer> remove(QString key) override {
        if (auto failure = take(Op::Remove)) co_return *failure;
        if (!m_state.entries.remove(key)) co_return Answer{QKeychain::EntryNotFound, "Entry not found", {}};
        co_return Answer{};
    }

private:
    std::optional<Answer> take(Op op) {
        ++m_state.calls;
        if (!m_state.fault || m_state.fault->first != op) return std::nullopt;
        return Answer{m_state.fault->second, QStringLiteral("store said no (%1)").arg(int(m_state.fault->second)), {}};
    }
    StoreState &m_state;
};

struct Fixture {
    explicit Fixture(QString probeAnswer = {}) {
        state.entries.insert("auth_token", "jwt-1");
        storage = std::make_unique<KeychainSecureStorage>(std::make_unique<FakeJobs>(state), [this, probeAnswer] {
            ++probes;
            return probeAnswer;
        });
    }
    void run(Op op) {
        switch (op) {
        case Op::Read: await(storage->read("auth_token")); break;
        case Op::Write: await(storage->write("auth_token", "jwt-2")); break;
        case Op::Remove: await(storage->remove("auth_token")); break;
        }
    }
    QStringList fallbackLines() const { return log.matching("SecureStorage:"); }

    LogCapture log;
    StoreState state;
    int probes = 0;
    std::unique_ptr<KeychainSecureStorage> storage;
};

QString fallbackLine(const QString &reason) {
    return "SecureStorage: No secret store answered (" + reason + "); secrets are kept in memory for this run only.";
}

TEST(KeychainSecureStorage, EachErrorKindEitherFallsBackToMemoryOrIsThrownNeverBoth) {
    enum Outcome { Memory, Thrown };
    struct Case {
        QKeychain::Error error;
        Outcome outcome;
    };
    const std::vector<Case> cases{
        {QKeychain::NoBackendAvailable, Memory}, {QKeychain::NotImplemented, Memory},
        {QKeychain::AccessDenied, Thrown},       {QKeychain::AccessDeniedByUser, Thrown},
        {QKeychain::OtherError, Thrown},         {QKeychain::CouldNotDeleteEntry, Thrown},
    };
    for (const Case &c : cases) {
        for (Op op : {Op::Read, Op::Write, Op::Remove}) {
            SCOPED_TRACE(std::string(opName(op)) + " answered with error " + std::to_string(int(c.error)));
            Fixture f;
            f.state.fault = {op, c.error};

            if (c.outcome == Thrown) {
                EXPECT_THROW(f.run(op), std::runtime_error);
                EXPECT_TRUE(f.fallbackLines().isEmpty()) << f.log.joined().toStdString();
                // The store is still asked afterwards and still holds what it held: a failed
                // removal leaves the token there and a later read finds it.
                f.state.fault.reset();
                const int calls = f.state.calls;
                EXPECT_EQ(await(f.storage->read("auth_token")), "jwt-1");
                EXPECT_EQ(f.state.calls, calls + 1);
            } else {
                EXPECT_NO_THROW(f.run(op));
                EXPECT_EQ(f.fallbackLines(),
                          QStringList{fallbackLine(QStringLiteral("store said no (%1)").arg(int(c.error)))});
                // From now on the run keeps its secrets in memory and never asks the store again.
                f.state.fault.reset();
                const int calls = f.state.calls;
                await(f.storage->write("user_id", "7"));
                EXPECT_EQ(await(f.storage->read("user_id")), "7");
                await(f.storage->remove("user_id"));
                EXPECT_EQ(await(f.storage->read("user_id")), std::nullopt);
                EXPECT_EQ(f.state.calls, calls);
                EXPECT_FALSE(f.state.entries.contains("user_id"));
                EXPECT_EQ(f.fallbackLines().size(), 1);
            }
        }
    }
}

TEST(KeychainSecureStorage, AnsweringStoreReadsWritesAndRemoves) {
    Fixture f;
    EXPECT_EQ(await(f.storage->read("auth_token")), "jwt-1");
    EXPECT_EQ(await(f.storage->read("username")), std::nullopt);
    await(f.storage->write("username", "thandi"));
    EXPECT_EQ(f.state.entries.value("username"), "thandi");
    await(f.storage->remove("auth_token"));
    // Removing what is not there is no failure.
    await(f.storage->remove("auth_token"));
    EXPECT_FALSE(f.state.entries.contains("auth_token"));
    EXPECT_EQ(f.probes, 1);
    EXPECT_TRUE(f.fallbackLines().isEmpty());
}

TEST(KeychainSecureStorage, WithNoStoreToReachTheStoreIsNeverAsked) {
    Fixture f(QStringLiteral("no D-Bus session bus"));
    await(f.storage->write("auth_token", "jwt-2"));
    EXPECT_EQ(await(f.storage->read("auth_token")), "jwt-2");
    await(f.storage->remove("auth_token"));
    EXPECT_EQ(await(f.storage->read("auth_token")), std::nullopt);
    EXPECT_EQ(f.state.calls, 0);
    EXPECT_EQ(f.probes, 1);
    EXPECT_EQ(f.fallbackLines(), QStringList{fallbackLine("no D-Bus session bus")});
}

TEST(KeychainSecureStorage, AStoreThatAnsweredOnceIsNeverTakenForMissing) {
    // Secrets may sit in a store that has answered; serving later calls from memory would hide them.
    Fixture f;
    EXPECT_EQ(await(f.storage->read("auth_token")), "jwt-1");
    f.state.fault = {Op::Remove, QKeychain::NoBackendAvailable};
    EXPECT_THROW(await(f.storage->remove("auth_token")), std::runtime_error);
    f.state.fault.reset();
    EXPECT_EQ(await(f.storage->read("auth_token")), "jwt-1");
    EXPECT_TRUE(f.fallbackLines().isEmpty());
}

} // namespace
