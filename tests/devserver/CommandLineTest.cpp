// Starting zuv1-devserver by hand: host checks, the first line, the secret file and shutdown.
#include "ContractHelpers.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

constexpr QFile::Permissions kOthers{QFile::ReadGroup, QFile::WriteGroup, QFile::ExeGroup,
                                     QFile::ReadOther, QFile::WriteOther, QFile::ExeOther};

QString serverBinary() { return qEnvironmentVariable("ZUV_DEVSERVER_BIN"); }

// Reads the first stdout line of a started server; empty when it ended first.
QByteArray firstLine(QProcess &process) {
    while (!process.canReadLine())
        if (!process.waitForReadyRead(30000)) return {};
    return process.readLine().trimmed();
}

// Waits for a server that was told to stop; false when it had to be killed or did not exit with 0.
bool exitsCleanly(QProcess &process) {
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool stopCleanly(QProcess &process) {
    process.terminate();
    return exitsCleanly(process);
}

TEST(DevServerCommandLine, RefusesHostsOutsideLoopback) {
    QTemporaryDir dir;
    for (const char *host : {"0.0.0.0", "::", "192.0.2.10", "10.1.2.3", "example.com"}) {
        SCOPED_TRACE(host);
        QProcess process;
        process.start(serverBinary(), {"--host", host, "--port", "0", "--data", dir.filePath("data")});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(process.exitCode(), 0);
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        EXPECT_TRUE(process.readAllStandardError().contains("loopback"));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("data"))) << "refused before touching data";
}

TEST(DevServerCommandLine, StartsOnLoopbackKeepsItsFilesPrivateAndStopsWithIdleConnections) {
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("ZUV_DEVSERVER_SECRET");
    process.setProcessEnvironment(env);
    process.start(serverBinary(), {"--host", "127.0.0.1", "--port", "0", "--data", data});
    const QByteArray line = firstLine(process);
    const QRegularExpressionMatch m =
        QRegularExpression(R"(^listening on http://127\.0\.0\.1:(\d+)$)").match(QString::fromUtf8(line));
    ASSERT_TRUE(m.hasMatch()) << line.toStdString();
    const quint16 port = static_cast<quint16>(m.captured(1).toInt());

    // The secret, the password hashes and the control token are the owner's only.
    for (const char *name : {"jwt-secret", "devserver.sqlite", "control-token"}) {
        SCOPED_TRACE(name);
        const QFileInfo file(data + '/' + name);
        ASSERT_TRUE(file.exists());
        EXPECT_EQ(file.permissions() & kOthers, QFile::Permissions());
        EXPECT_GE(file.size(), 32);
    }

    // A client keeping a connection alive must not hold up the shutdown.
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(idle.waitForConnected(10000));
    idle.write("GET /wp-json/quelto/v1/users/1 HTTP/1.1\r\nHost: x\r\nConnection: keep-alive\r\n\r\n");
    ASSERT_TRUE(idle.waitForReadyRead(10000));
    EXPECT_TRUE(idle.readAll().startsWith("HTTP/1.1 401"));
    // Left alone, the connection would hold the shutdown for the keep-alive time-out (2 s): the
    // server must close it as soon as it is told to stop. Only that is timed, not the process exit.
    QElapsedTimer stopping;
    stopping.start();
    process.terminate();
    ASSERT_TRUE(idle.waitForDisconnected(10000));
    EXPECT_LT(stopping.elapsed(), 1000);
    EXPECT_TRUE(exitsCleanly(process));
    EXPECT_FALSE(QFileInfo::exists(data + "/control-token"));

    // A data file opened up by hand is closed again at the next start.
    const QString database = data + "/devserver.sqlite";
    ASSERT_TRUE(QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    process.start(serverBinary(), {"--host", "127.0.0.1", "--port", "0", "--data", data});
    ASSERT_TRUE(firstLine(process).startsWith("listening on "));
    EXPECT_EQ(QFileInfo(database).permissions() & kOthers, QFile::Permissions());
    EXPECT_TRUE(stopCleanly(process));
}

TEST(DevServerCommandLine, UnsafePublicHostFlagRemovesTheControlRoute) {
    DevServer server;
    ASSERT_TRUE(server.start({"--unsafe-allow-public-host"})) << server.errorString().toStdString();
    EXPECT_EQ(server.http("GET", "/__control/requests").status, 404);
    EXPECT_FALSE(server.injectFault({{"path", "/wp-json/jwt-auth/v1/token"}, {"status", 500}}));
    EXPECT_FALSE(server.signIn("learner.af7").isEmpty()) << "the API itself still works";
    EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
}

} // namespace
