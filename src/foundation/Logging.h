#pragma once

#include <QString>
#include <functional>

// The diagnostic log: plain lines, each the program's own text, to stderr and to a rotating file in
// the data folder. Never a token, never a password.
namespace zlog {

void line(const QString &text);

// Extra receivers of every line (tests capture the log through one).
using Sink = std::function<void(const QString &)>;
int addSink(Sink sink);
void removeSink(int id);

// Routes Qt's own messages and ours to stderr and to <dataDir>/logs/zuv1.log, rotated at maxBytes.
void installFileLog(const QString &dataDir, qint64 maxBytes = 2 * 1024 * 1024, int keepFiles = 3);

} // namespace zlog
