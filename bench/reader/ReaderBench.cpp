// Opening a lesson part of about 2 KB in the reader, up to the first frame that shows it, in the
// program's shell offscreen over a real database file holding a learner's full term (20 000 lesson
// pages in 7 subjects, 20 parts a day, html shaped like the local server's seeded lessons and
// padded to about 2 KB).
//
// Measured as the user does it, from the moment the part is asked for to the first frame swapped
// with its text in place:
//   - open:     from the dashboard, the reader pushed on a part (what "Continue reading" does);
//   - next:     Right on a lesson (the next part);
//   - contents: Enter on a part of the contents (the lesson shown in the same view).
// Baseline, in the same process and interleaved with them: the same display html set on a plain
// Label (Text.RichText, wrapped, Material style) in a bare window, up to its first frame.
// Each case also says where its time went: the controller (up to its "Opened lesson part" line),
// the view (from there to the frame's synchronisation) and the frame itself (sync, render, swap).
//
//   bench/run.sh reader [--pages N] [--runs N] [--config SQL]
// --config runs SQL on the database file once the pages are stored (e.g. an index to try).
// Figures go to stdout; the program's own log lines to stderr.
#include "TestContext.h"
#include "app/Zuv1App.h"
#include "data/DatabaseHelper.h"
#include "data/Lesson.h"
#include "foundation/Logging.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "reader/ReaderHtml.h"
#include "reader/ReaderPage.h"
#include "session/UserProvider.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

constexpr double kTargetMs = 50.0;
constexpr int kPartsPerDay = 20;
const char *const kSubjects[] = {"Mathematics", "Physical Sciences",     "Life Sciences",
                                 "Geography",   "English Home Language", "Afrikaans First Additional Language",
                                 "Accounting"};
const char *const kKeywords[] = {"energy",  "balance",  "pattern", "erosion",  "metaphor", "ledger",
                                 "voltage", "function", "climate", "molecule", "equation", "habitat"};

QVariantMap learner() {
    QVariantMap user{{"user_id", qint64(4)}, {"username", "learner.en10"}, {"first_name", "Thandi"},
                     {"role", "um_user"},    {"studentgrade", "10"},       {"preferredlanguage", "English"}};
    for (int i = 0; i < int(std::size(kSubjects)); ++i)
        user.insert(QStringLiteral("subject%1").arg(i + 1), QString::fromLatin1(kSubjects[i]));
    return user;
}

// A lesson page as the local server seeds them (subject, chapter and topic headings, a remote picture
// on a day's first part, an introduction, the key word, three points, a closing line), with worked
// paragraphs added until it holds about 2 KB.
QString lessonHtml(const QString &subject, int day, int part, const QString &chapter, const QString &topic, int seed) {
    const QString keyword = QString::fromLatin1(kKeywords[seed % std::size(kKeywords)]);
    QString html =
        QStringLiteral("<h2>%1</h2>\n<h3>%2 &middot; %3</h3>\n").arg(subject.toHtmlEscaped(), chapter, topic);
    if (part == 1)
        html += QStringLiteral("<p><img src=\"https://images.example.org/lessons/g10-d%1.png\" alt=\"Picture: %2\" "
                               "width=\"320\" height=\"180\"></p>\n")
                    .arg(day)
                    .arg(keyword);
    html += QStringLiteral("<p>Today is day %1, part %2 of %3. Read the text, then answer the question that "
                           "follows it.</p>\n<p><strong>Key word:</strong> %4</p>\n<ul><li>Read the definition "
                           "twice.</li><li>Write down one example of your own.</li><li>Explain it to someone "
                           "at home.</li></ul>\n")
                .arg(day)
                .arg(part)
                .arg(kPartsPerDay)
                .arg(keyword);
    int paragraph = 0;
    while (html.size() < 1900) {
        ++paragraph;
        html += QStringLiteral("<p>Step %1: the <em>%2</em> of this example is worked out in full, with each "
                               "line explained &ndash; compare it with the one before (%3).</p>\n")
                    .arg(paragraph)
                    .arg(keyword)
                    .arg((seed * 7919 + paragraph * 104729) % 100000);
    }
    html += QStringLiteral("<p><em>Well done! Tomorrow we build on this.</em></p>");
    return html;
}

QList<Lesson> makeLessons(int count) {
    QList<Lesson> lessons;
    lessons.reserve(count);
    const int subjects = int(std::size(kSubjects));
    for (int i = 0; i < count; ++i) {
        const QString subject = QString::fromLatin1(kSubjects[i % subjects]);
        const int index = i / subjects, day = index / kPartsPerDay + 1, part = index % kPartsPerDay + 1;
        const int chapter = (day - 1) / 5 + 1, topic = (day - 1) % 5 + 1;
        Lesson l;
        l.idonserver = 100000 + i;
        l.userid = 4;
        l.studentgrade = QStringLiteral("10");
        l.lessonsubject = subject;
        l.daynr = day;
        l.lessonpartnr = part;
        l.amountoflessonparts = kPartsPerDay;
        l.pagetype = QStringLiteral("lesson");
        l.syncfilterdate = 1767225600 + i;
        l.chapterNumber = chapter;
        l.chapterName = QStringLiteral("Chapter %1: Foundations %1").arg(chapter);
        l.subChapterName = QStringLiteral("Topic %1").arg(topic);
        l.sectionName = QStringLiteral("Part %1").arg(part);
        l.html = lessonHtml(subject, day, part, *l.chapterName, *l.subChapterName, i);
        lessons << l;
    }
    return lessons;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(std::ceil(p * double(values.size()))) - 1);
    return values[p == 0.5 ? (values.size() - 1) / 2 : at];
}

// Serves the event loop until the condition holds or ms have passed, sleeping between events as the
// program's own loop does.
bool waitUntil(const std::function<bool()> &condition, int ms) {
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(ms);
    while (!condition()) {
        if (!deadline.isActive()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

QQuickItem *findItem(QQuickItem *root, const QString &name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name)) return found;
    return nullptr;
}

// One measured step: the clock starts, act() asks for the part, and the step ends at the first frame
// of the window swapped while shown() holds. The log line "Opened lesson part" (when there is one)
// and the frame's synchronisation split the time.
struct Split {
    double total = 0, controller = -1, view = 0, frame = 0;
};

class FrameClock {
public:
    explicit FrameClock(QQuickWindow *window) : m_window(window) {
        QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [this] {
            if (m_armed && m_syncMs < 0) m_syncMs = now();
        });
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
            if (!m_armed || m_doneMs >= 0) return;
            const double at = now();
            if (m_shown && m_shown()) {
                m_doneMs = at;
            } else {
                m_syncMs = -1; // a frame before the part was in place: the next one counts
            }
        });
        m_sink = zlog::addSink([this](const QString &line) {
            if (m_armed && m_logMs < 0 && line.contains(QLatin1StringView("Opened lesson part"))) m_logMs = now();
        });
    }
    ~FrameClock() { zlog::removeSink(m_sink); }

    Split measure(const std::function<void()> &act, std::function<bool()> shown) {
        m_shown = std::move(shown);
        m_syncMs = m_doneMs = m_logMs = -1;
        m_clock.start();
        m_armed = true;
        act();
        const bool done = waitUntil([this] { return m_doneMs >= 0; }, 10000);
        m_armed = false;
        if (!done) throw std::runtime_error("no frame showed the part");
        Split split;
        split.total = m_doneMs;
        const double sync = m_syncMs >= 0 ? m_syncMs : m_doneMs;
        split.controller = m_logMs;
        split.view = sync - std::max(0.0, m_logMs);
        split.frame = m_doneMs - sync;
        return split;
    }

private:
    double now() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    QQuickWindow *m_window;
    QElapsedTimer m_clock;
    bool m_armed = false;
    double m_syncMs = -1, m_doneMs = -1, m_logMs = -1;
    std::function<bool()> m_shown;
    int m_sink = -1;
};

struct Series {
    const char *what;
    std::vector<Split> splits;
    std::vector<double> column(double Split::*field) const {
        std::vector<double> values;
        for (const Split &s : splits)
            values.push_back(s.*field);
        return values;
    }
};

} // namespace

int main(int argc, char **argv) {
    // One thread renders and runs the views, as on a machine without a threaded GL loop, so a frame's
    // swap follows the state it shows.
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&args](const char *name, int fallback) {
        const qsizetype i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
    };
    const int pages = std::max(int(std::size(kSubjects)) * kPartsPerDay, option("--pages", 20000));
    const int runs = std::max(5, option("--runs", 60));

    try {
        TestContext ctx;
        AppContext &context = ctx.context();
        QElapsedTimer t;
        t.start();
        const QList<Lesson> lessons = makeLessons(pages);
        for (qsizetype i = 0; i < lessons.size(); i += 100)
            context.database().batchUpsertLessons(lessons.mid(i, 100));
        qint64 htmlBytes = 0;
        for (const Lesson &l : lessons)
            htmlBytes += l.html->toUtf8().size();
        std::fprintf(stderr, "--- reader bench: %d pages stored in %.0f ms\n", pages, double(t.nsecsElapsed()) / 1e6);
        if (const qsizetype i = args.indexOf("--config"); i >= 0 && i + 1 < args.size()) {
            context.database().database().exec(args[i + 1].toStdString());
            std::printf("--config: %s\n", qPrintable(args[i + 1]));
        }

        context.userProvider().setUser(learner(), QStringLiteral("token-1"));
        Zuv1App shell(context);
        if (!shell.start(routes::kDashboard)) throw std::runtime_error("the window could not be made");
        auto *window = qobject_cast<QQuickWindow *>(shell.engine().rootObjects().value(0));
        if (!window) throw std::runtime_error("no window");
        window->resize(1280, 800);
        Navigator &navigator = context.navigator();
        auto pageItem = [&]() -> QQuickItem * {
            auto *loader = window->findChild<QQuickItem *>("pageLoader");
            return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
        };
        auto reader = [&] { return navigator.top<ReaderPage>(); };
        auto focusedName = [&] {
            QQuickItem *it = window->activeFocusItem();
            return it ? it->objectName() : QString();
        };
        // The part is on the screen: the reader's lesson view shows, holding text. (Its text follows the
        // controller's html through a binding, at once; a rich TextEdit's text property reads back
        // its own html, not the one it was given.)
        auto lessonShown = [&](qint64 id) {
            return [&, id] {
                ReaderPage *page = reader();
                QQuickItem *view = pageItem();
                if (!page || page->mode() != QLatin1StringView("lesson") || page->currentId() != id || !view ||
                    view->objectName() != QLatin1StringView("reader"))
                    return false;
                QQuickItem *text = findItem(view, QStringLiteral("readerPageText"));
                return text && text->isVisible() && text->property("length").toInt() > 0;
            };
        };
        auto settle = [&](int ms) { waitUntil([] { return false; }, ms); };
        if (!waitUntil([&] { return pageItem() && pageItem()->objectName() != QLatin1StringView("reader"); }, 10000))
            throw std::runtime_error("the dashboard did not show");

        // The baseline: a bare window with a plain rich-text Label, in the same engine (same style).
        QQmlComponent component(&shell.engine());
        component.setData("import QtQuick\nimport QtQuick.Controls\n"
                          "ApplicationWindow { width: 1280; height: 800; visible: true\n"
                          "  Flickable { anchors.fill: parent; contentHeight: label.height + 64\n"
                          "    Label { id: label; objectName: 'baseline'; x: 24; y: 32; width: 760\n"
                          "      textFormat: Text.RichText; wrapMode: Text.Wrap; font.pixelSize: 18 } } }",
                          QUrl(QStringLiteral("bench:baseline.qml")));
        std::unique_ptr<QObject> bareObject(component.create());
        auto *bare = qobject_cast<QQuickWindow *>(bareObject.get());
        if (!bare)
            throw std::runtime_error("the baseline window could not be made: " + component.errorString().toStdString());
        QQuickItem *label = findItem(bare->contentItem(), QStringLiteral("baseline"));

        FrameClock readerClock(window), bareClock(bare);
        // The keys go to the program's window, as the user's do.
        window->requestActivate();
        if (!waitUntil([&] { return window->isActive(); }, 5000))
            throw std::runtime_error("the window could not be activated");
        settle(300);

        // Parts spread over the term and the subjects, the same for every case.
        std::mt19937 random(17);
        std::vector<qint64> ids;
        for (int i = 0; i < runs + 5; ++i)
            ids.push_back(100000 + qint64(random() % std::uint32_t(pages - std::size(kSubjects))));

        Series open{"open: the reader pushed on a part (dashboard)", {}};
        Series next{"next: Right on a lesson", {}};
        Series fromContents{"contents: Enter on a part", {}};
        Series baseline{"baseline: plain rich-text Label", {}};

        auto runOpen = [&](qint64 id, bool keep) {
            const Split s = readerClock.measure([&] { navigator.pushNamed(routes::kReader, QString::number(id)); },
                                                lessonShown(id));
            if (keep) open.splits.push_back(s);
            if (!waitUntil([&] { return focusedName() == QLatin1StringView("readerKeys"); }, 5000))
                throw std::runtime_error("the lesson did not take the keys");
        };
        auto runNext = [&](bool keep) {
            ReaderPage *page = reader();
            if (!page->hasNext()) page->openPrevious();
            settle(50);
            const qint64 id = page->currentId();
            qint64 nextId = 0;
            // The next part of the same subject: the next idonserver of its day or the next day's first.
            const QVariantList rows = page->contentsRows();
            for (qsizetype r = 0; r < rows.size() && !nextId; ++r)
                if (rows[r].toMap().value("id").toLongLong() == id)
                    for (qsizetype n = r + 1; n < rows.size() && !nextId; ++n)
                        if (rows[n].toMap().value("kind") == QLatin1StringView("part"))
                            nextId = rows[n].toMap().value("id").toLongLong();
            const Split s = readerClock.measure([&] { QTest::keyClick(window, Qt::Key_Right); }, lessonShown(nextId));
            if (keep) next.splits.push_back(s);
        };
        auto runContents = [&](bool keep) {
            ReaderPage *page = reader();
            QTest::keyClick(window, Qt::Key_Escape); // to the contents, on the part last read
            if (!waitUntil(
                    [&] {
                        return page->mode() == QLatin1StringView("contents") &&
                               focusedName().startsWith(QLatin1StringView("readerRow_"));
                    },
                    5000))
                throw std::runtime_error("the contents did not take the keys");
            settle(100);
            QTest::keyClick(window, Qt::Key_Down);
            settle(50);
            const qint64 id = window->activeFocusItem()->property("modelData").toMap().value("id").toLongLong();
            const Split s = readerClock.measure([&] { QTest::keyClick(window, Qt::Key_Return); },
                                                id > 0 ? lessonShown(id) : lessonShown(page->currentId()));
            if (keep) fromContents.splits.push_back(s);
        };
        auto runBaseline = [&](qint64 id, bool keep) {
            const Lesson &l = lessons.at(id - 100000);
            const QString html = ReaderHtml::forDisplay(*l.html);
            const Split s = bareClock.measure([&] { label->setProperty("text", html); },
                                              [&] { return label->property("text").toString() == html; });
            if (keep) baseline.splits.push_back(s);
        };
        auto backToDashboard = [&] {
            navigator.pop();
            if (!waitUntil([&] { return pageItem() && pageItem()->objectName() != QLatin1StringView("reader"); }, 5000))
                throw std::runtime_error("back to the dashboard failed");
        };

        for (int run = -5; run < runs; ++run) {
            const bool keep = run >= 0;
            const qint64 id = ids[std::size_t(run + 5)];
            // Alternating order, so neither side always meets a warmer cache.
            const bool baselineFirst = (run & 1) != 0;
            if (baselineFirst) {
                runBaseline(id, keep);
                settle(30);
            }
            runOpen(id, keep);
            settle(30);
            runNext(keep);
            settle(30);
            runContents(keep);
            settle(30);
            backToDashboard();
            settle(100);
            if (!baselineFirst) {
                runBaseline(id, keep);
                settle(30);
            }
        }

        const double baseMedian = percentile(baseline.column(&Split::total), 0.5);
        std::printf("\nOpening a lesson part of ~2 KB to its first frame (%d pages, %.1f MB of html, %d subjects of "
                    "%d parts a day; window 1280x800 offscreen), %d runs each, in ms:\n",
                    pages, double(htmlBytes) / 1e6, int(std::size(kSubjects)), kPartsPerDay, runs);
        std::printf("  %-48s %8s %8s %8s %7s | %10s %8s %8s\n", "case", "median", "p90", "ratio", "target",
                    "controller", "view", "frame");
        bool met = true;
        for (const Series *series : {&open, &next, &fromContents, &baseline}) {
            const double median = percentile(series->column(&Split::total), 0.5);
            const bool isBaseline = series == &baseline;
            if (!isBaseline) met = met && median <= kTargetMs;
            std::printf("  %-48s %8.2f %8.2f %7.2fx %7s | %10.2f %8.2f %8.2f\n", series->what, median,
                        percentile(series->column(&Split::total), 0.9), baseMedian > 0 ? median / baseMedian : 0.0,
                        isBaseline ? "" : (median <= kTargetMs ? "<= 50" : "OVER"),
                        percentile(series->column(&Split::controller), 0.5),
                        percentile(series->column(&Split::view), 0.5), percentile(series->column(&Split::frame), 0.5));
        }
        std::printf("(controller: the ask to its \"Opened lesson part\" line; view: from there to the frame's "
                    "synchronisation; frame: sync, render and swap; medians of each)\n");
        std::printf("%s\n", met ? "Every median open is within 50 ms." : "A median open is OVER 50 ms.");
        return met ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "reader bench: %s\n", e.what());
        std::printf("reader bench failed: %s\n", e.what());
        return 2;
    }
}
