/*
 * Registers a log sink on construction that appends each line to m_lines, removes that sink on
 * destruction, and lets matching filter the lines by substring.
 */
#include "LogCapture.h"

#include "foundation/Logging.h"

LogCapture::LogCapture() : m_id(zlog::addSink([this](const QString &line) { m_lines << line; })) {}

LogCapture::~LogCapture() { zlog::removeSink(m_id); }

QStringList LogCapture::matching(const QString &text) const {
    QStringList found;
    for (const QString &line : m_lines)
        if (line.contains(text)) found << line;
    return found;
}
