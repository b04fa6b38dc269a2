// The exam upload screen offscreen: the percentage and the status line follow the run, the look in
// both themes, and the back key, refused while the run goes and working after it.
#include "DevServer.h"
#include "UiHarness.h"
#include "dashboard/DashboardPage.h"
#include "data/DatabaseHelper.h"
#include "foundation/DialogService.h"
#include "foundation/Routes.h"
#include "session/ThemeProvider.h"
#include "session/UserProvider.h"
#include "sync/ExamUploadPage.h"

#include <QFont>
#include <SQLiteCpp/SQLiteCpp.h>

namespace {

// Each test starts on the dashboard with a learner signed in against a running dev server and two
// exam questions kept in the local lessons table.
class ExamUploadView : public ui::Harness {
protected:
    void SetUp() override {
        ui::Harness::SetUp();
        // The server has to be up before context(server.baseUrl()) points the app at it;
        // ASSERT_TRUE ends SetUp here if it fails.
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        // The session the upload route is pushed with; the user provider below holds its own fixed
        // device token.
        token = QString::fromLatin1(server.signIn("learner.en10"));
        context(server.baseUrl());
        app().userProvider().setUser(QVariantMap{{"user_id", qint64(4)},
                                                 {"username", "learner.en10"},
                                                 {"role", "um_user"},
                                                 {"studentgrade", "10"},
                                                 {"preferredlanguage", "English"},
                                                 {"subject1", "Mathematics"}},
                                     QStringLiteral("the-device-token"));
        // Two kept questions, of lessons 1 and 2 on the server.
        app().database().database().exec(
            "INSERT INTO lessonslocal (idonserver, pagetype, lessonquestion, optiontexta, correctanswer) VALUES "
            "(1, 'exam', 'Q1', 'a', 'A'), (2, 'exam', 'Q2', 'b', 'B')");
        start("/dashboard");
        // Waits for the dashboard to be on top and its view made, so every test pushes its page
        // onto a shown stack of depth 1.
        ASSERT_TRUE(waitFor([&] { return app().navigator().top<DashboardPage>() && pageItem(); }));
    }
    void TearDown() override {
        // The harness goes first and the server stops last, so nothing left in the app still talks
        // to a stopped server.
        ui::Harness::TearDown();
        EXPECT_TRUE(server.stop());
    }

    AppContext &app() { return context().context(); }
    // Both helpers dereference item(name) straight away, so they are used only once the named item
    // exists.
    QString text(const char *name) const { return item(name)->property("text").toString(); }
    QFont font(const char *name) const { return item(name)->property("font").value<QFont>(); }

    DevServer server;
    QString token;
};

TEST_F(ExamUploadView, TheRunShowsItsProgressAndTheBackKeyWaitsForItsEnd) {
    // The closing dialog left unanswered, so the page stays after the run.
    app().dialogs().setScriptedAnswerer([](const DialogSpec &) { return QString(); });
    app().navigator().pushNamed(routes::kExamUpload, token);
    ExamUploadPage *page = app().navigator().top<ExamUploadPage>();
    ASSERT_NE(page, nullptr);

    // At each status, what the view shows then, and whether Esc (pressed while the run goes) left.
    QStringList seen;
    QString lastStatus;
    // Records one entry per new, non-empty status: a changed signal that leaves the status as it
    // was adds nothing, so each expected step appears once.
    QObject::connect(page, &ExamUploadPage::changed, page, [&] {
        if (page->statusMessage().isEmpty() || page->statusMessage() == lastStatus) return;
        lastStatus = page->statusMessage();
        // A status that arrives before the view is made records "no view yet", which the expected
        // list does not allow.
        if (!item("examUploadStatus")) {
            seen << "no view yet";
            return;
        }
        const QString shown = text("examUploadStatus") + " | " + text("examUploadPercentage");
        // Esc is pressed only while the page reports a run; had it left the page, the entry would
        // end in " | left", and none of the expected ones do.
        if (page->isUploading()) QTest::keyClick(m_window, Qt::Key_Escape);
        seen << shown + (app().navigator().currentPage() == page ? "" : " | left");
    });

    // The closing dialog is the run's last step; its entry in the dialog history marks the end,
    // with up to 20 seconds allowed.
    ASSERT_TRUE(waitFor([&] { return app().dialogs().history().size() == 1; }, 20000));
    // With two questions the percentage is the share done: "1 of 2" shows 50% and "2 of 2" shows
    // 100%.
    EXPECT_EQ(seen,
              (QStringList{"Fetching records... | 0%", "2 questions ready to upload | 0%", "Uploading 1 of 2... | 50%",
                           "Uploading 2 of 2... | 100%", "Upload complete! | 100%"}));
    // The scripted answer is empty, so the closing dialog leaves the page where it was.
    EXPECT_EQ(app().navigator().top<ExamUploadPage>(), page);

    // Once the run is over, Esc pops the page and the dashboard is the only page again.
    QTest::keyClick(m_window, Qt::Key_Escape);
    EXPECT_NE(app().navigator().top<DashboardPage>(), nullptr);
    EXPECT_EQ(app().navigator().depth(), 1);
}

TEST_F(ExamUploadView, TheLookInBothThemes) {
    app().dialogs().setScriptedAnswerer([](const DialogSpec &) { return QString(); });
    app().navigator().pushNamed(routes::kExamUpload, token);
    ASSERT_TRUE(waitFor([&] { return item("examUploadScreen") && app().dialogs().history().size() == 1; }, 20000));

    EXPECT_EQ(item("examUploadLogo")->width(), 160); // radius 80
    EXPECT_EQ(item("examUploadLogo")->height(), 160);
    for (const char *name : {"examUploadPercentage", "examUploadStatus"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(font(name).family(), "Lato");
        EXPECT_EQ(item(name)->property("textFormat").toInt(), int(Qt::PlainText));
        EXPECT_EQ(item(name)->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
    }
    EXPECT_TRUE(font("examUploadPercentage").bold());
    EXPECT_GE(font("examUploadPercentage").pixelSize(), 48);
    EXPECT_EQ(font("examUploadStatus").pixelSize(), 18);
    // Centred: the logo's middle is the screen's middle.
    QQuickItem *screen = item("examUploadScreen");
    QQuickItem *logo = item("examUploadLogo");
    // (80, 80) is the logo's own middle, since it is 160 by 160; mapped into the screen, its x
    // must lie within a pixel of half the screen's width.
    EXPECT_NEAR(logo->mapToItem(screen, QPointF(80, 80)).x(), screen->width() / 2, 1);

    // Dark first, then light, each checked after the switch takes effect.
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark);
        app().themeProvider().toggleTheme(dark);
        EXPECT_TRUE(
            waitFor([&] { return screen->property("color").value<QColor>() == QColor(dark ? "#1F2937" : "#FAFAFA"); }));
        const QColor textColour = item("examUploadStatus")->property("color").value<QColor>();
        // Lightness over 128 means light text, as wanted on the dark background, and dark text on
        // the light one.
        EXPECT_EQ(textColour.lightness() > 128, dark);
    }
}

} // namespace
