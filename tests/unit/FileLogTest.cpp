// The log file where the data folder cannot take it: the program logs on (to stderr and its other
// receivers) and does not stop. Tests run as root, which writes through any file mode, so the folder
// is made unusable by what stands in the way: a file where the log's folder belongs, and folders where
// the log and its rotated copy belong.
#include "foundation/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

// Lines that reach the other receivers.
struct Heard {
    QStringList lines;
    int sink = zlog::addSink([this](const QString &line) { lines << line; });
    ~Heard() { zlog::removeSink(sink); }
};

TEST(FileLog, AFolderThatCannotHoldTheLogLeavesTheProgramLogging) {
    QTemporaryDir data;
    QFile blocker(data.filePath("logs"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the log's folder belongs
    blocker.close();

    zlog::installFileLog(data.path());
    Heard heard;
    for (int i = 0; i < 3; ++i)
        zlog::line(QStringLiteral("line %1").arg(i));
    qInfo("a line of Qt's own");

    EXPECT_EQ(heard.lines, (QStringList{"line 0", "line 1", "line 2"}));
    EXPECT_TRUE(QFileInfo(data.filePath("logs")).isFile());
    EXPECT_EQ(QFileInfo(data.filePath("logs")).size(), 0) << "nothing was written in its place";
}

// Where a folder stands in the way: the log itself (it cannot be opened), or its first rotated copy
// (the log is not moved aside where it should be). One case per process: the file log
// is the process's own.
class BlockedLogFile : public ::testing::TestWithParam<const char *> {};

TEST_P(BlockedLogFile, LeavesTheProgramLogging) {
    QTemporaryDir data;
    // A folder, not empty, where the file belongs: it can be neither opened nor replaced.
    ASSERT_TRUE(QDir().mkpath(data.filePath(GetParam()) + "/kept"));
    // Rotated after every line or two.
    zlog::installFileLog(data.path(), 64, 3);
    Heard heard;
    for (int i = 0; i < 40; ++i)
        zlog::line(QStringLiteral("a line long enough to rotate the log soon: %1").arg(i));
    EXPECT_EQ(heard.lines.size(), 40);
}

INSTANTIATE_TEST_SUITE_P(Where, BlockedLogFile, ::testing::Values("logs/zuv1.log", "logs/zuv1.log.1"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.index == 0 ? "theLog" : "itsRotatedCopy");
                         });

} // namespace
