// The learner's home offscreen: the keyboard (the Download card focused at open, Tab and arrows,
// accessible names in the user's language), the grid and the grade's look, the stats card, the
// continue-reading card, the contrast of the colours it draws itself, and the redirect without a user.
#include "KeyboardAccess.h"
#include "UiHarness.h"
#include "dashboard/DashboardPage.h"
#include "data/DatabaseHelper.h"
#include "data/Lesson.h"
#include "foundation/Routes.h"
#include "login/LoginScreen.h"
#include "reader/ReaderPage.h"
#include "session/SyncInfoProvider.h"
#include "session/ThemeProvider.h"
#include "session/UserProvider.h"
#include "sync/LessonsSyncPage.h"

#include <QAccessible>
#include <QFont>
#include <QQmlComponent>

namespace {

QVariantMap learner(const QString &language, const QString &grade) {
    return {{"user_id", qint64(4)},  {"username", "learner.en10"},    {"first_name", "Thandi"},   {"role", "um_user"},
            {"studentgrade", grade}, {"preferredlanguage", language}, {"subject1", "Mathematics"}};
}

class DashboardView : public ui::Harness {
protected:
    void SetUp() override {
        ui::Harness::SetUp();
        app().userProvider().setUser(learner("English", "10"), QStringLiteral("token-1"));
        start("/dashboard");
        ASSERT_TRUE(waitFor([&] { return dashboard() && card(3); }));
    }

    AppContext &app() { return context().context(); }
    DashboardPage *dashboard() { return app().navigator().top<DashboardPage>(); }
    QQuickItem *card(int index) { return item("card" + QString::number(index)); }
    QQuickItem *inside(QQuickItem *root, const char *name) { return ui::findItem(root, name); }
    QString text(const char *name) { return item(name)->property("text").toString(); }
    QFont font(QQuickItem *it) { return it->property("font").value<QFont>(); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(m_window, k, modifiers); }
    bool visualFocus(QQuickItem *it) { return it->property("visualFocus").toBool(); }
    QString accessibleName(QQuickItem *it) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(it);
        return iface ? iface->text(QAccessible::Name) : QString("<no interface>");
    }
};

TEST_F(DashboardView, DownloadHasTheFocusAtOpenAndEnterOpensTheDownloadOnTop) {
    // Without a token the download stops at its session message and stays on top, rather than
    // failing its first request and handing over to the recovery screen.
    app().userProvider().setUser(learner("English", "10"), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return card(0)->hasActiveFocus(); })) << "Download has the focus at open";
    EXPECT_TRUE(visualFocus(card(0)));
    EXPECT_TRUE(inside(card(0), "focusRing")->isVisible());
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return app().navigator().top<LessonsSyncPage>() != nullptr; }));
    EXPECT_EQ(app().navigator().depth(), 2) << "pushed on top of the dashboard";

    // Back on the dashboard, Download has the focus again, and Space opens it too.
    app().navigator().pop();
    ASSERT_TRUE(waitFor([&] { return dashboard() && card(0) && card(0)->hasActiveFocus(); }));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return app().navigator().top<LessonsSyncPage>() != nullptr; }));
}

TEST_F(DashboardView, TabAndArrowsReachTheSwitchAndEveryCardWithNamesInTheUsersLanguage) {
    m_window->resize(1100, 800);
    ASSERT_TRUE(waitFor([&] { return card(0)->hasActiveFocus() && card(1)->y() == card(0)->y(); }));
    const struct {
        const char *language;
        QStringList titles;
        QString toLight, toDark;
    } languages[] = {
        {"English", {"Download", "Upload", "MCQ Review", "Log Out"}, "Switch to light theme", "Switch to dark theme"},
        {"Afrikaans",
         {"Download", "Oplaai", "MCQ Hersiening", "Teken uit"},
         "Skakel oor na ligte tema",
         "Skakel oor na donker tema"},
    };
    for (const auto &language : languages) {
        SCOPED_TRACE(language.language);
        card(2)->forceActiveFocus(Qt::TabFocusReason);
        app().userProvider().setUser(learner(language.language, "10"), QStringLiteral("token-1"));
        ASSERT_TRUE(waitFor([&] { return accessibleName(card(1)) == language.titles[1]; }));
        EXPECT_TRUE(card(2)->hasActiveFocus()) << "the cards stay when the user changes";
        // Tab from Download through the other cards; Shift+Tab back; Up from the top row to the switch.
        card(0)->forceActiveFocus(Qt::TabFocusReason);
        for (int i = 1; i < 4; ++i) {
            key(Qt::Key_Tab);
            EXPECT_TRUE(card(i)->hasActiveFocus()) << i;
            EXPECT_TRUE(inside(card(i), "focusRing")->isVisible()) << i;
            EXPECT_EQ(accessibleName(card(i)), language.titles[i]);
        }
        EXPECT_EQ(inside(card(0), "cardTitle")->property("text").toString(), language.titles[0]);
        key(Qt::Key_Left);
        EXPECT_TRUE(card(2)->hasActiveFocus());
        key(Qt::Key_Up);
        QQuickItem *themeSwitch = item("themeSwitch");
        EXPECT_TRUE(themeSwitch->hasActiveFocus()) << "up from the top row reaches the switch";
        EXPECT_TRUE(visualFocus(themeSwitch));
        key(Qt::Key_Down);
        EXPECT_TRUE(card(0)->hasActiveFocus());
        key(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_TRUE(themeSwitch->hasActiveFocus()) << "the switch comes before the cards";

        // Space and Enter switch the theme; the name says what the next press does.
        app().themeProvider().toggleTheme(true);
        EXPECT_EQ(accessibleName(themeSwitch), language.toLight);
        key(Qt::Key_Space);
        EXPECT_FALSE(app().themeProvider().isDarkMode());
        EXPECT_EQ(accessibleName(themeSwitch), language.toDark);
        EXPECT_TRUE(themeSwitch->property("iconSource").toUrl().path().endsWith("sun.png"));
        key(Qt::Key_Return);
        EXPECT_TRUE(app().themeProvider().isDarkMode());
        EXPECT_TRUE(themeSwitch->property("iconSource").toUrl().path().endsWith("moon.png"));
        EXPECT_TRUE(themeSwitch->hasActiveFocus()) << "the rebuilt screen keeps the focus";
    }
}

TEST_F(DashboardView, TheGridAndTheGradesLookFollowTheWindowAndTheUser) {
    m_window->resize(1100, 800);
    ASSERT_TRUE(waitFor([&] { return item("dashboard")->height() == 800 && card(1)->y() == card(0)->y(); }));
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(card(i)->y(), card(0)->y()) << "four columns in a wide grid";
        EXPECT_GT(card(i)->x(), card(i - 1)->x());
    }
    // (800 - 280) / 2 - 16 without the continue card; its height and its spacer's come off first.
    const qreal continueBlock = item("continueCard")->height() + item("continueSpacer")->height();
    EXPECT_GT(continueBlock, 16);
    EXPECT_EQ(card(0)->height(), (800 - continueBlock - 280) / 2 - 16);
    EXPECT_EQ(card(1)->x() - card(0)->x() - card(0)->width(), 16);

    const struct {
        const char *grade;
        int nameSize, titleSize;
        qreal radius;
        QString gradientStart; // the dark theme's #5B21B6 with its saturation scaled
    } grades[] = {{"Grade 1", 30, 16, 18, "#ff5b21b6"}, {"Grade 10", 25, 13, 15, "#ff5f34a3"}};
    app().themeProvider().toggleTheme(true);
    for (const auto &grade : grades) {
        SCOPED_TRACE(grade.grade);
        app().userProvider().setUser(learner("English", grade.grade), QStringLiteral("token-1"));
        ASSERT_TRUE(waitFor([&] { return font(item("displayName")).pixelSize() == grade.nameSize; }));
        EXPECT_EQ(font(item("displayName")).family(), "Segoe UI");
        EXPECT_EQ(font(inside(card(2), "cardTitle")).pixelSize(), grade.titleSize);
        EXPECT_EQ(inside(card(2), "cardFrame")->property("radius").toReal(), grade.radius);
        EXPECT_EQ(item("statsCard")->property("radius").toReal(), grade.radius);
        EXPECT_TRUE(waitFor([&] {
            return item("headerGradient")->property("startColor").value<QColor>().name(QColor::HexArgb) ==
                   grade.gradientStart;
        })) << item("headerGradient")->property("startColor").value<QColor>().name(QColor::HexArgb).toStdString();
    }

    // Two columns and the compact sizes in a narrow, low window: two rows of cards 120 high that scroll.
    m_window->resize(560, 430);
    ASSERT_TRUE(
        waitFor([&] { return item("dashboard")->property("compact").toBool() && card(2)->y() > card(0)->y(); }));
    EXPECT_EQ(card(1)->y(), card(0)->y());
    EXPECT_EQ(card(2)->x(), card(0)->x());
    EXPECT_EQ(card(0)->height(), 120); // (430 - 230) / 2 - 16 = 84, raised to 120
    EXPECT_EQ(item("spacer0")->height(), 8);
    EXPECT_EQ(item("spacer2")->height(), 16);
    EXPECT_EQ(inside(card(0), "cardImage")->width(), 44);
    EXPECT_EQ(font(item("displayName")).pixelSize(), 21);
    // In a window too low for the page, the last card is scrolled into view when it takes the focus.
    m_window->setMinimumHeight(300);
    ui::warnings().clear(); // the offscreen platform says it cannot pass size hints on
    m_window->resize(560, 300);
    ASSERT_TRUE(waitFor([&] { return item("dashboard")->height() == 300; }));
    card(3)->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_GT(item("dashboardScroll")->property("contentY").toReal(), 0);
}

// The home's own colours as it draws them read at 4.5:1 in both themes: the greeting (at 90 %) and the
// name on either end of grade 10's gradient, the palest, and the mark of an image that cannot be
// loaded on its circle.
TEST_F(DashboardView, TheGreetingAndTheImageErrorMarkReadInBothThemes) {
    QQmlComponent probe(&engine());
    probe.setData("import QtQuick\nimport Zuv1\nQtObject { readonly property real darkness: Theme.darkness }",
                  QUrl("qrc:/test/ThemeProbe.qml"));
    std::unique_ptr<QObject> theme(probe.create());
    ASSERT_NE(theme, nullptr) << probe.errorString().toStdString();
    card(1)->setProperty("imageSource", QUrl("qrc:/Zuv1/ui/assets/images/missing.png"));
    QQuickItem *circle = inside(card(1), "cardImageError");
    ASSERT_TRUE(waitFor([&] { return circle->isVisible() && !circle->childItems().isEmpty(); }));
    const auto colour = [](QQuickItem *it, const char *property = "color") {
        return it->property(property).value<QColor>();
    };
    // A translucent colour as it shows over an opaque one.
    const auto over = [](const QColor &top, const QColor &under) {
        const double a = top.alphaF();
        return QColor::fromRgbF(top.redF() * a + under.redF() * (1 - a), top.greenF() * a + under.greenF() * (1 - a),
                                top.blueF() * a + under.blueF() * (1 - a));
    };
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        app().themeProvider().toggleTheme(dark);
        ASSERT_TRUE(waitFor([&] { return theme->property("darkness").toReal() == (dark ? 1 : 0); }));
        for (const char *end : {"startColor", "endColor"}) {
            const QColor background = colour(item("headerGradient"), end);
            for (const char *text : {"welcomeLabel", "displayName"}) {
                const QColor shown = over(colour(item(text)), background);
                EXPECT_GE(ui::contrastRatio(shown, background), 4.5)
                    << text << " " << shown.name().toStdString() << " on " << background.name().toStdString();
            }
        }
        const QColor mark = colour(circle->childItems().first()), disc = colour(circle);
        EXPECT_GE(ui::contrastRatio(mark, disc), 4.5)
            << mark.name().toStdString() << " on " << disc.name().toStdString();
    }
    // The failed load is reported, as it should be; any other warning still fails the test.
    ui::warnings().removeIf([](const QString &warning) { return warning.contains("missing.png"); });
}

TEST_F(DashboardView, TheStatsCardShowsTheScheduleAndTheLastCompletedDownload) {
    context().clock().setToday(QDate(2026, 6, 1));
    app().userProvider().initializeDayTracker(5, QStringLiteral("2026-06-10"), 12);
    ASSERT_TRUE(waitFor([&] { return text("statusStatValue") == "2 days ahead"; }));
    EXPECT_EQ(text("statusStatLabel"), "STATUS");
    EXPECT_EQ(text("lastSyncStatLabel"), "LAST SYNC");
    EXPECT_EQ(text("lastSyncStatValue"), "-");

    app().syncInfoProvider().upsertSyncTrack(
        {SyncInfoProvider::kLessonsSyncCompletedAt, QStringLiteral("2026-06-01T09:30:12.345")});
    ASSERT_TRUE(waitFor([&] { return text("lastSyncStatValue") == "1 Jun 2026, 09:30"; }));
    EXPECT_EQ(item("lastSyncStatValue")->property("textFormat").toInt(), Qt::PlainText);

    app().userProvider().setUser(learner("Afrikaans", "7"), QStringLiteral("token-1"));
    ASSERT_TRUE(waitFor([&] { return text("lastSyncStatValue") == "1 Jun. 2026, 09:30"; }));
    EXPECT_EQ(text("statusStatValue"), "2 dae voor");
    EXPECT_EQ(text("lastSyncStatLabel"), "LAASTE SINK");
    EXPECT_EQ(text("welcomeLabel"), "Welkom,");
}

TEST_F(DashboardView, AnAbsentOrEmptyUserRedirectsToTheSignInScreen) {
    const std::function<void()> removals[] = {
        [&] { app().userProvider().clearUser(); },
        [&] { app().userProvider().setUser(QVariantMap(), QStringLiteral("token-1")); },
    };
    for (const auto &remove : removals) {
        app().navigator().replaceAllNamed("/dashboard");
        ASSERT_TRUE(waitFor([&] { return dashboard() && card(0); }));
        remove();
        EXPECT_TRUE(item("redirect_spinner")->isVisible());
        EXPECT_FALSE(item("dashboardScroll")->isVisible());
        ASSERT_TRUE(waitFor([&] { return app().navigator().top<LoginScreen>() != nullptr; }));
        EXPECT_EQ(app().navigator().depth(), 1) << "no route remains below the sign-in screen";
        app().userProvider().setUser(learner("English", "10"), std::nullopt);
    }
}

TEST_F(DashboardView, WhileASignOutRunsOnlyItsSpinnerShows) {
    dashboard()->setLoggingOut(true);
    app().userProvider().clearUser();
    ASSERT_TRUE(waitFor([&] { return item("dashboard_logging_out_spinner")->isVisible(); }));
    EXPECT_FALSE(item("redirect_spinner")->isVisible());
    EXPECT_FALSE(item("dashboardScroll")->isVisible());
    QTest::qWait(0);
    EXPECT_NE(dashboard(), nullptr) << "the sign-out leaves by its own way";
}

// Lesson pages of grade 10 as the download stores them.
void storeLessons(DatabaseHelper &database) {
    QList<QVariantMap> rows;
    const struct {
        qint64 id;
        const char *subject;
        qint64 day, part;
    } pages[] = {{111, "Mathematics", 1, 1}, {112, "Mathematics", 1, 2}, {211, "Afrikaans EAT", 1, 1}};
    for (const auto &page : pages) {
        QVariantMap row;
        for (const QString &key : Lesson::rowKeys())
            row.insert(key, QVariant());
        row["idonserver"] = page.id;
        row["userid"] = qint64(4);
        row["studentgrade"] = "10";
        row["lessonsubject"] = page.subject;
        row["pagetype"] = "lesson";
        row["daynr"] = page.day;
        row["lessonpartnr"] = page.part;
        row["chapter_name"] = "Chapter 1: Foundations";
        row["syncfilterdate"] = qint64(100);
        row["html"] = "<p>Lesson</p>";
        rows << row;
    }
    database.batchUpsertLessons(rows);
}

class ContinueCardView : public DashboardView {
protected:
    void SetUp() override {
        DashboardView::SetUp();
        app().navigator().registerRoute(routes::kReader, [this](const QString &openOn) {
            readerOpenedOn << openOn;
            return makePage<ReaderPage>(app(), openOn);
        });
    }
    QQuickItem *continueCard() { return item("continueCard"); }
    // Back from a screen pushed on top: the dashboard's view again, Download focused.
    void backToTheDashboard() {
        app().navigator().pop();
        ASSERT_TRUE(waitFor([&] { return dashboard() && card(0) && card(0)->hasActiveFocus(); }));
    }
    QStringList readerOpenedOn;
};

TEST_F(ContinueCardView, WithoutLessonsItSitsAboveTheGridAndOffersTheDownloadAfterTheCardsByTab) {
    ASSERT_TRUE(waitFor([&] { return card(0)->hasActiveFocus(); })) << "Download has the focus at open";
    QQuickItem *stats = item("statsCard");
    QQuickItem *grid = item("cardGrid");
    EXPECT_GT(continueCard()->y(), stats->y() + stats->height());
    EXPECT_LT(continueCard()->y() + continueCard()->height(), grid->y());
    EXPECT_EQ(continueCard()->width(), stats->width()) << "full width";
    EXPECT_EQ(text("continuePlace"), "No lessons downloaded yet");
    EXPECT_EQ(item("continuePlace")->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_FALSE(item("lessonsButton")->isVisible());
    QQuickItem *download = item("downloadLessonsButton");
    EXPECT_TRUE(download->isVisible());
    EXPECT_EQ(accessibleName(download), "Download lessons");

    // Tab: the four cards in their order, then the download, then round to the switch.
    for (int i = 1; i < 4; ++i) {
        key(Qt::Key_Tab);
        EXPECT_TRUE(card(i)->hasActiveFocus()) << i;
    }
    key(Qt::Key_Tab);
    EXPECT_TRUE(download->hasActiveFocus()) << "the card itself has nothing to open";
    EXPECT_TRUE(visualFocus(download));
    key(Qt::Key_Tab);
    EXPECT_TRUE(item("themeSwitch")->hasActiveFocus());
    key(Qt::Key_Tab);
    EXPECT_TRUE(card(0)->hasActiveFocus());
    key(Qt::Key_Tab, Qt::ShiftModifier);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(download->hasActiveFocus()) << "Shift+Tab goes the same way back";
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(card(3)->hasActiveFocus());

    // Without a token the download stays on top at its session message.
    app().userProvider().setUser(learner("English", "10"), std::nullopt);
    download->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return app().navigator().top<LessonsSyncPage>() != nullptr; }));
    EXPECT_EQ(app().navigator().depth(), 2) << "pushed on top of the dashboard";
}

TEST_F(ContinueCardView, WithLessonsEnterOpensTheReaderOnThePartAndLessonsOnTheContents) {
    storeLessons(app().database());
    // The completed download's notification shows the place at once.
    app().syncInfoProvider().upsertSyncTrack(
        {SyncInfoProvider::kLessonsSyncCompletedAt, QStringLiteral("2026-06-01T09:30:00")});
    ASSERT_TRUE(waitFor([&] { return text("continuePlace") == "Mathematics · Day 1 · Part 1"; }))
        << text("continuePlace").toStdString();
    EXPECT_EQ(text("continueDetail"), "Chapter 1: Foundations");
    EXPECT_TRUE(card(0)->hasActiveFocus()) << "Download keeps the focus";
    // The view is made again on every return to the dashboard.
    const auto lessons = [&] { return item("lessonsButton"); };
    EXPECT_TRUE(lessons()->isVisible());
    EXPECT_FALSE(item("downloadLessonsButton")->isVisible());
    EXPECT_EQ(accessibleName(continueCard()), "Continue reading: Mathematics · Day 1 · Part 1");
    EXPECT_EQ(accessibleName(lessons()), "Lessons");

    // After the fourth card by Tab; Enter opens the reader on its part.
    card(3)->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    ASSERT_TRUE(continueCard()->hasActiveFocus());
    EXPECT_TRUE(inside(continueCard(), "continueFocusRing")->isVisible());
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return app().navigator().top<ReaderPage>() != nullptr; }));
    EXPECT_EQ(readerOpenedOn, QStringList{"111"});

    // The reader read on to another part; back on the dashboard the card continues there.
    app().database().saveReadingPosition(4, 112);
    backToTheDashboard();
    ASSERT_TRUE(waitFor([&] { return text("continuePlace") == "Mathematics · Day 1 · Part 2"; }));

    // Right reaches Lessons, Left the card again; Tab from Lessons goes round to the switch.
    continueCard()->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Right);
    EXPECT_TRUE(lessons()->hasActiveFocus());
    key(Qt::Key_Left);
    EXPECT_TRUE(continueCard()->hasActiveFocus());
    key(Qt::Key_Tab);
    EXPECT_TRUE(lessons()->hasActiveFocus());
    key(Qt::Key_Tab);
    EXPECT_TRUE(item("themeSwitch")->hasActiveFocus());
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(lessons()->hasActiveFocus());
    key(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return app().navigator().top<ReaderPage>() != nullptr; }));
    EXPECT_EQ(readerOpenedOn, (QStringList{"111", ""}));
    backToTheDashboard();

    // In Afrikaans.
    app().userProvider().setUser(learner("Afrikaans", "10"), QStringLiteral("token-1"));
    ASSERT_TRUE(waitFor([&] { return text("continuePlace") == "Mathematics · Dag 1 · Deel 2"; }));
    EXPECT_EQ(text("continueTitle"), "Lees verder");
    EXPECT_EQ(accessibleName(continueCard()), "Lees verder: Mathematics · Dag 1 · Deel 2");
    EXPECT_EQ(accessibleName(lessons()), "Lesse");
}

} // namespace
