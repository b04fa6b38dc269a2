#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// The message bar at the bottom of the window. A new message replaces the one on screen.
class ToastService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)

public:
    ToastService();

    // kind: "success" (dark green), "error" (dark red), "admin-success" (the administration screens'
    // status green) or "info".
    void show(const QString &message, const QString &kind = QStringLiteral("info"), int durationMs = 4000);
    Q_INVOKABLE void hide();

    bool visible() const { return m_visible; }
    QString message() const { return m_message; }
    QString kind() const { return m_kind; }
    const QStringList &history() const { return m_history; }

signals:
    void changed();

private:
    bool m_visible = false;
    QString m_message;
    QString m_kind;
    QStringList m_history;
    QTimer m_timer;
};
