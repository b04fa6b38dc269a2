/*
 * Keeps the log state for the whole process behind one mutex: the sinks and the log file with its
 * rotation limits. line() passes each text to a copy of the sinks and then to Qt's logging. Once
 * installFileLog has installed messageHandler, every Qt message goes to stderr and is appended to
 * the file, which rotates once it grows past maxBytes.
 */
#include "Logging.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <cstdio>
#include <map>

namespace zlog {
namespace {

struct State {
    QMutex mutex;
    std::map<int, Sink> sinks;
    int nextId = 1;
    QFile file;
    QString path;
    qint64 maxBytes = 0;
    int keepFiles = 0;
    bool fileInstalled = false;
};

// A function-local static, created on first use.
State &state() {
    static State s;
    return s;
}

void rotateLocked(State &s) {
    s.file.close();
    // With keepFiles 3, this loop moves .2 to .3 and then .1 to .2, and the current file then
    // becomes .1, so three old files are kept beside the current one.
    for (int i = s.keepFiles - 1; i >= 1; --i) {
        const QString from = s.path + "." + QString::number(i);
        const QString to = s.path + "." + QString::number(i + 1);
        QFile::remove(to);
        QFile::rename(from, to);
    }
    QFile::remove(s.path + ".1");
    QFile::rename(s.path, s.path + ".1");
    s.file.setFileName(s.path);
    s.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void writeToFile(const QString &text) {
    State &s = state();
    QMutexLocker lock(&s.mutex);
    // Before installFileLog, or after the file failed to open, lines reach only stderr.
    if (!s.fileInstalled || !s.file.isOpen()) return;
    s.file.write(text.toUtf8());
    s.file.write("\n");
    s.file.flush();
    // The size is checked after the write, so a file can pass maxBytes by one line before it
    // rotates.
    if (s.file.size() > s.maxBytes) rotateLocked(s);
}

void messageHandler(QtMsgType, const QMessageLogContext &, const QString &message) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    writeToFile(message);
}

} // namespace

void line(const QString &text) {
    // The sinks are copied under the lock and called outside it, so a sink may call addSink or
    // removeSink without blocking on the mutex.
    std::map<int, Sink> sinks;
    {
        QMutexLocker lock(&state().mutex);
        sinks = state().sinks;
    }
    for (auto &[id, sink] : sinks)
        sink(text);
    // This reaches messageHandler once it is installed, and Qt's default handler before that.
    qInfo().noquote() << text;
}

int addSink(Sink sink) {
    QMutexLocker lock(&state().mutex);
    const int id = state().nextId++;
    state().sinks[id] = std::move(sink);
    return id;
}

void removeSink(int id) {
    QMutexLocker lock(&state().mutex);
    state().sinks.erase(id);
}

void installFileLog(const QString &dataDir, qint64 maxBytes, int keepFiles) {
    State &s = state();
    {
        QMutexLocker lock(&s.mutex);
        QDir().mkpath(dataDir + "/logs");
        s.path = dataDir + "/logs/zuv1.log";
        s.maxBytes = maxBytes;
        s.keepFiles = keepFiles;
        s.file.setFileName(s.path);
        // If the open fails, the handler is still installed, so messages keep reaching stderr.
        s.fileInstalled = s.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }
    qInstallMessageHandler(messageHandler);
}

} // namespace zlog
