#pragma once

#include <QString>
#include <QStringList>

// Collects every log line written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const { return m_lines; }
    bool contains(const QString &line) const { return m_lines.contains(line); }
    // Lines that contain the text anywhere.
    QStringList matching(const QString &text) const;
    QString joined() const { return m_lines.join('\n'); }
    void clear() { m_lines.clear(); }

private:
    int m_id;
    QStringList m_lines;
};
