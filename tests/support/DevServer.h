// Runs zuv1-devserver for a test: a process of its own on 127.0.0.1, a free port and a data folder
// of its own, stopped when the object goes.
//
//   DevServer server;
//   ASSERT_TRUE(server.start()) << server.errorString().toStdString();
//   client.setBaseUrl(server.baseUrl());
//
// The demo accounts (all with zuv::demo::kPassword) are in zuv::demo::kAccounts.
#pragma once

#include "tools/devserver/DemoAccounts.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QProcess;
class QTemporaryDir;

class DevServer {
public:
    // What a blocking request through http() received. status is 0 when no HTTP answer came
    // (connection refused, closed without an answer, or bytes that are not HTTP).
    struct Reply {
        int status = 0;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray raw; // every byte received
        QByteArray header(const QByteArray &name) const;
    };

    DevServer();
    ~DevServer();
    DevServer(const DevServer &) = delete;
    DevServer &operator=(const DevServer &) = delete;

    // Starts $ZUV_DEVSERVER_BIN with "--host 127.0.0.1 --port 0", a freshly seeded data folder and
    // a secret file of its own, plus extraArgs (e.g. {"--token-ttl", "60"}). Waits for the
    // "listening on" line. False with errorString() set when the server did not come up.
    bool start(const QStringList &extraArgs = {});
    // SIGTERM, then waits; true when the server exited by itself with code 0. A sanitizer report
    // in the server makes the exit code non-zero.
    bool stop();
    // Stops and starts again on the same data folder and secret; the port may change.
    bool restart(const QStringList &extraArgs = {});
    bool isRunning() const;

    QString baseUrl() const { return baseUrl_; } // "http://127.0.0.1:PORT", no trailing slash
    quint16 port() const { return port_; }
    QString dataDir() const;
    QByteArray secret() const { return secret_; }
    QString errorString() const { return error_; }

    // Control requests (injectFault, requests, reset, and http() to a /__control/ path) carry
    // the run's control token, which the server writes into its data folder at every start.
    // Adds a fault (format in tools/devserver/README.md); true when the server took it.
    bool injectFault(const QJsonObject &fault);
    // The requests received since start or the last reset(), secrets redacted.
    QJsonArray requests();
    // Clears the faults and the request log.
    void reset();
    // The exam choices the server holds (all, or one user's), and the lesson corrections it
    // received; neither is cleared by reset(). Shapes in tools/devserver/README.md.
    QJsonArray examSelections(std::optional<int> userId = std::nullopt);
    QJsonArray corrections();

    // An HS256 token the server accepts until expiresAt (Unix seconds), for the given user.
    QByteArray makeToken(int userId, qint64 expiresAt) const;
    // Signs in and returns the token, or an empty array when sign-in fails.
    QByteArray signIn(const QString &username, const QString &password = zuv::demo::kPassword);

    // One blocking request over a fresh connection; works with or without a running event loop.
    // Sends "Host: 127.0.0.1:PORT" and, to a /__control/ path, the control token, unless headers
    // gives its own Host or token header.
    Reply http(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body = {},
               const QList<QPair<QByteArray, QByteArray>> &headers = {}, int timeoutMs = 30000);
    // Sends request exactly as given over a fresh connection and reads until the server closes it.
    Reply raw(const QByteArray &request, int timeoutMs = 30000);

private:
    bool launch(const QStringList &extraArgs);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> process_;
    QByteArray secret_;
    QByteArray controlToken_;
    QString baseUrl_;
    quint16 port_ = 0;
    QString error_;
};
