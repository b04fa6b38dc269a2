// The window offscreen: it loads in both themes without a QML warning, recolours at once on a
// toggle, and its dialogs work by keyboard.
#include "TestContext.h"
#include "app/Zuv1App.h"
#include "foundation/DialogService.h"
#include "foundation/Navigator.h"
#include "login/LoginScreen.h"
#include "session/ThemeProvider.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList g_warnings;

// Items inside popups are found through the item tree, not the object tree.
QQuickItem *findItem(QQuickItem *root, const QString &name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name)) return found;
    return nullptr;
}

void recordWarnings(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type != QtDebugMsg && type != QtInfoMsg) g_warnings << message;
}

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        g_warnings.clear();
        m_previous = qInstallMessageHandler(recordWarnings);
    }
    void TearDown() override {
        m_app.reset();
        qInstallMessageHandler(m_previous);
        EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('\n').toStdString();
    }

    QQuickWindow *start() {
        m_app = std::make_unique<Zuv1App>(t.context());
        EXPECT_TRUE(m_app->start());
        auto *window = qobject_cast<QQuickWindow *>(m_app->engine().rootObjects().value(0));
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // The start route hands over to the sign-in screen after its first frame.
        EXPECT_TRUE(QTest::qWaitFor([&] { return t->navigator().top<LoginScreen>() && pageItem(window); }, 5000));
        return window;
    }

    static QQuickItem *pageItem(QQuickWindow *window) {
        auto *loader = window->findChild<QQuickItem *>("pageLoader");
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }

    TestContext t;
    std::unique_ptr<Zuv1App> m_app;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(Shell, LoadsDarkWithoutAPreferenceAndRecoloursAtOnce) {
    QQuickWindow *window = start();
    EXPECT_EQ(window->title(), "zuv1");
    EXPECT_EQ(pageItem(window)->property("color").value<QColor>(), QColor("#1A1D29"));

    t->themeProvider().toggleTheme(false);
    EXPECT_EQ(pageItem(window)->property("color").value<QColor>(), QColor("#E0E7FF"));
    EXPECT_EQ(t.preferences().value("theme_preference"), QStringLiteral("light"));
}

TEST_F(Shell, LoadsTheStoredLightTheme) {
    t.preferences().setValue("theme_preference", "light");
    t->themeProvider().loadTheme();
    QQuickWindow *window = start();
    EXPECT_EQ(pageItem(window)->property("color").value<QColor>(), QColor("#E0E7FF"));
}

TEST_F(Shell, DialogsWorkByKeyboard) {
    QQuickWindow *window = start();
    DialogService &dialogs = t->dialogs();
    DialogSpec spec{.title = "Stel Terug",
                    .body = "Gaan voort?",
                    .buttons = {{"no", "Kanselleer", "plain"}, {"yes", "Ja, stel terug", "destructive"}},
                    .defaultButton = "no"};

    auto first = dialogs.show(spec);
    auto button = [window](const char *name) { return findItem(window->contentItem(), name); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return button("dialogButton_no") && button("dialogButton_no")->hasActiveFocus(); }, 5000))
        << "the default button has the focus";
    QTest::keyClick(window, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.isOpen()) << "Esc acts as a tap outside, which this dialog ignores";
    QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button("dialogButton_yes")->hasActiveFocus(); }, 5000)) << "Tab moves on";
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(await(std::move(first)), "yes");

    spec.dismissible = true;
    auto second = dialogs.show(spec);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button("dialogButton_no") && button("dialogButton_no")->hasActiveFocus(); }, 5000));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(await(std::move(second)), QString()) << "Esc closes a dialog that a tap outside closes";
    EXPECT_FALSE(dialogs.isOpen());
}

} // namespace
