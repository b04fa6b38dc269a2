// The storage fails under the program: the disk fills up, or the data folder cannot be written. A
// download, a keep in the question review and a sign-in each meet it through the screen a person uses;
// each must end with its message and leave nothing half written (rows, markers, the file's integrity),
// and once space or write access is back the program's next start must open the file, repair it where
// needed and reach the dashboard, after which the same action succeeds.
//
// The faults come from a SQLite VFS under the program's connection (FaultyStorage: tests run as root,
// which writes through any file mode) and from SQLite's own page limit (PRAGMA max_page_count on the
// program's connection: the file cannot grow, as on a full disk, while writes in place still succeed).
#include "DevServer.h"
#include "FaultyStorage.h"
#include "TestContext.h"
#include "dashboard/DashboardPage.h"
#include "data/DatabaseHelper.h"
#include "data/Lesson.h"
#include "foundation/DialogService.h"
#include "foundation/Logging.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "login/LoginData.h"
#include "login/LoginScreen.h"
#include "mcq/McqReviewPage.h"
#include "net/ApiService.h"
#include "session/SyncInfoProvider.h"
#include "session/UserProvider.h"
#include "startup/StartupLoadingPage.h"
#include "sync/LessonsSyncPage.h"
#include "sync/SyncRollbackPage.h"

#include <QCoreApplication>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>

namespace {

// When and how the storage fails.
enum class Fault {
    // The disk fills up while the program runs: every write fails with SQLITE_FULL.
    DiskFull,
    // The database file cannot grow (its page limit is reached) while the program runs.
    FileCannotGrow,
    // The file system turns read-only while the program runs: writes fail as the system fails them.
    TurnsReadOnly,
    // The program starts in a data folder it may not write, which it left closed: SQLite cannot open a
    // file in WAL mode whose -wal and -shm files are gone and cannot be made.
    ReadOnlyFolder,
};

const char *nameOf(Fault fault) {
    switch (fault) {
    case Fault::DiskFull: return "disk full";
    case Fault::FileCannotGrow: return "file cannot grow";
    case Fault::TurnsReadOnly: return "file system turns read-only";
    case Fault::ReadOnlyFolder: return "started in a read-only folder";
    }
    return "?";
}

enum class Flow { Download, Keep, SignIn };

// When the download meets the fault: after its first page is stored, after its third (when it
// saves its cursor at the checkpoint), or after that checkpoint (when it saves its final cursor).
enum class When { FirstBatch, Checkpoint, FinalCursor };

const char *nameOf(When when) {
    switch (when) {
    case When::FirstBatch: return "";
    case When::Checkpoint: return " at the checkpoint";
    case When::FinalCursor: return " at the final cursor";
    }
    return "?";
}

const char *nameOf(Flow flow) {
    switch (flow) {
    case Flow::Download: return "download";
    case Flow::Keep: return "keep";
    case Flow::SignIn: return "sign-in";
    }
    return "?";
}

// The recovery screen's dialogs for an Afrikaans learner (learner.r downloads).
QString syncFailed(const QString &message) {
    return "Sinkronisering Misluk: " + message + "\n\nProbeer asseblief weer om te sinkroniseer.";
}
const QString kStorageFull = QStringLiteral(
    "Berging vol: Jou toestel se berging is vol. Maak asseblief spasie vry en probeer weer om te sinkroniseer.");
const QString kDiskFullError = QStringLiteral("database or disk is full (the device storage is full)");
// The sign-in (learner.af7, all Afrikaans): a failed local write in the profile step.
const QString kSignInFailed = "Inteken Misluk: " + LoginData::kServerOffline;
// The sign-in when the device's data cannot be read at all.
const QString kSignInLocalDataFailed = QStringLiteral(
    "Inteken Misluk: Die data op hierdie toestel kon nie gelees word nie. Probeer asseblief weer of kontak ZUV.");
// No dialog: the start-up went to the sign-in screen.
const QString kStartedOnSignIn = QStringLiteral("(the sign-in screen)");
// The question review (learner.en4, English): the store refused the keep.
const QString kKeepFailed = QStringLiteral("Error: Exception: Failed to update record");
const QString kKept = QStringLiteral("Question kept!");
// No dialog: the sign-in went through to the dashboard.
const QString kSignedIn = QStringLiteral("(the dashboard)");

struct Cell {
    Flow flow;
    Fault fault;
    QString shown;                // the dialog ("title: body") or the notification
    When when = When::FirstBatch; // the download's moment
};

const QList<Cell> kCells = {
    // The second page's batch fails; the first page stays whole. On a full disk the recovery screen
    // cannot write its marker either: the rollback fails and the next start repairs silently. A file
    // that only cannot grow still takes the rollback's writes in place: the storage-full dialog.
    {Flow::Download, Fault::DiskFull, syncFailed("Database error: " + kDiskFullError)},
    {Flow::Download, Fault::FileCannotGrow, kStorageFull},
    {Flow::Download, Fault::TurnsReadOnly, syncFailed("Database error: disk I/O error")},
    // The cursor cannot be saved once the three pages are stored: a failure, never "complete".
    {Flow::Download, Fault::DiskFull, syncFailed("Database error: " + kDiskFullError), When::Checkpoint},
    {Flow::Download, Fault::DiskFull, syncFailed("Database error: " + kDiskFullError), When::FinalCursor},
    {Flow::Keep, Fault::DiskFull, kKeepFailed},
    {Flow::Keep, Fault::TurnsReadOnly, kKeepFailed},
    // A keep changes its row in place: a file that cannot grow still takes it, whole.
    {Flow::Keep, Fault::FileCannotGrow, kKept},
    // Started in a read-only folder, the program cannot open its file: the start-up sends the learner
    // to the sign-in screen, and her data stays as it was.
    {Flow::Keep, Fault::ReadOnlyFolder, kStartedOnSignIn},
    {Flow::SignIn, Fault::DiskFull, kSignInFailed},
    {Flow::SignIn, Fault::TurnsReadOnly, kSignInFailed},
    // The sign-in's profile and day tracker are small rows in pages the file already has.
    {Flow::SignIn, Fault::FileCannotGrow, kSignedIn},
    {Flow::SignIn, Fault::ReadOnlyFolder, kSignInLocalDataFailed},
};

const QString kLessonsPath = QStringLiteral("/wp-json/zuvlessons/v1/zuvlessons");

class StorageFault : public ::testing::TestWithParam<Flow> {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.errorString().toStdString(); }

    void TearDown() override {
        closeProgram();
        storage.setMode(FaultyStorage::Mode::Normal);
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    }

    // --- The program: started over a data folder, closed again ---

    void startProgram(const QString &dataDir = {}) {
        closeProgram();
        t = std::make_unique<TestContext>(server.baseUrl(), TestContext::PreferencesKind::Memory, dataDir);
        t->keepDataDir();
        m_dataDir = t->dataDir();
        app().dialogs().setScriptedAnswerer([](const DialogSpec &spec) {
            for (const char *yes : {"continue", "yes"})
                for (const DialogButton &button : spec.buttons)
                    if (button.id == QLatin1String(yes)) return button.id;
            return QStringLiteral("ok");
        });
    }

    void closeProgram() {
        if (!t) return;
        nav().clear();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        t.reset();
    }

    // The start-up screen as the program shows it first; the route it ends on.
    void runStartup(QStringList &problems) {
        nav().replaceAllNamed(routes::kStart);
        if (!QTest::qWaitFor([&] { return !nav().top<StartupLoadingPage>(); }, 20000))
            problems << "the start-up screen did not end";
    }

    AppContext &app() { return t->context(); }
    Navigator &nav() { return app().navigator(); }
    DatabaseHelper &db() { return app().database(); }
    SQLite::Database &sql() { return db().database(); }
    int count(const std::string &query) { return sql().execAndGet(query).getInt(); }
    int rows(const std::string &table) { return count("SELECT COUNT(*) FROM " + table); }

    QString lastDialog() {
        const QList<DialogSpec> &history = app().dialogs().history();
        return history.isEmpty() ? QString() : history.last().title + ": " + history.last().body;
    }

    void checkIntegrity(QStringList &problems) {
        const std::string integrity = sql().execAndGet("PRAGMA integrity_check").getString();
        if (integrity != "ok") problems << "integrity_check: " + QString::fromStdString(integrity);
    }

    // The storage fails from now on, on the open connection (the faults met while the program runs).
    void failNow(Fault fault) {
        switch (fault) {
        case Fault::DiskFull: storage.setMode(FaultyStorage::Mode::Full); break;
        case Fault::TurnsReadOnly: storage.setMode(FaultyStorage::Mode::ReadOnly); break;
        case Fault::FileCannotGrow: {
            m_pageLimit = sql().execAndGet("PRAGMA page_count").getInt();
            sql().exec("PRAGMA max_page_count = " + std::to_string(m_pageLimit));
            break;
        }
        case Fault::ReadOnlyFolder: break;
        }
    }

    // A flow that went through under the page limit did so within it: the limit still held at its end.
    void checkPageLimitHeld(Fault fault, QStringList &problems) {
        if (fault != Fault::FileCannotGrow) return;
        if (sql().execAndGet("PRAGMA max_page_count").getInt() != m_pageLimit ||
            sql().execAndGet("PRAGMA page_count").getInt() > m_pageLimit)
            problems << "the page limit did not hold";
    }

    // The program closes and starts again in a folder it may not write.
    void restartReadOnly() {
        closeProgram();
        storage.setMode(FaultyStorage::Mode::ReadOnly);
        startProgram(m_dataDir);
    }

    // Space or write access is back; the program starts again over what it left.
    void restartWritable(QStringList &problems) {
        closeProgram();
        storage.setMode(FaultyStorage::Mode::Normal);
        startProgram(m_dataDir);
        checkIntegrity(problems);
    }

    QByteArray token(const QString &username) {
        QByteArray &found = m_tokens[username];
        if (found.isEmpty()) found = server.signIn(username);
        return found;
    }

    // --- The download: learner.r (Afrikaans, grade R, 300 lessons in three pages, all hers) ---

    void cacheLearnerR() {
        QVariantMap user{{"user_id", qint64(5)},
                         {"username", "learner.r"},
                         {"role", "um_user"},
                         {"studentgrade", "13"},
                         {"preferredlanguage", "Afrikaans"}};
        const QStringList subjects{"Afrikaans HT", "English FAL", "Wiskunde", "Lewensvaardighede", "Coding & Robotics"};
        for (int i = 0; i < subjects.size(); ++i)
            user.insert(QStringLiteral("subject%1").arg(i + 1), subjects[i]);
        db().insertZuvUser(user);
    }

    // From the dashboard, as the Download card opens it; the dialog it ends with.
    QString download(QStringList &problems) {
        app().userProvider().setUser(db().getZuvUserMap(5), QString::fromLatin1(token("learner.r")));
        if (!nav().top<DashboardPage>()) nav().replaceAllNamed(routes::kDashboard);
        const int dialogs = int(app().dialogs().history().size());
        auto page = makePage<LessonsSyncPage>(app());
        nav().push(page);
        await(page->synchronize());
        page.reset();
        if (!QTest::qWaitFor([&] { return !nav().top<SyncRollbackPage>() && !nav().top<LessonsSyncPage>(); }, 20000))
            problems << "the download or its recovery did not end";
        if (!nav().top<DashboardPage>() || nav().depth() != 1) problems << "not back on the dashboard";
        if (t->wakeLock().isEnabled()) problems << "the display is kept awake";
        return int(app().dialogs().history().size()) > dialogs ? lastDialog() : QString();
    }

    QString marker() {
        const auto found = db().getSyncRecovery();
        return found ? found->value("page_name").toString() : QStringLiteral("(none)");
    }

    QString downloadCell(Fault fault, When when, QStringList &problems) {
        startProgram();
        cacheLearnerR();
        // The storage fails once the first page is stored, once the third is, or once the
        // checkpoint after the third is saved.
        int batches = 0;
        const int watch = zlog::addSink([this, fault, when, &batches](const QString &line) {
            const bool batch = line == QLatin1String("LessonsSyncPage: Saved 100 lessons to database");
            if (batch) ++batches;
            const bool checkpoint = line.startsWith(QLatin1String("LessonsSyncPage: Checkpoint saved"));
            if ((when == When::FirstBatch && batch && batches == 1) ||
                (when == When::Checkpoint && batch && batches == 3) || (when == When::FinalCursor && checkpoint))
                failNow(fault);
        });
        const QString shown = download(problems);
        zlog::removeSink(watch);
        const QString markerAfter = marker();

        restartWritable(problems);
        // What stayed: the pages stored before the fault, whole; the cursor of the checkpoint saved
        // before it, if any; no lesson twice.
        const int stored = rows("lessonslocal");
        if (stored != (when == When::FirstBatch ? 100 : 300) ||
            rows("(SELECT DISTINCT idonserver FROM lessonslocal)") != stored)
            problems << QString("%1 lessons stored after the failure").arg(stored);
        if (rows("lesson_text") != count("SELECT COUNT(*) FROM lessonslocal WHERE pagetype = 'lesson'"))
            problems << "the lessons' text is not in step with the lessons";
        const auto cursor = db().getSyncTrack(SyncInfoProvider::kLessonsSync);
        const bool cursorSaved = cursor && cursor->lastSyncDate;
        if (cursorSaved != (when == When::FinalCursor))
            problems << (cursorSaved ? "a cursor was saved" : "the checkpoint's cursor is lost");
        // The marker: the rollback's "re_sync" where it could write, else the download's own, which
        // the next start repairs silently.
        const QString expectedMarker = fault == Fault::FileCannotGrow ? "re_sync" : "lessons_sync_page";
        if (markerAfter != expectedMarker) problems << "the marker is " + markerAfter;

        runStartup(problems);
        if (!nav().top<DashboardPage>()) problems << "the next start did not reach the dashboard";
        if (marker() != expectedMarker && marker() != "re_sync")
            problems << "after the next start the marker is " + marker();
        // Downloading again now completes with exactly the server's lessons.
        const QString again = download(problems);
        if (again != QLatin1String("Sinkronisering Voltooi: Alle vrae is afgelaai."))
            problems << "the next download showed " + again;
        if (rows("lessonslocal") != 300 || rows("(SELECT DISTINCT idonserver FROM lessonslocal)") != 300)
            problems << QString("%1 lessons after the next download").arg(rows("lessonslocal"));
        checkIntegrity(problems);
        return shown;
    }

    // --- The keep: learner.en4 (English, grade 4) keeps a Mathematics question ---

    void cacheLearnerEn4() {
        db().insertZuvUser(QVariantMap{{"user_id", qint64(7)},
                                       {"username", "learner.en4"},
                                       {"role", "um_user"},
                                       {"studentgrade", "4"},
                                       {"preferredlanguage", "English"},
                                       {"subject1", "Mathematics"}});
        ApiService api(server.baseUrl());
        QList<QVariantMap> questions;
        qint64 cursor = 0;
        for (int page = 0; page < 10 && questions.size() < 2; ++page) {
            const QVariantList lessons = await(api.getZuvLessons("English", "4", token("admin"), cursor));
            if (lessons.isEmpty()) break;
            for (const QVariant &lesson : lessons) {
                const QVariantMap map = lesson.toMap();
                cursor = std::max(cursor, map.value("updated").toLongLong());
                if (map.value("pagetype") == "mcq" && map.value("lessonsubject") == "Mathematics" &&
                    questions.size() < 2)
                    questions << Lesson::fromApiMap(map, 7).toRowMap();
            }
        }
        ASSERT_EQ(questions.size(), 2);
        db().batchUpsertLessons(questions);
    }

    // Opens the review from the dashboard and keeps the question shown (beforeKeep runs once it
    // shows); the last notification. keptId: the row id of the question kept.
    QString keep(QStringList &problems, const std::function<void()> &beforeKeep = {}, qint64 *keptId = nullptr) {
        app().userProvider().setUser(db().getZuvUserMap(7), QStringLiteral("the-device-token"));
        if (!nav().top<DashboardPage>()) nav().replaceAllNamed(routes::kDashboard);
        auto page = makePage<McqReviewPage>(app(), QStringLiteral("Mathematics"));
        nav().push(page);
        if (!QTest::qWaitFor([&] { return !page->isLoading(); }, 5000) || !page->hasCurrentMcq()) {
            problems << "no question to keep: " + page->errorMessage();
            nav().pop();
            return {};
        }
        QString last;
        const QMetaObject::Connection watch =
            QObject::connect(page.get(), &McqReviewPage::notificationChanged, page.get(), [&] {
                if (page->notificationVisible() && !page->notificationHiding()) last = page->notificationMessage();
            });
        const QString shownQuestion = page->question();
        const int shownIndex = page->currentIndex();
        const int keptBefore = page->keptCount();
        if (keptId) *keptId = rowIdOf(shownQuestion);
        if (beforeKeep) beforeKeep();
        await(page->startKeep());
        QObject::disconnect(watch);
        if (last != kKept) {
            // A failed keep leaves the question on screen and the count as it was.
            if (page->keptCount() != keptBefore) problems << "the kept count changed";
            if (page->question() != shownQuestion || page->currentIndex() != shownIndex)
                problems << "another question is shown";
        }
        if (page->isKeeping()) problems << "still keeping";
        nav().pop();
        return last;
    }

    bool isKept(qint64 rowId) {
        return count("SELECT COUNT(*) FROM lessonslocal WHERE pagetype = 'exam' AND id = " + std::to_string(rowId)) ==
               1;
    }

    qint64 rowIdOf(const QString &question) {
        SQLite::Statement query(sql(), "SELECT id FROM lessonslocal WHERE lessonquestion = ?");
        query.bind(1, question.toStdString());
        return query.executeStep() ? query.getColumn(0).getInt64() : 0;
    }

    QString keepCell(Fault fault, QStringList &problems) {
        startProgram();
        cacheLearnerEn4();
        QString shown;
        qint64 shownId = 0;
        if (fault == Fault::ReadOnlyFolder) {
            restartReadOnly();
            runStartup(problems);
            if (nav().top<LoginScreen>() && app().dialogs().history().isEmpty()) shown = kStartedOnSignIn;
            if (app().userProvider().isLoggedIn()) problems << "a session was published";
        } else {
            const auto failOnKeep = [&] { failNow(fault); };
            shown = keep(problems, failOnKeep, &shownId);
            checkPageLimitHeld(fault, problems);
        }

        restartWritable(problems);
        // Either the question shown is kept, whole, or nothing is.
        const bool kept = shown == kKept;
        const int exams = count("SELECT COUNT(*) FROM lessonslocal WHERE pagetype = 'exam'");
        if (exams != (kept ? 1 : 0)) problems << QString("%1 questions kept").arg(exams);
        if (kept && !isKept(shownId)) problems << "another question was kept";
        if (count("SELECT COUNT(*) FROM lessonslocal WHERE pagetype = 'mcq'") != 2 - exams)
            problems << "a question is lost";
        runStartup(problems);
        if (!nav().top<DashboardPage>()) problems << "the next start did not reach the dashboard";
        // Keeping now works.
        qint64 keptId = 0;
        const QString again = keep(problems, {}, &keptId);
        if (again != kKept) problems << "the next keep showed " + again;
        if (!isKept(keptId)) problems << "the next keep was not stored";
        checkIntegrity(problems);
        return shown;
    }

    // --- The sign-in: learner.af7 on a device whose database the first start made ---

    QString signIn() {
        auto screen = makePage<LoginScreen>(app());
        nav().replaceAll(screen);
        app().loginData().setUsername("learner.af7");
        app().loginData().setPassword(zuv::demo::kPassword);
        await(screen->launch(&LoginScreen::_attemptLogin));
        return lastDialog();
    }

    bool reachesDashboard() {
        return QTest::qWaitFor([&] { return nav().top<DashboardPage>() != nullptr; }, 5000);
    }

    QString signInCell(Fault fault, QStringList &problems) {
        startProgram();
        runStartup(problems); // no user yet: the sign-in screen
        int watch = 0;
        if (fault == Fault::ReadOnlyFolder) {
            restartReadOnly();
            runStartup(problems);
        } else {
            // The storage fails once the profile has come from the server.
            watch = zlog::addSink([this, fault](const QString &line) {
                if (line.startsWith(QLatin1String("zuvuser details fetched"))) failNow(fault);
            });
        }
        QString shown = signIn();
        if (watch) zlog::removeSink(watch);
        const bool signedIn = shown.isEmpty() && reachesDashboard() && app().userProvider().isLoggedIn();
        if (signedIn) {
            shown = kSignedIn;
            if (t->secureStorage().entries().isEmpty()) problems << "no credentials stored";
            checkPageLimitHeld(fault, problems);
        } else {
            if (!t->secureStorage().entries().isEmpty()) problems << "credentials left in secure storage";
            if (app().userProvider().isLoggedIn()) problems << "a session was published";
        }
        if (app().loginData().isLoading()) problems << "still loading";

        restartWritable(problems);
        // Either the profile and its day tracker are stored together, or neither is.
        const int stored = signedIn ? 1 : 0;
        if (rows("zuvuser") != stored) problems << QString("%1 profiles cached").arg(rows("zuvuser"));
        if (rows("DayTracker") != stored) problems << QString("%1 day trackers written").arg(rows("DayTracker"));
        runStartup(problems);
        if (signedIn) {
            // The learner's cached profile opens the dashboard on the next start.
            if (!nav().top<DashboardPage>()) problems << "the next start did not reach the dashboard";
            checkIntegrity(problems);
            return shown;
        }
        if (!nav().top<LoginScreen>()) problems << "the next start did not show the sign-in screen";
        // Signing in now works and reaches the dashboard.
        const QString again = signIn();
        if (!again.isEmpty()) problems << "the next sign-in showed " + again;
        if (!reachesDashboard()) problems << "the next sign-in did not reach the dashboard";
        if (rows("zuvuser") != 1 || rows("DayTracker") != 1) problems << "the next sign-in stored no profile";
        checkIntegrity(problems);
        return shown;
    }

    QString run(const Cell &cell, QStringList &problems) {
        switch (cell.flow) {
        case Flow::Download: return downloadCell(cell.fault, cell.when, problems);
        case Flow::Keep: return keepCell(cell.fault, problems);
        case Flow::SignIn: return signInCell(cell.fault, problems);
        }
        return {};
    }

    FaultyStorage storage;
    DevServer server;
    std::unique_ptr<TestContext> t;
    QString m_dataDir;
    int m_pageLimit = 0;
    QHash<QString, QByteArray> m_tokens;
};

TEST_P(StorageFault, EachFaultShowsItsMessageLeavesNoHalfWriteAndTheNextStartWorks) {
    const Flow flow = GetParam();
    std::cout << "\n[storage] " << nameOf(flow) << "\n";
    for (const Cell &cell : kCells) {
        if (cell.flow != flow) continue;
        const std::string name = std::string(nameOf(cell.fault)) + nameOf(cell.when);
        SCOPED_TRACE(name);
        server.reset();
        QStringList problems;
        const QString shown = run(cell, problems);
        EXPECT_EQ(shown.toStdString(), cell.shown.toStdString());
        EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
        const bool ok = shown == cell.shown && problems.isEmpty();
        std::cout << "[storage]   " << (ok ? "ok   " : "FAIL ") << name << " -> "
                  << QString(shown).replace('\n', "\\n").toStdString()
                  << (problems.isEmpty() ? "" : "  [" + problems.join("; ").toStdString() + "]") << "\n";
        closeProgram();
        storage.setMode(FaultyStorage::Mode::Normal);
    }
    std::cout.flush();
}

INSTANTIATE_TEST_SUITE_P(Flows, StorageFault, ::testing::Values(Flow::Download, Flow::Keep, Flow::SignIn),
                         [](const ::testing::TestParamInfo<Flow> &info) {
                             switch (info.param) {
                             case Flow::Download: return std::string("download");
                             case Flow::Keep: return std::string("keep");
                             case Flow::SignIn: return std::string("signIn");
                             }
                             return std::string("unknown");
                         });

} // namespace
