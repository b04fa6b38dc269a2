// The devserver's reading of a request: the raw bytes of one HTTP request, parsed by the server's
// HTTP layer and served by its routes (sign-in, users, lessons, the control routes) over a seeded
// data file, the answer written back to the same in-memory stream.
//
// A request may name a valid bearer token as "@T" and a user id digit ("@T1" is the administrator):
// the fuzzer cannot forge a signature, and the routes behind the sign-in check are the larger part.

#include "FuzzSupport.h"

#include "Api.h"
#include "Control.h"
#include "Crypto.h"
#include "DemoAccounts.h"
#include "HttpServer.h"
#include "Store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace zuv::devserver;

constexpr char kSecret[] = "fuzz-secret-of-at-least-32-bytes!!";
constexpr char kControlToken[] = "fuzz-control-token";

// One connection's bytes: the request to read, the answer written.
class MemoryStream : public httplib::Stream {
public:
    explicit MemoryStream(std::string request) : m_request(std::move(request)) {}

    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char *ptr, size_t size) override {
        const size_t n = std::min(size, m_request.size() - m_read);
        std::copy_n(m_request.data() + m_read, n, ptr);
        m_read += n;
        return ssize_t(n);
    }
    ssize_t write(const char *ptr, size_t size) override {
        m_written += size;
        (void)ptr;
        return ssize_t(size);
    }
    void get_remote_ip_and_port(std::string &ip, int &port) const override {
        ip = "127.0.0.1";
        port = 50000;
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override {
        ip = "127.0.0.1";
        port = 50001;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

private:
    std::string m_request;
    size_t m_read = 0;
    size_t m_written = 0;
};

// The seeded data file is copied once; the routes write to the copy (created users, edited
// records), which goes back to the seeded state every kFreshEvery inputs so that the data, and the
// time a route takes over it, do not grow through a long run.
constexpr int kFreshEvery = 20000;

// The password hashes of the fuzz data file take one PBKDF2 round instead of the server's 10 000:
// the server checks a password with the count its stored hash names, so the sign-in runs the same
// code, in microseconds instead of most of an input's time. Hashes the routes write (a new user, a
// new password) take the same single round.
constexpr int kFuzzPasswordIterations = 1;

// A lesson list answers with up to 100 whole lessons, which cost most of an input's time while each
// row goes through the same code: the fuzz data file keeps the first two lessons of each grade and
// language (enough for a second page and for every filter to match) and ids 1 to 3, which the
// corpus's requests name.
constexpr char kTrimLessons[] =
    "DELETE FROM lessons WHERE id > 3 AND id NOT IN (SELECT id FROM (SELECT id, row_number() OVER "
    "(PARTITION BY studentgrade, preferredlanguage ORDER BY updated, id) AS n FROM lessons) WHERE n <= 2)";

// The data files live in memory where the system offers it (/dev/shm): the routes' writes then
// cost no disk syncs, and a run that ends leaves nothing behind.
QString dataFolderTemplate() {
    const QDir shm(QStringLiteral("/dev/shm"));
    const QString name = QStringLiteral("zuv-fuzz-devserver-XXXXXX");
    return shm.exists() && QFileInfo(shm.path()).isWritable() ? shm.filePath(name) : QDir::temp().filePath(name);
}

struct Server {
    QTemporaryDir folder{dataFolderTemplate()};
    QString seeded, live;
    std::unique_ptr<Store> store;
    Control control;
    std::unique_ptr<Api> api;
    std::unique_ptr<HttpServer> http;
    std::string tokens[10];
    int served = 0;

    void open() {
        http.reset();
        api.reset();
        store.reset();
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(live + suffix);
        if (!QFile::copy(seeded, live)) std::abort();
        store = std::make_unique<Store>(live.toStdString());
        store->setPasswordIterations(kFuzzPasswordIterations);
        ApiConfig config;
        config.secret = kSecret;
        config.issuer = "zuv1-devserver";
        api = std::make_unique<Api>(*store, config);
        http = std::make_unique<HttpServer>(*api, &control, kControlToken);
    }
};

Server &server() {
    static Server *s = [] {
        auto *made = new Server;
        if (!made->folder.isValid()) std::abort();
        made->seeded = QDir(made->folder.path()).filePath("seeded.db");
        made->live = QDir(made->folder.path()).filePath("live.db");
        { const Store seeding(made->seeded.toStdString()); }
        {
            SQLite::Database db(made->seeded.toStdString(), SQLite::OPEN_READWRITE);
            SQLite::Statement st(db, "UPDATE users SET password_hash = ?");
            st.bind(1, hashPassword(zuv::demo::kPassword, kFuzzPasswordIterations).toStdString());
            st.exec();
            db.exec(kTrimLessons);
            db.exec("VACUUM");
        }
        // The process ends through exit() when the run is over: the folder goes with it.
        std::atexit([] { server().folder.remove(); });
        made->open();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (int id = 0; id < 10; ++id) {
            const QJsonObject payload{{"iss", "zuv1-devserver"},
                                      {"iat", now},
                                      {"nbf", now},
                                      {"exp", now + 10 * 365 * 24 * 3600},
                                      {"data", QJsonObject{{"user", QJsonObject{{"id", id}, {"role", "um_user"}}}}}};
            made->tokens[id] = signJwt(payload, kSecret).toStdString();
        }
        return made;
    }();
    return *s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzing::quietApplication();
    (void)server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Server &s = server();
    if (++s.served % kFreshEvery == 0) s.open();
    std::string request(reinterpret_cast<const char *>(data), size);
    for (size_t at = request.find("@T"); at != std::string::npos; at = request.find("@T", at)) {
        const bool digit = at + 2 < request.size() && request[at + 2] >= '0' && request[at + 2] <= '9';
        if (!digit) {
            at += 2;
            continue;
        }
        const std::string &token = s.tokens[request[at + 2] - '0'];
        request.replace(at, 3, token);
        at += token.size();
    }
    MemoryStream stream(std::move(request));
    s.http->serveStream(stream);
    // A fault added by this input never fires for a later one (a delay would stall the run).
    s.control.reset();
    return 0;
}
