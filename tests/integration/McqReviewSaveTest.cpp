// Correcting a question from the MCQ review against the devserver: an administrator's token sends the
// 43-key body in order and the server holds the new text while the local row stays as it was; a
// token the server refuses, or no server at all, is notified as an error and changes nothing here.
#include "DevServer.h"
#include "LogCapture.h"
#include "TestContext.h"
#include "data/DatabaseHelper.h"
#include "data/Lesson.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "mcq/McqReviewPage.h"
#include "net/ApiService.h"
#include "session/UserProvider.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A lesson is saved by PUT to this path plus "/" and its server id.
const QString kLessonsPath = QStringLiteral("/wp-json/zuvlessons/v1/zuvlessons");
// learner.en4: English, grade 4.
constexpr qint64 kLearnerId = 7;
const QString kSubject = QStringLiteral("Mathematics");
// The combined format: a QUESTION line, then options A to D one per line. After the save the
// server holds "How much is 6 x 7?" as the question and "42" as option A.
const QString kCorrected = QStringLiteral("QUESTION: How much is 6 x 7?\nA: 42\nB: 36\nC: 48\nD: 13\n");

class McqReviewSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        // The clock is set and sleeps held before any traffic, so the body's "updated" is the
        // fixed time and notification waits do not advance it.
        t = std::make_unique<TestContext>(server.baseUrl());
        // The time of the save, later than any change time the server gives, so the server's own
        // "updated" can be told from the one the client sends.
        t->clock().setNow(QDateTime(QDate(2031, 3, 4), QTime(5, 6, 7, 89)));
        // The notifications' three seconds do not move that time.
        t->clock().holdSleeps(true);
        // The admin token is used for the fixture's own reads and for the successful save; the
        // learner's token seeds the user provider.
        adminToken = QString::fromLatin1(server.signIn("admin"));
        ASSERT_FALSE(adminToken.isEmpty());

        QVariantMap user{{"user_id", kLearnerId}, {"username", "learner.en4"},      {"role", "um_user"},
                         {"studentgrade", "4"},   {"preferredlanguage", "English"}, {"subject1", kSubject}};
        (*t)->userProvider().setUser(user, QString::fromLatin1(server.signIn("learner.en4")));
        // Rows are stored through the same download path the app uses. The log is cleared
        // afterwards so puts() sees only the test's saves.
        storeQuestions();
        server.reset();
    }

    void TearDown() override {
        // The navigator is cleared before the page is released, then events are processed a few
        // times so queued work can run before the context goes.
        if (t) (*t)->navigator().clear();
        page.reset();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        t.reset();
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    }

    // The learner's first two questions of the subject, as the download stores them.
    void storeQuestions() {
        // Pages through the lessons with a cursor set to the largest "updated" seen. For example,
        // a page with updates 100 and 250 makes the next request pass 250. It stops after ten
        // requests, on an empty page, or once two mcq rows of the subject are found.
        ApiService api(server.baseUrl());
        QList<QVariantMap> rows;
        qint64 cursor = 0;
        for (int pageNumber = 0; pageNumber < 10 && rows.size() < 2; ++pageNumber) {
            const QVariantList lessons = await(api.getZuvLessons("English", "4", adminToken, cursor));
            if (lessons.isEmpty()) break;
            for (const QVariant &lesson : lessons) {
                const QVariantMap map = lesson.toMap();
                cursor = std::max(cursor, map.value("updated").toLongLong());
                if (map.value("pagetype") == "mcq" && map.value("lessonsubject") == kSubject && rows.size() < 2)
                    rows << Lesson::fromApiMap(map, kLearnerId).toRowMap();
            }
        }
        ASSERT_EQ(rows.size(), 2);
        (*t)->database().batchUpsertLessons(rows);
        // The tests expect the review to open on this first row.
        serverId = rows.first().value("idonserver").toLongLong();
        storedQuestion = rows.first().value("lessonquestion").toString();
    }

    // The dashboard is pushed beneath the review page, then events are processed up to 20 times
    // until loading ends.
    void open() {
        (*t)->navigator().pushNamed(routes::kDashboard);
        page = makePage<McqReviewPage>(t->context(), kSubject);
        (*t)->navigator().push(page);
        for (int turn = 0; turn < 20 && page->isLoading(); ++turn)
            QCoreApplication::processEvents();
        ASSERT_TRUE(page->hasCurrentMcq()) << page->errorMessage().toStdString();
        McqReviewPage *shown = page.get();
        // Records each notification once, by its serial, when it becomes visible and is not
        // hiding, so one message firing several change signals is listed a single time.
        QObject::connect(shown, &McqReviewPage::notificationChanged, shown, [this, shown] {
            if (shown->notificationVisible() && !shown->notificationHiding() &&
                shown->notificationSerial() != lastSerial) {
                lastSerial = shown->notificationSerial();
                notifications << shown->notificationMessage();
            }
        });
    }

    // Saving the token gives the "Token saved" notification before the save itself is awaited.
    void saveWithToken(const QString &token) {
        page->setCombinedText(kCorrected);
        page->setTokenFieldText(token);
        page->saveToken();
        await(page->startSave());
    }

    // The lesson as the server now holds it (an administrator may read every lesson).
    QJsonObject serverLesson() {
        // Reads as the admin, up to ten pages of 100. Returns an empty object if the lesson is not
        // found.
        for (int pageNumber = 1; pageNumber <= 10; ++pageNumber) {
            const DevServer::Reply reply =
                server.http("GET",
                            kLessonsPath + "?studentgrade=4&preferredlanguage=English&per_page=100&page=" +
                                QString::number(pageNumber),
                            {}, {{"Authorization", "Bearer " + adminToken.toLatin1()}});
            const QJsonArray data = QJsonDocument::fromJson(reply.body).object().value("data").toArray();
            if (data.isEmpty()) break;
            for (const QJsonValue &lesson : data)
                if (lesson.toObject().value("id").toInteger() == serverId) return lesson.toObject();
        }
        return {};
    }

    QVariantMap localRow() {
        // Assumes the row exists; the optional is dereferenced without a check.
        return *(*t)->database().getLessonDetailsById(page->currentMcq()->value("id").toLongLong());
    }

    QJsonArray puts() {
        QJsonArray out;
        for (const QJsonValue &request : server.requests())
            if (request.toObject().value("method") == "PUT") out << request;
        return out;
    }

    DevServer server;
    std::unique_ptr<TestContext> t;
    std::shared_ptr<McqReviewPage> page;
    QString adminToken;
    qint64 serverId = 0;
    QString storedQuestion;
    QStringList notifications;
    int lastSerial = 0;
};

TEST_F(McqReviewSaveTest, AnAdministratorsTokenCorrectsTheQuestionOnTheServerAndNotTheLocalRow) {
    open();
    const QJsonObject before = serverLesson();
    ASSERT_FALSE(before.isEmpty());
    const QVariantMap rowBefore = localRow();

    saveWithToken(adminToken);
    EXPECT_EQ(notifications, (QStringList{"Token saved", "MCQ updated successfully!"}));
    EXPECT_FALSE(page->isSaving());

    // One PUT with the 43 keys in order.
    const QJsonArray sent = puts();
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject request = sent.first().toObject();
    EXPECT_EQ(request.value("path").toString(), kLessonsPath + "/" + QString::number(serverId));
    QStringList keys;
    for (const QJsonValue &key : request.value("bodyKeys").toArray())
        keys << key.toString();
    QStringList expected;
    // correctionBody is called with empty values only to learn its key order, which the sent body
    // must match key by key.
    for (const auto &[key, value] : McqReviewPage::correctionBody(rowBefore, {}, QDateTime()))
        expected << key;
    EXPECT_EQ(keys.size(), 43);
    EXPECT_EQ(keys, expected);
    const QJsonObject body = QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object();
    // Both fields come from the held clock: "updated" in epoch seconds, and syncfilterdate as
    // local time with milliseconds.
    EXPECT_EQ(body.value("updated").toInteger(), t->clock().now().toSecsSinceEpoch());
    EXPECT_EQ(body.value("syncfilterdate").toString(), "2031-03-04T05:06:07.089");

    // The server holds the new texts with change times of its own.
    const QJsonObject after = serverLesson();
    EXPECT_EQ(after.value("lessonquestion").toString(), "How much is 6 x 7?");
    EXPECT_EQ(after.value("optiontexta").toString(), "42");
    EXPECT_EQ(after.value("optiontextd").toString(), "13");
    EXPECT_EQ(after.value("correctanswer"), before.value("correctanswer"));
    // The server stamps its own change time: later than before, different from the one sent, and
    // copied into syncfilterdate.
    EXPECT_GT(after.value("updated").toInteger(), before.value("updated").toInteger());
    EXPECT_NE(after.value("updated").toInteger(), body.value("updated").toInteger());
    EXPECT_EQ(after.value("syncfilterdate"), after.value("updated"));

    // Here nothing changed: the row, the question on screen, and after a move away and back, the text.
    EXPECT_EQ(localRow(), rowBefore);
    EXPECT_EQ(page->question(), storedQuestion);
    page->goToNext();
    page->goToPrevious();
    EXPECT_EQ(page->combinedText(), McqReviewPage::combinedMcqText(rowBefore));
}

TEST_F(McqReviewSaveTest, ATokenTheServerRefusesOrNoServerIsNotifiedAndChangesNothingHere) {
    struct Case {
        const char *name;
        QString token;
        bool stopServer = false;
    };
    // Every case must fail; the garbled and foreign-secret tokens are used only as text the server
    // refuses.
    const Case cases[] = {
        {"a learner's token", QString::fromUtf8(server.signIn("learner.af7"))},
        {"a garbled token", QStringLiteral("not.a.token")},
        {"a token signed with another secret", QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJpZCI6MX0.c2lnbmF0dXJl")},
        {"no server", adminToken, true},
    };
    // All cases share one opened page, so state left by one case is what the next starts from.
    open();
    const QVariantMap rowBefore = localRow();
    const QList<qint64> idsBefore = page->mcqIds();
    const QJsonObject serverBefore = serverLesson();

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notifications.clear();
        // Only the last case stops the server, so the earlier cases all reach it.
        if (c.stopServer) {
            ASSERT_TRUE(server.stop());
        }
        LogCapture log;
        saveWithToken(c.token);
        // The first notification is "Token saved"; the second must be the error.
        ASSERT_EQ(notifications.size(), 2) << notifications.join(" | ").toStdString();
        EXPECT_TRUE(notifications.last().startsWith("Error: ")) << notifications.last().toStdString();
        EXPECT_EQ(log.matching("Error saving MCQ: ").size(), 1);
        // The token must not appear anywhere in the captured log, even though the save fails.
        EXPECT_FALSE(log.joined().contains(c.token)) << "no token in the log";
        EXPECT_FALSE(page->isSaving());
        EXPECT_EQ(localRow(), rowBefore);
        EXPECT_EQ(page->mcqIds(), idsBefore);
        EXPECT_EQ(page->keptCount(), 0);
        EXPECT_EQ(page->combinedText(), kCorrected) << "the typed text stays for another try";
        // The server-side checks apply only while the server is running; each refusal must carry a
        // 40x status in its notification.
        if (!c.stopServer) {
            EXPECT_EQ(serverLesson().value("lessonquestion"), serverBefore.value("lessonquestion"));
            EXPECT_TRUE(notifications.last().contains("Status: 40")) << notifications.last().toStdString();
        }
    }
    // Restarted so TearDown's stop can succeed.
    ASSERT_TRUE(server.restart()); // TearDown expects a server to stop
}

} // namespace
