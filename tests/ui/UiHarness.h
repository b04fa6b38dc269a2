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

} // namespace ui
