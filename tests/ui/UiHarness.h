// Runs the real shell offscreen over a test context, finds items in it, and fails a test on any
// QML warning. The shell is the program's own Zuv1App, so its engine refuses the network as the
// program's does (refuseRemoteNetworkAccess).
#pragma once

#include "TestContext.h"
#include "app/Zuv1App.h"
#include "foundation/Navigator.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace ui {

inline QStringList &warnings() {
    static QStringList list;
    return list;
}

inline void recordWarnings(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type != QtDebugMsg && type != QtInfoMsg) warnings() << message;
}

// Items inside popups are found through the item tree, not the object tree.
inline QQuickItem *findItem(QQuickItem *root, const QString &name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name)) return found;
    return nullptr;
}

// The text items (Text, Label, and those a control draws its text with) under root that show
// exactly text.
inline QList<QQuickItem *> textsShowing(QQuickItem *root, const QString &text) {
    QList<QQuickItem *> found;
    if (!root) return found;
    if (root->inherits("QQuickText") && root->property("text").toString() == text) found << root;
    for (QQuickItem *child : root->childItems())
        found += textsShowing(child, text);
    return found;
}

// Whether a ComboBox shows name as typed, markup and all, both in the box and in its open list: the
// text items showing it are plain text (a rich or styled one would show "<b>x</b>" as a bold x).
// Opens the list and closes it again. listed: whether the name is among the list's entries.
// Failures are recorded as test failures.
inline void expectComboShowsLiterally(QQuickItem *combo, const QString &name, bool listed = true) {
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->property("displayText").toString(), name);
    const QList<QQuickItem *> inBox = textsShowing(combo, name);
    ASSERT_EQ(inBox.size(), 1) << "the box shows the name once";
    EXPECT_EQ(inBox[0]->property("textFormat").toInt(), int(Qt::PlainText)) << "in the box";

    auto *popup = combo->property("popup").value<QObject *>();
    ASSERT_NE(popup, nullptr);
    QMetaObject::invokeMethod(popup, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 5000));
    auto *list = popup->property("contentItem").value<QQuickItem *>();
    const QList<QQuickItem *> inList = textsShowing(list, name);
    EXPECT_EQ(inList.size(), listed ? 1 : 0) << "the list shows the name once";
    for (QQuickItem *text : inList)
        EXPECT_EQ(text->property("textFormat").toInt(), int(Qt::PlainText)) << "in the list";
    QMetaObject::invokeMethod(popup, "close");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, 5000));
}

class Harness : public ::testing::Test {
protected:
    void SetUp() override {
        warnings().clear();
        m_previous = qInstallMessageHandler(recordWarnings);
    }
    void TearDown() override {
        m_app.reset();
        m_context.reset();
        qInstallMessageHandler(m_previous);
        EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
    }

    TestContext &context(const QString &serverBaseUrl = QStringLiteral("http://127.0.0.1:9")) {
        if (!m_context) m_context = std::make_unique<TestContext>(serverBaseUrl);
        return *m_context;
    }

    // Loads the window on the given route and waits until the route's view shows.
    QQuickWindow *start(const QString &route = QStringLiteral("/")) {
        m_app = std::make_unique<Zuv1App>(context().context());
        EXPECT_TRUE(m_app->start(route));
        m_window = qobject_cast<QQuickWindow *>(m_app->engine().rootObjects().value(0));
        EXPECT_NE(m_window, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window));
        return m_window;
    }

    QQuickItem *pageItem() const {
        auto *loader = m_window->findChild<QQuickItem *>("pageLoader");
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }
    QQuickItem *item(const QString &name) const { return findItem(m_window->contentItem(), name); }
    bool waitFor(const std::function<bool()> &condition, int ms = 5000) { return QTest::qWaitFor(condition, ms); }
    // The engine of the running window, for items a test makes itself.
    QQmlApplicationEngine &engine() const { return m_app->engine(); }

    QQuickWindow *m_window = nullptr;

private:
    std::unique_ptr<TestContext> m_context;
    std::unique_ptr<Zuv1App> m_app;
    QtMessageHandler m_previous = nullptr;
};

// A page whose flow does not start when it shows, so a test sees it as it stands and sets what it shows.
template <class PageType> class Still : public PageType {
public:
    using PageType::PageType;

protected:
    void didMount() override {}
};

} // namespace ui
