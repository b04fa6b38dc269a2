#pragma once

#include <QObject>
#include <QUrl>
#include <memory>

class AppContext;
class QQmlApplicationEngine;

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
    AppContext *m_context;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};
