// Keeping questions in the MCQ review with 10 000 questions in one subject: a real database file in
// WAL mode, the review screen's controller on the navigation stack as the program has it.
//
// Measured, alternating, in the same process:
//   - keep: from the Keep action to the next question loaded in the controller (the row kept, the
//     list and counts updated, the notification raised, the next row read and its combined text
//     written), the median over the keeps;
//   - bare: the same work by the bare minimum, one prepared UPDATE of the row's page type and one
//     prepared SELECT of the next row by id through SQLiteC++, on other rows of the same file.
// Keeps start from the middle of the list. The required total is 25, so after 20 keeps the kept
// rows are set back to "mcq" with SQL of the bench's own and the subject is chosen again (not
// measured), which reads the list and the counts afresh.
//
//   bench/run.sh mcq [--keeps N] [--questions N]
// Figures go to stdout; the program's own log lines to stderr.
#include "TestContext.h"
#include "data/DatabaseHelper.h"
#include "foundation/Navigator.h"
#include "mcq/McqReviewPage.h"
#include "session/UserProvider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qint64 kUserId = 4242;
const QString kGrade = QStringLiteral("10");
const QString kSubject = QStringLiteral("Mathematics");
const QString kOtherSubject = QStringLiteral("Life Sciences");
constexpr double kTargetMs = 5.0;
constexpr int kKeepsPerRound = 20; // below the required total of 25

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

void fill(TestContext &ctx, int questions) {
    QVariantMap user{{"user_id", kUserId},       {"username", "bench.learner"},    {"studentgrade", kGrade},
                     {"role", "um_user"},        {"preferredlanguage", "English"}, {"subject1", kSubject},
                     {"subject2", kOtherSubject}};
    ctx->database().insertZuvUser(user);
    ctx->userProvider().setUser(user, QStringLiteral("bench-token"));

    SQLite::Database &db = ctx->database().database();
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO lessonslocal (daynr, lessonsubject, lessonpartid, lessonquestion, "
                                 "optiontexta, optiontextb, optiontextc, optiontextd, optiontexte, optiontextf, "
                                 "correctanswer, studentgrade, idonserver, userid, pagetype, syncfilterdate, html, "
                                 "preferredlanguage) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '', '', ?, ?, ?, ?, 'mcq', ?, ?, "
                                 "'English')");
    // A lesson part between questions, as in a real download, so the subject's rows are not adjacent.
    SQLite::Statement part(db, "INSERT INTO lessonslocal (daynr, lessonsubject, studentgrade, idonserver, userid, "
                               "pagetype, html) VALUES (?, ?, ?, ?, ?, 'lesson', ?)");
    const std::string html(1500, 'x');
    for (int i = 0; i < questions; ++i) {
        const std::string n = std::to_string(i);
        insert.bind(1, i / 30 + 1);
        insert.bind(2, kSubject.toStdString());
        insert.bind(3, "bench-math-q" + n);
        insert.bind(4, "Question " + n + ": which of these numbers is the sum of " + n + " and " + n + "?");
        insert.bind(5, "option a of " + n);
        insert.bind(6, "option b of " + n);
        insert.bind(7, "option c of " + n);
        insert.bind(8, "option d of " + n);
        insert.bind(9, std::string(1, "ABCD"[i % 4]));
        insert.bind(10, kGrade.toStdString());
        insert.bind(11, static_cast<int64_t>(100000 + 2 * i));
        insert.bind(12, static_cast<int64_t>(kUserId));
        insert.bind(13, static_cast<int64_t>(1767225600 + 2 * i));
        insert.bind(14, "<p>" + html + "</p>");
        insert.exec();
        insert.reset();
        part.bind(1, i / 30 + 1);
        part.bind(2, kSubject.toStdString());
        part.bind(3, kGrade.toStdString());
        part.bind(4, static_cast<int64_t>(100000 + 2 * i + 1));
        part.bind(5, static_cast<int64_t>(kUserId));
        part.bind(6, "<p>" + html + "</p>");
        part.exec();
        part.reset();
    }
    transaction.commit();
}

void settle() {
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int keeps = 100;
    int questions = 10000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--keeps") keeps = args[i + 1].toInt();
        if (args[i] == "--questions") questions = args[i + 1].toInt();
    }

    TestContext ctx;
    fill(ctx, questions);
    auto page = makePage<McqReviewPage>(ctx.context(), kSubject);
    ctx->navigator().push(page);
    for (int turn = 0; turn < 100 && page->isLoading(); ++turn)
        QCoreApplication::processEvents();
    if (page->mcqIds().size() != questions) {
        std::fprintf(stderr, "mcq bench: the review opened on %lld questions, not %d: %s\n",
                     static_cast<long long>(page->mcqIds().size()), questions,
                     page->errorMessage().toUtf8().constData());
        return 1;
    }

    // The bare work on rows of its own: the upper half of the list, from its end down, kept apart
    // from the review's rows (which start in the middle and move up).
    SQLite::Database &db = ctx->database().database();
    SQLite::Statement bareUpdate(db, "UPDATE lessonslocal SET pagetype = 'exam' WHERE id = ? AND pagetype = 'mcq'");
    SQLite::Statement bareSelect(db, "SELECT * FROM lessonslocal WHERE id = ? LIMIT 1");
    const QList<qint64> allIds = page->mcqIds();
    qsizetype bareAt = allIds.size() - 1;

    std::vector<double> keepMs, bareMs;
    QElapsedTimer timer;
    int failures = 0;
    while (int(keepMs.size()) < keeps) {
        // A round: the subject chosen again (its list and counts read afresh), the middle question shown.
        if (keepMs.size() % kKeepsPerRound == 0) {
            db.exec("UPDATE lessonslocal SET pagetype = 'mcq' WHERE pagetype = 'exam' AND lessonsubject = '" +
                    kSubject.toStdString() + "'");
            bareAt = allIds.size() - 1;
            await(page->_onSubjectChanged(kOtherSubject));
            await(page->_onSubjectChanged(kSubject));
            const QList<qint64> &ids = page->mcqIds();
            await(page->_loadMcqDetails(kGrade, ids.at(ids.size() / 4)));
            settle();
        }
        const qsizetype at = page->currentIndex();
        const qint64 expectedNext = page->mcqIds().at(at + 1);

        timer.start();
        QCoro::Task<> keep = page->startKeep();
        if (!keep.isReady()) await(std::move(keep));
        keepMs.push_back(msSince(timer));
        if (!page->currentMcq() || page->currentMcq()->value("id").toLongLong() != expectedNext) ++failures;

        const qint64 bareKept = allIds.at(bareAt), bareNext = allIds.at(bareAt - 1);
        --bareAt;
        timer.start();
        bareUpdate.bind(1, static_cast<int64_t>(bareKept));
        bareUpdate.exec();
        bareUpdate.reset();
        bareSelect.bind(1, static_cast<int64_t>(bareNext));
        int columns = 0;
        if (bareSelect.executeStep()) columns = bareSelect.getColumnCount();
        bareSelect.reset();
        bareMs.push_back(msSince(timer));
        if (columns == 0) ++failures;

        settle(); // the notifications' waits (instant on the test clock)
    }

    const double keepMedian = median(keepMs), bareMedian = median(bareMs);
    std::printf("mcq: %d questions in one subject, %d keeps (rounds of %d)\n", questions, keeps, kKeepsPerRound);
    std::printf("  keep, then the next question loaded: median %.3f ms, p90 %.3f ms, max %.3f ms\n", keepMedian,
                percentile(keepMs, 0.9), *std::max_element(keepMs.begin(), keepMs.end()));
    std::printf("  bare UPDATE + SELECT by id (SQLiteC++, prepared): median %.3f ms\n", bareMedian);
    std::printf("  ratio keep / bare: %.1fx\n", bareMedian > 0 ? keepMedian / bareMedian : 0.0);
    std::printf("  target median <= %.1f ms: %s\n", kTargetMs, keepMedian <= kTargetMs ? "met" : "MISSED");
    if (failures) std::printf("  %d keeps did not end on the expected question\n", failures);

    page.reset();
    ctx->navigator().clear();
    settle();
    return failures ? 1 : 0;
}
