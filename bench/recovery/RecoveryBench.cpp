// The start-up repair on a learner's full term: 20 000 lessons (180 days, 6 subjects, 18 or 19 parts
// per day and subject, about 2 KB of html each) in a real database file in WAL mode, repaired through
// the silent runner as the program runs it at start.
//
// Each run builds a fresh file and measures, in this order:
//   - the rebuild from "daytask_creation_page" (day tasks, books index, day tracker), stage by stage;
//   - one INSERT ... SELECT ... GROUP BY that rebuilds the same day tasks from the same lessons, the
//     bare baseline of the day-task stage (the ratio is taken within the run, because absolute times
//     on a shared machine drift from minute to minute);
//   - the rollback from "lessons_sync_page" of the newest 2 000 lessons, beyond the saved cursor.
// A 0 ms timer ticks on every event-loop turn while a runner works: the longest gap between two ticks
// is the longest time one step kept the UI thread from anything else.
//
//   bench/run.sh recovery [--runs N] [--keep-file PATH]
// Figures go to stdout; the program's own log lines to stderr.
#include "TestContext.h"
#include "data/DatabaseHelper.h"
#include "data/RowMaps.h"
#include "foundation/DialogService.h"
#include "foundation/Logging.h"
#include "foundation/Navigator.h"
#include "foundation/Page.h"
#include "session/SyncInfoProvider.h"
#include "session/UserProvider.h"
#include "sync/SilentRecovery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <type_traits>
#include <vector>

namespace {

constexpr qint64 kUserId = 4242;
const QString kGrade = QStringLiteral("10");
constexpr int kDays = 180;
constexpr int kLessons = 20000;
constexpr int kRolledBack = 2000;
constexpr qint64 kFirstStamp = 1767225600; // 2026-01-01, the change time of the first lesson
const char *const kSubjects[] = {"English HL",        "Afrikaans FAL", "Mathematics",
                                 "Physical Sciences", "Life Sciences", "Life Orientation"};
constexpr int kSubjectCount = 6;
constexpr int kQuestionsPerDay = 4; // the last parts of a day are questions

// A screen for the runner to belong to: the stages stop their loops once it is no longer shown.
class BenchPage final : public Page {
public:
    using Page::Page;
    QString viewName() const override { return QStringLiteral("startup/StartupLoadingPage.qml"); }
};

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Every log line of the runner with the time it arrived, from one clock shared with the probe.
class Timeline {
public:
    explicit Timeline(const QElapsedTimer &clock) : m_clock(clock) {
        m_sink = zlog::addSink([this](const QString &line) {
            m_lines.push_back({msSince(m_clock), line});
            m_cpu.push_back(threadCpuMs());
        });
    }
    ~Timeline() { zlog::removeSink(m_sink); }
    Timeline(const Timeline &) = delete;
    Timeline &operator=(const Timeline &) = delete;

    std::optional<std::size_t> index(const QString &text) const {
        for (std::size_t i = 0; i < m_lines.size(); ++i)
            if (m_lines[i].second.endsWith(text)) return i;
        return std::nullopt;
    }
    // When the first line ending in text arrived.
    std::optional<double> at(const QString &text) const {
        for (const auto &[ms, line] : m_lines)
            if (line.endsWith(text)) return ms;
        return std::nullopt;
    }
    // This thread's CPU time between the two lines.
    std::optional<double> cpuBetween(const QString &from, const QString &to) const {
        const auto a = index(from), b = index(to);
        if (!a || !b) return std::nullopt;
        return m_cpu[*b] - m_cpu[*a];
    }
    std::optional<double> between(const QString &from, const QString &to) const {
        const auto a = at(from), b = at(to);
        if (!a || !b) return std::nullopt;
        return *b - *a;
    }
    // The lines that arrived within [from, to].
    QStringList linesWithin(double from, double to) const {
        QStringList out;
        for (const auto &[ms, line] : m_lines)
            if (ms >= from && ms <= to) out << QStringLiteral("%1 ms  %2").arg(ms - from, 0, 'f', 1).arg(line);
        return out;
    }
    // The last line before ms, which names the step that was running then.
    QString lineBefore(double ms) const {
        QString last = QStringLiteral("(start of the runner)");
        for (const auto &[at, line] : m_lines)
            if (at <= ms) last = line;
        return last;
    }

private:
    const QElapsedTimer &m_clock;
    int m_sink;
    std::vector<std::pair<double, QString>> m_lines;
    std::vector<double> m_cpu; // this thread's CPU time at each line
};

// Ticks on every event-loop turn; the longest gap between two ticks (or from start to the first), in
// wall time and in this thread's CPU time: on a busy machine the wall time of a step also holds the
// time other processes had the core, its CPU time only the step's own work.
class BlockProbe {
public:
    explicit BlockProbe(const QElapsedTimer &clock) : m_clock(clock) {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        m_last = msSince(m_clock);
        m_lastCpu = threadCpuMs();
        m_timer.start();
    }
    void stop() {
        tick();
        m_timer.stop();
    }
    double longest() const { return m_longest; }
    double longestStart() const { return m_longestEnd - m_longest; }
    double longestEnd() const { return m_longestEnd; }
    double longestCpu() const { return m_longestCpu; }
    double cpuOfLongest() const { return m_cpuOfLongest; }

private:
    void tick() {
        const double now = msSince(m_clock), cpu = threadCpuMs();
        if (now - m_last > m_longest) {
            m_longest = now - m_last;
            m_longestEnd = now;
            m_cpuOfLongest = cpu - m_lastCpu;
        }
        m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
        m_last = now;
        m_lastCpu = cpu;
    }
    const QElapsedTimer &m_clock;
    QTimer m_timer;
    double m_last = 0, m_lastCpu = 0, m_longest = 0, m_longestEnd = 0, m_longestCpu = 0, m_cpuOfLongest = 0;
};

QString html(int lesson, const QString &subject, int day, int part) {
    // About 2 KB of markup that differs from lesson to lesson, as the server's pages do.
    QString text = QStringLiteral("<h2>%1</h2>\n<h3>Day %2, part %3</h3>\n").arg(subject).arg(day).arg(part);
    int sentence = 0;
    while (text.size() < 1950) {
        ++sentence;
        text += QStringLiteral("<p>Paragraph %1 of lesson %2 explains the idea step by step, with an example "
                               "worked out in full and a short exercise at the end (%3).</p>\n")
                    .arg(sentence)
                    .arg(lesson)
                    .arg((lesson * 7919 + sentence * 104729) % 100000);
    }
    return text;
}

// The learner's term: lessons in download order (day by day), each with its own change time, so the
// newest kRolledBack lessons are the last ones written.
void fillDatabase(TestContext &ctx) {
    DatabaseHelper &helper = ctx->database();
    QVariantMap user{{"user_id", kUserId},
                     {"username", "bench.learner"},
                     {"first_name", "Bench"},
                     {"last_name", "Learner"},
                     {"studentgrade", kGrade},
                     {"role", "student"},
                     {"preferredlanguage", "English"}};
    for (int slot = 0; slot < kSubjectCount; ++slot)
        user.insert(QStringLiteral("subject%1").arg(slot + 1), QString::fromUtf8(kSubjects[slot]));
    helper.insertZuvUser(user);

    SQLite::Database &db = helper.database();
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(
        db, "INSERT INTO lessonslocal (daynr, startdate, lessonpartnr, enddate, lessonsubject, html, lessonpartid, "
            "lessonstatus, lessonquestion, optiontexta, optiontextb, optiontextc, optiontextd, correctanswer, "
            "amountoflessonparts, studentgrade, timerequired, idonserver, userid, pagetype, syncfilterdate, "
            "user_can_print, pagenr, chapter_number, chapter_name, sub_chapter_number, sub_chapter_name, "
            "section_number, section_name, subsection_number, subsection_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const int groups = kDays * kSubjectCount;
    const int longerGroups = kLessons - (kLessons / groups) * groups; // these get one part more
    const QDate firstDay(2026, 1, 12);
    int lesson = 0, group = 0;
    for (int day = 1; day <= kDays; ++day) {
        const QString date = firstDay.addDays(day - 1).toString(Qt::ISODate);
        const int chapter = (day - 1) / 10 + 1;
        const int subChapter = (day - 1) % 10 / 2 + 1;
        for (int s = 0; s < kSubjectCount; ++s, ++group) {
            const QString subject = QString::fromUtf8(kSubjects[s]);
            const int parts = kLessons / groups + (group < longerGroups ? 1 : 0);
            for (int part = 1; part <= parts; ++part) {
                ++lesson;
                const bool question = part > parts - kQuestionsPerDay;
                const int section = (part - 1) / 5 + 1;
                int i = 0;
                auto bind = [&](const QVariant &value) {
                    ++i;
                    if (value.isNull())
                        insert.bind(i);
                    else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
                        insert.bind(i, int64_t(value.toLongLong()));
                    else
                        insert.bind(i, value.toString().toStdString());
                };
                bind(day);
                bind(date);
                bind(part);
                bind(date);
                bind(subject);
                bind(html(lesson, subject, day, part));
                bind(QStringLiteral("G10-S%1-d%2-p%3").arg(s + 1).arg(day).arg(part));
                bind(QStringLiteral("open"));
                bind(question ? QVariant(QStringLiteral("Which statement about part %1 is true?").arg(part))
                              : QVariant());
                for (const char *option : {"First", "Second", "Third", "Fourth"})
                    bind(question ? QVariant(QStringLiteral("%1 answer").arg(QLatin1String(option))) : QVariant());
                bind(question ? QVariant(QStringLiteral("B")) : QVariant());
                bind(parts);
                bind(kGrade);
                bind(question ? 2 : 15);
                bind(100000 + lesson);
                bind(kUserId);
                bind(question ? QStringLiteral("mcq") : QStringLiteral("lesson"));
                bind(kFirstStamp + lesson);
                bind(question ? 0 : 1);
                bind((day - 1) * 20 + part);
                bind(chapter);
                bind(QStringLiteral("Chapter %1: %2 foundations").arg(chapter).arg(subject));
                bind(subChapter);
                bind(QStringLiteral("Topic %1.%2").arg(chapter).arg(subChapter));
                bind(section);
                bind(QStringLiteral("Section %1.%2.%3").arg(chapter).arg(subChapter).arg(section));
                bind((part - 1) % 5 + 1);
                bind(QStringLiteral("Key idea %1").arg((part - 1) % 5 + 1));
                insert.exec();
                insert.reset();
            }
        }
    }
    transaction.commit();

    ctx->userProvider().setUser(helper.getZuvUserMap(kUserId), QStringLiteral("bench-token"));
}

qint64 count(DatabaseHelper &helper, const char *sql) { return helper.database().execAndGet(sql).getInt64(); }

// The day tasks as (day, subject, grade, end date, parts, status, sync status), sorted.
QStringList dayTaskKeys(DatabaseHelper &helper) {
    SQLite::Statement query(
        helper.database(), "SELECT userid, activitiesday, lessonssubject, studentgrade, lessonsenddate, amountofparts, "
                           "activitystatus, sync_status FROM useractivities");
    QStringList keys;
    while (query.executeStep()) {
        QStringList values;
        for (int c = 0; c < query.getColumnCount(); ++c)
            values << QString::fromStdString(query.getColumn(c).getString());
        keys << values.join('|');
    }
    keys.sort();
    return keys;
}

// The bare baseline: every day task rebuilt by one statement. Its rows must equal the stage's.
struct Timing {
    double wall = 0, cpu = 0;
};
Timing oneStatementDayTasks(DatabaseHelper &helper, const QElapsedTimer &clock) {
    SQLite::Database &db = helper.database();
    const double start = msSince(clock), startCpu = threadCpuMs();
    SQLite::Statement insert(
        db, "INSERT INTO useractivities (userid, activitiesday, studentgrade, activitystatus, lessonsenddate, "
            "lessonssubject, amountofparts, sync_status) "
            "SELECT l.userid, CAST(l.daynr AS TEXT), l.studentgrade, '0', l.enddate, l.lessonsubject, "
            "l.amountoflessonparts, 'pending_creation' FROM lessonslocal l "
            "WHERE l.userid = ?1 AND l.studentgrade = ?2 AND l.daynr IS NOT NULL AND l.lessonsubject IS NOT NULL "
            "AND l.enddate IS NOT NULL AND l.amountoflessonparts IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
            "useractivities u WHERE u.userid = ?1 AND u.activitiesday = CAST(l.daynr AS TEXT) AND u.lessonssubject = "
            "l.lessonsubject AND u.studentgrade = l.studentgrade) "
            "GROUP BY l.daynr, l.lessonsubject, l.studentgrade");
    insert.bind(1, int64_t(kUserId));
    insert.bind(2, kGrade.toStdString());
    insert.exec();
    return {msSince(clock) - start, threadCpuMs() - startCpu};
}

struct Sample {
    double total = 0;
    std::optional<double> dayTasks, booksIndex, dayTracker, stagesOnly;
    std::optional<double> dayTasksCpu;
    double baseline = 0, baselineCpu = 0;
    double rollback = 0;
    std::optional<double> rollbackStage, rollbackStageCpu;
};

struct Block {
    double ms = 0, cpuOfIt = 0, longestCpu = 0;
    QString what;
    QStringList during;
};

struct Outcome {
    bool ok = true;
    QStringList problems;
    void check(bool condition, const QString &problem) {
        if (condition) return;
        ok = false;
        problems << problem;
    }
};

// Runs the silent runner over the current marker, with the probe ticking; the longest block goes to
// block when it beats the one held.
bool runRepair(TestContext &ctx, BenchPage &page, const QElapsedTimer &clock, const Timeline &timeline, double &elapsed,
               Block &block, const QString &phase) {
    BlockProbe probe(clock);
    const double start = msSince(clock);
    probe.start();
    const bool ok = await(runSilentRecovery(ctx.context(), StillShown(page), kUserId, ctx->userProvider()));
    probe.stop();
    elapsed = msSince(clock) - start;
    block.longestCpu = std::max(block.longestCpu, probe.longestCpu());
    if (probe.longest() > block.ms) {
        block.ms = probe.longest();
        block.cpuOfIt = probe.cpuOfLongest();
        block.what = phase + QStringLiteral(", after \"") + timeline.lineBefore(probe.longestStart()) + "\"";
        block.during = timeline.linesWithin(probe.longestStart(), probe.longestEnd());
    }
    return ok;
}

// The store calls the stages make, each timed alone on the same data (one call is one step of the UI
// thread unless a stage splits it): wall and CPU milliseconds by name, in first-seen order.
std::vector<std::pair<QString, std::vector<Timing>>> g_pieces;

template <typename F> auto timed(const QString &name, F &&call) {
    QElapsedTimer wall;
    wall.start();
    const double cpu = threadCpuMs();
    auto finish = [&] {
        const Timing t{double(wall.nsecsElapsed()) / 1e6, threadCpuMs() - cpu};
        auto it = std::find_if(g_pieces.begin(), g_pieces.end(), [&](const auto &p) { return p.first == name; });
        if (it == g_pieces.end()) it = g_pieces.insert(g_pieces.end(), {name, {}});
        it->second.push_back(t);
    };
    if constexpr (std::is_void_v<decltype(call())>) {
        call();
        finish();
    } else {
        auto result = call();
        finish();
        return result;
    }
}

// After the rebuild: the index and the tracker are there again, so the calls meet the data as the
// stages do on a repeated repair.
void timePieces(DatabaseHelper &helper) {
    const QList<QVariantMap> lessons = timed("getAllLessonsForUserGrade (every column)",
                                             [&] { return helper.getAllLessonsForUserGrade(kUserId, kGrade); });
    timed("getUserActivityByKey (one call)", [&] {
        return helper.getUserActivityByKey(kUserId, QStringLiteral("90"), QString::fromUtf8(kSubjects[2]), kGrade);
    });
    const QList<QVariantMap> rows =
        timed("getAllLessonsForBookIndexing", [&] { return helper.getAllLessonsForBookIndexing(); });
    QList<QVariantMap> entries;
    timed("building the books index entries", [&] {
        for (const QVariantMap &row : rows) {
            if (row.value("chapter_name").toString().isEmpty() || row.value("studentgrade").toString().isEmpty() ||
                row.value("lessonsubject").toString().isEmpty() || row.value("lessonpartid").toString().isEmpty())
                continue;
            QVariantMap entry;
            for (const char *key : {"lessonpartnr", "lessonsubject", "chapter_number", "chapter_name",
                                    "sub_chapter_number", "sub_chapter_name", "section_number", "section_name",
                                    "subsection_number", "subsection_name", "lessonpartid"})
                entry.insert(QLatin1String(key), row.value(QLatin1String(key)));
            entry.insert(QStringLiteral("student_grade"), row.value("studentgrade"));
            entries << entry;
        }
    });
    timed("clearAllBooksIndex", [&] { return helper.clearAllBooksIndex(); });
    timed("batchInsertBooksIndex", [&] { helper.batchInsertBooksIndex(entries); });
    const DayTrackerValues values = timed("calculateDayTrackerValuesFromUserActivities", [&] {
        return helper.calculateDayTrackerValuesFromUserActivities(kUserId, kGrade);
    });
    timed("upsertDayTrackerForUser",
          [&] { helper.upsertDayTrackerForUser(values.activeDay, values.endDate, values.totalLessonDays, kUserId); });
}

// --keep-file PATH: a copy of the first run's filled database, to look at its query plans by hand.
QString g_keepFile;

Sample runOnce(int run, Block &rebuildBlock, Block &rollbackBlock, Outcome &outcome) {
    TestContext ctx;
    ctx->dialogs().setScriptedAnswerer([&outcome](const DialogSpec &spec) {
        outcome.check(false, "the runner showed a dialog: " + spec.title + " / " + spec.body);
        return QStringLiteral("ok");
    });
    auto page = makePage<BenchPage>(ctx.context());
    ctx->navigator().push(page);
    fillDatabase(ctx);
    DatabaseHelper &helper = ctx->database();
    if (run == 1 && !g_keepFile.isEmpty()) {
        QFile::remove(g_keepFile);
        SQLite::Statement copy(helper.database(), "VACUUM INTO ?");
        copy.bind(1, g_keepFile.toStdString());
        copy.exec();
    }
    const QString tag = QStringLiteral("run %1: ").arg(run);
    outcome.check(count(helper, "SELECT COUNT(*) FROM lessonslocal") == kLessons, tag + "lessons not written");
    // Read every lesson once, so neither the baseline nor the stage pays for a cold page cache.
    count(helper, "SELECT SUM(LENGTH(html)) FROM lessonslocal");

    QElapsedTimer clock;
    clock.start();
    Sample sample;

    // The baseline first, on the same lessons; its rows are kept to compare, then removed.
    const Timing before = oneStatementDayTasks(helper, clock);
    const QStringList expected = dayTaskKeys(helper);
    helper.database().exec("DELETE FROM useractivities");
    outcome.check(expected.size() == kDays * kSubjectCount,
                  tag + "the baseline made " + QString::number(expected.size()) + " day tasks");

    {
        Timeline timeline(clock);
        helper.upsertSyncRecovery(QStringLiteral("daytask_creation_page"));
        const bool ok = runRepair(ctx, *page, clock, timeline, sample.total, rebuildBlock,
                                  QStringLiteral("rebuild from daytask_creation_page"));
        outcome.check(ok, tag + "the rebuild failed");
        sample.dayTasks = timeline.between("Recreating daytasks", "sync_recovery updated to books_indexes_page");
        sample.dayTasksCpu = timeline.cpuBetween("Recreating daytasks", "sync_recovery updated to books_indexes_page");
        sample.booksIndex =
            timeline.between("Recreating books index", "sync_recovery updated to daytracker_processing_page");
        sample.dayTracker =
            timeline.between("Recalculating daytracker", "sync_recovery table cleared - recovery complete");
        sample.stagesOnly = timeline.between("Recreating daytasks", "sync_recovery table cleared - recovery complete");
    }
    const QStringList made = dayTaskKeys(helper);
    outcome.check(made == expected, tag + "the day-task stage made " + QString::number(made.size()) +
                                        " day tasks, not the baseline's " + QString::number(expected.size()));
    outcome.check(count(helper, "SELECT COUNT(*) FROM useractivities_safe_sync") == 0, tag + "staging not emptied");
    outcome.check(count(helper, "SELECT COUNT(*) FROM books_index") > 0, tag + "the books index is empty");
    outcome.check(count(helper, "SELECT COUNT(*) FROM DayTracker WHERE UserID = 4242") == 1, tag + "no day tracker");
    outcome.check(!helper.getSyncRecovery(), tag + "the marker is left after the rebuild");

    // The baseline once more after the stage, on the file as the stage left it; the faster of the two
    // counts, so the drift of a busy machine never flatters the stage.
    helper.database().exec("DELETE FROM useractivities");
    const Timing after = oneStatementDayTasks(helper, clock);
    sample.baseline = std::min(before.wall, after.wall);
    sample.baselineCpu = std::min(before.cpu, after.cpu);

    timePieces(helper);

    {
        Timeline timeline(clock);
        const qint64 cursor = kFirstStamp + kLessons - kRolledBack;
        ctx->syncInfoProvider().upsertSyncTrack({SyncInfoProvider::kLessonsSync, QString::number(cursor)});
        helper.upsertSyncRecovery(QStringLiteral("lessons_sync_page"));
        const bool ok = runRepair(ctx, *page, clock, timeline, sample.rollback, rollbackBlock,
                                  QStringLiteral("rollback from lessons_sync_page"));
        outcome.check(ok, tag + "the rollback failed");
        sample.rollbackStage = timeline.between("Rolling back lessons", "sync_recovery updated to re_sync for lessons");
        sample.rollbackStageCpu =
            timeline.cpuBetween("Rolling back lessons", "sync_recovery updated to re_sync for lessons");
    }
    const qint64 left = count(helper, "SELECT COUNT(*) FROM lessonslocal");
    outcome.check(left == kLessons - kRolledBack,
                  tag + "the rollback left " + QString::number(left) + " of " + QString::number(kLessons));
    const auto marker = helper.getSyncRecovery();
    outcome.check(marker && marker->value("page_name").toString() == "re_sync", tag + "the marker is not re_sync");

    ctx->navigator().clear();
    return sample;
}

void printBlock(const char *name, const Block &block) {
    std::printf("Longest UI-thread block by one step in the %s, over all runs: %.1f ms wall, of which %.1f ms CPU of "
                "this thread (target <= 50 ms); longest in CPU time alone: %.1f ms\n",
                name, block.ms, block.cpuOfIt, block.longestCpu);
    std::printf("  in the %s\n", qPrintable(block.what));
    for (const QString &line : block.during)
        std::printf("    %s\n", qPrintable(line));
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printRow(const char *name, const std::vector<Sample> &samples, std::optional<double> Sample::*member) {
    std::vector<double> values;
    for (const Sample &s : samples)
        if (s.*member) values.push_back(*(s.*member));
    if (values.size() != samples.size()) {
        std::printf("  %-44s %10s   (the runner logged no such stage)\n", name, "n/a");
        return;
    }
    std::printf("  %-44s %10.1f ms  (min %.1f, max %.1f)\n", name, median(values),
                *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
}

void printRow(const char *name, const std::vector<Sample> &samples, double Sample::*member) {
    std::vector<double> values;
    for (const Sample &s : samples)
        values.push_back(s.*member);
    std::printf("  %-44s %10.1f ms  (min %.1f, max %.1f)\n", name, median(values),
                *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int runs = 5;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf("--runs"); i >= 0 && i + 1 < args.size()) runs = args[i + 1].toInt();
    if (runs < 1) runs = 1;
    if (const qsizetype i = args.indexOf("--keep-file"); i >= 0 && i + 1 < args.size()) g_keepFile = args[i + 1];

    std::vector<Sample> samples;
    Block rebuildBlock, rollbackBlock;
    Outcome outcome;
    for (int run = 1; run <= runs; ++run) {
        std::fprintf(stderr, "--- recovery bench: run %d of %d\n", run, runs);
        samples.push_back(runOnce(run, rebuildBlock, rollbackBlock, outcome));
    }

    std::vector<double> ratios, cpuRatios;
    for (const Sample &s : samples) {
        if (s.dayTasks) ratios.push_back(*s.dayTasks / s.baseline);
        if (s.dayTasksCpu) cpuRatios.push_back(*s.dayTasksCpu / s.baselineCpu);
    }

    std::printf("\nRecovery on %d lessons (%d days, %d subjects, 18-19 parts per day and subject, ~2 KB html each), "
                "WAL, %d runs, medians:\n",
                kLessons, kDays, kSubjectCount, runs);
    std::printf("Rebuild from \"daytask_creation_page\" (silent runner):\n");
    printRow("whole runner (stages and event marking)", samples, &Sample::total);
    printRow("stages, first to last log line", samples, &Sample::stagesOnly);
    printRow("day tasks", samples, &Sample::dayTasks);
    printRow("books index", samples, &Sample::booksIndex);
    printRow("day tracker", samples, &Sample::dayTracker);
    printRow("one-statement day-task rebuild (baseline)", samples, &Sample::baseline);
    if (ratios.size() == samples.size()) {
        QStringList each;
        for (double r : ratios)
            each << QString::number(r, 'f', 2);
        std::printf("  %-44s %10.2fx  (per run %s; target <= 2x)\n", "day-task stage / baseline", median(ratios),
                    qPrintable(each.join(", ")));
        std::printf("  %-44s %10.2fx  (this thread's CPU time: stage %.1f ms, baseline %.1f ms)\n",
                    "the same in CPU time", median(cpuRatios), median([&] {
                        std::vector<double> v;
                        for (const Sample &s : samples)
                            v.push_back(*s.dayTasksCpu);
                        return v;
                    }()),
                    median([&] {
                        std::vector<double> v;
                        for (const Sample &s : samples)
                            v.push_back(s.baselineCpu);
                        return v;
                    }()));
    } else {
        std::printf("  %-44s %10s\n", "day-task stage / baseline", "n/a");
    }
    std::printf("Rollback from \"lessons_sync_page\" of the newest %d lessons (silent runner):\n", kRolledBack);
    printRow("whole runner (stage and event marking)", samples, &Sample::rollback);
    printRow("rollback stage", samples, &Sample::rollbackStage);
    printRow("rollback stage, this thread's CPU time", samples, &Sample::rollbackStageCpu);
    std::printf("Store calls the stages make, each timed alone after the rebuild (median wall / CPU ms):\n");
    for (const auto &[name, timings] : g_pieces) {
        std::vector<double> wall, cpu;
        for (const Timing &t : timings) {
            wall.push_back(t.wall);
            cpu.push_back(t.cpu);
        }
        std::printf("  %-44s %10.1f ms / %.1f ms\n", qPrintable(name), median(wall), median(cpu));
    }
    printBlock("rebuild", rebuildBlock);
    printBlock("rollback", rollbackBlock);
    if (outcome.ok) {
        std::printf("Checks: the stage's day tasks equal the baseline's, index and tracker rebuilt, marker gone; "
                    "rollback left %d lessons and \"re_sync\".\n",
                    kLessons - kRolledBack);
    } else {
        std::printf("CHECKS FAILED:\n");
        for (const QString &p : outcome.problems)
            std::printf("  %s\n", qPrintable(p));
    }
    return outcome.ok ? 0 : 1;
}
