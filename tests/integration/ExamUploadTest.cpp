// The exam upload against the devserver: one PUT per kept question in id order with its ten-key body,
// the progress as shown, the counts of the closing text, a refused token, the back action during and
// after the run, a page closed mid-run, and a local database that the upload leaves as it was.
#include "DevServer.h"
#include "LogCapture.h"
#include "TestContext.h"
#include "app/AppRoutes.h"
#include "dashboard/DashboardPage.h"
#include "data/DatabaseHelper.h"
#include "data/RowMaps.h"
#include "foundation/DialogService.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "session/UserProvider.h"
#include "sync/ExamUploadPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QString kLessonsPath = QStringLiteral("/wp-json/zuvlessons/v1/zuvlessons");
const QStringList kBodyKeys{"pagetype",    "lessonquestion", "optiontexta",   "optiontextb",  "optiontextc",
                            "optiontextd", "correctanswer",  "lessonsubject", "studentgrade", "preferredlanguage"};

// What the screen showed at one moment: the status line and the percentage.
struct Shown {
    QString status;
    QString percentage;
    bool operator==(const Shown &) const = default;
};
void PrintTo(const Shown &shown, std::ostream *os) {
    *os << '(' << shown.status.toStdString() << ", " << shown.percentage.toStdString() << ')';
}

class ExamUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        token = QString::fromLatin1(server.signIn("learner.en10"));
        ASSERT_FALSE(token.isEmpty());
        questions = serverQuestions();
        ASSERT_GE(questions.size(), 4);
        newDevice("English");
    }

    // A device of its own (database, clock, dialogs) with the learner signed in, and an empty request
    // log; the server's lessons stay as earlier cases left them.
    void newDevice(const std::optional<QString> &language) {
        page.reset();
        t.reset();
        shown.clear();
        started = false;
        logs.clear();
        server.reset();
        t = std::make_unique<TestContext>(server.baseUrl());
        registerAppRoutes(app());
        signInLearner(language);
        app().dialogs().setScriptedAnswerer([this](const DialogSpec &) {
            canGoBackAtDialog = page && page->canGoBack();
            return QStringLiteral("ok");
        });
    }

    void TearDown() override {
        page.reset();
        t.reset();
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    }

    AppContext &app() { return t->context(); }
    DatabaseHelper &db() { return app().database(); }
    Navigator &nav() { return app().navigator(); }
    SQLite::Database &sql() { return db().database(); }

    // The learner signed in on the device, with her own token (the upload brings another one).
    void signInLearner(const std::optional<QString> &language) {
        QVariantMap user{{"user_id", qint64(4)},
                         {"username", "learner.en10"},
                         {"role", "um_user"},
                         {"studentgrade", "10"},
                         {"subject1", "Mathematics"}};
        if (language) user.insert("preferredlanguage", *language);
        db().insertZuvUser(user);
        app().userProvider().setUser(db().getZuvUserMap(4), QStringLiteral("the-device-token"));
    }

    // The learner's questions as the server holds them.
    QList<QJsonObject> serverQuestions() {
        const DevServer::Reply reply =
            server.http("GET", kLessonsPath + "?per_page=100&page=1&studentgrade=10&preferredlanguage=English", {},
                        {{"Authorization", "Bearer " + token.toLatin1()}});
        QList<QJsonObject> found;
        for (const QJsonValue &lesson : QJsonDocument::fromJson(reply.body).object().value("data").toArray())
            if (lesson.toObject().value("pagetype").toString() == "mcq") found << lesson.toObject();
        return found;
    }

    // A row as the download stores a question and the review keeps it (pagetype "exam"), or, with
    // withServerId false, one without its server id. Returns the local id.
    qint64 keep(const QJsonObject &question, bool withServerId = true, const QString &pagetype = "exam") {
        SQLite::Statement insert(sql(), "INSERT INTO lessonslocal (lessonquestion, optiontexta, optiontextb, "
                                        "optiontextc, optiontextd, optiontexte, optiontextf, correctanswer, "
                                        "lessonsubject, studentgrade, preferredlanguage, idonserver, pagetype, "
                                        "userid, html) VALUES (?, ?, ?, ?, ?, 'E text', 'F text', ?, ?, ?, ?, ?, ?, "
                                        "4, '<p>html</p>')");
        int index = 1;
        for (const char *key : {"lessonquestion", "optiontexta", "optiontextb", "optiontextc", "optiontextd",
                                "correctanswer", "lessonsubject", "studentgrade", "preferredlanguage"})
            rowmaps::bind(insert, index++, question.value(key).toVariant());
        rowmaps::bind(insert, index++, withServerId ? QVariant(question.value("id").toInteger()) : QVariant());
        rowmaps::bind(insert, index++, pagetype);
        insert.exec();
        return sql().getLastInsertRowid();
    }

    QList<QVariantMap> lessonRows() {
        SQLite::Statement query(sql(), "SELECT * FROM lessonslocal ORDER BY id");
        return rowmaps::allRows(query);
    }

    // Opens the upload as the upload sign-in does, on top of the dashboard, and lets it run until it
    // has ended.
    void runUpload(const QString &withToken) {
        nav().replaceAllNamed(routes::kDashboard);
        nav().pushNamed(routes::kExamUpload, withToken);
        page = std::dynamic_pointer_cast<ExamUploadPage>(nav().stack().back());
        ASSERT_TRUE(page);
        QObject::connect(page.get(), &ExamUploadPage::changed, page.get(), [this] {
            const Shown now{page->statusMessage(), page->progressText()};
            // The claim of the flag announces itself before the first status.
            if (!now.status.isEmpty() && (shown.isEmpty() || shown.last() != now)) {
                shown << now;
                if (onShown) onShown(now);
            }
            if (page->isUploading()) started = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return started && ended(); }, 30000));
        QCoreApplication::processEvents();
    }
    // The run has ended when nothing but this test holds the page: it left the stack (the dialog's OK,
    // or closed mid-run) and no flow is left on it.
    bool ended() { return page.use_count() == 1; }

    // The PUTs the server received, in order.
    QList<QJsonObject> puts() {
        QList<QJsonObject> found;
        for (const QJsonValue &request : server.requests())
            if (request.toObject().value("method").toString() == "PUT") found << request.toObject();
        return found;
    }
    static QString putPath(const QJsonObject &question) {
        return kLessonsPath + "/" + QString::number(question.value("id").toInteger());
    }

    DevServer server;
    std::unique_ptr<TestContext> t;
    std::shared_ptr<ExamUploadPage> page;
    QString token;
    QList<QJsonObject> questions;
    LogCapture logs;
    QList<Shown> shown;
    std::function<void(const Shown &)> onShown;
    bool started = false;
    bool canGoBackAtDialog = false;
};

// The first kept question has no server id: it is counted as failed without a request, and leaves the
// percentage where it was; the other two are sent, showing 67 % and 100 %.
TEST_F(ExamUploadTest, AKeptQuestionWithoutServerIdFailsWithoutARequest) {
    keep(questions[0], false);
    keep(questions[1]);
    keep(questions[2]);

    runUpload(token);

    const QList<QJsonObject> sent = puts();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value("path").toString(), putPath(questions[1]));
    EXPECT_EQ(sent[1].value("path").toString(), putPath(questions[2]));
    EXPECT_EQ(shown, (QList<Shown>{{"Fetching records...", "0%"},
                                   {"3 questions ready to upload", "0%"},
                                   {"Uploading 2 of 3...", "67%"},
                                   {"Uploading 3 of 3...", "100%"},
                                   {"Upload complete!", "100%"}}));
    EXPECT_EQ(page->totalRecords(), 3);
    EXPECT_EQ(page->uploadedCount(), 2);
    EXPECT_EQ(page->failedCount(), 1);
    EXPECT_EQ(t->clock().sleeps(), (QList<std::chrono::milliseconds>{1s, 1s}));

    ASSERT_EQ(app().dialogs().history().size(), 1);
    const DialogSpec &dialog = app().dialogs().history()[0];
    EXPECT_EQ(dialog.title, "Upload Complete");
    EXPECT_EQ(dialog.body, "2 questions uploaded successfully, 1 failed.");
    EXPECT_FALSE(dialog.dismissible);
    ASSERT_EQ(dialog.buttons.size(), 1);
    EXPECT_EQ(dialog.buttons[0].text, "OK");
    EXPECT_TRUE(canGoBackAtDialog);
    // OK: the whole stack is a fresh dashboard.
    ASSERT_EQ(nav().depth(), 1);
    EXPECT_NE(nav().top<DashboardPage>(), nullptr);
    EXPECT_FALSE(page->mounted());
}

// Every question accepted, in each language the learner may have: 33, 67 and 100 % while sending,
// 100 % at the end, and a closing text without a failure part.
TEST_F(ExamUploadTest, AllAcceptedInEachLanguage) {
    const struct {
        const char *name;
        std::optional<QString> language;
        QList<Shown> shown;
        const char *title, *text;
    } cases[] = {
        {"English",
         "English",
         {{"Fetching records...", "0%"},
          {"3 questions ready to upload", "0%"},
          {"Uploading 1 of 3...", "33%"},
          {"Uploading 2 of 3...", "67%"},
          {"Uploading 3 of 3...", "100%"},
          {"Upload complete!", "100%"}},
         "Upload Complete",
         "3 questions uploaded successfully."},
        {"Afrikaans",
         "Afrikaans",
         {{"Haal rekords op...", "0%"},
          {"3 vrae gereed om op te laai", "0%"},
          {"Laai op 1 van 3...", "33%"},
          {"Laai op 2 van 3...", "67%"},
          {"Laai op 3 van 3...", "100%"},
          {"Oplaai voltooi!", "100%"}},
         "Oplaai Voltooi",
         "3 vrae suksesvol opgelaai."},
        {"no language",
         std::nullopt,
         {{"Haal rekords op...", "0%"},
          {"3 vrae gereed om op te laai", "0%"},
          {"Laai op 1 van 3...", "33%"},
          {"Laai op 2 van 3...", "67%"},
          {"Laai op 3 van 3...", "100%"},
          {"Oplaai voltooi!", "100%"}},
         "Oplaai Voltooi",
         "3 vrae suksesvol opgelaai."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        newDevice(c.language);
        keep(questions[0]);
        keep(questions[1]);
        keep(questions[2]);

        runUpload(token);

        EXPECT_EQ(puts().size(), 3);
        EXPECT_EQ(shown, c.shown);
        ASSERT_EQ(app().dialogs().history().size(), 1);
        EXPECT_EQ(app().dialogs().history()[0].title, c.title);
        EXPECT_EQ(app().dialogs().history()[0].body, c.text);
        EXPECT_EQ(page->uploadedCount(), 3);
        EXPECT_EQ(page->failedCount(), 0);
    }
}

// The body of each request: the ten keys in their order, the values as the row stores them, absent
// ones as null, options E and F left out; sent to the row's server id with the upload's token. The
// local rows, questions kept or not, are the same after the upload, and the log never carries the token.
TEST_F(ExamUploadTest, TenKeysInOrderWithTheStoredValuesAndTheDatabaseUnchanged) {
    QJsonObject partial = questions[1];
    partial.insert("optiontextd", QJsonValue::Null);
    partial.insert("correctanswer", QJsonValue::Null);
    keep(questions[0]);
    keep(questions[3], true, "mcq"); // not kept: never sent
    keep(partial);
    const QList<QVariantMap> before = lessonRows();

    runUpload(token);

    const QList<QJsonObject> sent = puts();
    ASSERT_EQ(sent.size(), 2);
    const QList<QJsonObject> rows{questions[0], partial};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].value("path").toString(), putPath(rows[i]));
        EXPECT_EQ(sent[i].value("headers").toObject().value("authorization").toString(), "Bearer ***");
        QStringList keys;
        for (const QJsonValue &key : sent[i].value("bodyKeys").toArray())
            keys << key.toString();
        EXPECT_EQ(keys, kBodyKeys);
        const QJsonObject body = QJsonDocument::fromJson(sent[i].value("body").toString().toUtf8()).object();
        EXPECT_EQ(body.value("pagetype").toString(), "exam");
        for (const QString &key : kBodyKeys.mid(1))
            EXPECT_EQ(body.value(key), rows[i].value(key)) << key.toStdString();
        EXPECT_EQ(sent[i].value("status").toInt(), 200);
    }
    EXPECT_TRUE(puts()[1].value("body").toString().contains("\"optiontextd\":null"));
    // The server keeps the learner's choice of each lesson, with the values sent (nulls left out).
    const DevServer::Reply reply = server.http("GET", "/__control/examSelections?userId=4");
    const QJsonArray selections = QJsonDocument::fromJson(reply.body).array();
    ASSERT_EQ(selections.size(), 2) << reply.body.toStdString();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject selection = selections[i].toObject();
        EXPECT_EQ(selection.value("lessonId").toInteger(), rows[i].value("id").toInteger());
        const QJsonObject fields = selection.value("fields").toObject();
        EXPECT_EQ(fields.value("pagetype").toString(), "exam");
        for (const QString &key : kBodyKeys.mid(1))
            EXPECT_EQ(fields.value(key),
                      rows[i].value(key).isNull() ? QJsonValue(QJsonValue::Undefined) : rows[i].value(key))
                << key.toStdString();
    }
    EXPECT_EQ(lessonRows(), before);
    EXPECT_EQ(app().dialogs().history()[0].body, "2 questions uploaded successfully.");
    EXPECT_FALSE(logs.joined().contains(token));
}

// Rows the server does not accept are counted and logged and the run goes on: a token it refuses fails
// every row; a failure of one request fails that row only.
TEST_F(ExamUploadTest, RefusedRowsAreCountedAndTheRunGoesOn) {
    const QString refused = QStringLiteral("refused-upload-token-4711");
    const struct {
        const char *name;
        bool badToken;
        int faultSkip; // the request answered 500, or -1
        QList<int> statuses;
        const char *text;
        int failedLines;
    } cases[] = {
        {"a token the server refuses", true, -1, {401, 401, 401}, "0 questions uploaded successfully, 3 failed.", 3},
        {"one request fails", false, 1, {200, 500, 200}, "2 questions uploaded successfully, 1 failed.", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        newDevice("English");
        keep(questions[0]);
        keep(questions[1]);
        keep(questions[2]);
        if (c.faultSkip >= 0) {
            ASSERT_TRUE(server.injectFault(
                {{"path", kLessonsPath + "/*"}, {"method", "PUT"}, {"skip", c.faultSkip}, {"status", 500}}));
        }

        runUpload(c.badToken ? refused : token);

        const QList<QJsonObject> sent = puts();
        ASSERT_EQ(sent.size(), 3);
        QList<int> statuses;
        for (const QJsonObject &request : sent)
            statuses << request.value("status").toInt();
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_EQ(app().dialogs().history().value(0).body, c.text);
        const QStringList failed = logs.matching("Failed to upload record ");
        ASSERT_EQ(failed.size(), c.failedLines);
        const int status = c.badToken ? 401 : 500;
        const QJsonObject &first = c.badToken ? questions[0] : questions[1];
        EXPECT_EQ(failed[0],
                  QStringLiteral("Failed to upload record %1: Exception: Failed to update lesson (Status: %2)")
                      .arg(first.value("id").toInteger())
                      .arg(status));
        EXPECT_EQ(shown.last(), (Shown{"Upload complete!", "100%"}));
        EXPECT_FALSE(logs.joined().contains(refused));
        EXPECT_FALSE(logs.joined().contains(token));
    }
}

// While the run goes, the back action is refused, by the page and by the navigator; once the
// completion status shows it works, and the page then leaves without its dialog.
TEST_F(ExamUploadTest, BackIsRefusedDuringTheRunAndAllowedAfter) {
    keep(questions[0]);
    keep(questions[1]);
    QStringList refusedAt, allowedAt;
    onShown = [&](const Shown &now) {
        if (now.status == "Upload complete!") {
            if (page->goBack()) allowedAt << now.status;
            return;
        }
        if (!page->canGoBack() && !page->goBack() && !nav().back() && nav().currentPage() == page.get())
            refusedAt << now.status;
    };

    runUpload(token);

    EXPECT_EQ(refusedAt, (QStringList{"Fetching records...", "2 questions ready to upload", "Uploading 1 of 2...",
                                      "Uploading 2 of 2..."}));
    EXPECT_EQ(allowedAt, QStringList{"Upload complete!"});
    EXPECT_EQ(puts().size(), 2);
    EXPECT_TRUE(app().dialogs().history().isEmpty());
    ASSERT_EQ(nav().depth(), 1);
    EXPECT_NE(nav().top<DashboardPage>(), nullptr);
}

// The page leaves the stack while the first row is being sent: that row is finished, no further
// request is made and no dialog is shown.
TEST_F(ExamUploadTest, APageClosedMidUploadStopsAfterTheCurrentRow) {
    keep(questions[0]);
    keep(questions[1]);
    keep(questions[2]);
    onShown = [&](const Shown &now) {
        if (now.status == "Uploading 1 of 3...") QTimer::singleShot(0, &nav(), [&] { nav().pop(); });
    };

    runUpload(token);

    const QList<QJsonObject> sent = puts();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value("path").toString(), putPath(questions[0]));
    EXPECT_EQ(page->uploadedCount(), 1);
    EXPECT_EQ(shown.last(), (Shown{"Uploading 1 of 3...", "33%"}));
    EXPECT_TRUE(app().dialogs().history().isEmpty());
    EXPECT_EQ(t->clock().sleeps(), QList<std::chrono::milliseconds>{1s});
    ASSERT_EQ(nav().depth(), 1);
    EXPECT_NE(nav().top<DashboardPage>(), nullptr);
}

} // namespace
