#pragma once

#include <QObject>
#include <QUrl>
#include <atomic>
#include <memory>

class AppContext;
class QQmlApplicationEngine;
class QQuickWindow;

// The root of the program: exposes the shared AppContext to the views as "app" and loads the window, which shows the
// top page of the navigator in the theme of ThemeProvider.
class Zuv1App : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *navigator READ navigator CONSTANT)
    Q_PROPERTY(QObject *dialogs READ dialogs CONSTANT)
    Q_PROPERTY(QObject *toasts READ toasts CONSTANT)
    Q_PROPERTY(QObject *theme READ theme CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    explicit Zuv1App(AppContext &context);
    ~Zuv1App() override;

    // Loads the window and opens the initial route "/". False when the window could not be made.
    bool start(const QString &initialRoute = QStringLiteral("/"));

    AppContext &context() const { return *m_context; }
    QQmlApplicationEngine &engine() const { return *m_engine; }

    QObject *navigator() const;
    QObject *dialogs() const;
    QObject *toasts() const;
    QObject *theme() const;
    QString title() const { return QStringLiteral("zuv1"); }

    static QUrl mainUrl();

private:
    // Logs "zuv1: window ready" after the window's first frame and "zuv1: showing <view>" after the first frame that
    // shows a new top page, so a script driving the real window knows when it can act.
    void announceFrames(QQuickWindow *window);
    void reportFrame(int shownPageChanges);

    AppContext *m_context;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Page changes counted on the UI thread; the count a frame was synchronised with is read on the render thread.
    std::atomic<int> m_pageChanges{0};
    std::atomic<int> m_syncedPageChanges{0};
    bool m_windowReady = false;
    int m_reportedPageChanges = 0;
};
