// Secrets at rest: a whole day of use against the local server, through the screens a person uses
// (a learner signs in, downloads, keeps questions, has a question corrected with an administrator's
// token, signs in again for the upload and uploads, signs out; an administrator signs in, creates a
// learner, lists, searches, locks, unlocks and updates the profile, signs out), and then not one
// token issued on the way nor one password typed may be found in any file the test process left:
// the data folder (database, its -wal and -shm, the log files), the settings and the temporary
// folder, in their raw bytes, as UTF-16 or inside base64. The secrets belong in the keychain only,
// here its in-memory twin.
#include "DevServer.h"
#include "TestContext.h"
#include "admin/AdminDashboardPage.h"
#include "admin/AdminUpdateUserProfile.h"
#include "admin/CreateNewProfilePage.h"
#include "admin/ManageUserProfilePage.h"
#include "admin/SubjectChoices.h"
#include "admin/UsersListPage.h"
#include "dashboard/DashboardPage.h"
#include "data/DatabaseHelper.h"
#include "foundation/DialogService.h"
#include "foundation/Logging.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "login/LoginData.h"
#include "login/LoginScreen.h"
#include "mcq/McqReviewPage.h"
#include "session/UserProvider.h"
#include "sync/ExamUploadPage.h"
#include "sync/LessonsSyncPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The forms a secret could take in a file: its bytes, UTF-16 either way round, and base64 (both
// alphabets) at each of the three alignments it may have inside a longer encoded text.
QList<QPair<QString, QByteArray>> formsOf(const QByteArray &secret) {
    QList<QPair<QString, QByteArray>> forms{{"raw", secret}};
    const QString text = QString::fromUtf8(secret);
    QByteArray le, be;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        le.append(char(unit & 0xff)).append(char(unit >> 8));
        be.append(char(unit >> 8)).append(char(unit & 0xff));
    }
    forms << qMakePair(QStringLiteral("UTF-16LE"), le) << qMakePair(QStringLiteral("UTF-16BE"), be);
    for (int offset = 0; offset < 3; ++offset) {
        const QByteArray shifted = QByteArray(offset, '\0') + secret;
        // The characters that depend on the secret's bytes alone.
        const int first = (offset * 8 + 5) / 6;
        const int end = (offset + int(secret.size())) * 8 / 6;
        const QByteArray standard = shifted.toBase64().mid(first, end - first);
        const QByteArray url = shifted.toBase64(QByteArray::Base64UrlEncoding).mid(first, end - first);
        forms << qMakePair(QStringLiteral("base64 (offset %1)").arg(offset), standard);
        if (url != standard) forms << qMakePair(QStringLiteral("base64 (offset %1, URL alphabet)").arg(offset), url);
    }
    return forms;
}

class SecretsAtRest : public ::testing::Test {
protected:
    void SetUp() override {
        // This test writes the program's real settings file and scans the folder above the home: only
        // inside the throw-away folder run-isolated.sh makes (home and temporary folder side by side
        // in it), never in a real home.
        const QDir scratch = QFileInfo(QDir::homePath()).dir();
        ASSERT_TRUE(scratch.dirName().startsWith(QLatin1String("zuv-test.")) &&
                    QDir::tempPath() == scratch.filePath(QStringLiteral("tmp")))
            << "run this test through ctest or tests/support/run-isolated.sh";
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        // The program's names, which place its settings file.
        QCoreApplication::setOrganizationName(QStringLiteral("zuv1"));
        QCoreApplication::setApplicationName(QStringLiteral("zuv1"));
        t = std::make_unique<TestContext>(server.baseUrl(), TestContext::PreferencesKind::System);
        t->keepDataDir();
        // As the program does: its log lines also go to a file in the data folder.
        zlog::installFileLog(t->dataDir());
        app().dialogs().setScriptedAnswerer([](const DialogSpec &spec) {
            for (const char *yes : {"create", "update", "confirm", "continue", "yes"})
                for (const DialogButton &button : spec.buttons)
                    if (button.id == QLatin1String(yes)) return button.id;
            return QStringLiteral("ok");
        });
        // The upload's token is handed to the upload screen only; it is noted here on its way.
        nav().registerRoute(routes::kExamUpload, [this](const QString &token) {
            note(QStringLiteral("the upload's token"), token.toUtf8());
            return makePage<ExamUploadPage>(app(), token);
        });
    }

    void TearDown() override {
        if (t) nav().clear();
        settle();
        t.reset();
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    }

    AppContext &app() { return t->context(); }
    Navigator &nav() { return app().navigator(); }
    void settle() {
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }
    bool waitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, 30000); }

    // Signs in on the sign-in screen; the token the sign-in stored is one of the secrets.
    void signIn(const QString &username, const QString &password, bool administrator) {
        auto *screen = nav().top<LoginScreen>();
        ASSERT_NE(screen, nullptr);
        app().loginData().setUsername(username);
        app().loginData().setPassword(password);
        await(screen->launch(&LoginScreen::_attemptLogin));
        const bool home =
            administrator ? nav().top<AdminDashboardPage>() != nullptr : nav().top<DashboardPage>() != nullptr;
        ASSERT_TRUE(home) << app().dialogs().history().value(0).body.toStdString();
        const QString token = t->secureStorage().entries().value("auth_token");
        ASSERT_FALSE(token.isEmpty());
        note(username + "'s sign-in token", token.toUtf8());
    }

    // Every file under the folder, with every secret found in it and the form it was found in.
    QStringList findSecrets(const QString &folder) {
        QStringList hits;
        QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                hits << "unreadable: " + path;
                continue;
            }
            scanned << QDir(QFileInfo(QDir::homePath()).absolutePath()).relativeFilePath(path);
            const QByteArray content = file.readAll();
            for (const auto &[what, secret] : secrets)
                for (const auto &[form, bytes] : formsOf(secret))
                    if (!bytes.isEmpty() && content.contains(bytes)) hits << what + " (" + form + ") in " + path;
        }
        return hits;
    }

    DevServer server;
    std::unique_ptr<TestContext> t;
    // Each secret once (two sign-ins of one user within a second get the same token).
    void note(const QString &what, const QByteArray &secret) {
        for (const auto &[name, known] : secrets)
            if (known == secret) return;
        secrets << qMakePair(what, secret);
    }

    QList<QPair<QString, QByteArray>> secrets;
    QStringList scanned;
};

TEST_F(SecretsAtRest, NoTokenNorPasswordIsLeftInAnyFileAfterAWholeDayOfUse) {
    const QString password = QString::fromLatin1(zuv::demo::kPassword);
    const QString newPassword = QStringLiteral("Nuwe-Wagw00rd!");
    note(QStringLiteral("the demo password"), password.toUtf8());
    note(QStringLiteral("the new learner's password"), newPassword.toUtf8());

    // --- The learner ---
    nav().replaceAllNamed(routes::kLogin);
    ASSERT_NO_FATAL_FAILURE(signIn("learner.af7", password, false));

    // Download everything.
    {
        auto download = makePage<LessonsSyncPage>(app());
        nav().push(download);
        await(download->synchronize());
    }
    ASSERT_TRUE(waitFor([&] { return nav().top<DashboardPage>() && nav().depth() == 1; }));
    ASSERT_EQ(app().dialogs().history().last().title, "Sinkronisering Voltooi");

    // Keep two questions, and have one corrected with an administrator's token typed in.
    const QByteArray typedToken = server.signIn("admin");
    note(QStringLiteral("the typed administrator's token"), typedToken);
    {
        auto review = makePage<McqReviewPage>(app(), QStringLiteral("Afrikaans HT"));
        nav().push(review);
        ASSERT_TRUE(waitFor([&] { return !review->isLoading(); }));
        ASSERT_TRUE(review->hasCurrentMcq()) << review->errorMessage().toStdString();
        await(review->startKeep());
        await(review->startKeep());
        ASSERT_EQ(review->keptCount(), 2);
        review->setTokenFieldText(QString::fromLatin1(typedToken));
        review->saveToken();
        review->setCombinedText("QUESTION: Hoeveel is 6 x 7?\nA: 42\nB: 36\nC: 48\nD: 13\n");
        await(review->startSave());
        ASSERT_EQ(server.corrections().size(), 1);
    }

    // Sign in again for the upload, and upload.
    nav().replaceAllNamed(routes::kDashboard);
    {
        auto *dashboard = nav().top<DashboardPage>();
        dashboard->openUpload();
        await(dashboard->submitUploadSignInTask("learner.af7", password));
    }
    ASSERT_TRUE(waitFor([&] { return nav().top<DashboardPage>() && !nav().top<ExamUploadPage>(); }));
    ASSERT_EQ(app().dialogs().history().last().body, "2 vrae suksesvol opgelaai.");
    ASSERT_EQ(server.examSelections(2).size(), 2);

    // The theme, the one thing the settings file holds; then sign out.
    nav().top<DashboardPage>()->toggleTheme();
    ASSERT_TRUE(QFileInfo::exists(QSettings().fileName())) << QSettings().fileName().toStdString();
    nav().top<DashboardPage>()->logOut();
    ASSERT_TRUE(waitFor([&] { return nav().top<LoginScreen>() != nullptr; }));

    // --- The administrator (another user: the device's data goes after the confirmation) ---
    ASSERT_NO_FATAL_FAILURE(signIn("admin", password, true));

    nav().pushNamed(routes::kAdminCreateProfile);
    {
        auto *create = nav().top<CreateNewProfilePage>();
        create->setZuvId("kid_secret");
        create->setPassword(newPassword);
        create->setFirstName("Lindiwe");
        create->setSurname("Dlamini");
        create->subjects().setChoices({.language = "English", .grade = "R"});
        await(create->launch(create->_isConfirming, &CreateNewProfilePage::_showConfirmationDialog));
        ASSERT_EQ(app().dialogs().history().last().title, "✅ Profile Created");
    }
    ASSERT_FALSE(server.signIn("kid_secret", newPassword).isEmpty());
    nav().replaceAllNamed(routes::kAdmin);

    nav().pushNamed(routes::kAdminUsers);
    auto *list = nav().top<UsersListPage>();
    ASSERT_TRUE(waitFor([&] { return !list->loading(); }));
    list->setSearchText("kid_secret");
    ASSERT_EQ(list->users().rowCount(), 1);
    list->openUser(0);
    {
        auto *profile = nav().top<ManageUserProfilePage>();
        ASSERT_NE(profile, nullptr);
        await(profile->launch(profile->_isTogglingLock, &ManageUserProfilePage::_toggleLockStatus));
        ASSERT_EQ(profile->statusText(), "Locked");
        await(profile->launch(profile->_isTogglingLock, &ManageUserProfilePage::_toggleLockStatus));
        ASSERT_EQ(profile->statusText(), "Active");
        profile->openUpdateForm();
    }
    {
        auto *form = nav().top<AdminUpdateUserProfile>();
        ASSERT_NE(form, nullptr);
        form->setNickname("Lindi");
        await(form->launch(form->_isSubmitting, &AdminUpdateUserProfile::_showConfirmationDialog));
    }
    ASSERT_TRUE(waitFor([&] { return nav().top<UsersListPage>() && !nav().top<UsersListPage>()->loading(); }));

    nav().replaceAllNamed(routes::kAdmin);
    {
        auto *home = nav().top<AdminDashboardPage>();
        ASSERT_NE(home, nullptr);
        await(home->launch(&AdminDashboardPage::_logoutUser));
    }
    ASSERT_TRUE(waitFor([&] { return nav().top<LoginScreen>() != nullptr; }));
    ASSERT_GE(secrets.size(), 4);

    // --- Nothing at rest: while the program still runs (the -wal and -shm are there), and after ---
    // The test's own folder holds the home, the settings and the temporary folder, and in it the data
    // folder and the local server's folder.
    const QString scratch = QFileInfo(QDir::homePath()).absolutePath();
    const QString dataDir = t->dataDir();
    ASSERT_TRUE(QFileInfo(dataDir).absoluteFilePath().startsWith(scratch));
    ASSERT_TRUE(QFileInfo::exists(dataDir + "/logs/zuv1.log"));
    ASSERT_TRUE(QFileInfo::exists(dataDir + "/your_app_database.db-wal"));

    // The scan finds what it looks for: a file holding one token inside base64 and one password as
    // UTF-16 is reported twice.
    {
        QFile planted(QDir::tempPath() + "/planted");
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write(("x" + secrets.last().second).toBase64());
        planted.write(formsOf(password.toUtf8())[1].second);
        planted.close();
        const QStringList found = findSecrets(scratch);
        EXPECT_EQ(found.size(), 2) << found.join("\n").toStdString();
        EXPECT_EQ(found.filter("the demo password (UTF-16LE) in ").size(), 1);
        EXPECT_EQ(found.filter(secrets.last().first + " (base64 (offset 1)) in ").size(), 1);
        planted.remove();
        scanned.clear();
    }

    QStringList hits = findSecrets(scratch);
    const qsizetype whileRunning = scanned.size();
    nav().clear();
    settle();
    t.reset();
    hits << findSecrets(scratch);
    EXPECT_TRUE(hits.isEmpty()) << hits.join("\n").toStdString();
    std::cout << "[secrets] " << secrets.size() << " secrets looked for in " << whileRunning
              << " files while the program ran and " << scanned.size() - whileRunning
              << " after it closed: " << scanned.mid(whileRunning).join(", ").toStdString() << "; " << hits.size()
              << " found\n";
}

} // namespace
