// The lesson download of a learner's full term: 20 000 lessons of about 2 KB of html each, one grade
// and language, from the local learning server over loopback into a fresh database file.
//
// Each run measures, in child processes of their own (so each starts from a clean heap and its peak
// resident set is its own), in alternating order:
//   - flow: the program's shell offscreen, the learner signed in and on her dashboard; the clock runs
//     from the push of LessonsSyncPage to its "Sync Complete" dialog. A 1 ms timer measures how late
//     the event loop serves it: the longest lateness is the longest time one step kept the UI thread;
//   - loop: the same pages with the same cursor and the same rows, written by the bare minimum:
//     QNetworkAccessManager, simdjson, the SQLite C API with one transaction a page, the marker
//     first and the cursor every third page and at the end; and the same search index: each lesson
//     page's html stripped with lessonPageText and its text written to lesson_text (the program's
//     schema, so the same triggers fill the index, with the index's merge settings that the program
//     stores in the file when it opens it), any other page's text deleted;
//   - loop without the index: the same loop writing no text: the index's cost is the difference;
//   - empty: a bare Qt Quick window offscreen, up to its first frame: the baseline of the memory.
// The flow's peak memory is its peak resident set (VmHWM) less the empty window's.
//
//   bench/run.sh download [--runs N] [--lessons N] [--flow-timeout MS]
// Figures go to stdout; the program's own log lines to stderr.
#include "TestContext.h"
#include "app/Zuv1App.h"
#include "data/DatabaseHelper.h"
#include "data/HtmlText.h"
#include "data/Lesson.h"
#include "foundation/Clock.h"
#include "foundation/DialogService.h"
#include "foundation/Logging.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "login/LoginData.h"
#include "session/UserProvider.h"
#include "tools/devserver/DemoAccounts.h"
#include "tools/devserver/Schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <SQLiteCpp/SQLiteCpp.h>
#include <simdjson.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace {

// The account whose grade, language, subjects, id and password every part of the benchmark uses:
// the server's rows are generated for it, the loop's query and subject filter come from it, and
// both the loop and the shell sign in with it.
const char *const kLearner = "learner.en10";
// Returns the record findAccount gives for kLearner, dereferenced as it stands, so every caller
// relies on the demo accounts holding that name.
const zuv::demo::Account &learner() { return *zuv::demo::findAccount(kLearner); }

// Only the calling thread's CPU time counts, so work done on other threads does not appear in it.
// For example, 1 s and 500 000 ns give 1000.5 ms.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The peak resident set of this process so far, in kB.
qint64 peakResidentKb() {
    // Reads the kernel's per-process status file. The result is -1 when that file can't be opened
    // or holds no VmHWM line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// What a child reports: one line "RESULT key=value;key=value..." on stdout.
void report(const std::map<QString, QString> &values) {
    QStringList parts;
    for (const auto &[key, value] : values)
        parts << key + '=' + QString(value).replace(';', ',');
    // Flushed at once: stdout to a pipe is fully buffered, and the parent reads the line only
    // after the child has exited.
    std::printf("RESULT %s\n", qPrintable(parts.join(';')));
    std::fflush(stdout);
}

// One blocking request on a local event loop.
struct Answer {
    // Stays 0 when the reply carries no HTTP status, for example when the connection failed, so a
    // caller's check for 200 rejects that case too.
    int status = 0;
    QByteArray body;
};
// Spins a nested event loop until the reply finishes, so timers and other events keep being served
// while it waits. A null post (the default {}) makes a GET; an empty but non-null array would make
// a POST.
Answer fetch(QNetworkAccessManager &network, QNetworkRequest request, const QByteArray &post = {}) {
    // Set on GETs too; only a POST has a body for it to describe.
    request.setRawHeader("Content-Type", "application/json; charset=UTF-8");
    QNetworkReply *reply = post.isNull() ? network.get(request) : network.post(request, post);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    // The body is already copied into the Answer, so the reply can be freed later, when control
    // next returns to an event loop.
    reply->deleteLater();
    return answer;
}

// Posts the learner's name and password as compact JSON to the token endpoint and returns
// data.token from the answer.
QByteArray signIn(QNetworkAccessManager &network, const QString &server) {
    const QByteArray body = QJsonDocument(QJsonObject{{"username", kLearner}, {"password", zuv::demo::kPassword}})
                                .toJson(QJsonDocument::Compact);
    const Answer answer = fetch(network, QNetworkRequest(QUrl(server + "/wp-json/jwt-auth/v1/token")), body);
    const QByteArray token =
        QJsonDocument::fromJson(answer.body).object().value("data").toObject().value("token").toString().toUtf8();
    if (answer.status != 200 || token.isEmpty()) throw std::runtime_error("the learner could not sign in");
    return token;
}

// ---------------------------------------------------------------------------------------------------
// The server's data: the learner's grade and language hold exactly `count` lessons of about 2 KB,
// written into the server's data file before it starts, in her subjects, each with its own change
// time above every other lesson's.

QString html(int lesson, const QString &subject, int day, int part) {
    // Each lesson is about 2 KB of ASCII: two headings, then numbered paragraphs until the text
    // reaches 1950 characters. The last paragraph pushes the text a little past that, and
    // characters equal bytes here.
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

void fillServerData(const QString &file, int count) {
    using namespace zuv::devserver;
    // The file must already exist: OPEN_READWRITE without OPEN_CREATE. The seeding run of the
    // server provides it.
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
    const zuv::demo::Account &a = learner();
    // One transaction holds the delete and every insert, so the file is written once at commit. If
    // anything throws before commit, the transaction's destructor rolls all of it back.
    SQLite::Transaction transaction(db);
    {
        SQLite::Statement remove(db, "DELETE FROM lessons WHERE studentgrade = ? AND preferredlanguage = ?");
        remove.bind(1, a.grade);
        remove.bind(2, a.language);
        remove.exec();
    }
    // New rows take ++stamp, so their updated values lie above every other lesson's and are all
    // distinct: with a highest 500, they get 501, 502 and on. On an empty table MAX is NULL, which
    // reads as 0.
    qint64 stamp = db.execAndGet("SELECT MAX(updated) FROM lessons").getInt64();
    std::string columns, params;
    // Starts at entry 1, so the first entry of kLessonColumns gets no value here. Names are
    // double-quoted as identifiers; for three columns this makes columns "b", "c" and params "?,
    // ?".
    for (std::size_t i = 1; i < kLessonColumns.size(); ++i) {
        columns += std::string(i > 1 ? ", " : "") + '"' + kLessonColumns[i].name + '"';
        params += i > 1 ? ", ?" : "?";
    }
    // Placeholder i stands for kLessonColumns[i], which is what lets the bind loop below use i as
    // the position.
    SQLite::Statement insert(db, "INSERT INTO lessons (" + columns + ") VALUES (" + params + ")");
    const int subjects = int(a.subjectCount());
    constexpr int kPartsPerDay = 20, kQuestionsPerDay = 4;
    // Lessons are dealt round-robin over the subjects. With 4 subjects, lesson 85 goes to subject
    // 1 with index 21, so day 2, part 2. Parts 17 to 20 of each day are multiple-choice pages, and
    // days 1–10 form chapter 1, 11–20 chapter 2.
    for (int lesson = 0; lesson < count; ++lesson) {
        const QString subject = QString::fromUtf8(a.subjects[lesson % subjects]);
        const int index = lesson / subjects, day = index / kPartsPerDay + 1, part = index % kPartsPerDay + 1;
        const bool question = part > kPartsPerDay - kQuestionsPerDay;
        const int chapter = (day - 1) / 10 + 1;
        // Keyed by column name. Each value's variant alternative must match its column's
        // ColumnKind, or std::get throws and the transaction rolls back. Columns missing from this
        // map get 0 or an empty string.
        std::map<std::string, std::variant<qint64, QString>> v{
            {"daynr", qint64(day)},
            {"startdate", QDate(2027, 1, 13).addDays(day - 1).toString(Qt::ISODate)},
            {"enddate", QDate(2027, 1, 20).addDays(day - 1).toString(Qt::ISODate)},
            {"lessonpartnr", qint64(part)},
            {"lessonsubject", subject},
            {"html", html(lesson, subject, day, part)},
            {"lessonpartid", QStringLiteral("bench-%1-d%2-p%3").arg(lesson % subjects).arg(day).arg(part)},
            {"lessonquestion", question ? QStringLiteral("Which statement about part %1 is true?").arg(part) : ""},
            {"optiontexta", question ? "First answer" : ""},
            {"optiontextb", question ? "Second answer" : ""},
            {"optiontextc", question ? "Third answer" : ""},
            {"optiontextd", question ? "Fourth answer" : ""},
            {"correctanswer", question ? "B" : ""},
            {"amountoflessonparts", qint64(kPartsPerDay)},
            {"studentgrade", QString::fromUtf8(a.grade)},
            {"timerequired", qint64(question ? 2 : 15)},
            {"pagetype", question ? "mcq" : "lesson"},
            {"user_can_print", qint64(question ? 0 : 1)},
            {"pagenr", qint64((day - 1) * kPartsPerDay + part)},
            {"chapter_number", qint64(chapter)},
            {"chapter_name", QStringLiteral("Chapter %1: %2 foundations").arg(chapter).arg(subject)},
            {"sub_chapter_number", QString::number(chapter) + ".1"},
            {"sub_chapter_name", QStringLiteral("Topic %1.1").arg(chapter)},
            {"section_number", QString::number(chapter) + ".1." + QString::number((part - 1) / 5 + 1)},
            {"section_name", QStringLiteral("Section %1").arg((part - 1) / 5 + 1)},
            {"subsection_number", QString::number(chapter) + ".1.1.1"},
            {"subsection_name", QStringLiteral("Key idea %1").arg((part - 1) % 5 + 1)},
            {"preferredlanguage", QString::fromUtf8(a.language)},
            {"updated", ++stamp}};
        for (std::size_t i = 1; i < kLessonColumns.size(); ++i) {
            const auto it = v.find(kLessonColumns[i].name);
            const int at = int(i);
            // Binding by the column's declared kind keeps integer columns integer in the server
            // file, whatever the map holds for columns it lacks.
            if (kLessonColumns[i].kind == ColumnKind::Int)
                insert.bind(at, static_cast<int64_t>(it == v.end() ? 0 : std::get<qint64>(it->second)));
            else
                insert.bind(at, it == v.end() ? std::string() : std::get<QString>(it->second).toStdString());
        }
        insert.exec();
        // Reset makes the prepared statement reusable for the next row. Its old bindings remain,
        // but every position is bound again on each pass.
        insert.reset();
    }
    transaction.commit();
}

// ---------------------------------------------------------------------------------------------------
// The minimal loop.

struct LoopOutcome {
    // Wall time and this thread's CPU time of the timed part, and the part of the wall time spent
    // inside requests.
    double ms = 0, cpuMs = 0, waitMs = 0;
    // Counts read back from the file after timing: stored rows, distinct server ids, the final
    // cursor, non-empty pages, the server's total_count, and lesson_text rows.
    qint64 lessons = 0, distinctLessons = 0, cursor = 0, pages = 0, total = 0, texts = 0;
};

void check(int rc, sqlite3 *db, const char *what) {
    // DONE and ROW count as success, so the same check serves sqlite3_step results as well as
    // prepare and exec.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// No row callback is passed; the SQL text doubles as the error's label.
void exec(sqlite3 *db, const char *sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

// A whole decimal number, or nothing.
std::optional<int64_t> decimal(std::string_view text) {
    // At most 18 characters, so even 18 digits stay below the int64 limit and the loop can't
    // overflow. "-42" gives -42, "+7" gives 7, while "", "-" and "12a" give nothing.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    // The digits are summed as a positive value and negated only at the end for a leading '-'.
    return text[0] == '-' ? -value : value;
}

// Signs in, lays down the program's schema, then downloads page after page by updated_after into
// raw prepared statements until a page comes back empty. The counts are read back with a separate
// read-only connection after the clock stops.
LoopOutcome runLoop(const QString &server, const QString &dbFile, bool index) {
    const zuv::demo::Account &a = learner();
    QNetworkAccessManager network;
    const QByteArray token = signIn(network, server);

    // The program's schema (tables and indexes), then the raw connection.
    {
        SystemClock clock;
        DatabaseHelper helper(dbFile, clock);
        // Called for its effect: opening the database through the helper creates the schema in the
        // new file. The helper is closed at the end of the block, before the raw connection opens.
        helper.database();
    }
    sqlite3 *db = nullptr;
    // READWRITE without CREATE: the helper above has already made the file.
    check(sqlite3_open_v2(dbFile.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    // In WAL mode, synchronous=NORMAL syncs at checkpoints rather than on every commit, so the
    // loop's many small transactions don't each wait for the disk.
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=NORMAL");

    // The 40 lesson row columns; the server's keys that feed them ("id" feeds idonserver).
    const QStringList &keys = Lesson::rowKeys();
    // Maps a server JSON key to the 1-based bind position of that column, which follows the order
    // of keys and so of the INSERT's column list.
    QHash<QByteArray, int> columnOf;
    std::vector<bool> integerColumn;
    for (int i = 0; i < keys.size(); ++i) {
        columnOf.insert(keys[i].toUtf8(), i + 1);
        // Built once. For these columns a string value is parsed as a whole decimal number, and
        // one that doesn't parse is stored as NULL.
        static const QStringList ints{"daynr",
                                      "lessonpartnr",
                                      "amountoflessonparts",
                                      "timerequired",
                                      "idonserver",
                                      "userid",
                                      "syncfilterdate",
                                      "user_can_print",
                                      "pagenr",
                                      "chapter_number",
                                      "sub_chapter_number",
                                      "section_number",
                                      "subsection_number"};
        integerColumn.push_back(ints.contains(keys[i]));
    }
    // The server sends the id under "id". If keys lacked idonserver, indexOf's -1 would give
    // position 0, and a position of 0 is skipped when fields are bound.
    columnOf.insert("id", int(keys.indexOf("idonserver")) + 1);
    // userid never comes from the server: its key is removed from the map and the account's id is
    // bound to this position for each kept row.
    const int useridColumn = int(keys.indexOf("userid")) + 1;
    const int subjectColumn = int(keys.indexOf("lessonsubject")) + 1;
    // The columns the lesson text is made from; their values are kept as the row is bound.
    const int idColumn = int(keys.indexOf("idonserver")) + 1, htmlColumn = int(keys.indexOf("html")) + 1,
              pagetypeColumn = int(keys.indexOf("pagetype")) + 1;
    // The four name fields feed the search heading; their text is captured as the row is bound.
    const int nameColumns[] = {int(keys.indexOf("chapter_name")) + 1, int(keys.indexOf("sub_chapter_name")) + 1,
                               int(keys.indexOf("section_name")) + 1, int(keys.indexOf("subsection_name")) + 1};
    columnOf.remove("userid");
    // Kept as std::string so a field's string_view compares against them without conversion.
    std::vector<std::string> subjects;
    for (std::size_t i = 0; i < a.subjectCount(); ++i)
        subjects.emplace_back(a.subjects[i]);

    // For three keys "?," repeated gives "?,?,?," and chopped(1) gives "?,?,?". OR REPLACE makes a
    // row that breaks a uniqueness constraint of lessonslocal replace the older row instead of
    // failing.
    const std::string sql = "INSERT OR REPLACE INTO lessonslocal (" + keys.join(',').toStdString() + ") VALUES (" +
                            QString("?,").repeated(keys.size()).chopped(1).toStdString() + ")";
    sqlite3_stmt *insert = nullptr, *track = nullptr, *text = nullptr, *untext = nullptr;
    // PERSISTENT tells SQLite the statement is reused many times. All four statements live until
    // they are finalized after the timed part.
    check(sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr), db, "prepare");
    // An ON CONFLICT target needs a unique index or key on lesson_text.idonserver. A lesson seen
    // again updates its text instead of adding a second row.
    check(sqlite3_prepare_v3(db,
                             "INSERT INTO lesson_text (idonserver, heading, body) VALUES (?, ?, ?) ON CONFLICT "
                             "(idonserver) DO UPDATE SET heading = excluded.heading, body = excluded.body",
                             -1, SQLITE_PREPARE_PERSISTENT, &text, nullptr),
          db, "prepare");
    check(sqlite3_prepare_v3(db, "DELETE FROM lesson_text WHERE idonserver = ?", -1, SQLITE_PREPARE_PERSISTENT, &untext,
                             nullptr),
          db, "prepare");
    check(sqlite3_prepare_v3(db, "INSERT OR REPLACE INTO sync_tracking (sync_name, last_sync_date) VALUES (?, ?)", -1,
                             SQLITE_PREPARE_PERSISTENT, &track, nullptr),
          db, "prepare");
    // The number is written as text under "lessons_sync". TRANSIENT makes SQLite copy the local
    // string, which dies when the lambda returns; the literal can stay STATIC.
    auto saveCursor = [&](int64_t cursor) {
        const std::string text = std::to_string(cursor);
        sqlite3_bind_text(track, 1, "lessons_sync", -1, SQLITE_STATIC);
        sqlite3_bind_text(track, 2, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(track), db, "cursor");
        sqlite3_reset(track);
    };

    // The count request asks for one item of page 1 only to read total_count. Page requests carry
    // no page number: the next one is chosen by updated_after, set to the highest updated value
    // seen so far.
    auto lessonsUrl = [&](bool countOnly, int64_t cursor) {
        QUrl url(server + "/wp-json/zuvlessons/v1/zuvlessons");
        url.setQuery(QStringLiteral("%1studentgrade=%2&updated_after=%3&preferredlanguage=%4")
                         .arg(countOnly ? "per_page=1&page=1&" : "per_page=100&", a.grade)
                         .arg(cursor)
                         .arg(a.language));
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + token);
        return request;
    };

    LoopOutcome out;
    QElapsedTimer clock;
    double waited = 0;
    // Only the time inside fetch is added to waited. Any non-200 answer throws, which ends the
    // child with exit code 1.
    auto get = [&](const QNetworkRequest &request) {
        QElapsedTimer wait;
        wait.start();
        Answer answer = fetch(network, request);
        waited += double(wait.nsecsElapsed()) / 1e6;
        if (answer.status != 200) throw std::runtime_error("a page request failed");
        return answer.body;
    };

    // The clock starts after sign-in and schema creation, so the timed part runs from the recovery
    // marker to the final saved cursor.
    clock.start();
    const double cpuStart = threadCpuMs();
    // Outside any transaction, so each of these statements commits on its own before the first
    // page is asked for.
    exec(db, "DELETE FROM sync_recovery");
    exec(db, "INSERT INTO sync_recovery (lessons_to_download, page_name) VALUES (1, 'lessons_sync_page')");
    // One parser serves every page. Views it hands out stay valid only until the next iterate,
    // which comes on the next page, after the row that used them has been stepped.
    simdjson::ondemand::parser parser;
    int64_t cursor = 0;
    {
        const QByteArray body = get(lessonsUrl(true, cursor));
        // Copies the body into a buffer with the padding simdjson requires past the end.
        simdjson::padded_string json(body.constData(), std::size_t(body.size()));
        auto doc = parser.iterate(json);
        // Only the first element of data is read. If data is empty, total stays 0.
        for (auto item : doc["data"].get_array()) {
            out.total = int64_t(item.get_object()["total_count"].get_int64());
            break;
        }
    }
    for (;;) {
        const QByteArray body = get(lessonsUrl(false, cursor));
        simdjson::padded_string json(body.constData(), std::size_t(body.size()));
        auto doc = parser.iterate(json);
        // Starts at the current cursor, so a page without updated values, or an empty page, leaves
        // the cursor where it was.
        int64_t pageMax = cursor;
        int items = 0;
        // One transaction per page. It is committed even for the final empty page, which adds only
        // a BEGIN/COMMIT pair.
        exec(db, "BEGIN");
        for (auto item : doc["data"].get_array()) {
            ++items;
            simdjson::ondemand::object object = item.get_object();
            bool keep = false;
            int64_t idOnServer = 0;
            std::string_view html, pagetype, names[4];
            // On-demand parsing walks the fields once in document order, so each value is read
            // exactly once here and bound or remembered on the spot.
            for (auto field : object) {
                const std::string_view key = field.unescaped_key();
                simdjson::ondemand::value value = field.value();
                // updated only advances pageMax, and the continue keeps it from ever being bound.
                // With a cursor of 500 and items updated 501 to 600, the next request asks for
                // updated_after=600.
                if (key == "updated") {
                    const int64_t updated = value.get_int64();
                    pageMax = std::max(pageMax, updated);
                    continue;
                }
                // fromRawData wraps the key bytes without copying, just for the hash lookup. Keys
                // that aren't row columns give 0 and are skipped.
                const int column = columnOf.value(QByteArray::fromRawData(key.data(), qsizetype(key.size())), 0);
                if (!column) continue;
                switch (value.type()) {
                case simdjson::ondemand::json_type::string: {
                    // Bound with SQLITE_STATIC and kept as views: both rely on the parser's string
                    // buffer staying unchanged until this item's row has been stepped.
                    const std::string_view text = value.get_string();
                    if (column == subjectColumn)
                        keep = std::find(subjects.begin(), subjects.end(), text) != subjects.end();
                    if (column == htmlColumn) html = text;
                    if (column == pagetypeColumn) pagetype = text;
                    for (int n = 0; n < 4; ++n)
                        if (column == nameColumns[n]) names[n] = text;
                    if (integerColumn[std::size_t(column - 1)]) {
                        // In an integer column "42" binds 42 and "" or "4.5" binds NULL. The
                        // server id is taken from the parsed value whether it came as a string or
                        // a number.
                        if (const auto n = decimal(text)) {
                            if (column == idColumn) idOnServer = *n;
                            sqlite3_bind_int64(insert, column, *n);
                        } else {
                            sqlite3_bind_null(insert, column);
                        }
                    } else {
                        sqlite3_bind_text(insert, column, text.data(), int(text.size()), SQLITE_STATIC);
                    }
                    break;
                }
                case simdjson::ondemand::json_type::number:
                    // A JSON float is bound as a double even in an integer column; only integral
                    // numbers go through get_int64.
                    if (value.get_number_type() == simdjson::ondemand::number_type::floating_point_number)
                        sqlite3_bind_double(insert, column, double(value.get_double()));
                    else {
                        const int64_t number = value.get_int64();
                        if (column == idColumn) idOnServer = number;
                        sqlite3_bind_int64(insert, column, number);
                    }
                    break;
                case simdjson::ondemand::json_type::boolean:
                    sqlite3_bind_int(insert, column, bool(value.get_bool()) ? 1 : 0);
                    break;
                // Null, arrays and objects are stored as NULL.
                default: sqlite3_bind_null(insert, column); break;
                }
            }
            if (keep) {
                // Bound last so it overrides nothing else: the userid key was removed from the
                // map, so no field reaches this position.
                sqlite3_bind_int64(insert, useridColumn, a.id);
                check(sqlite3_step(insert), db, "insert");
                // Only pages whose pagetype is exactly "lesson" get text. Any other kept page has
                // its text row deleted, so a page that stopped being a lesson leaves no old text
                // behind.
                if (index && pagetype == "lesson") {
                    const auto utf16 = [](std::string_view v) {
                        return QString::fromUtf8(v.data(), qsizetype(v.size()));
                    };
                    // The stripped body and the heading built from it and the four names are what
                    // gets indexed.
                    const PageText page = lessonPageText(utf16(html));
                    const QString heading = lessonSearchHeading(
                        page.heading, {utf16(names[0]), utf16(names[1]), utf16(names[2]), utf16(names[3])});
                    // The UTF-8 copies live until after the step, as SQLITE_STATIC requires.
                    const QByteArray headingUtf8 = heading.toUtf8(), bodyUtf8 = page.body.toUtf8();
                    sqlite3_bind_int64(text, 1, idOnServer);
                    sqlite3_bind_text(text, 2, headingUtf8.constData(), int(headingUtf8.size()), SQLITE_STATIC);
                    sqlite3_bind_text(text, 3, bodyUtf8.constData(), int(bodyUtf8.size()), SQLITE_STATIC);
                    check(sqlite3_step(text), db, "text");
                    sqlite3_reset(text);
                } else if (index) {
                    sqlite3_bind_int64(untext, 1, idOnServer);
                    check(sqlite3_step(untext), db, "untext");
                    sqlite3_reset(untext);
                }
            }
            // Runs for every item, kept or not, so no value of one item carries into the next row.
            // Without clear_bindings, an item lacking html would be stored with the previous
            // item's html.
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
        }
        exec(db, "COMMIT");
        // The empty page ends the loop after its commit and is not counted among the pages.
        if (items == 0) break;
        ++out.pages;
        // Saved in autocommit after the page's COMMIT. With pages of 100 and 20 000 lessons, that
        // is 200 pages, with saves after pages 3, 6, … 198.
        if (out.pages % 3 == 0) saveCursor(pageMax);
        cursor = pageMax;
    }
    // The final save is timed too and stores the last cursor even when the page count isn't a
    // multiple of three.
    saveCursor(cursor);
    out.ms = double(clock.nsecsElapsed()) / 1e6;
    out.cpuMs = threadCpuMs() - cpuStart;
    out.waitMs = waited;
    out.cursor = cursor;

    // Every statement is finalized before close, so the connection has nothing left open when it
    // closes. The counts below are read by a fresh read-only connection, outside the timing.
    sqlite3_finalize(insert);
    sqlite3_finalize(track);
    sqlite3_finalize(text);
    sqlite3_finalize(untext);
    sqlite3_close(db);
    SQLite::Database stored(dbFile.toStdString(), SQLite::OPEN_READONLY);
    out.lessons = stored.execAndGet("SELECT COUNT(*) FROM lessonslocal").getInt64();
    out.texts = stored.execAndGet("SELECT COUNT(*) FROM lesson_text").getInt64();
    out.distinctLessons = stored.execAndGet("SELECT COUNT(DISTINCT idonserver) FROM lessonslocal").getInt64();
    return out;
}

// ---------------------------------------------------------------------------------------------------
// The flow in the program's shell.

// Ticks every millisecond; how late a tick comes is how long the event loop was kept from it. Each
// gap is also measured in this thread's CPU time: on a busy machine a gap's wall time also holds the
// time other processes had the core, its CPU time only this thread's own work.
class StallProbe {
public:
    // The lambda captures this, so the probe must stay where it was built, and the clock it refers
    // to must outlive it. PreciseTimer asks for millisecond accuracy rather than coarse timer
    // batching.
    explicit StallProbe(const QElapsedTimer &clock) : m_clock(clock) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        // Setting the baselines here makes the first tick measure lateness from start() rather
        // than from zero.
        m_last = now();
        m_lastCpu = threadCpuMs();
        m_timer.start();
    }
    void stop() {
        // A last tick counts a gap still open when the dialog appears; otherwise the stall that
        // ends the flow would go unrecorded.
        tick();
        m_timer.stop();
    }
    struct Gap {
        double end, ms, cpu;
    };
    // The longest gaps (at most 8), longest first.
    std::vector<Gap> longestGaps() const {
        // Sorts a copy, so the recorded order and later ticks are left as they were.
        std::vector<Gap> gaps = m_gaps;
        std::sort(gaps.begin(), gaps.end(), [](const Gap &a, const Gap &b) { return a.ms > b.ms; });
        if (gaps.size() > 8) gaps.resize(8);
        return gaps;
    }
    double longest() const { return m_longest; }
    double longestEnd() const { return m_longestEnd; }
    double cpuOfLongest() const { return m_cpuOfLongest; }
    double longestCpu() const { return m_longestCpu; }
    int over50() const { return m_over50; }

private:
    double now() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    void tick() {
        // Lateness is the time since the last tick less the 1 ms interval. Ticks at 10.0 ms and
        // then 35.5 ms give 24.5 ms, which is kept as a gap (over 20) but not counted over 50.
        const double t = now(), cpu = threadCpuMs(), late = t - m_last - 1.0;
        if (late > m_longest) {
            m_longest = late;
            // This is the end of the longest gap; its start is this value less its length.
            m_longestEnd = t;
            m_cpuOfLongest = cpu - m_lastCpu;
        }
        // Kept apart from the longest wall gap, so it may come from a different gap than the one
        // with the most wall time.
        m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
        if (late > 50) ++m_over50;
        if (late > 20) m_gaps.push_back({t, late, cpu - m_lastCpu});
        m_last = t;
        m_lastCpu = cpu;
    }
    const QElapsedTimer &m_clock;
    QTimer m_timer;
    double m_last = 0, m_lastCpu = 0, m_longest = 0, m_longestEnd = 0, m_cpuOfLongest = 0, m_longestCpu = 0;
    int m_over50 = 0;
    std::vector<Gap> m_gaps; // those over 20 ms
};

// Serves the event loop until the condition holds or ms have passed. Between events the thread sleeps,
// as in the program's own event loop: a wait that polled would spin the UI thread at full speed and
// take the cores from the network thread and the server the flow is waiting for.
bool waitUntil(const std::function<bool()> &condition, int ms) {
    // When the deadline fires, its timer event wakes processEvents, so a false condition returns
    // false after about ms even if nothing else happens. A condition already true returns true
    // without serving any event.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(ms);
    while (!condition()) {
        if (!deadline.isActive()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

int runFlow(const QString &server, int timeoutMs) {
    // Holds the shell's services pointed at the given server. It must outlive the shell built on
    // it, which declaration order gives.
    TestContext ctx(server);
    zlog::installFileLog(ctx.dataDir());
    Zuv1App shell(ctx.context());
    if (!shell.start(routes::kLogin)) throw std::runtime_error("the window could not be made");
    // The first root object is taken as the shell's window; frames are then counted through its
    // frameSwapped signal.
    auto *window = qobject_cast<QQuickWindow *>(shell.engine().rootObjects().value(0));
    bool framed = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&framed] { framed = true; });
    if (!waitUntil([&] { return framed; }, 10000)) throw std::runtime_error("the window showed no frame");

    Navigator &navigator = ctx->navigator();
    LoginData &form = ctx->loginData();
    form.setUsername(kLearner);
    form.setPassword(zuv::demo::kPassword);
    // The login goes through the form's own login call, as the page would drive it, and is
    // awaited. Success also needs the user provider to report a signed-in user.
    const std::optional<QVariantMap> result = await(form.login(StillShown(*navigator.currentPage())));
    if (!result || !ctx->userProvider().isLoggedIn()) throw std::runtime_error("the learner could not sign in");
    navigator.replaceAllNamed(routes::kDashboard);
    // Cleared so the wait below needs a frame drawn after the switch to the dashboard.
    framed = false;
    if (!waitUntil([&] { return framed; }, 10000)) throw std::runtime_error("the dashboard showed no frame");
    waitUntil([] { return false; }, 300); // whatever the dashboard does when it opens

    // Every log line with its wall and CPU time, to say where the time went and which step the
    // longest stall followed.
    QElapsedTimer clock;
    // Every time below, log lines, gaps, the start and the end, is read from this one clock, so
    // they can be subtracted from one another.
    clock.start();
    struct Line {
        double ms, cpu;
        QString text;
    };
    std::vector<Line> lines;
    // The sink captures lines and clock by reference, so it is removed before either leaves scope,
    // including before the timeout's throw.
    const int sink = zlog::addSink([&](const QString &line) {
        lines.push_back({double(clock.nsecsElapsed()) / 1e6, threadCpuMs(), line});
    });

    StallProbe probe(clock);
    std::optional<double> endMs;
    QString dialog;
    double cpuAtEnd = 0;
    const double cpuStart = threadCpuMs();
    DialogService &dialogs = ctx->dialogs();
    // The first open dialog ends the timed part; endMs keeps later dialog changes from moving it.
    // The probe is stopped in the same handler so no gap after the end is counted.
    QObject::connect(&dialogs, &DialogService::currentChanged, [&] {
        if (!dialogs.isOpen() || endMs) return;
        endMs = double(clock.nsecsElapsed()) / 1e6;
        cpuAtEnd = threadCpuMs();
        probe.stop();
        dialog = dialogs.title();
    });
    // Taken right before the probe starts and the page is pushed, so the figures cover only the
    // download.
    const double startMs = double(clock.nsecsElapsed()) / 1e6;
    probe.start();
    navigator.pushNamed(routes::kLessonsSync);
    waitUntil([&] { return endMs.has_value(); }, timeoutMs);
    zlog::removeSink(sink);
    if (!endMs) throw std::runtime_error("the download showed no dialog in time");

    // OK on the dialog leads back to a fresh dashboard.
    const QVariantList buttons = dialogs.buttons();
    // Answers with the default button, or failing that with the first button's id, so the dialog
    // closes the way a user would close it.
    dialogs.answer(dialogs.defaultButton().isEmpty() ? buttons.value(0).toMap().value("id").toString()
                                                     : dialogs.defaultButton());
    // The result is not checked: the figures are already taken, and this only lets the shell
    // settle before the counts are read.
    waitUntil([&] { return !dialogs.isOpen() && navigator.depth() == 1; }, 5000);

    // Where the time went, by the client's own lines: a request runs from "Requesting Zuv Lessons"
    // to its answer's line ("API Response: Received", "Total lessons to sync", "Unable to get total
    // count"), which comes after the answer is read and parsed; the rest is the page's processing
    // and writing, the view and the checkpoints.
    double requestMs = 0, requestCpu = 0;
    // The line of the request still waiting for its answer, or -1 (an optional here draws a false
    // maybe-uninitialized warning from g++ 12 at -O2).
    qsizetype open = -1;
    // Pairs each request line with the next answer line. A new request line before an answer
    // replaces the open one. A request at 100 ms answered at 130 ms adds 30 ms.
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const QString &text = lines[i].text;
        if (text.startsWith("Requesting Zuv Lessons")) {
            open = i;
        } else if (open >= 0 &&
                   (text.startsWith("API Response: Received") || text.startsWith("Total lessons to sync") ||
                    text.startsWith("Unable to get total count"))) {
            requestMs += lines[i].ms - lines[open].ms;
            requestCpu += lines[i].cpu - lines[open].cpu;
            open = -1;
        }
    }
    // The log line written last before a gap began.
    const auto lineBefore = [&lines](double gapStart) {
        QString before = "(the push)";
        for (const Line &line : lines)
            if (line.ms <= gapStart) before = line.text;
        return before;
    };
    // The start of the longest gap is its end less its length.
    const QString before = lineBefore(probe.longestEnd() - probe.longest());
    QStringList gaps;
    for (const StallProbe::Gap &gap : probe.longestGaps())
        gaps << QStringLiteral("%1 ms (%2 CPU) after \"%3\"")
                    .arg(gap.ms, 0, 'f', 1)
                    .arg(gap.cpu, 0, 'f', 1)
                    .arg(lineBefore(gap.end - gap.ms).left(60));

    // Read through the shell's own connection with the same queries the loop uses, so the parent
    // can compare the two field by field.
    SQLite::Database &db = ctx->database().database();
    // A missing track or missing date reports an empty cursor, which then differs from the loop's
    // number in the parent's check.
    const std::optional<SyncTrack> track = ctx->database().getSyncTrack("lessons_sync");
    report(
        {{"ms", QString::number(*endMs - startMs, 'f', 1)},
         {"cpu", QString::number(cpuAtEnd - cpuStart, 'f', 1)},
         {"requests", QString::number(requestMs, 'f', 1)},
         {"requestsCpu", QString::number(requestCpu, 'f', 1)},
         {"stall", QString::number(probe.longest(), 'f', 1)},
         {"stallCpu", QString::number(probe.cpuOfLongest(), 'f', 1)},
         {"longestCpu", QString::number(probe.longestCpu(), 'f', 1)},
         {"stalls50", QString::number(probe.over50())},
         {"stallAfter", before},
         {"gaps", gaps.join(" | ")},
         {"dialog", dialog},
         {"hwm", QString::number(peakResidentKb())},
         {"lessons", QString::number(db.execAndGet("SELECT COUNT(*) FROM lessonslocal").getInt64())},
         {"distinct", QString::number(db.execAndGet("SELECT COUNT(DISTINCT idonserver) FROM lessonslocal").getInt64())},
         {"cursor", track ? track->lastSyncDate.value_or(QString()) : QString()},
         {"texts", QString::number(db.execAndGet("SELECT COUNT(*) FROM lesson_text").getInt64())}});
    return 0;
}

int runEmpty() {
    QQmlApplicationEngine engine;
    // A window with nothing in it, loaded from inline QML; its peak resident set is the baseline
    // taken off the flow's.
    engine.loadData("import QtQuick\nWindow { width: 1024; height: 700; visible: true }");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window) throw std::runtime_error("no window");
    bool framed = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&framed] { framed = true; });
    if (!waitUntil([&] { return framed; }, 10000)) throw std::runtime_error("the window showed no frame");
    // Lets the first frame's work settle for 200 ms before the peak is read.
    waitUntil([] { return false; }, 200);
    report({{"hwm", QString::number(peakResidentKb())}});
    return 0;
}

// Any kind other than flow and empty runs the loop. Only "loop" writes the index, and each variant
// gets its own file in the run's folder. Exceptions become one stderr line and exit code 1, which
// the parent treats as a failed child.
int child(const QString &kind, const QString &server, const QString &folder, int timeoutMs) {
    try {
        if (kind == "flow") return runFlow(server, timeoutMs);
        if (kind == "empty") return runEmpty();
        const bool index = kind == "loop";
        const LoopOutcome o = runLoop(server, folder + (index ? "/loop.db" : "/loop-noindex.db"), index);
        report({{"ms", QString::number(o.ms, 'f', 1)},
                {"cpu", QString::number(o.cpuMs, 'f', 1)},
                {"requests", QString::number(o.waitMs, 'f', 1)},
                {"hwm", QString::number(peakResidentKb())},
                {"lessons", QString::number(o.lessons)},
                {"distinct", QString::number(o.distinctLessons)},
                {"cursor", QString::number(o.cursor)},
                {"pages", QString::number(o.pages)},
                {"total", QString::number(o.total)},
                {"texts", QString::number(o.texts)}});
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "download bench (%s): %s\n", qPrintable(kind), e.what());
        return 1;
    }
}

// ---------------------------------------------------------------------------------------------------
// The parent: the server, the runs, the figures.

using Result = std::map<QString, QString>;

// Passed to every child on its command line; only the flow child uses it.
int g_flowTimeoutMs = 180000; // --flow-timeout MS: how long a flow may take to show its dialog

std::optional<Result> runChild(const QString &kind, const QString &server, const QString &folder) {
    QProcess process;
    // The child's stderr goes straight to the parent's, while stdout is captured for the RESULT
    // line.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen lets the flow and empty children make windows with no display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), {"--child", kind, "--server", server, "--folder", folder,
                                                            "--flow-timeout", QString::number(g_flowTimeoutMs)});
    // This limit holds for every kind, whatever --flow-timeout says. A child still running then is
    // killed and reaped before the failure is reported.
    if (!process.waitForFinished(240000) || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        std::fprintf(stderr, "download bench: the %s child failed\n", qPrintable(kind));
        return std::nullopt;
    }
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("RESULT ")) continue;
        std::fprintf(stderr, "--- download bench: %s %s\n", qPrintable(kind), line.constData());
        Result result;
        // "RESULT ms=12.5;dialog=Sync Complete" gives ms→"12.5" and dialog→"Sync Complete". A pair
        // without '=' becomes both key and value, because left(-1) and mid(0) each return the
        // whole pair.
        for (const QString &pair : QString::fromUtf8(line.mid(7)).split(';')) {
            const qsizetype eq = pair.indexOf('=');
            result[pair.left(eq)] = pair.mid(eq + 1);
        }
        return result;
    }
    // A child that printed no RESULT line counts as failed.
    return std::nullopt;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // Sorts a copy. {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5, an odd count gives the middle value, and
    // no values give 0.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString each(const std::vector<double> &values, int decimals) {
    QStringList out;
    for (double v : values)
        out << QString::number(v, 'f', decimals);
    return out.join(", ");
}

class Server {
public:
    // Seeds a fresh server data folder, replaces the learner's lessons in it, then starts the
    // server on port 0 so the system picks a free port. The URL is read from the server's first
    // stdout line.
    bool start(const QString &folder, int lessons) {
        const QString bin = qEnvironmentVariable("ZUV_DEVSERVER_BIN");
        if (bin.isEmpty()) return fail("ZUV_DEVSERVER_BIN is not set");
        const QString data = folder + "/server";
        if (QProcess::execute(bin, {"--seed-only", "--data", data}) != 0) return fail("the server could not seed");
        try {
            fillServerData(data + "/devserver.sqlite", lessons);
        } catch (const std::exception &e) {
            return fail(QString("the lessons could not be written: ") + e.what());
        }
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(folder + "/server.err");
        m_process.start(bin, {"--port", "0", "--data", data, "--secret-file", writeSecret(folder)});
        QElapsedTimer t;
        t.start();
        // Waits up to 20 s in 500 ms steps for one whole line, since the URL is only usable once
        // its line is complete.
        while (t.elapsed() < 20000 && !m_process.canReadLine())
            m_process.waitForReadyRead(500);
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        if (!line.startsWith("listening on ")) return fail("the server did not start");
        // "listening on " is 13 characters; the rest of the line is the server's base URL.
        m_url = line.mid(13);
        return true;
    }
    // The Server is declared after the temporary directory in parent(), so it is destroyed first
    // and the server stops before its data folder is removed.
    ~Server() {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    QString url() const { return m_url; }
    QString error() const { return m_error; }

private:
    bool fail(const QString &error) {
        m_error = error;
        return false;
    }
    static QString writeSecret(const QString &folder) {
        QFile file(folder + "/secret");
        file.open(QIODevice::WriteOnly);
        // Readable and writable by the owner only. The content starts with the current time in
        // milliseconds, so each run's value differs.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.write(QByteArray::number(qint64(QDateTime::currentMSecsSinceEpoch())) + "-download-bench-secret");
        return file.fileName();
    }
    QProcess m_process;
    QString m_url, m_error;
};

int parent(int runs, int lessons) {
    QTemporaryDir dir;
    Server server;
    // Covers seeding, writing the lessons and starting the server.
    QElapsedTimer seeding;
    seeding.start();
    if (!server.start(dir.path(), lessons)) {
        std::fprintf(stderr, "download bench: %s\n", qPrintable(server.error()));
        return 1;
    }
    std::fprintf(stderr, "--- download bench: server with %d lessons ready in %lld ms at %s\n", lessons,
                 seeding.elapsed(), qPrintable(server.url()));

    std::vector<Result> flows, loops, bares, empties;
    QStringList problems;
    for (int run = 1; run <= runs; ++run) {
        std::fprintf(stderr, "--- download bench: run %d of %d\n", run, runs);
        // Each run gets a fresh folder, so every loop child writes a new database file. It is
        // removed after a complete run; a failed run's folder stays until the temporary directory
        // goes.
        const QString folder = dir.path() + QStringLiteral("/run%1").arg(run);
        QDir().mkpath(folder);
        // The empty window is measured first in every run, outside the alternation.
        const auto empty = runChild("empty", server.url(), folder);
        // Alternating order, so neither side always meets a warmer machine.
        std::optional<Result> flow, loop, bare;
        if (run % 2) {
            flow = runChild("flow", server.url(), folder);
            loop = runChild("loop", server.url(), folder);
            bare = runChild("loop-noindex", server.url(), folder);
        } else {
            bare = runChild("loop-noindex", server.url(), folder);
            loop = runChild("loop", server.url(), folder);
            flow = runChild("flow", server.url(), folder);
        }
        // A run with any failed child is dropped whole, so flows[i], loops[i], bares[i] and
        // empties[i] always come from the same run. The paired ratios below depend on this.
        if (!empty || !flow || !loop || !bare) {
            problems << QStringLiteral("run %1: a child failed (see the log)").arg(run);
            continue;
        }
        empties.push_back(*empty);
        flows.push_back(*flow);
        loops.push_back(*loop);
        bares.push_back(*bare);
        const Result &f = *flow, &l = *loop;
        if (f.at("dialog") != "Sync Complete")
            problems << "run " + QString::number(run) + ": the flow ended in \"" + f.at("dialog") + '"';
        // Compared as text, so the loop must store exactly the requested number of lessons.
        if (l.at("lessons") != QString::number(lessons))
            problems << "run " + QString::number(run) + ": the loop stored " + l.at("lessons");
        if (l.at("texts") == "0") problems << "run " + QString::number(run) + ": the loop indexed no lesson page";
        // All four values are compared as text. The cursor matches only when the flow stores it as
        // the same plain decimal the loop prints.
        for (const char *key : {"lessons", "distinct", "cursor", "texts"})
            if (f.at(key) != l.at(key))
                problems
                    << QStringLiteral("run %1: %2 differs: flow %3, loop %4").arg(run).arg(key, f.at(key), l.at(key));
        QDir(folder).removeRecursively();
    }
    // Exit code 1 with no figures when no run completed.
    if (flows.empty()) {
        std::printf("No complete run.\n");
        return 1;
    }

    // A value that isn't a number reads as 0.
    auto column = [](const std::vector<Result> &rs, const char *key) {
        std::vector<double> v;
        for (const Result &r : rs)
            v.push_back(r.at(key).toDouble());
        return v;
    };
    std::vector<double> ratios, cpuRatios, memory;
    for (std::size_t i = 0; i < flows.size(); ++i) {
        // Ratios are paired per run and their median taken, rather than a ratio of medians. Flow
        // 1200 ms over loop 1000 ms gives 1.20. Memory of 150000 kB less 110000 kB gives 40000 kB,
        // or 39.1 MB.
        ratios.push_back(flows[i].at("ms").toDouble() / loops[i].at("ms").toDouble());
        cpuRatios.push_back(flows[i].at("cpu").toDouble() / loops[i].at("cpu").toDouble());
        memory.push_back((flows[i].at("hwm").toDouble() - empties[i].at("hwm").toDouble()) / 1024);
    }
    const auto stalls = column(flows, "stall");
    // The run with the longest stall; max_element picks the first such run on a tie.
    const std::size_t worst = std::size_t(std::max_element(stalls.begin(), stalls.end()) - stalls.begin());

    std::printf("\nDownload of %d lessons (~2 KB html each, %s pages of 100, one grade and language) from the local "
                "server over loopback into a fresh database, %zu runs, medians:\n",
                lessons, qPrintable(loops[0].at("pages")), flows.size());
    std::printf("  %-46s %9.1f ms  (per run %s)\n", "LessonsSyncPage flow, push to \"Sync Complete\"",
                median(column(flows, "ms")), qPrintable(each(column(flows, "ms"), 0)));
    std::printf("  %-46s %9.1f ms  (per run %s)\n", "minimal loop (QNAM, simdjson, C API)", median(column(loops, "ms")),
                qPrintable(each(column(loops, "ms"), 0)));
    std::vector<double> indexCost;
    for (std::size_t i = 0; i < loops.size(); ++i)
        indexCost.push_back(loops[i].at("ms").toDouble() - bares[i].at("ms").toDouble());
    std::printf("  %-46s %9.1f ms  (per run %s; the loop writing no lesson text)\n",
                "minimal loop without the search index", median(column(bares, "ms")),
                qPrintable(each(column(bares, "ms"), 0)));
    std::printf("  %-46s %9.1f ms  (per run %s; %s lesson pages stripped and indexed)\n",
                "the index's cost in the loop (with - without)", median(indexCost), qPrintable(each(indexCost, 0)),
                qPrintable(loops[0].at("texts")));
    std::printf("  %-46s %9.2fx  (per run %s; target <= 1.25)\n", "flow / loop, median of the paired ratios",
                median(ratios), qPrintable(each(ratios, 2)));
    std::printf("  %-46s %9.2fx  (UI thread CPU: flow %.0f ms, loop %.0f ms)\n", "the same in this thread's CPU time",
                median(cpuRatios), median(column(flows, "cpu")), median(column(loops, "cpu")));
    std::printf("  %-46s %9.1f ms  (loop: %.1f ms waiting for the server, %.1f ms CPU in all)\n",
                "flow: its requests, sent to answer parsed", median(column(flows, "requests")),
                median(column(loops, "requests")), median(column(loops, "cpu")));
    std::printf("  %-46s %9.1f ms  of UI-thread CPU in those requests (reading and parsing the answers)\n", "",
                median(column(flows, "requestsCpu")));
    // The rest is the difference of the two medians, not the median of per-run differences.
    std::printf("  %-46s %9.1f ms  (of it %.1f ms UI-thread CPU: the pages' processing and writing, the view)\n",
                "flow: the rest", median(column(flows, "ms")) - median(column(flows, "requests")),
                median(column(flows, "cpu")) - median(column(flows, "requestsCpu")));
    std::printf("  %-46s %9.1f ms  (per run %s; target <= 50)\n", "longest UI-thread stall of the flow", median(stalls),
                qPrintable(each(stalls, 1)));
    std::printf("  %-46s %9s     the worst: %s ms wall, of it %s ms CPU of this thread, after \"%s\"\n", "", "",
                qPrintable(flows[worst].at("stall")), qPrintable(flows[worst].at("stallCpu")),
                qPrintable(flows[worst].at("stallAfter")));
    std::printf(
        "  %-46s %9s     %s\n", "the longest stalls of that run", "",
        qPrintable(flows[worst].at("gaps").isEmpty() ? QStringLiteral("(none over 20 ms)") : flows[worst].at("gaps")));
    std::printf("  %-46s %9.1f ms  (per run %s)\n", "longest stall in this thread's CPU time alone",
                median(column(flows, "longestCpu")), qPrintable(each(column(flows, "longestCpu"), 1)));
    std::printf("  %-46s %9s     (per run %s)\n", "stalls over 50 ms in the flow", "",
                qPrintable(each(column(flows, "stalls50"), 0)));
    std::printf("  %-46s %9.1f MB  (per run %s; target <= 40)\n", "peak memory of the flow above an empty window",
                median(memory), qPrintable(each(memory, 1)));
    std::printf("  %-46s %9.1f MB  (flow %.1f MB, minimal loop without a window %.1f MB)\n",
                "empty offscreen window, peak resident set", median(column(empties, "hwm")) / 1024,
                median(column(flows, "hwm")) / 1024, median(column(loops, "hwm")) / 1024);
    // The figures are printed either way; any problem still makes the exit code 1.
    if (problems.isEmpty()) {
        std::printf("Checks: every flow ended in \"Sync Complete\"; flow and loop stored the same %s lessons (none "
                    "twice) and saved the same cursor %s.\n",
                    qPrintable(flows[0].at("lessons")), qPrintable(flows[0].at("cursor")));
    } else {
        std::printf("CHECKS FAILED:\n");
        for (const QString &p : problems)
            std::printf("  %s\n", qPrintable(p));
    }
    return problems.isEmpty() ? 0 : 1;
}

} // namespace

// With no --child the binary is the parent, and it re-runs itself with --child for each
// measurement. The flow and empty children need QGuiApplication for a window, while the loops and
// the parent use QCoreApplication.
int main(int argc, char **argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Returns the argument after the option's name, or the fallback when the name is absent or is
    // the last argument.
    auto option = [&args](const char *name, const QString &fallback) {
        const qsizetype i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    const QString kind = option("--child", {});
    if (kind == "flow" || kind == "empty") {
        QGuiApplication app(argc, argv);
        return child(kind, option("--server", {}), option("--folder", {}), option("--flow-timeout", "180000").toInt());
    }
    if (kind == "loop" || kind == "loop-noindex") {
        QCoreApplication app(argc, argv);
        return child(kind, option("--server", {}), option("--folder", {}), 0);
    }
    QCoreApplication app(argc, argv);
    g_flowTimeoutMs = option("--flow-timeout", "180000").toInt();
    // At least one run and at least 100 lessons: a value that isn't a number reads as 0, so
    // "--runs x" gives 1 run.
    return parent(std::max(1, option("--runs", "5").toInt()), std::max(100, option("--lessons", "20000").toInt()));
}
