// The recovery screen that replaces a failed lesson download, over a real database file: which dialog
// ends the repair for each outcome, what its OK leaves on the navigation stack, the storage-full
// check of the download's message, the percentage shown, the wake lock, and a download that really
// ran out of space.
#include "sync/SyncRollbackPage.h"
#include "LogCapture.h"
#include "TestContext.h"
#include "dashboard/DashboardPage.h"
#include "data/DatabaseHelper.h"
#include "data/Lesson.h"
#include "foundation/DialogService.h"
#include "foundation/Errors.h"
#include "foundation/Navigator.h"
#include "session/SyncInfoProvider.h"
#include "session/UserProvider.h"
#include "sync/LessonsSyncPage.h"

#include <QDir>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

constexpr qint64 kUser = 7;
const QString kFetchError = QStringLiteral("Fetch error: Exception: Server error 500 on page 5");
const QString kDiskFull = QStringLiteral("Database error: database or disk is full (the device storage is full)");

// What the download leaves under the recovery screen (the dashboard is below it in the program).
class BelowPage : public Page {
public:
    using Page::Page;
    QString viewName() const override { return QStringLiteral("test/Below.qml"); }
};

// The recovery screen without its automatic start, for looking at its state.
class StillRollback : public SyncRollbackPage {
public:
    using SyncRollbackPage::SyncRollbackPage;

protected:
    void didMount() override {}
};

class ThrowingWakeLock final : public WakeLock {
public:
    void enable() override { throw std::runtime_error("no session bus"); }
    void disable() override { throw std::runtime_error("no session bus"); }
    bool isEnabled() const override { return true; } // on, and every switch fails
};

// The signed-in learner; language empty: no preferredlanguage at all.
void signIn(TestContext &t, const QString &language, std::optional<QString> grade = QStringLiteral("6")) {
    QVariantMap user{{"user_id", kUser}, {"username", "leerder"}, {"role", "um_user"}};
    if (grade) user.insert("studentgrade", *grade);
    if (!language.isEmpty()) user.insert("preferredlanguage", language);
    t->database().insertZuvUser(user);
    t->userProvider().setUser(user, std::nullopt);
}

// Lessons as the server sends them, through the one reading of lessons.
QList<Lesson> serverLessons(int from, int count, qint64 syncfilterdate, int htmlBytes = 200) {
    QList<Lesson> lessons;
    for (int i = from; i < from + count; ++i)
        lessons << Lesson::fromApiMap(QVariantMap{{"id", qint64(i)},
                                                  {"daynr", qint64(1 + i)},
                                                  {"lessonpartnr", qint64(1)},
                                                  {"amountoflessonparts", qint64(1)},
                                                  {"enddate", "2026-12-05"},
                                                  {"lessonsubject", "Wiskunde"},
                                                  {"studentgrade", "6"},
                                                  {"chapter_number", qint64(1 + i / 10)},
                                                  {"chapter_name", "Getalle"},
                                                  {"lessonpartid", QString("W-%1").arg(i)},
                                                  {"html", QString(htmlBytes, QChar('x'))},
                                                  {"syncfilterdate", syncfilterdate + i}},
                                      kUser);
    return lessons;
}

// The same as lesson row maps.
QList<QVariantMap> lessonRows(int from, int count, qint64 syncfilterdate, int htmlBytes = 200) {
    QList<QVariantMap> rows;
    for (const Lesson &lesson : serverLessons(from, count, syncfilterdate, htmlBytes))
        rows << lesson.toRowMap();
    return rows;
}

// The database cannot grow by a single page, as on a device whose storage is full.
void fillTheDisk(DatabaseHelper &db) {
    const int pages = db.database().execAndGet("PRAGMA page_count").getInt();
    db.database().exec("PRAGMA max_page_count = " + std::to_string(pages));
}

// The database can be read but no longer written, as on a disk that went read-only.
void makeReadOnly(DatabaseHelper &db) { db.database().exec("PRAGMA query_only = ON"); }

std::optional<QString> marker(DatabaseHelper &db) {
    const std::optional<QVariantMap> row = db.getSyncRecovery();
    if (!row) return std::nullopt;
    return row->value("page_name").toString();
}

// What happened when the recovery screen ran: the dialog shown, the state at that moment, and the
// first change of the navigation stack after it.
struct ScreenRun {
    std::optional<DialogSpec> dialog;
    bool wakeLockOnAtDialog = true;
    bool recoveringAtDialog = true;
    int depthAfter = -1;
    bool dashboardAfter = false;
    bool freshDashboard = false;
};

// Puts the recovery screen where the download was (replacing it, over the screen below) and lets it
// run to its dialog, which is answered with OK.
ScreenRun runScreen(TestContext &t, const QString &message) {
    ScreenRun run;
    Navigator &nav = t->navigator();
    nav.replaceAll(makePage<BelowPage>(t.context()));
    nav.push(makePage<BelowPage>(t.context()));
    auto page = makePage<SyncRollbackPage>(t.context(), message);
    t->dialogs().setScriptedAnswerer([&](const DialogSpec &spec) {
        run.dialog = spec;
        run.wakeLockOnAtDialog = t.wakeLock().isEnabled();
        run.recoveringAtDialog = page->isRecovering();
        return QStringLiteral("ok");
    });
    bool changed = false;
    Page *below = nav.stack().front().get();
    const QMetaObject::Connection watch = QObject::connect(&nav, &Navigator::currentPageChanged, [&] {
        if (changed || !run.dialog) return;
        changed = true;
        run.depthAfter = nav.depth();
        run.dashboardAfter = nav.top<DashboardPage>() != nullptr;
        run.freshDashboard = nav.currentPage() != below;
    });
    nav.replace(page);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed; }, 20000)) << "the screen ended without leading anywhere";
    QObject::disconnect(watch);
    t->dialogs().setScriptedAnswerer({});
    return run;
}

// Which dialog ends the repair, for every outcome of the runner, with the stages failing as they do
// on a device: a disk that went read-only, or a database that cannot grow.
TEST(SyncRollbackPage, TheOutcomeDecidesTheClosingDialog) {
    const QString tryAgainEn = "Please try again to synchronise.";
    const QString tryAgainAf = "Probeer asseblief weer om te sinkroniseer.";
    const QString nothingEn = "Nothing was repaired. Please try again to synchronise.";
    const QString nothingAf = "Niks is herstel nie. Probeer asseblief weer om te sinkroniseer.";
    const QString supportEn =
        "Please contact ZUV technical support:\n\nEmail: support@zuv1.test\nPhone: +27 XX XXX XXXX";
    const QString supportAf =
        "Kontak asseblief ZUV tegniese ondersteuning:\n\nE-pos: support@zuv1.test\nTelefoon: +27 XX XXX XXXX";
    const QString storageEn = "Your device storage is full. Please free up space and retry to synchronise.";
    const QString storageAf =
        "Jou toestel se berging is vol. Maak asseblief spasie vry en probeer weer om te sinkroniseer.";

    struct Case {
        const char *name;
        QString language; // empty: none stored
        QString message;  // the download's failure
        // Seeds the marker and the data, and breaks what the case needs broken.
        std::function<void(TestContext &)> arrange;
        QString title, body, footnote;
        std::optional<QString> markerAfter;
        bool signedIn = true;
        std::optional<QString> grade = QStringLiteral("6");
    };
    // Three lessons up to the saved cursor, three after it, and the download's marker.
    const auto lessonsAfterCheckpoint = [](TestContext &t) {
        t->database().batchUpsertLessons(lessonRows(0, 3, 900));
        t->database().batchUpsertLessons(lessonRows(100, 3, 1100));
        t->syncInfoProvider().upsertSyncTrack(SyncTrack{SyncInfoProvider::kLessonsSync, "1000"});
        t->database().upsertSyncRecovery("lessons_sync_page");
    };
    const auto markerOnly = [](const QString &name) {
        return [name](TestContext &t) {
            t->database().batchUpsertLessons(lessonRows(0, 3, 900));
            t->database().upsertSyncRecovery(name);
        };
    };
    // Enough lessons that the rebuilt rows need pages of their own.
    const auto manyLessonsThen = [](const QString &name, bool full) {
        return [name, full](TestContext &t) {
            t->database().batchUpsertLessons(lessonRows(0, 300, 900, 10));
            t->database().upsertSyncRecovery(name);
            if (full) fillTheDisk(t->database());
        };
    };
    const QList<Case> cases{
        {"lessons rolled back", "English", kFetchError, lessonsAfterCheckpoint, "Sync Failed",
         kFetchError + "\n\n" + tryAgainEn, "", "re_sync"},
        {"staged day tasks rolled back, no language stored", "", kFetchError, markerOnly("useractivities_sync_page"),
         "Sinkronisering Misluk", kFetchError + "\n\n" + tryAgainAf, "", "re_sync"},
        {"rolled back, the storage was full", "English", kDiskFull, lessonsAfterCheckpoint, "Storage full", storageEn,
         "", "re_sync"},
        {"rebuilt", "English", kFetchError, manyLessonsThen("daytask_creation_page", false), "Sync Completed",
         "Synchronization completed successfully!", "", std::nullopt},
        {"rebuilt, the storage was full (Afrikaans)", "Afrikaans", "Databasis fout: Jou BERGING IS VOL",
         markerOnly("daytracker_processing_page"), "Berging vol", storageAf, "", std::nullopt},
        {"lesson rollback failed: the disk went read-only", "English", kFetchError,
         [&](TestContext &t) {
             lessonsAfterCheckpoint(t);
             makeReadOnly(t->database());
         },
         "Sync Failed", kFetchError + "\n\n" + tryAgainEn, "", "lessons_sync_page"},
        {"day task rollback failed while the storage was full", "English", kDiskFull,
         [&](TestContext &t) {
             t->database().upsertSyncRecovery("useractivities_sync_page");
             makeReadOnly(t->database());
         },
         "Sync Failed", kDiskFull + "\n\n" + tryAgainEn, "", "useractivities_sync_page"},
        {"day tasks could not be written", "English", kFetchError, manyLessonsThen("daytask_creation_page", true),
         "Recovery Failed", "DayTask recreation failed. Please contact ZUV support.", supportEn,
         "daytask_creation_page"},
        {"books index could not be written (Afrikaans)", "Afrikaans", kFetchError,
         manyLessonsThen("books_indexes_page", true), "Herstel Misluk",
         "Boekindeks herskepping het misluk. Kontak asseblief ZUV ondersteuning.", supportAf, "books_indexes_page"},
        {"the day tracker stage cannot finish: the disk went read-only", "English", kFetchError,
         [&](TestContext &t) {
             markerOnly("daytracker_processing_page")(t);
             makeReadOnly(t->database());
         },
         "Recovery Failed", "DayTracker recalculation failed. Please contact ZUV support.", supportEn,
         "daytracker_processing_page"},
        {"the marker cannot be read", "English", kFetchError,
         [&](TestContext &t) {
             markerOnly("lessons_sync_page")(t);
             // A damaged file: the table of the marker is gone.
             t->database().database().exec("DROP TABLE sync_recovery");
         },
         "Recovery Failed", "Recovery failed. Please contact ZUV support.", supportEn, std::nullopt},
        // Nothing to repair: the screen still ends in a dialog that leads home.
        {"no marker", "English", kFetchError, [](TestContext &) {}, "Sync Failed", kFetchError + "\n\n" + nothingEn, "",
         std::nullopt},
        {"re_sync, no language stored", "", kFetchError, markerOnly("re_sync"), "Sinkronisering Misluk",
         kFetchError + "\n\n" + nothingAf, "", "re_sync"},
        {"an unknown stage", "English", kFetchError, markerOnly("exam_upload_page"), "Sync Failed",
         kFetchError + "\n\n" + nothingEn, "", "exam_upload_page"},
        {"no grade", "English", kFetchError, markerOnly("books_indexes_page"), "Sync Failed",
         kFetchError + "\n\n" + nothingEn, "", "books_indexes_page", true, std::nullopt},
        {"no user", "English", kFetchError, markerOnly("lessons_sync_page"), "Sinkronisering Misluk",
         kFetchError + "\n\n" + nothingAf, "", "lessons_sync_page", false},
        {"nothing repaired, the storage was full", "English", "Database error: DEVICE STORAGE exhausted",
         markerOnly("re_sync"), "Storage full", storageEn, "", "re_sync"},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestContext t;
        if (c.signedIn) signIn(t, c.language, c.grade);
        c.arrange(t);

        LogCapture log;
        const ScreenRun run = runScreen(t, c.message);
        ASSERT_TRUE(run.dialog) << log.joined().toStdString();
        EXPECT_EQ(run.dialog->title, c.title);
        EXPECT_EQ(run.dialog->body, c.body);
        EXPECT_EQ(run.dialog->extra.value("footnote").toString(), c.footnote);
        EXPECT_FALSE(run.dialog->dismissible) << "a tap outside does not close it";
        ASSERT_EQ(run.dialog->buttons.size(), 1);
        EXPECT_EQ(run.dialog->buttons[0].text, "OK");
        EXPECT_FALSE(run.wakeLockOnAtDialog) << "the display may sleep while the dialog waits";
        EXPECT_FALSE(run.recoveringAtDialog);
        EXPECT_TRUE(log.contains("SyncRollbackPage: Wakelock DISABLED."));
        EXPECT_EQ(run.depthAfter, 1) << "OK leaves the dashboard alone on the stack";
        EXPECT_TRUE(run.dashboardAfter);
        EXPECT_TRUE(run.freshDashboard);

        t->database().database().exec("PRAGMA query_only = OFF");
        if (c.name != QLatin1String("the marker cannot be read")) {
            EXPECT_EQ(marker(t->database()), c.markerAfter);
        }
    }
}

TEST(SyncRollbackPage, TellsAFullStorageFromTheDownloadsMessage) {
    struct Case {
        QString message;
        bool full;
    };
    for (const Case &c : {Case{"Database error: database or disk is full (the device storage is full)", true},
                          Case{"Your Storage Is Full", true}, Case{"Databasis fout: berging is vol", true},
                          Case{"BERGING IS VOL", true}, Case{"out of Device Storage", true},
                          Case{"Fetch error: Exception: Server error 500", false},
                          Case{"Database error: database or disk is full", false},
                          Case{"storage is nearly full", false}, Case{"", false}}) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(SyncRollbackPage::saysStorageIsFull(c.message), c.full);
        TestContext t;
        EXPECT_EQ(SyncRollbackPage(t.context(), c.message).isStorageFull(), c.full);
    }
}

TEST(SyncRollbackPage, ThePercentageShownStaysBetweenZeroAndHundred) {
    TestContext t;
    signIn(t, "English");
    auto page = makePage<StillRollback>(t.context(), kFetchError);
    EXPECT_EQ(page->phaseText(), "Initializing recovery...");
    EXPECT_EQ(page->percentText(), "0%");
    t->navigator().push(page);

    struct Step {
        double percent;
        QString phase;
        double shown;
        QString text, phaseShown;
    };
    for (const Step &s :
         {Step{10, "Rolling back data...", 10, "10%", "Rolling back data..."},
          Step{42.5, "", 42.5, "43%", "Rolling back data..."},
          Step{130, "Finalizing recovery...", 100, "100%", "Finalizing recovery..."},
          Step{-20, "", 0, "0%", "Finalizing recovery..."}, Step{std::nan(""), "", 0, "0%", "Finalizing recovery..."},
          Step{99.6, "", 99.6, "100%", "Finalizing recovery..."}}) {
        SCOPED_TRACE(s.percent);
        page->_updatePercentage(s.phase, s.percent);
        EXPECT_EQ(page->percentage(), s.shown);
        EXPECT_EQ(page->percentText(), s.text);
        EXPECT_EQ(page->phaseText(), s.phaseShown);
    }

    // Once the screen is gone nothing changes any more.
    t->navigator().replaceAll(makePage<BelowPage>(t.context()));
    page->_updatePercentage("Rebuilding index...", 50);
    EXPECT_EQ(page->percentText(), "100%");
    EXPECT_EQ(page->phaseText(), "Finalizing recovery...");
}

TEST(SyncRollbackPage, SpeaksAfrikaansWhenNoLanguageIsStored) {
    for (const QString &language : {QString(), QStringLiteral("Afrikaans")}) {
        TestContext t;
        signIn(t, language);
        SyncRollbackPage page(t.context(), kFetchError);
        EXPECT_TRUE(page.isAfrikaans());
        EXPECT_EQ(page.phaseText(), "Inisialiseer herstel...");
    }
    TestContext t;
    signIn(t, "isiZulu");
    SyncRollbackPage page(t.context(), kFetchError);
    EXPECT_FALSE(page.isAfrikaans());
    EXPECT_EQ(page.phaseText(), "Initializing recovery...");
}

TEST(SyncRollbackPage, RefusesTheBackActionAndASecondStart) {
    TestContext t;
    signIn(t, "English");
    // More lessons after the cursor than one step of the rollback deletes, so the repair waits for
    // the event loop in between.
    t->database().batchUpsertLessons(lessonRows(0, 501, 2000, 10));
    t->syncInfoProvider().upsertSyncTrack(SyncTrack{SyncInfoProvider::kLessonsSync, "1000"});
    t->database().upsertSyncRecovery("lessons_sync_page");
    t->navigator().replaceAll(makePage<BelowPage>(t.context()));
    auto page = makePage<StillRollback>(t.context(), kFetchError);
    t->navigator().push(page);
    EXPECT_FALSE(t->navigator().back());
    EXPECT_EQ(t->navigator().currentPage(), page.get());

    QList<DialogSpec> shown;
    t->dialogs().setScriptedAnswerer([&](const DialogSpec &spec) {
        shown << spec;
        return QString(); // not answered: the screen stays
    });
    auto first = page->launch(page->_isRecovering, &SyncRollbackPage::_performRecovery);
    EXPECT_TRUE(page->isRecovering());
    auto second = page->launch(page->_isRecovering, &SyncRollbackPage::_performRecovery);
    await(std::move(second));
    await(std::move(first));
    EXPECT_EQ(shown.size(), 1) << "one repair, one dialog";
    EXPECT_FALSE(page->isRecovering());
    EXPECT_EQ(t->navigator().currentPage(), page.get()) << "only OK leaves the screen";
}

TEST(SyncRollbackPage, TheWakeLockGoesOffWithTheScreenAndItsFailuresAreOnlyLogged) {
    TestContext t;
    auto page = makePage<StillRollback>(t.context(), kFetchError);
    t->navigator().push(page);
    t.wakeLock().enable();
    LogCapture log;
    t->navigator().replaceAll(makePage<BelowPage>(t.context()));
    EXPECT_FALSE(t.wakeLock().isEnabled());
    EXPECT_EQ(log.lines(), QStringList{"SyncRollbackPage: Wakelock DISABLED."});

    log.clear();
    ThrowingWakeLock broken;
    setRecoveryWakeLock(broken, true);
    setRecoveryWakeLock(broken, false);
    EXPECT_EQ(log.lines(), (QStringList{"SyncRollbackPage: Failed to enable wakelock: no session bus",
                                        "SyncRollbackPage: Failed to disable wakelock: no session bus"}));
}

// A download that ran out of space: its page write fails on a database that cannot grow, its message
// says so, and the recovery screen rolls back what came after the last checkpoint and ends with the
// storage-full dialog.
TEST(SyncRollbackPage, ADownloadOnAFullDiskEndsWithTheStorageFullDialog) {
    TestContext t;
    signIn(t, "English");
    DatabaseHelper &db = t->database();
    // The download so far: the marker first, pages 1 to 3, the checkpoint, pages 4 and 5.
    db.upsertSyncRecovery("lessons_sync_page");
    db.batchUpsertLessons(serverLessons(0, 30, 1000));
    t->syncInfoProvider().upsertSyncTrack(SyncTrack{SyncInfoProvider::kLessonsSync, "1029"});
    db.batchUpsertLessons(serverLessons(30, 20, 1000));
    fillTheDisk(db);

    // Page 6 does not fit; the download names the failure as it hands over to the recovery screen.
    QString message;
    try {
        db.batchUpsertLessons(serverLessons(50, 10, 1000, 2000));
    } catch (const std::exception &e) {
        message = LessonsSyncPage::failureMessage(QStringLiteral("Database error"), errorText(e));
    }
    ASSERT_TRUE(message.contains("database or disk is full")) << message.toStdString();

    LogCapture log;
    const ScreenRun run = runScreen(t, message);
    ASSERT_TRUE(run.dialog) << log.joined().toStdString();
    EXPECT_EQ(run.dialog->title, "Storage full");
    EXPECT_EQ(run.dialog->body, "Your device storage is full. Please free up space and retry to synchronise.");
    EXPECT_TRUE(run.dashboardAfter);
    EXPECT_EQ(run.depthAfter, 1);
    // The lessons after the checkpoint are gone, so the next download fetches them again.
    EXPECT_EQ(db.database().execAndGet("SELECT COUNT(*) FROM lessonslocal").getInt(), 30);
    EXPECT_EQ(db.database().execAndGet("SELECT MAX(syncfilterdate) FROM lessonslocal").getInt(), 1029);
    EXPECT_EQ(marker(db), "re_sync");
    EXPECT_TRUE(log.contains("SyncRollbackPage: Lessons rolled back. 20 records deleted."));
}

} // namespace
