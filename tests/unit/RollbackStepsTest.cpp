// The rollback of lessons beyond the saved cursor, done in steps so the UI thread is not held for a
// whole download's worth of deletes: the steps delete exactly what one call does, and the start-up
// repair lets the event loop run between them.
#include "LogCapture.h"
#include "TestContext.h"
#include "data/DatabaseHelper.h"
#include "foundation/Navigator.h"
#include "session/SyncInfoProvider.h"
#include "session/UserProvider.h"
#include "sync/SilentRecovery.h"

#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace {

constexpr qint64 kUser = 7;

class PlainPage : public Page {
public:
    using Page::Page;
    QString viewName() const override { return QStringLiteral("test/Plain.qml"); }
};

// Lessons with syncfilterdate first..last (one each), then one without a date and one kept for the
// exam beyond every cursor.
void addLessons(DatabaseHelper &db, qint64 first, qint64 last) {
    SQLite::Database &sql = db.database();
    SQLite::Transaction transaction(sql);
    SQLite::Statement insert(sql, "INSERT INTO lessonslocal (idonserver, userid, daynr, lessonsubject, studentgrade, "
                                  "pagetype, syncfilterdate) VALUES (?, 7, 1, 'Wiskunde', '6', ?, ?)");
    qint64 id = 0;
    auto add = [&](const char *pagetype, std::optional<qint64> date) {
        insert.bind(1, int64_t(++id));
        insert.bind(2, pagetype);
        if (date)
            insert.bind(3, int64_t(*date));
        else
            insert.bind(3);
        insert.exec();
        insert.reset();
    };
    for (qint64 date = first; date <= last; ++date)
        add("lesson", date);
    add("lesson", std::nullopt);
    add("exam", last + 1000);
    transaction.commit();
}

QList<qint64> remainingDates(DatabaseHelper &db) {
    SQLite::Statement query(db.database(), "SELECT COALESCE(syncfilterdate, -1) FROM lessonslocal ORDER BY idonserver");
    QList<qint64> dates;
    while (query.executeStep())
        dates << query.getColumn(0).getInt64();
    return dates;
}

TEST(RollbackSteps, StepsDeleteExactlyWhatOneCallDeletes) {
    struct Case {
        qint64 last; // lessons dated 90..last; the threshold is 100
        int limit;
    };
    for (const Case c : {Case{120, 3}, Case{120, 20}, Case{120, 21}, Case{100, 3}, Case{103, 1}}) {
        SCOPED_TRACE(testing::Message() << "up to " << c.last << " in steps of " << c.limit);
        TestContext whole, steps;
        addLessons(whole->database(), 90, c.last);
        addLessons(steps->database(), 90, c.last);
        std::optional<LogCapture> log(std::in_place);
        const int expected = whole->database().rollbackLessonsAfterFailedSync("100");
        EXPECT_EQ(log->matching("Rolled back " + QString::number(expected) + " lessons").size(), 1);
        log.emplace();

        int deleted = 0, calls = 0;
        for (int step = -1; step != 0 && calls < 1000; ++calls) {
            step = steps->database().rollbackLessonsAfterFailedSync("100", c.limit);
            EXPECT_LE(step, c.limit);
            deleted += step;
        }
        // The kept exam question and the undated lesson are never counted, so the steps come to 0.
        EXPECT_EQ(deleted, expected);
        EXPECT_LT(calls, 1000);
        // One line per step that deleted something, none for the step that found the end.
        EXPECT_EQ(log->matching("Rolled back ").size(), (expected + c.limit - 1) / c.limit)
            << log->joined().toStdString();
        EXPECT_EQ(remainingDates(steps->database()), remainingDates(whole->database()));
    }
}

TEST(RollbackSteps, StartupRollbackLetsTheEventLoopRunBetweenSteps) {
    TestContext ctx;
    auto screen = makePage<PlainPage>(ctx.context());
    ctx->navigator().push(screen);
    QVariantMap user{{"user_id", kUser}, {"username", "leerder"}, {"role", "um_user"}, {"studentgrade", "6"}};
    ctx->database().insertZuvUser(user);
    ctx->userProvider().setUser(user, std::nullopt);
    // 1 201 lessons beyond the cursor: more than a few steps' worth.
    addLessons(ctx->database(), 1000, 2201);
    ctx->syncInfoProvider().upsertSyncTrack({SyncInfoProvider::kLessonsSync, QStringLiteral("1000")});
    ctx->database().upsertSyncRecovery(QStringLiteral("lessons_sync_page"));

    // At every event-loop turn while the runner works: how many of those lessons are still there.
    QList<qint64> seen;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        seen << ctx->database()
                    .database()
                    .execAndGet("SELECT COUNT(*) FROM lessonslocal WHERE syncfilterdate > 1000 AND pagetype = 'lesson'")
                    .getInt64();
    });
    LogCapture log;
    turn.start();
    EXPECT_TRUE(await(runSilentRecovery(ctx.context(), StillShown(screen), kUser, ctx->userProvider())));
    turn.stop();

    const bool sawPartway = std::any_of(seen.begin(), seen.end(), [](qint64 n) { return n > 0 && n < 1201; });
    EXPECT_TRUE(sawPartway) << "turns saw " << seen.size() << " states";
    EXPECT_TRUE(log.contains("StartupLoadingPage: Lessons rolled back. 1201 records deleted."));
    // The lesson at the cursor, the undated one and the kept exam question stay.
    EXPECT_EQ(remainingDates(ctx->database()), (QList<qint64>{1000, -1, 3201}));
    EXPECT_EQ(ctx->database().getSyncRecovery()->value("page_name").toString(), "re_sync");
}

} // namespace
