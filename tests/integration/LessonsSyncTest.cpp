// The lesson download against the devserver: the cursor and its checkpoints, the subjects kept, the
// progress, the recovery marker, and the hand-over to the recovery screen when a page or a write fails.
#include "DevServer.h"
#include "LogCapture.h"
#include "TestContext.h"
#include "app/AppRoutes.h"
#include "dashboard/DashboardPage.h"
#include "data/DatabaseHelper.h"
#include "foundation/DialogService.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "session/SyncInfoProvider.h"
#include "session/UserProvider.h"
#include "startup/StartupLoadingPage.h"
#include "sync/LessonsSyncPage.h"
#include "sync/SyncRollbackPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>
#include <QUrlQuery>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

const QString kLessonsPath = QStringLiteral("/wp-json/zuvlessons/v1/zuvlessons");
// learner.af10: Afrikaans, grade 10, 840 lessons of 14 subjects on the server, 7 of them hers.
const QStringList kSubjects{"Afrikaans HT", "Engels FAL", "Wiskunde", "Natuurwetenskappe",
                            "Tegnologie",   "Ekonomie",   "Geografie"};

QVariantMap learner(const QStringList &subjects = kSubjects, const QString &language = QStringLiteral("Afrikaans")) {
    QVariantMap user{{"user_id", qint64(3)},
                     {"username", "learner.af10"},
                     {"role", "um_user"},
                     {"studentgrade", "10"},
                     {"preferredlanguage", language}};
    for (int i = 0; i < subjects.size(); ++i)
        user.insert(QStringLiteral("subject%1").arg(i + 1), subjects[i]);
    return user;
}

class LessonsSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        t = std::make_unique<TestContext>(server.baseUrl());
        registerAppRoutes(app());
        token = QString::fromLatin1(server.signIn("learner.af10"));
        ASSERT_FALSE(token.isEmpty());
        server.reset();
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

    // The learner stored on the device and signed in, as the start-up publishes her.
    void signInLearner(const QVariantMap &user = learner(), std::optional<QString> withToken = std::nullopt,
                       bool useToken = true) {
        db().insertZuvUser(user);
        app().userProvider().setUser(db().getZuvUserMap(user.value("user_id").toLongLong()),
                                     useToken ? std::optional<QString>(withToken.value_or(token)) : std::nullopt);
    }

    // The dashboard with the download pushed on it; runs the download to its end. The dialog answers
    // are given by answer (OK by default).
    void runDownload() {
        nav().replaceAllNamed(routes::kDashboard);
        page = makePage<LessonsSyncPage>(app());
        nav().push(page);
        await(page->synchronize());
        QCoreApplication::processEvents();
    }

    // The moment the recovery screen takes the download's place, before it starts its repair.
    struct HandOver {
        int depth = 0;
        QString message;
        QString marker;
        QSet<qint64> storedIds;
        bool wakeLock = true;
        qsizetype dialogs = 0;
    };
    std::optional<HandOver> handOver;
    void watchHandOver() {
        QObject::connect(&nav(), &Navigator::currentPageChanged, &nav(), [this] {
            if (!t) return; // the context's own teardown clears the stack
            auto *recovery = nav().top<SyncRollbackPage>();
            if (!recovery || handOver) return;
            handOver = HandOver{nav().depth(), recovery->errorMessage(),  marker(),
                                storedIds(),   t->wakeLock().isEnabled(), app().dialogs().history().size()};
        });
    }
    // Lets the recovery screen run to its dialog (answered by the script) and the dashboard after it.
    void runRecoveryScreen() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !nav().top<SyncRollbackPage>(); }, 20000));
    }

    void answerOk() {
        app().dialogs().setScriptedAnswerer([this](const DialogSpec &) {
            wakeLockDuringDialog = t->wakeLock().isEnabled();
            percentageAtDialog = page ? page->percentageText() : QString();
            return QStringLiteral("ok");
        });
    }

    // Every lesson the server holds for the learner's grade and language after the cursor, in feed order.
    QJsonArray serverLessons(qint64 after = 0) {
        QJsonArray all;
        for (int number = 1;; ++number) {
            const DevServer::Reply reply =
                server.http("GET",
                            kLessonsPath + QStringLiteral("?per_page=100&page=%1&studentgrade=10&updated_after=%2&"
                                                          "preferredlanguage=Afrikaans")
                                               .arg(number)
                                               .arg(after),
                            {}, {{"Authorization", "Bearer " + token.toLatin1()}});
            const QJsonArray data = QJsonDocument::fromJson(reply.body).object().value("data").toArray();
            if (data.isEmpty()) return all;
            for (const QJsonValue &lesson : data)
                all.append(lesson);
        }
    }

    static qint64 updatedOf(const QJsonValue &lesson) { return lesson.toObject().value("updated").toInteger(); }

    // The server ids of the lessons of the learner's subjects among these.
    static QSet<qint64> ownIds(const QJsonArray &lessons) {
        QSet<qint64> ids;
        for (const QJsonValue &lesson : lessons)
            if (kSubjects.contains(lesson.toObject().value("lessonsubject").toString()))
                ids.insert(lesson.toObject().value("id").toInteger());
        return ids;
    }

    QSet<qint64> storedIds() {
        QSet<qint64> ids;
        SQLite::Statement query(sql(), "SELECT idonserver FROM lessonslocal");
        while (query.executeStep())
            ids.insert(query.getColumn(0).getInt64());
        return ids;
    }
    int storedCount() { return sql().execAndGet("SELECT COUNT(*) FROM lessonslocal").getInt(); }

    std::optional<QString> track(const QString &name) {
        const std::optional<SyncTrack> found = db().getSyncTrack(name);
        return found ? found->lastSyncDate : std::nullopt;
    }
    QString marker() {
        const auto row = db().getSyncRecovery();
        return row ? row->value("page_name").toString() : QString();
    }

    // The lesson requests the server received: the updated_after of each page request, in order.
    struct Seen {
        int countRequests = 0;
        QList<qint64> pageCursors;
    };
    Seen lessonRequests() {
        Seen seen;
        for (const QJsonValue &request : server.requests()) {
            const QJsonObject r = request.toObject();
            if (r.value("path").toString() != kLessonsPath) continue;
            const QUrlQuery query(r.value("query").toString());
            if (query.queryItemValue("per_page") == "1")
                ++seen.countRequests;
            else
                seen.pageCursors << query.queryItemValue("updated_after").toLongLong();
        }
        return seen;
    }

    void injectPage(int skip, const QJsonArray &lessons) {
        ASSERT_TRUE(server.injectFault(
            {{"path", kLessonsPath},
             {"method", "GET"},
             {"skip", skip},
             {"times", 1},
             {"status", 200},
             {"body",
              QString::fromUtf8(QJsonDocument(QJsonObject{{"data", lessons}}).toJson(QJsonDocument::Compact))}}));
    }

    DevServer server;
    std::unique_ptr<TestContext> t;
    std::shared_ptr<LessonsSyncPage> page;
    QString token;
    LogCapture logs;
    bool wakeLockDuringDialog = false;
    QString percentageAtDialog;
};

// Seven full pages, then an empty one: checkpoints after pages 3 and 6 and the cursor at the end; only
// the learner's subjects are stored, while the others still move the cursor (the last lessons of the
// feed are all of other subjects). The marker stays "lessons_sync_page"; the next start turns it into
// "re_sync" and keeps every lesson.
TEST_F(LessonsSyncTest, SevenPagesThenAnEmptyOneSaveTheCursorEveryThirdPageAndAtTheEnd) {
    const QJsonArray all = serverLessons();
    ASSERT_EQ(all.size(), 840);
    const qint64 start = updatedOf(all[139]); // 700 lessons after it: seven pages of 100
    const QJsonArray rest = serverLessons(start);
    ASSERT_EQ(rest.size(), 700);
    server.reset();
    db().upsertSyncTrack({SyncInfoProvider::kLessonsSync, QString::number(start)});
    signInLearner();
    answerOk();

    runDownload();

    const Seen seen = lessonRequests();
    EXPECT_EQ(seen.countRequests, 1);
    ASSERT_EQ(seen.pageCursors.size(), 8);
    EXPECT_EQ(seen.pageCursors.first(), start);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(seen.pageCursors[i], updatedOf(rest[i * 100 - 1])) << i;
    const QStringList checkpoints = logs.matching("LessonsSyncPage: Checkpoint saved at cursor ");
    ASSERT_EQ(checkpoints.size(), 2);
    EXPECT_EQ(checkpoints[0], "LessonsSyncPage: Checkpoint saved at cursor " + QString::number(updatedOf(rest[299])));
    EXPECT_EQ(checkpoints[1], "LessonsSyncPage: Checkpoint saved at cursor " + QString::number(updatedOf(rest[599])));
    const QStringList saves = logs.matching("Lessons last sync timestamp updated to ");
    ASSERT_EQ(saves.size(), 3);

    EXPECT_FALSE(kSubjects.contains(rest.last().toObject().value("lessonsubject").toString()));
    EXPECT_EQ(track(SyncInfoProvider::kLessonsSync), QString::number(updatedOf(rest.last())));
    const QSet<qint64> expected = ownIds(rest);
    EXPECT_GT(expected.size(), 0);
    EXPECT_LT(expected.size(), 700);
    EXPECT_EQ(storedIds(), expected);
    EXPECT_EQ(storedCount(), expected.size());

    ASSERT_EQ(app().dialogs().history().size(), 1);
    EXPECT_EQ(app().dialogs().history()[0].title, "Sinkronisering Voltooi");
    EXPECT_EQ(app().dialogs().history()[0].body, "Alle vrae is afgelaai.");
    EXPECT_TRUE(wakeLockDuringDialog);
    EXPECT_FALSE(t->wakeLock().isEnabled()); // the page left with the OK
    // The last learner's lesson is the 460th of the run (Geografie, subject 10 of 14); the 240 lessons of
    // other subjects after it do not redraw: 460 / 700 × 0.9 + 0.01 = 60 %.
    EXPECT_EQ(percentageAtDialog, "60%");
    ASSERT_NE(nav().top<DashboardPage>(), nullptr);
    EXPECT_EQ(nav().depth(), 1);
    EXPECT_EQ(track(SyncInfoProvider::kLessonsSyncCompletedAt), t->clock().nowIsoString());
    EXPECT_EQ(marker(), "lessons_sync_page");
    EXPECT_TRUE(logs.contains("LessonsSyncPage: Wakelock ENABLED."));
    EXPECT_TRUE(logs.contains("LessonsSyncPage: Wakelock DISABLED."));
    EXPECT_TRUE(logs.contains("LessonsSyncPage: Sync recovery record created"));
    EXPECT_TRUE(logs.contains("LessonsSyncPage: Starting sync with cursor: " + QString::number(start)));
    EXPECT_TRUE(logs.contains("LessonsSyncPage: Total lessons to process: 700"));
    EXPECT_TRUE(logs.contains("LessonsSyncPage: No more lessons to fetch"));

    // The next start repairs silently: nothing lies beyond the saved cursor, the marker becomes re_sync.
    nav().replaceAllNamed(routes::kStart);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !nav().top<StartupLoadingPage>(); }, 20000))
        << logs.joined().toStdString();
    EXPECT_EQ(marker(), "re_sync");
    EXPECT_EQ(storedIds(), expected);
}

// Page 5 fails: the cursor stays at the page-3 checkpoint, the recovery screen replaces the download with
// the fetch error, and its repair removes the rows of page 4.
TEST_F(LessonsSyncTest, AFailedFifthPageLeavesTheThirdPageCursorAndHandsOverToTheRecovery) {
    const QJsonArray all = serverLessons();
    const qint64 start = updatedOf(all[139]);
    const QJsonArray rest = serverLessons(start);
    server.reset();
    db().upsertSyncTrack({SyncInfoProvider::kLessonsSync, QString::number(start)});
    signInLearner();
    answerOk();
    // The total-count request, then pages 1 to 4 pass; page 5 fails.
    ASSERT_TRUE(server.injectFault({{"path", kLessonsPath},
                                    {"method", "GET"},
                                    {"skip", 5},
                                    {"status", 500},
                                    {"body", R"({"code":"boom","message":"Page lost"})"}}));

    watchHandOver();
    runDownload();
    runRecoveryScreen();

    const qint64 checkpoint = updatedOf(rest[299]);
    EXPECT_EQ(track(SyncInfoProvider::kLessonsSync), QString::number(checkpoint));
    EXPECT_EQ(track(SyncInfoProvider::kLessonsSyncCompletedAt), std::nullopt);
    ASSERT_TRUE(handOver);
    EXPECT_EQ(handOver->depth, 2); // on the dashboard, in the download's place
    const QString message = "Fetch error: Exception: Failed to load Zuv Lessons: Page lost (Code: boom, Status: 500)";
    EXPECT_EQ(handOver->message, message);
    EXPECT_EQ(handOver->dialogs, 0);
    EXPECT_FALSE(handOver->wakeLock);
    EXPECT_EQ(handOver->marker, "lessons_sync_page");
    EXPECT_EQ(handOver->storedIds, ownIds(QJsonArray::fromVariantList(rest.toVariantList().mid(0, 400))));

    // The recovery screen rolled back what came after the checkpoint and said so; its OK led home.
    EXPECT_EQ(storedIds(), ownIds(QJsonArray::fromVariantList(rest.toVariantList().mid(0, 300))));
    EXPECT_EQ(marker(), "re_sync");
    ASSERT_EQ(app().dialogs().history().size(), 1);
    EXPECT_EQ(app().dialogs().history()[0].title, "Sinkronisering Misluk");
    EXPECT_EQ(app().dialogs().history()[0].body, message + "\n\nProbeer asseblief weer om te sinkroniseer.");
    EXPECT_NE(nav().top<DashboardPage>(), nullptr);
    EXPECT_EQ(nav().depth(), 1);
}

// How the "updated" of an item moves the cursor, and what is stored. The page starts at cursor 5.
struct UpdatedCase {
    const char *name;
    QJsonObject item;
    qint64 cursorAfter;
    int stored;
};

class UpdatedValues : public LessonsSyncTest, public ::testing::WithParamInterface<UpdatedCase> {};

TEST_P(UpdatedValues, MoveTheCursorOnlyWhenTheyAreLargerWholeNumbers) {
    const UpdatedCase &c = GetParam();
    db().upsertSyncTrack({SyncInfoProvider::kLessonsSync, "5"});
    signInLearner();
    answerOk();
    injectPage(1, QJsonArray{c.item});
    injectPage(2, QJsonArray{});

    runDownload();

    const Seen seen = lessonRequests();
    ASSERT_EQ(seen.pageCursors.size(), 2);
    EXPECT_EQ(seen.pageCursors[1], c.cursorAfter);
    EXPECT_EQ(track(SyncInfoProvider::kLessonsSync), QString::number(c.cursorAfter));
    EXPECT_EQ(storedCount(), c.stored);
    EXPECT_NE(nav().top<DashboardPage>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    LessonsSync, UpdatedValues,
    ::testing::Values(
        UpdatedCase{"absent", {{"id", 900001}, {"lessonsubject", "Wiskunde"}}, 5, 1},
        UpdatedCase{"null", {{"id", 900002}, {"lessonsubject", "Wiskunde"}, {"updated", QJsonValue()}}, 5, 1},
        UpdatedCase{
            "numeric text", {{"id", 900003}, {"lessonsubject", "Wiskunde"}, {"updated", "1767300000"}}, 1767300000, 1},
        UpdatedCase{"other subject",
                    {{"id", 900004}, {"lessonsubject", "Rekeningkunde"}, {"updated", 1767300001}},
                    1767300001,
                    0},
        UpdatedCase{"not a number", {{"id", 900005}, {"lessonsubject", "Wiskunde"}, {"updated", "soon"}}, 5, 1},
        UpdatedCase{"smaller", {{"id", 900006}, {"lessonsubject", "Wiskunde"}, {"updated", 3}}, 5, 1},
        UpdatedCase{"fraction", {{"id", 900007}, {"lessonsubject", "Wiskunde"}, {"updated", 9.5}}, 5, 1},
        // 42.0 is a fraction, never a server id: the row is skipped by the batch.
        UpdatedCase{"id written as a fraction", {{"id", 42.5}, {"lessonsubject", "Wiskunde"}, {"updated", 20}}, 20, 0}),
    [](const ::testing::TestParamInfo<UpdatedCase> &info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A server id written "42.0" is not an integer (the devserver's own JSON writer would print 42, so the
// page is given as text).
TEST_F(LessonsSyncTest, AnIdWrittenWithAFractionPartIsNotStored) {
    signInLearner();
    answerOk();
    ASSERT_TRUE(server.injectFault({{"path", kLessonsPath},
                                    {"method", "GET"},
                                    {"skip", 1},
                                    {"status", 200},
                                    {"body", R"({"data":[{"id":42.0,"lessonsubject":"Wiskunde","updated":7},)"
                                             R"({"id":43,"lessonsubject":"Wiskunde","updated":8}]})"}}));
    injectPage(2, QJsonArray{});

    runDownload();

    EXPECT_EQ(storedIds(), QSet<qint64>{43});
    EXPECT_EQ(logs.matching("Skipping lesson in batch upsert due to null idonserver: ").size(), 1);
    EXPECT_EQ(track(SyncInfoProvider::kLessonsSync), "8");
}

// 200 lessons in all and one page of 100 saved: 100 / 200 × 0.9 + 0.01 = 46 %, which stays shown at the
// end (the percentage is not raised to 100).
TEST_F(LessonsSyncTest, OnePageOfTwoHundredShowsFortySixPercent) {
    signInLearner();
    answerOk();
    ASSERT_TRUE(server.injectFault({{"path", kLessonsPath},
                                    {"method", "GET"},
                                    {"times", 1},
                                    {"status", 200},
                                    {"body", R"({"data":[{"total_count":200}]})"}}));
    QJsonArray lessons;
    for (int i = 0; i < 100; ++i)
        lessons.append(QJsonObject{{"id", 700000 + i}, {"lessonsubject", "Wiskunde"}, {"updated", 100 + i}});
    injectPage(1, lessons);
    injectPage(2, QJsonArray{});

    runDownload();

    EXPECT_EQ(percentageAtDialog, "46%");
    EXPECT_DOUBLE_EQ(page->percentage(), 46.0);
    EXPECT_EQ(storedCount(), 100);
}

// A learner without subjects: the download completes at once, asks the server nothing and saves the
// cursor unchanged.
TEST_F(LessonsSyncTest, ALearnerWithoutSubjectsCompletesAtOnceWithoutRequests) {
    db().upsertSyncTrack({SyncInfoProvider::kLessonsSync, "77"});
    signInLearner(learner({}, QStringLiteral("English")));
    answerOk();

    runDownload();

    EXPECT_EQ(lessonRequests().countRequests, 0);
    EXPECT_TRUE(lessonRequests().pageCursors.isEmpty());
    EXPECT_TRUE(logs.contains("LessonsSyncPage: No subjects found for user"));
    EXPECT_EQ(track(SyncInfoProvider::kLessonsSync), "77");
    ASSERT_EQ(app().dialogs().history().size(), 1);
    EXPECT_EQ(app().dialogs().history()[0].title, "Sync Complete");
    EXPECT_EQ(marker(), "lessons_sync_page");
    EXPECT_EQ(storedCount(), 0);
    EXPECT_NE(nav().top<DashboardPage>(), nullptr);
}

// Missing session data: the message stays on the screen, nothing is asked or written, and (unlike a
// page with no way out) its OK and the back key lead back to the dashboard.
struct SessionCase {
    const char *name;
    QVariantMap user;
    bool withToken;
    QString message;
};

class MissingSession : public LessonsSyncTest, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(MissingSession, ShowsTheSessionMessageAndWritesNoMarker) {
    const SessionCase &c = GetParam();
    signInLearner(c.user, std::nullopt, c.withToken);

    runDownload();

    EXPECT_EQ(page->statusMessage(), c.message);
    EXPECT_FALSE(page->isSyncing());
    EXPECT_EQ(db().getSyncRecovery(), std::nullopt);
    EXPECT_EQ(server.requests().size(), 0);
    EXPECT_FALSE(t->wakeLock().isEnabled());
    EXPECT_EQ(nav().top<LessonsSyncPage>(), page.get());
    EXPECT_TRUE(page->sessionExpired());

    // The back key returns to the dashboard below.
    EXPECT_TRUE(page->goBack());
    EXPECT_NE(nav().top<DashboardPage>(), nullptr);

    // The OK returns to a fresh dashboard.
    page = makePage<LessonsSyncPage>(app());
    nav().push(page);
    await(page->synchronize());
    page->returnToDashboard();
    EXPECT_NE(nav().top<DashboardPage>(), nullptr);
    EXPECT_EQ(nav().depth(), 1);
}

QVariantMap without(QVariantMap user, const QString &key) {
    user.remove(key);
    return user;
}

const QString kAfrikaansSession =
    "Dit lyk of jou sessie verval het. Teken asseblief in om te sinkroniseer. (token/graad/ID ontbreek).";
INSTANTIATE_TEST_SUITE_P(
    LessonsSync, MissingSession,
    ::testing::Values(SessionCase{"no_token", learner(), false, kAfrikaansSession},
                      SessionCase{"no_grade", without(learner(), "studentgrade"), true, kAfrikaansSession},
                      SessionCase{"no_token_English", learner(kSubjects, "English"), false,
                                  "It looks like your session expired. Please sign in to synchronise."}),
    [](const ::testing::TestParamInfo<SessionCase> &info) { return std::string(info.param.name); });

// A full disk while a page is written: the recovery screen gets the database error, and its message
// names the device storage so that screen shows its storage-full dialog.
TEST_F(LessonsSyncTest, AFullDatabaseHandsOverAMessageNamingTheDeviceStorage) {
    signInLearner();
    answerOk();
    const int pages = sql().execAndGet("PRAGMA page_count").getInt();
    sql().exec("PRAGMA max_page_count = " + std::to_string(pages + 2));

    watchHandOver();
    runDownload();
    runRecoveryScreen();

    ASSERT_TRUE(handOver) << logs.joined().toStdString();
    EXPECT_TRUE(handOver->message.startsWith("Database error: ")) << handOver->message.toStdString();
    EXPECT_TRUE(handOver->message.contains("database or disk is full"));
    EXPECT_TRUE(handOver->message.contains("device storage", Qt::CaseInsensitive));
    EXPECT_EQ(handOver->marker, "lessons_sync_page");
    EXPECT_EQ(storedCount(), 0);
    // The recovery screen's storage-full dialog, after its rollback.
    ASSERT_EQ(app().dialogs().history().size(), 1);
    EXPECT_EQ(app().dialogs().history()[0].title, "Berging vol");
    EXPECT_EQ(marker(), "re_sync");
    EXPECT_EQ(nav().depth(), 1);
}

} // namespace
