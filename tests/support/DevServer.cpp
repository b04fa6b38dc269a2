/*
 * Runs the dev server binary for a test and talks to it with blocking raw HTTP. Seeding is slow,
 * so seededTemplate does it once per process and caches the result under a mutex, and
 * sharedTemplate does it once per build across processes with a lock file. Each start copies the
 * seeded database into the object's own temporary folder, writes a fresh secret and calls launch,
 * which reads the server's address and control token. restart reuses that folder and secret. The
 * control helpers, signIn and http all end in raw, which needs the port that launch set and stop
 * clears.
 */
#include "DevServer.h"

#include "tools/devserver/ControlAccess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QLockFile>
#include <QMessageAuthenticationCode>
#include <QNetworkProxy>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <mutex>

namespace {

constexpr int kStartTimeoutMs = 30000;
constexpr int kStopTimeoutMs = 20000;
// Also bounds the wait for the seed lock, plus five seconds, so a waiting process outlasts one
// full seed by the holder.
constexpr int kSeedTimeoutMs = 45000;
constexpr const char *kDatabaseFile = "devserver.sqlite"; // the server's file in its data folder

// Read on every call; empty when unset, which start checks before anything else.
QString serverBinary() { return qEnvironmentVariable("ZUV_DEVSERVER_BIN"); }

// Runs "--seed-only" into folder/data; empty on success, else why not.
QString seedInto(const QString &folder) {
    const QString data = folder + "/data";
    QProcess seeder;
    seeder.setProgram(serverBinary());
    seeder.setArguments({"--seed-only", "--data", data});
    seeder.setProcessChannelMode(QProcess::ForwardedChannels);
    seeder.start();
    // Success needs all four: finished in time, a normal exit, exit code 0 and the database file
    // actually present.
    if (!seeder.waitForFinished(kSeedTimeoutMs) || seeder.exitStatus() != QProcess::NormalExit ||
        seeder.exitCode() != 0 || !QFile::exists(data + '/' + kDatabaseFile))
        return "seeding a data folder with " + serverBinary() + " failed: " + seeder.errorString();
    return {};
}

// The seeded file shared by every test process of this build, in $ZUV_DEVSERVER_TEMPLATE_DIR: made by
// the first process that needs it, under a lock so parallel processes seed once, into a side folder
// renamed into place so nobody sees half a file. Named after the server binary's size and time, so a
// rebuilt server (whose seed may differ) gets a fresh one and the old ones go.
QString sharedTemplate(const QString &root, QString &failure) {
    const QFileInfo binary(serverBinary());
    // A binary of 2048 bytes last modified at 42 ms since the epoch gives the name "seed-2048-42".
    const QString name = QStringLiteral("seed-%1-%2").arg(binary.size()).arg(binary.lastModified().toMSecsSinceEpoch());
    const QString file = root + '/' + name + '/' + kDatabaseFile;
    // Checked without the lock because the folder only ever appears whole, through the rename
    // below.
    if (QFile::exists(file)) return file;

    if (!QDir().mkpath(root)) {
        failure = "cannot create " + root;
        return {};
    }
    QLockFile lock(root + "/seed.lock");
    lock.setStaleLockTime(0); // stale only when its holder is gone: seeding under load can be slow
    // A little longer than one seed, so a waiter is not turned away while the holder is still
    // seeding.
    if (!lock.tryLock(kSeedTimeoutMs + 5000)) {
        failure = "cannot lock " + root + "/seed.lock";
        return {};
    }
    if (QFile::exists(file)) return file; // seeded by another process meanwhile

    // Kept inside root so the rename stays on one file system; on every return the temporary
    // folder removes itself, and after a successful rename only its empty shell is left.
    QTemporaryDir partial(root + "/partial-XXXXXX");
    if (!partial.isValid()) {
        failure = "cannot create a folder in " + root;
        return {};
    }
    failure = seedInto(partial.path());
    if (!failure.isEmpty()) return {};
    if (!QDir().rename(partial.filePath("data"), root + '/' + name)) {
        failure = "cannot move the seeded folder to " + root + '/' + name;
        return {};
    }
    // Seeds of earlier server builds.
    for (const QString &old : QDir(root).entryList({"seed-*"}, QDir::Dirs | QDir::NoDotAndDotDot))
        if (old != name) QDir(root + '/' + old).removeRecursively();
    return file;
}

// Seeding takes seconds under the sanitizers, so it happens once per build (in the shared folder the
// test environment names) or, without one, once per test process; every server starts on a copy.
QString seededTemplate(QString &error) {
    // Statics: the outcome, success or failure, is computed once per process, so later starts get
    // the same file or the same error without retrying.
    static std::mutex mutex;
    static std::unique_ptr<QTemporaryDir> dir;
    static QString file;
    static QString failure;

    std::lock_guard lock(mutex);
    if (file.isEmpty() && failure.isEmpty()) {
        const QString root = qEnvironmentVariable("ZUV_DEVSERVER_TEMPLATE_DIR");
        if (!root.isEmpty()) {
            file = sharedTemplate(root, failure);
        } else {
            // Held in a static so the per-process template lives as long as the process and every
            // later start can copy it.
            dir = std::make_unique<QTemporaryDir>();
            failure = seedInto(dir->path());
            if (failure.isEmpty()) file = dir->filePath("data") + '/' + kDatabaseFile;
        }
    }
    // Always assigned, so on success the caller's error becomes empty.
    error = failure;
    return file;
}

QByteArray base64Url(const QByteArray &data) {
    // Unpadded URL-safe base64, the encoding of JWT segments.
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

// Returns the first match, compared without case; a missing header and an empty one both give an
// empty array.
QByteArray DevServer::Reply::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

DevServer::DevServer() = default;

DevServer::~DevServer() { stop(); }

// Empty before the first start; stop keeps dir_, so it survives stop and restart reuses it.
QString DevServer::dataDir() const { return dir_ ? dir_->filePath("data") : QString(); }

bool DevServer::isRunning() const { return process_ && process_->state() != QProcess::NotRunning; }

bool DevServer::start(const QStringList &extraArgs) {
    // Stopping first discards any running server; assigning dir_ below then deletes the previous
    // folder with its data.
    stop();
    error_.clear();
    if (serverBinary().isEmpty()) {
        error_ = "ZUV_DEVSERVER_BIN is not set";
        return false;
    }
    // seededTemplate fills error_ itself when it returns an empty path.
    const QString templateFile = seededTemplate(error_);
    if (templateFile.isEmpty()) return false;

    dir_ = std::make_unique<QTemporaryDir>();
    // Each server writes only to its own copy, so the shared template stays as seeded.
    if (!dir_->isValid() || !QDir().mkpath(dataDir()) || !QFile::copy(templateFile, dataDir() + '/' + kDatabaseFile)) {
        error_ = "cannot prepare a data folder in " + dir_->path();
        return false;
    }
    QFile::setPermissions(dataDir() + '/' + kDatabaseFile, QFile::ReadOwner | QFile::WriteOwner);

    // 32 random bytes become 64 hex characters; that hex text is both the file's content and the
    // HMAC key in makeToken.
    QByteArray random(32, Qt::Uninitialized);
    for (char &c : random)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    secret_ = random.toHex();
    QFile secretFile(dir_->filePath("secret"));
    if (!secretFile.open(QIODevice::WriteOnly) || secretFile.write(secret_) != secret_.size()) {
        error_ = "cannot write " + secretFile.fileName();
        return false;
    }
    secretFile.close();
    secretFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return launch(extraArgs);
}

bool DevServer::restart(const QStringList &extraArgs) {
    // Without dir_ there is no data folder or secret yet, so restart behaves as start.
    if (!dir_) return start(extraArgs);
    stop();
    error_.clear();
    return launch(extraArgs);
}

bool DevServer::launch(const QStringList &extraArgs) {
    // Port 0 lets the server choose a free port, which is then read back from its first line.
    process_ = std::make_unique<QProcess>();
    process_->setProgram(serverBinary());
    process_->setArguments(QStringList{"--host", "127.0.0.1", "--port", "0", "--data", dataDir(), "--secret-file",
                                       dir_->filePath("secret")} +
                           extraArgs);
    // The request log goes straight to the test's stderr: a pipe nobody reads would fill up and
    // block the server. stdout carries only the "listening on" line.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start();
    if (!process_->waitForStarted(kStartTimeoutMs)) {
        error_ = "cannot run " + serverBinary() + ": " + process_->errorString();
        // Resetting the process keeps isRunning false and stop a no-op after a failed launch.
        process_.reset();
        return false;
    }
    // waitForReadyRead returns false on timeout or when the server exits before printing a full
    // line.
    while (!process_->canReadLine()) {
        if (!process_->waitForReadyRead(kStartTimeoutMs)) {
            error_ = "zuv1-devserver printed no address (exit code " + QString::number(process_->exitCode()) + ")";
            stop();
            return false;
        }
    }
    const QByteArray line = process_->readLine().trimmed();
    const QByteArray prefix = "listening on ";
    const QUrl url(QString::fromUtf8(line.mid(prefix.size())));
    // url.port() is -1 when the URL carries no port, so that case fails here too.
    if (!line.startsWith(prefix) || !url.isValid() || url.port() <= 0) {
        error_ = "unexpected first line from zuv1-devserver: " + QString::fromUtf8(line);
        stop();
        return false;
    }
    // Written before the "listening on" line; absent only when the control route is.
    QFile tokenFile(dataDir() + '/' + zuv::devserver::kControlTokenFileName);
    // An empty token makes http() add no token header.
    controlToken_ = tokenFile.open(QIODevice::ReadOnly) ? tokenFile.readAll().trimmed() : QByteArray();
    baseUrl_ = url.toString(QUrl::StripTrailingSlash);
    port_ = static_cast<quint16>(url.port());
    return true;
}

bool DevServer::stop() {
    // Nothing to stop counts as a clean stop.
    if (!process_) return true;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(kStopTimeoutMs)) {
            process_->kill();
            process_->waitForFinished(kStopTimeoutMs);
            // Set before the exit-code check, so this message is the one kept after a kill.
            error_ = "zuv1-devserver did not stop on SIGTERM";
        }
    }
    // A killed server has a CrashExit status, so it never counts as clean.
    const bool clean = process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
    if (!clean && error_.isEmpty())
        error_ = "zuv1-devserver ended with exit code " + QString::number(process_->exitCode());
    // dir_ and secret_ stay for restart; only the per-run address and token go.
    process_.reset();
    baseUrl_.clear();
    port_ = 0;
    controlToken_.clear();
    return clean;
}

bool DevServer::injectFault(const QJsonObject &fault) {
    // Only 201 counts; an unreachable server gives status 0 and so false.
    return http("POST", "/__control/faults", QJsonDocument(fault).toJson(QJsonDocument::Compact)).status == 201;
}

// A failed request or a body that is not a JSON array gives an empty array.
QJsonArray DevServer::requests() { return QJsonDocument::fromJson(http("GET", "/__control/requests").body).array(); }

// The reply is ignored, so a failed reset goes unnoticed.
void DevServer::reset() { http("POST", "/__control/reset"); }

QJsonArray DevServer::examSelections(std::optional<int> userId) {
    // userId 7 gives "?userId=7"; without a user the query is empty.
    const QString query = userId ? QStringLiteral("?userId=%1").arg(*userId) : QString();
    return QJsonDocument::fromJson(http("GET", "/__control/examSelections" + query).body).array();
}

QJsonArray DevServer::corrections() {
    return QJsonDocument::fromJson(http("GET", "/__control/corrections").body).array();
}

QByteArray DevServer::makeToken(int userId, qint64 expiresAt) const {
    // iat is at most an hour before exp: with expiresAt one minute ahead, issued is 59 minutes
    // ago, so iat stays before exp even for tokens already expired.
    const qint64 issued = std::min(QDateTime::currentSecsSinceEpoch(), expiresAt - 3600);
    const QJsonObject header{{"alg", "HS256"}, {"typ", "JWT"}};
    const QJsonObject payload{{"iss", "zuv1-devserver"},
                              {"iat", issued},
                              {"nbf", issued},
                              {"exp", expiresAt},
                              {"data", QJsonObject{{"user", QJsonObject{{"id", userId}}}}}};
    const QByteArray input = base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.' +
                             base64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    // HMAC-SHA256 over "header.payload" keyed with secret_, so only a server started with this
    // secret accepts it.
    return input + '.' + base64Url(QMessageAuthenticationCode::hash(input, secret_, QCryptographicHash::Sha256));
}

QByteArray DevServer::signIn(const QString &username, const QString &password) {
    const QJsonObject body{{"username", username}, {"password", password}};
    const Reply reply = http("POST", "/wp-json/jwt-auth/v1/token", QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (reply.status != 200) return {};
    // The token is read from data.token; a missing field gives an empty array, like a failed
    // sign-in.
    return QJsonDocument::fromJson(reply.body).object().value("data").toObject().value("token").toString().toUtf8();
}

DevServer::Reply DevServer::http(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body,
                                 const QList<QPair<QByteArray, QByteArray>> &headers, int timeoutMs) {
    auto given = [&](const QByteArray &name) {
        return std::any_of(headers.begin(), headers.end(),
                           [&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    };
    // Connection: close lets raw read until the server hangs up instead of tracking message
    // length.
    QByteArray request = method + ' ' + pathAndQuery.toUtf8() + " HTTP/1.1\r\nConnection: close\r\n";
    if (!given("Host")) request += "Host: 127.0.0.1:" + QByteArray::number(port_) + "\r\n";
    const QByteArray tokenHeader = zuv::devserver::kControlTokenHeader;
    // The control token is added only to /__control/ paths, only when launch read one, and only if
    // the caller sent no token header.
    if (pathAndQuery.startsWith("/__control/") && !controlToken_.isEmpty() && !given(tokenHeader))
        request += tokenHeader + ": " + controlToken_ + "\r\n";
    for (const auto &[name, value] : headers)
        request += name + ": " + value + "\r\n";
    const bool hasType = given("Content-Type");
    if (!body.isEmpty() && !hasType) request += "Content-Type: application/json\r\n";
    // POST and PUT always carry a length, "Content-Length: 0" when the body is empty.
    if (!body.isEmpty() || method == "POST" || method == "PUT")
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return raw(request + "\r\n" + body, timeoutMs);
}

DevServer::Reply DevServer::raw(const QByteArray &request, int timeoutMs) {
    Reply reply;
    // Before start or after stop the port is 0, and the reply comes back with status 0 without any
    // connection attempt.
    if (port_ == 0) return reply;
    QTcpSocket socket;
    // No proxy, so proxy settings in the environment cannot divert the local connection.
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(QHostAddress::LocalHost, port_);
    if (!socket.waitForConnected(timeoutMs)) return reply;
    socket.write(request);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs)) break;

    // Connection: close, so the answer ends when the server closes the connection.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(timeoutMs))
        reply.raw += socket.readAll();
    // Picks up bytes that arrived together with the close.
    reply.raw += socket.readAll();

    const qsizetype headerEnd = reply.raw.indexOf("\r\n\r\n");
    // Bytes that are not an HTTP answer leave status 0 but keep raw for inspection.
    if (!reply.raw.startsWith("HTTP/1.") || headerEnd < 0) return reply;
    // Split on '\n' alone; trimming each piece drops the '\r'.
    const QList<QByteArray> lines = reply.raw.left(headerEnd).split('\n');
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    // "HTTP/1.1 404 Not Found" gives 404.
    reply.status = statusLine.size() >= 2 ? statusLine[1].toInt() : 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // colon > 0 skips lines that have no name before a colon.
        if (colon > 0) reply.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    reply.body = reply.raw.mid(headerEnd + 4);
    bool ok = false;
    const qsizetype length = reply.header("Content-Length").toLongLong(&ok);
    // Without a valid Content-Length, the body is everything after the headers, as received.
    if (ok && length >= 0) reply.body.truncate(length);
    return reply;
}
