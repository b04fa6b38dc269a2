// The exam upload where no request is made: nothing kept, a database that cannot be read, and the
// pieces the run is built of (the body of a row, the closing text).
#include "sync/ExamUploadPage.h"
#include "LogCapture.h"
#include "TestContext.h"
#include "app/AppRoutes.h"
#include "dashboard/DashboardPage.h"
#include "data/DatabaseHelper.h"
#include "foundation/DialogService.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "session/UserProvider.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

struct Language {
    const char *name;
    std::optional<QString> preferredlanguage;
};
const Language kLanguages[] = {
    {"English", QStringLiteral("English")}, {"Afrikaans", QStringLiteral("Afrikaans")}, {"no language", std::nullopt}};
bool isAfrikaans(const Language &language) { return language.preferredlanguage != QStringLiteral("English"); }

// A device with a learner signed in, the upload pushed on her dashboard as the upload sign-in does.
class Device {
public:
    explicit Device(const std::optional<QString> &language) {
        registerAppRoutes(t.context());
        QVariantMap user{{"user_id", qint64(4)}, {"username", "learner.en10"}, {"role", "um_user"}};
        if (language) user.insert("preferredlanguage", *language);
        t->database().insertZuvUser(user);
        t->userProvider().setUser(t->database().getZuvUserMap(4), QStringLiteral("the-device-token"));
        t->dialogs().setScriptedAnswerer([this](const DialogSpec &) {
            statusAtDialog = page->statusMessage();
            uploadingAtDialog = page->isUploading();
            return QStringLiteral("ok");
        });
    }

    // Pushes the page and lets its run end; closeOnStatus closes the page when that status shows.
    void run(const QString &closeOnStatus = {}) {
        t->navigator().replaceAllNamed(routes::kDashboard);
        t->navigator().pushNamed(routes::kExamUpload, QStringLiteral("upload-token"));
        page = std::dynamic_pointer_cast<ExamUploadPage>(t->navigator().stack().back());
        ASSERT_TRUE(page);
        QObject::connect(page.get(), &ExamUploadPage::changed, page.get(), [this, closeOnStatus] {
            if (page->isUploading()) started = true;
            if (!page->statusMessage().isEmpty() && statuses.value(statuses.size() - 1) != page->statusMessage())
                statuses << page->statusMessage();
            if (!closeOnStatus.isEmpty() && page->statusMessage() == closeOnStatus && page->mounted())
                t->navigator().pop();
        });
        // The run has ended when nothing but this test holds the page: off the stack, no flow left.
        ASSERT_TRUE(QTest::qWaitFor([&] { return started && page.use_count() == 1; }, 10000));
        QCoreApplication::processEvents();
    }

    TestContext t;
    std::shared_ptr<ExamUploadPage> page;
    QStringList statuses;
    bool started = false;
    QString statusAtDialog;
    bool uploadingAtDialog = true;
    LogCapture logs;
};

// Nothing kept (questions not kept do not count): the status, the flag down, 2 seconds, then the
// "No Questions" dialog whose OK opens a fresh dashboard.
TEST(ExamUploadPage, NothingKeptEndsInTheNoQuestionsDialog) {
    for (const Language &language : kLanguages) {
        SCOPED_TRACE(language.name);
        Device device(language.preferredlanguage);
        device.t->database().database().exec(
            "INSERT INTO lessonslocal (idonserver, pagetype, lessonquestion) VALUES (501, 'mcq', 'Q?')");

        device.run();

        const bool af = isAfrikaans(language);
        EXPECT_EQ(device.statuses, (QStringList{af ? "Haal rekords op..." : "Fetching records...",
                                                af ? "Geen eksamen vrae gevind nie." : "No exam questions found."}));
        EXPECT_EQ(device.t.clock().sleeps(), QList<std::chrono::milliseconds>{2s});
        EXPECT_FALSE(device.uploadingAtDialog);
        ASSERT_EQ(device.t->dialogs().history().size(), 1);
        const DialogSpec &dialog = device.t->dialogs().history()[0];
        EXPECT_EQ(dialog.title, af ? "Geen Vrae" : "No Questions");
        EXPECT_EQ(dialog.body,
                  af ? "Daar is geen vrae gemerk vir die eksamen nie." : "There are no questions marked for the exam.");
        EXPECT_FALSE(dialog.dismissible);
        ASSERT_EQ(dialog.buttons.size(), 1);
        EXPECT_EQ(dialog.buttons[0].text, "OK");
        EXPECT_EQ(device.page->totalRecords(), 0);
        EXPECT_EQ(device.page->progressText(), "0%");
        ASSERT_EQ(device.t->navigator().depth(), 1);
        EXPECT_NE(device.t->navigator().top<DashboardPage>(), nullptr);
    }
}

// The kept questions cannot be read: the error is logged, shown after "Error: ", and after 2 seconds
// the "Error" dialog carries its text.
TEST(ExamUploadPage, AnUnreadableDatabaseEndsInTheErrorDialog) {
    for (const Language &language : kLanguages) {
        SCOPED_TRACE(language.name);
        Device device(language.preferredlanguage);
        device.t->database().database().exec("DROP TABLE lessonslocal");

        device.run();

        const bool af = isAfrikaans(language);
        const QString error = QStringLiteral("no such table: lessonslocal");
        EXPECT_TRUE(device.logs.contains("Upload error: " + error)) << device.logs.joined().toStdString();
        EXPECT_EQ(device.statuses.last(), (af ? "Fout: " : "Error: ") + error);
        EXPECT_EQ(device.statusAtDialog, (af ? "Fout: " : "Error: ") + error);
        EXPECT_FALSE(device.uploadingAtDialog);
        EXPECT_EQ(device.t.clock().sleeps(), QList<std::chrono::milliseconds>{2s});
        ASSERT_EQ(device.t->dialogs().history().size(), 1);
        EXPECT_EQ(device.t->dialogs().history()[0].title, af ? "Fout" : "Error");
        EXPECT_EQ(device.t->dialogs().history()[0].body, error);
        EXPECT_FALSE(device.t->dialogs().history()[0].dismissible);
        EXPECT_NE(device.t->navigator().top<DashboardPage>(), nullptr);
    }
}

// Closed during the wait before its dialog, the page shows none.
TEST(ExamUploadPage, ClosedBeforeItsDialogShowsNone) {
    Device device(QStringLiteral("English"));
    device.run(QStringLiteral("No exam questions found."));
    EXPECT_TRUE(device.t->dialogs().history().isEmpty());
    EXPECT_EQ(device.t.clock().sleeps(), QList<std::chrono::milliseconds>{2s});
    EXPECT_NE(device.t->navigator().top<DashboardPage>(), nullptr);
}

// The ten keys in order; the values as the row holds them (numbers stay numbers), absent and null
// values as null; the row's other columns are not sent.
TEST(ExamUploadPage, TheBodyOfARow) {
    const QVariantMap row{{"id", qint64(7)},
                          {"idonserver", qint64(501)},
                          {"pagetype", "exam"},
                          {"lessonquestion", "Wat is 2 + 2?"},
                          {"optiontexta", "4"},
                          {"optiontextb", "<b>5</b>"},
                          {"optiontextc", QVariant()},
                          {"optiontexte", "E"},
                          {"optiontextf", "F"},
                          {"correctanswer", "A"},
                          {"lessonsubject", "Wiskunde"},
                          {"studentgrade", qint64(10)},
                          {"preferredlanguage", "Afrikaans"}};
    const std::vector<std::pair<QString, QJsonValue>> expected{{"pagetype", "exam"},
                                                               {"lessonquestion", "Wat is 2 + 2?"},
                                                               {"optiontexta", "4"},
                                                               {"optiontextb", "<b>5</b>"},
                                                               {"optiontextc", QJsonValue::Null},
                                                               {"optiontextd", QJsonValue::Null},
                                                               {"correctanswer", "A"},
                                                               {"lessonsubject", "Wiskunde"},
                                                               {"studentgrade", 10},
                                                               {"preferredlanguage", "Afrikaans"}};
    EXPECT_EQ(ExamUploadPage::examUploadBody(row), expected);
}

TEST(ExamUploadPage, TheClosingText) {
    const struct {
        int uploaded, failed;
        const char *afrikaans, *english;
    } cases[] = {
        {25, 0, "25 vrae suksesvol opgelaai.", "25 questions uploaded successfully."},
        {2, 1, "2 vrae suksesvol opgelaai, 1 misluk.", "2 questions uploaded successfully, 1 failed."},
        {0, 3, "0 vrae suksesvol opgelaai, 3 misluk.", "0 questions uploaded successfully, 3 failed."},
        {0, 0, "0 vrae suksesvol opgelaai.", "0 questions uploaded successfully."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ExamUploadPage::completionText(c.uploaded, c.failed, true), c.afrikaans);
        EXPECT_EQ(ExamUploadPage::completionText(c.uploaded, c.failed, false), c.english);
    }
}

} // namespace
