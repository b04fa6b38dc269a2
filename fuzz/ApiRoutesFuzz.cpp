// Each route of the two server clients (ApiService, UserManagerApi) over an answer made from the
// input: its status (or a connection failure), its headers and its body, delivered by an in-process
// network that answers every request at once. A route may fail only with the clients' own errors.
//
// Input: route byte, connection byte, two status bytes, header lines ("Name: value\n") up to an empty
// line, then the body.

#include "FuzzSupport.h"

#include "foundation/Errors.h"
#include "login/ProfileRecord.h"
#include "net/ApiService.h"
#include "net/HttpHelpers.h"
#include "net/UserManagerApi.h"

#include <QCoro/QCoroTask>
#include <QEvent>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

namespace {

// The answer every request of one input gets: answerFrom fills it from the input, and
// CannedNetwork copies it into each reply it makes.
struct Canned {
    std::optional<int> status; // none: the answer carries no status line
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// Set before runRoute, so a route that sends several requests gets the same answer for each of
// them.
Canned g_answer;

// A reply holding the canned answer, finished on the next event-loop turn as a real one finishes.
class CannedReply : public QNetworkReply {
public:
    // The status, headers and error are set here, before the client sees the reply; only the
    // finish waits for the event loop.
    CannedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request, const Canned &answer,
                QObject *parent)
        : QNetworkReply(parent), m_body(answer.body) {
        setOperation(operation);
        setRequest(request);
        setUrl(request.url());
        open(QIODevice::ReadOnly);
        if (answer.status) setAttribute(QNetworkRequest::HttpStatusCodeAttribute, *answer.status);
        for (const auto &[name, value] : answer.headers)
            setRawHeader(name, value);
        if (answer.error != NoError) setError(answer.error, QStringLiteral("canned failure"));
        // Queued, so finished is emitted after the client has connected to it; emitted from here,
        // the signal would be lost. QCoro::waitFor runs the loop that delivers it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // errorOccurred comes before finished, in the order a failing network reply uses.
                if (error() != NoError) emit errorOccurred(error());
                setFinished(true);
                emit finished();
            },
            Qt::QueuedConnection);
    }

    // Nothing to stop: the whole answer is already held.
    void abort() override {}
    bool isSequential() const override { return true; }
    // The unread part of the body plus what QIODevice has buffered; a 10-byte body with 4 bytes
    // read gives 6 plus the buffer.
    qint64 bytesAvailable() const override { return m_body.size() - m_read + QNetworkReply::bytesAvailable(); }

protected:
    // Hands out the body in order from m_read. Once all of it is read, -1 marks the end; a zero
    // maxSize before the end gives 0. A 5-byte body with m_read at 5 gives n = 0 and so -1.
    qint64 readData(char *data, qint64 maxSize) override {
        const qint64 n = std::min<qint64>(maxSize, m_body.size() - m_read);
        if (n <= 0) return m_read >= m_body.size() ? -1 : 0;
        std::copy_n(m_body.constData() + m_read, n, data);
        m_read += n;
        return n;
    }

private:
    QByteArray m_body;
    qint64 m_read = 0;
};

// Every request, whatever its URL or operation, gets a new CannedReply owned by the manager; any
// outgoing data is ignored.
class CannedNetwork : public QNetworkAccessManager {
protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *) override {
        return new CannedReply(operation, request, g_answer, this);
    }
};

// 16 statuses, picked by the first status byte modulo 16.
constexpr int kStatuses[] = {200, 201, 204, 301, 400, 401, 403, 404, 407, 409, 413, 429, 500, 502, 503, 504};
constexpr QNetworkReply::NetworkError kErrors[] = {
    QNetworkReply::NoError,
    QNetworkReply::ConnectionRefusedError,
    QNetworkReply::RemoteHostClosedError,
    QNetworkReply::HostNotFoundError,
    QNetworkReply::TimeoutError,
    QNetworkReply::ProtocolFailure,
    QNetworkReply::ProxyConnectionClosedError,
    QNetworkReply::ContentNotFoundError,
    QNetworkReply::AuthenticationRequiredError,
    QNetworkReply::InternalServerError,
    QNetworkReply::UnknownContentError,
    QNetworkReply::ProtocolInvalidOperationError,
};

// Reads the input in a fixed order: connection byte, two status bytes, header lines, body.
Canned answerFrom(fuzzing::Input &in) {
    Canned answer;
    const uint8_t connection = in.byte();
    // Mostly a clean answer; the other values give each failure the network stack may report.
    if (connection >= 0xe0) answer.error = kErrors[(connection - 0xe0) % std::size(kErrors)];
    // A first byte below 0xe0 picks from kStatuses: 0x05 gives index 5, 400. From 0xe0 to 0xfe the
    // low two bits and the second byte make the status: 0xe1 and 0x2c give (1 << 8) | 44 = 300.
    // 0xff leaves no status.
    const uint8_t high = in.byte(), low = in.byte();
    if (high < 0xe0)
        answer.status = kStatuses[high % std::size(kStatuses)];
    else if (high != 0xff)
        answer.status = ((high & 0x03) << 8) | low; // 0 to 1023
    // Header lines run until an empty line or the input's end. A line without a colon becomes a
    // name with an empty value.
    while (!in.atEnd()) {
        const QByteArrayView line = in.part('\n');
        if (line.isEmpty()) break;
        const qsizetype colon = line.indexOf(':');
        const QByteArrayView name = colon < 0 ? line : line.first(colon);
        const QByteArrayView value = colon < 0 ? QByteArrayView() : line.sliced(colon + 1).trimmed();
        answer.headers.append({name.toByteArray(), value.toByteArray()});
    }
    // What is left is the body, which may be empty.
    answer.body = in.rest().toByteArray();
    return answer;
}

// The same profile on every input, so only the canned answer varies between runs of the create and
// write routes.
UserManagerApi::NewProfile newProfile() {
    UserManagerApi::NewProfile profile;
    profile.username = QStringLiteral("zuv1001");
    profile.password = QStringLiteral("Secret-1");
    profile.firstName = QStringLiteral("Anna");
    profile.lastName = QStringLiteral("Botha");
    profile.studentgrade = QStringLiteral("R");
    profile.preferredlanguage = QStringLiteral("Afrikaans");
    profile.subjects = {QStringLiteral("Wiskunde"), QStringLiteral("Afrikaans")};
    return profile;
}

// QCoro::waitFor never returns when the task throws: each task is awaited inside one that keeps its
// failure, which is thrown again here.
template <typename T> QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T> &value, std::exception_ptr &error) {
    try {
        // value is set only when the task returns; if it throws, value stays empty and await
        // rethrows before it reads it.
        value.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
}

// The same for a task with no result.
QCoro::Task<> settle(QCoro::Task<> task, std::exception_ptr &error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}

template <typename T> T await(QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr error;
    QCoro::waitFor(settle(std::move(task), value, error));
    // Rethrown here, so the catch in LLVMFuzzerTestOneInput sees the client's error type. Any
    // other exception escapes the target and ends the run as a finding.
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

void await(QCoro::Task<> task) {
    std::exception_ptr error;
    QCoro::waitFor(settle(std::move(task), error));
    if (error) std::rethrow_exception(error);
}

// The user record as the sign-in uses it.
void readRecord(const QVariantMap &record) {
    (void)profile::forLog(record);
    // A record without what identityOf needs throws ProfileError. It is caught so that the map and
    // the subjects are still read.
    try {
        (void)profile::identityOf(record);
    } catch (const profile::ProfileError &) {
    }
    QVariantMap user = profile::userMapFrom(record);
    profile::normaliseSubjects(user);
}

void runRoute(uint8_t route) {
    // Each client is made once per process, kept for the whole run and given its own
    // CannedNetwork. No request reaches the address named.
    static ApiService *api = [] {
        auto *service = new ApiService(QStringLiteral("http://127.0.0.1:9"));
        service->setNetworkAccessManager(std::make_unique<CannedNetwork>());
        return service;
    }();
    static UserManagerApi *users = [] {
        auto *client = new UserManagerApi(QStringLiteral("http://127.0.0.1:9"));
        client->setNetworkAccessManager(std::make_unique<CannedNetwork>());
        return client;
    }();
    const QString token = QStringLiteral("token");
    // The route byte modulo 11 picks the case: 13 gives case 2.
    switch (route % 11) {
    case 0: (void)await(api->login(QStringLiteral("zuv1001"), QStringLiteral("Secret-1"))); break;
    case 1: readRecord(await(api->getUserDetails(QStringLiteral("42"), token))); break;
    case 2: {
        const fastjson::LessonPage page =
            await(api->getZuvLessonsPage(QStringLiteral("English"), QStringLiteral("7"), token, 0));
        // Only object items are read as lessons; other items of the page are skipped.
        for (qsizetype i = 0; i < page.size(); ++i)
            if (page.isObject(i)) (void)Lesson::fromSource(page.item(i), 42).rowValues();
        break;
    }
    case 3: {
        const QVariantList lessons = await(api->getZuvLessons(QString(), QStringLiteral("R"), token, 1767225600));
        for (const QVariant &item : lessons)
            if (item.typeId() == QMetaType::QVariantMap) (void)Lesson::fromApiMap(item, 42);
        break;
    }
    case 4:
        (void)await(api->getZuvLessonsTotalCount(QStringLiteral("Afrikaans"), QStringLiteral("12"), token, 5));
        break;
    case 5:
        (void)await(api->updateZuvLessonInOrder({{QStringLiteral("selectedoption"), QStringLiteral("B")}}, 3, token));
        break;
    case 6:
        // Each record of the list goes through the same reading as one user's details.
        for (const QVariantMap &record : await(users->getAllUsers(token)))
            readRecord(record);
        break;
    case 7: (void)await(users->updateUserInOrder(token, 42, {{QStringLiteral("locked"), QStringLiteral("1")}})); break;
    case 8: (void)await(users->createAccount(token, newProfile(), QStringLiteral("zuv.example"))); break;
    case 9: await(users->writeNewProfile(token, 43, newProfile(), QStringLiteral("zuv.example"))); break;
    case 10: (void)await(users->updateUser(token, 42, {{QStringLiteral("first_name"), QStringLiteral("A")}}));
    }
}

} // namespace

// Runs once before the first input.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzing::quietApplication();
    return 0;
}

// The route byte comes first, then the answer; g_answer must be set before runRoute sends
// anything.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::Input in(data, size);
    const uint8_t route = in.byte();
    g_answer = answerFrom(in);
    try {
        // Only the clients' three error types are caught; any other exception leaves the target as
        // a crash.
        runRoute(route);
    } catch (const ClientError &) {
    } catch (const TransportError &) {
    } catch (const JsonError &) {
    }
    // The replies the routes let go of.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
