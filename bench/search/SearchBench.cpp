// The reader's full-text search over a learner's full term: 20 000 lesson pages of about 300 words
// each, stored through batchUpsertLessons in pages of 100 as the download stores them, into a real
// database file in WAL mode.
//
// Measured in the same process:
//   - storing: the 20 000 pages with the index (html stripped, text written, the triggers filling the
//     index), without the index (the text table's triggers dropped), without the text (its inserts
//     ignored by a trigger, so only the stripping is left), and the stripping alone;
//   - searching: searchLessonPages returning its first 20 results, ranked, with snippets, for a common
//     word, a rare word and two words, alternating with two baselines on the same query: the bare
//     count of the FTS match, and the index's own top 20 with snippets (no join, no scope);
//     The search's median in this thread's CPU time is printed beside its median on the clock. Then the
//     same searches after mergeSearchIndex has merged the index down to one segment.
//   - the upgrade of a version-1 file holding those pages, and the wipe.
// The words follow a Zipf law over a vocabulary of 30 000, so a common word is on most pages.
//
//   bench/run.sh search [--pages N] [--runs N] [--config SQL] [--keep FILE] [--search-only FILE]
// --keep copies the indexed file to FILE; --search-only measures only the search, on a copy of such a
// file (with --dump TEXT: prints that search's results instead).
// Figures go to stdout; the program's own log lines to stderr.
#include "data/DatabaseHelper.h"
#include "data/HtmlText.h"
#include "data/Lesson.h"
#include "foundation/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

const QString kGrade = QStringLiteral("10");
constexpr double kTargetMs = 5.0;

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// This thread's CPU time: on a shared machine it drifts less than the time on the clock.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(std::ceil(p * double(values.size()))) - 1);
    return values[p == 0.5 ? (values.size() - 1) / 2 : at];
}

// A vocabulary of made-up words from syllables, with real words at chosen ranks, and a Zipf sampler.
class Vocabulary {
public:
    explicit Vocabulary(int size) {
        static const char *const kFirst[] = {"the", "and",  "of",   "to",   "is",     "in",      "a",
                                             "for", "that", "with", "are",  "as",     "on",      "this",
                                             "by",  "be",   "we",   "it",   "from",   "water",   "each",
                                             "can", "or",   "an",   "more", "energy", "between", "how"};
        std::mt19937 random(17);
        static const char *const kSyllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "te", "vi", "do", "pe",
                                                 "gu", "ba", "zo", "fi", "ha", "je", "ku", "ma", "no", "ri",
                                                 "st", "tr", "el", "an", "or", "is", "um", "ek", "ol", "ar"};
        for (const char *w : kFirst)
            m_words << QString::fromLatin1(w);
        QSet<QString> seen(m_words.begin(), m_words.end());
        while (m_words.size() < size) {
            QString w;
            const int n = 2 + int(random() % 3);
            for (int i = 0; i < n; ++i)
                w += QString::fromLatin1(kSyllables[random() % std::size(kSyllables)]);
            if (!seen.contains(w)) {
                seen.insert(w);
                m_words << w;
            }
        }
        double sum = 0;
        for (int r = 1; r <= size; ++r)
            m_cumulative.push_back(sum += 1.0 / std::pow(double(r), 1.07));
    }
    const QString &at(int rank) const { return m_words[rank]; }
    template <typename Random> const QString &sample(Random &random) const {
        std::uniform_real_distribution<double> u(0, m_cumulative.back());
        const auto it = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), u(random));
        return m_words[int(it - m_cumulative.begin())];
    }

private:
    QStringList m_words;
    std::vector<double> m_cumulative;
};

QList<Lesson> makeLessons(const Vocabulary &words, int count) {
    static const char *const kSubjects[] = {"Mathematics", "Physical Sciences", "Life Sciences", "Geography",
                                            "English",     "Afrikaans",         "Accounting"};
    std::mt19937 random(42);
    QList<Lesson> lessons;
    lessons.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString subject = QString::fromLatin1(kSubjects[i % std::size(kSubjects)]);
        const int index = i / int(std::size(kSubjects)), day = index / 20 + 1, part = index % 20 + 1;
        const int chapter = (day - 1) / 10 + 1;
        Lesson l;
        l.idonserver = 100000 + i;
        l.userid = 4242;
        l.studentgrade = kGrade;
        l.lessonsubject = subject;
        l.daynr = day;
        l.lessonpartnr = part;
        l.pagetype = QStringLiteral("lesson");
        l.syncfilterdate = 1700000000 + i;
        l.chapterNumber = chapter;
        l.chapterName =
            QStringLiteral("Chapter %1: %2 %3").arg(chapter).arg(words.sample(random), words.sample(random));
        l.sectionName = QStringLiteral("Section %1").arg((part - 1) / 5 + 1);
        QString html = QStringLiteral("<h2>%1</h2>\n<h3>Day %2, part %3: %4 &amp; %5</h3>\n")
                           .arg(subject)
                           .arg(day)
                           .arg(part)
                           .arg(words.sample(random), words.sample(random));
        int written = 0;
        while (written < 300) {
            html += QStringLiteral("<p>");
            const int sentence = 20 + int(random() % 20);
            for (int w = 0; w < sentence && written < 300; ++w, ++written) {
                const QString &word = words.sample(random);
                if (w % 11 == 3)
                    html += QStringLiteral("<b>") + word + QStringLiteral("</b> ");
                else
                    html += word + ' ';
            }
            html += QStringLiteral("&ndash; r&eacute;sum&eacute;.</p>\n");
        }
        l.html = html;
        lessons << l;
    }
    return lessons;
}

// Stores the lessons in pages of 100, as the download does; the milliseconds taken.
// The CPU time of the last store(), and its longest batch on the clock.
double g_storeCpuMs = 0, g_longestBatchMs = 0;

double store(DatabaseHelper &helper, const QList<Lesson> &lessons) {
    QElapsedTimer t;
    t.start();
    const double cpu = threadCpuMs();
    g_longestBatchMs = 0;
    for (qsizetype i = 0; i < lessons.size(); i += 100) {
        QElapsedTimer batch;
        batch.start();
        helper.batchUpsertLessons(lessons.mid(i, 100));
        g_longestBatchMs = std::max(g_longestBatchMs, msSince(batch));
    }
    g_storeCpuMs = threadCpuMs() - cpu;
    return msSince(t);
}

QString g_config; // --config SQL: run on each file before storing (e.g. the index's merge settings)

double storeInto(const QString &path, const QList<Lesson> &lessons, const char *prepare) {
    SystemClock clock;
    DatabaseHelper helper(path, clock);
    if (!g_config.isEmpty()) helper.database().exec(g_config.toStdString());
    if (prepare) helper.database().exec(prepare);
    return store(helper, lessons);
}

const char *const kDropIndexTriggers =
    "DROP TRIGGER lesson_text_ai; DROP TRIGGER lesson_text_ad; DROP TRIGGER lesson_text_au;";
const char *const kIgnoreText = "DROP TRIGGER lesson_text_ai; DROP TRIGGER lesson_text_ad; DROP TRIGGER "
                                "lesson_text_au; CREATE TRIGGER ignore_text BEFORE INSERT ON lesson_text BEGIN "
                                "SELECT RAISE(IGNORE); END;";

// How many segments the index is made of (each query looks each word up in every one): read from the
// index's structure record, after its 4-byte cookie: the number of levels, then of segments.
QString segmentsOf(const QString &path) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db, "SELECT block FROM lesson_search_data WHERE id = 10");
    if (!query.executeStep()) return QStringLiteral("no index");
    const auto *data = static_cast<const unsigned char *>(query.getColumn(0).getBlob());
    const int size = query.getColumn(0).getBytes();
    int at = 4;
    const auto varint = [&] {
        quint64 value = 0;
        for (int i = 0; i < 9 && at < size; ++i) {
            const unsigned char c = data[at++];
            if (i == 8) return (value << 8) | c;
            value = (value << 7) | (c & 0x7f);
            if (!(c & 0x80)) break;
        }
        return value;
    };
    const quint64 levels = varint();
    const quint64 segments = varint();
    return QStringLiteral("%1 segments on %2 levels").arg(segments).arg(levels);
}

struct Timing {
    std::vector<double> search, count, bare, searchCpu;
    int hits = 0;
    qint64 matches = 0;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&args](const char *name, int fallback) {
        const qsizetype i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
    };
    const int pages = std::max(100, option("--pages", 20000));
    const int runs = std::max(5, option("--runs", 200));
    if (const qsizetype i = args.indexOf("--config"); i >= 0 && i + 1 < args.size()) g_config = args[i + 1];

    QTemporaryDir dir;
    const Vocabulary words(30000);
    QElapsedTimer t;
    t.start();
    const QList<Lesson> lessons = makeLessons(words, pages);
    std::fprintf(stderr, "--- search bench: %d pages made in %.0f ms\n", pages, msSince(t));
    qint64 htmlBytes = 0;
    for (const Lesson &l : lessons)
        htmlBytes += l.html->toUtf8().size();

    // Storing, each variant into a fresh file; or only the search, on a copy of a file kept before.
    const QString path = dir.filePath("your_app_database.db");
    QString searchOnly;
    if (const qsizetype i = args.indexOf("--search-only"); i >= 0 && i + 1 < args.size()) searchOnly = args[i + 1];
    double stripMs = 0, noTextMs = 0, noIndexMs = 0, fullMs = 0, noTextCpuMs = 0, noIndexCpuMs = 0, fullCpuMs = 0,
           fullLongestMs = 0;
    QString segments;
    if (!searchOnly.isEmpty()) {
        if (!QFile::copy(searchOnly, path)) return 1;
    } else {
        t.restart();
        for (const Lesson &l : lessons) {
            const PageText text = lessonPageText(*l.html);
            if (text.body.isEmpty()) return 1;
        }
        stripMs = msSince(t);
        noTextMs = storeInto(dir.filePath("notext.db"), lessons, kIgnoreText);
        noTextCpuMs = g_storeCpuMs;
        noIndexMs = storeInto(dir.filePath("noindex.db"), lessons, kDropIndexTriggers);
        noIndexCpuMs = g_storeCpuMs;
        fullMs = storeInto(path, lessons, nullptr);
        fullCpuMs = g_storeCpuMs;
        fullLongestMs = g_longestBatchMs;
        segments = segmentsOf(path);
        if (args.contains("--store-only")) {
            std::printf(
                "Storing %d pages in batches of 100, ms on the clock (CPU): with the index %.0f (%.0f), without "
                "%.0f (%.0f): the FTS index %.0f (%.0f); longest batch %.0f; %s\n",
                pages, fullMs, fullCpuMs, noIndexMs, noIndexCpuMs, fullMs - noIndexMs, fullCpuMs - noIndexCpuMs,
                fullLongestMs, qPrintable(segments));
            return 0;
        }
        if (const qsizetype i = args.indexOf("--keep"); i >= 0 && i + 1 < args.size()) {
            QFile::remove(args[i + 1]);
            QFile::copy(path, args[i + 1]); // the indexed file, for looking at it with other tools
        }
    }

    SystemClock clock;
    bool met = true;
    if (const qsizetype i = args.indexOf("--dump"); i >= 0 && i + 1 < args.size()) {
        // The results of one search, to compare them with another build's.
        DatabaseHelper helper(path, clock);
        for (const auto &hit : helper.searchLessonPages({kGrade, QStringLiteral("English")}, args[i + 1], 20))
            std::printf("%lld\t%s\n", hit.entry.idOnServer, qPrintable(hit.snippet));
        return 0;
    }
    {
        DatabaseHelper helper(path, clock);
        SQLite::Database &db = helper.database();
        const DatabaseHelper::ReaderScope scope{kGrade, QStringLiteral("English")};
        SQLite::Statement count(db, "SELECT COUNT(*) FROM lesson_search WHERE lesson_search MATCH ?");
        SQLite::Statement bare(db, "SELECT rowid, snippet(lesson_search, 1, char(2), char(3), '…', 12) FROM "
                                   "lesson_search WHERE lesson_search MATCH ? ORDER BY rank LIMIT 20");

        const struct {
            const char *what;
            QString typed;
        } queries[] = {
            {"common word", words.at(19)},
            {"rare word", words.at(15000)},
            {"two words", words.at(150) + ' ' + words.at(300)},
            {"two words, the last typed half", words.at(150) + ' ' + words.at(300).left(3)},
        };
        std::vector<Timing> timings(std::size(queries));
        for (int run = -5; run < runs; ++run) {
            for (std::size_t q = 0; q < std::size(queries); ++q) {
                Timing &timing = timings[q];
                const std::string match = DatabaseHelper::searchQueryFor(queries[q].typed).toStdString();
                // Alternating order, so neither side always meets a warmer cache.
                for (int side = 0; side < 3; ++side) {
                    const int which = ((side + run) % 3 + 3) % 3;
                    QElapsedTimer s;
                    s.start();
                    const double cpu = threadCpuMs();
                    if (which == 0) {
                        const auto hits = helper.searchLessonPages(scope, queries[q].typed, 20);
                        timing.hits = int(hits.size());
                        if (run >= 0) timing.search.push_back(msSince(s));
                        if (run >= 0) timing.searchCpu.push_back(threadCpuMs() - cpu);
                    } else if (which == 1) {
                        count.bind(1, match);
                        count.executeStep();
                        timing.matches = count.getColumn(0).getInt64();
                        count.reset();
                        if (run >= 0) timing.count.push_back(msSince(s));
                    } else {
                        bare.bind(1, match);
                        int n = 0;
                        while (bare.executeStep())
                            ++n;
                        bare.reset();
                        if (run >= 0) timing.bare.push_back(msSince(s));
                    }
                }
            }
        }

        std::printf("\nSearch over %d lesson pages of ~300 words (%.1f MB of html), first 20 results ranked with "
                    "snippets, %d runs each, in ms:\n",
                    pages, double(htmlBytes) / 1e6, runs);
        std::printf("  %-34s %8s %10s %8s %7s %8s | %-22s | %-22s\n", "query", "pages", "median", "p90", "target",
                    "CPU med", "baseline: MATCH count", "baseline: FTS top 20");
        for (std::size_t q = 0; q < std::size(queries); ++q) {
            const Timing &timing = timings[q];
            const double median = percentile(timing.search, 0.5);
            met = met && median <= kTargetMs;
            std::printf("  %-34s %8lld %10.2f %8.2f %7s %8.2f | %8.2f (p90 %7.2f) | %8.2f (p90 %7.2f)   \"%s\", %d "
                        "results\n",
                        queries[q].what, timing.matches, median, percentile(timing.search, 0.9),
                        median <= kTargetMs ? "<= 5" : "OVER", percentile(timing.searchCpu, 0.5),
                        percentile(timing.count, 0.5), percentile(timing.count, 0.9), percentile(timing.bare, 0.5),
                        percentile(timing.bare, 0.9), qPrintable(queries[q].typed), timing.hits);
        }

        // The same searches once mergeSearchIndex has brought the index down to one segment, as a
        // download's end may (steps of 64 pages, as between events).
        QElapsedTimer m;
        m.start();
        int steps = 0;
        double longestStep = 0;
        for (bool more = true; more; ++steps) {
            QElapsedTimer step;
            step.start();
            more = helper.mergeSearchIndex(64);
            longestStep = std::max(longestStep, msSince(step));
        }
        const double mergeMs = msSince(m);
        std::printf("\nMerged down to one segment in %d steps of 64 pages: %.0f ms in all, the longest step %.1f ms "
                    "(index now: %s); then, median (CPU) of %d runs each:\n",
                    steps, mergeMs, longestStep, qPrintable(segmentsOf(path)), runs / 2);
        for (std::size_t q = 0; q < std::size(queries); ++q) {
            std::vector<double> wall, cpu;
            for (int run = -5; run < runs / 2; ++run) {
                QElapsedTimer s;
                s.start();
                const double c = threadCpuMs();
                helper.searchLessonPages(scope, queries[q].typed, 20);
                if (run >= 0) wall.push_back(msSince(s)), cpu.push_back(threadCpuMs() - c);
            }
            std::printf("  %-34s %8.2f (%.2f)\n", queries[q].what, percentile(wall, 0.5), percentile(cpu, 0.5));
        }
    }

    if (!searchOnly.isEmpty()) return met ? 0 : 1;
    std::printf("\nStoring the %d pages through batchUpsertLessons in batches of 100, in ms on the clock (CPU):\n",
                pages);
    std::printf("  %-58s %9.0f (%6.0f)  longest batch %.0f ms\n",
                "with the search index (strip, lesson_text, FTS triggers)", fullMs, fullCpuMs, fullLongestMs);
    std::printf("  %-58s %9.0f (%6.0f)\n", "without the index (strip, lesson_text, no FTS triggers)", noIndexMs,
                noIndexCpuMs);
    std::printf("  %-58s %9.0f (%6.0f)\n", "without the text (strip only; lesson_text inserts ignored)", noTextMs,
                noTextCpuMs);
    std::printf("  %-58s %9.0f\n", "the stripping alone (lessonPageText)", stripMs);
    std::printf("  %-58s %9.0f (%6.0f)  (%.0f (%.0f) ms of it the FTS index; the index: %s)\n",
                "the index's whole cost (with - without the text + strip)", fullMs - noTextMs + stripMs,
                fullCpuMs - noTextCpuMs + stripMs, fullMs - noIndexMs, fullCpuMs - noIndexCpuMs, qPrintable(segments));

    // The upgrade of a version-1 file holding those pages: the same file with version 2's additions
    // dropped, in two copies. One is opened at once (database(), as any first use does); the other in
    // steps (openStep, as the start-up screen does), each step timed: the longest is how long the
    // window cannot draw. Then the wipe of each: the first with the statements the wipe used to run
    // (each lesson deleted row by row through the triggers), the other with nukeAllUserData.
    {
        SQLite::Database v1(path.toStdString(), SQLite::OPEN_READWRITE);
        v1.exec("DROP TRIGGER lessonslocal_text_ad; DROP TRIGGER lessonslocal_text_au; DROP TABLE lesson_search; "
                "DROP TABLE lesson_text; DROP TABLE reading_position; PRAGMA user_version = 1");
    }
    const QString stepped = dir.filePath("stepped.db"), fast = dir.filePath("fast.db");
    if (!QFile::copy(path, stepped) || !QFile::copy(path, fast)) return 1;
    const auto consistent = [](DatabaseHelper &helper) {
        SQLite::Database &db = helper.database();
        db.exec("INSERT INTO lesson_search (lesson_search) VALUES ('integrity-check')");
        return db.execAndGet("SELECT COUNT(*) FROM lesson_text").getInt64() +
               db.execAndGet("SELECT COUNT(*) FROM lessonslocal").getInt64() +
               db.execAndGet("SELECT COUNT(*) FROM lesson_search_idx").getInt64();
    };
    {
        QElapsedTimer u;
        u.start();
        DatabaseHelper upgraded(path, clock);
        upgraded.database();
        const double upgradeMs = msSince(u);
        const qint64 texts = upgraded.database().execAndGet("SELECT COUNT(*) FROM lesson_text").getInt64();

        DatabaseHelper inSteps(stepped, clock);
        std::vector<double> steps;
        u.restart();
        for (bool open = false; !open;) {
            QElapsedTimer s;
            s.start();
            open = inSteps.openStep();
            steps.push_back(msSince(s));
        }
        const double steppedMs = msSince(u);
        const qint64 steppedTexts = inSteps.database().execAndGet("SELECT COUNT(*) FROM lesson_text").getInt64();
        std::printf("  %-58s %9.0f  (%lld pages; once, at the first start of the new version)\n",
                    "upgrade of a version-1 file holding them, at once", upgradeMs, texts);
        std::printf("  %-58s %9.0f  (%lld pages; %.2fx the upgrade at once; %zu steps)\n", "the same upgrade in steps",
                    steppedMs, steppedTexts, steppedMs / upgradeMs, steps.size());
        std::printf("  %-58s %9.1f  (target <= 50; median step %.1f, p99 %.1f; the commit %.1f, the checkpoint "
                    "%.1f)\n",
                    "  its longest step", *std::max_element(steps.begin(), steps.end()), percentile(steps, 0.5),
                    percentile(steps, 0.99), steps.size() > 1 ? steps[steps.size() - 2] : 0.0, steps.back());

        // The wipe as it was: the text and index emptied at once, then each table by one statement.
        u.restart();
        SQLite::Database &db = upgraded.database();
        {
            SQLite::Transaction transaction(db);
            db.exec("DROP TRIGGER lesson_text_ad; DELETE FROM lesson_text; "
                    "INSERT INTO lesson_search (lesson_search) VALUES ('delete-all')");
            db.exec("CREATE TRIGGER lesson_text_ad AFTER DELETE ON lesson_text BEGIN INSERT INTO lesson_search "
                    "(lesson_search, rowid, heading, body) VALUES ('delete', old.idonserver, old.heading, "
                    "old.body); END");
            transaction.commit();
        }
        db.exec("DELETE FROM lessonslocal; DELETE FROM useractivities; DELETE FROM studentprogress; DELETE FROM "
                "DayTracker; DELETE FROM student_exams; DELETE FROM student_exam_answers; DELETE FROM books_index; "
                "DELETE FROM sync_tracking; DELETE FROM event_manager; DELETE FROM saved_pages; DELETE FROM "
                "useractivities_safe_sync; DELETE FROM zuvuser; DELETE FROM reading_position");
        const double oldWipeMs = msSince(u);
        u.restart();
        inSteps.nukeAllUserData();
        const double wipeMs = msSince(u);
        const qint64 left = consistent(upgraded) + consistent(inSteps);
        std::printf("  %-58s %9.1f  (the lessons deleted row by row through their triggers)\n",
                    "the wipe of them as it was", oldWipeMs);
        std::printf("  %-58s %9.1f  (%.3fx the wipe as it was; target well under 50)\n",
                    "the wipe (nukeAllUserData) of them", wipeMs, wipeMs / oldWipeMs);
        std::printf("  %-58s %9s  (%lld rows left in the text, the lessons and the index; integrity-check "
                    "passed)\n",
                    "  after both", left == 0 ? "empty" : "NOT EMPTY", left);
    }
    {
        // What overwriting the freed pages costs: SQLite as Debian builds it zeroes every page a delete
        // frees (secure_delete); FAST zeroes only what it writes anyway.
        DatabaseHelper helper(fast, clock);
        helper.database().exec("PRAGMA secure_delete = FAST");
        QElapsedTimer u;
        u.start();
        helper.nukeAllUserData();
        const double wipeMs = msSince(u);
        std::printf("  %-58s %9.1f  (secure_delete %s by default here; the freed pages keep their old content)\n",
                    "the wipe with secure_delete = FAST", wipeMs,
                    SQLite::Database(":memory:").execAndGet("PRAGMA secure_delete").getInt() ? "on" : "off");
    }
    std::printf("%s\n", met ? "Every median search is within 5 ms." : "A median search is OVER 5 ms.");
    return met ? 0 : 1;
}
