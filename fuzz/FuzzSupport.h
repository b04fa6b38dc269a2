#pragma once

// What every fuzz target shares: a quiet Qt application for the code that needs one, and a reader
// that cuts one input into the parts a target feeds to the program.

#include <QByteArray>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzzing {

// A QCoreApplication (made once) and no log output: the program's log lines would be millions of
// lines here, and only a crash or a sanitizer report counts.
inline void quietApplication() {
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &) {
        if (type == QtFatalMsg) std::abort();
    });
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    (void)app;
}

// Reads an input front to back: single bytes for choices, then texts cut at a separator byte.
class Input {
public:
    Input(const uint8_t *data, size_t size) : m_data(reinterpret_cast<const char *>(data)), m_size(size) {}

    // The next byte, 0 once the input is used up.
    uint8_t byte() { return m_pos < m_size ? uint8_t(m_data[m_pos++]) : 0; }
    // The bytes up to the next separator (which is skipped), or to the end.
    QByteArrayView part(char separator) {
        const size_t start = m_pos;
        while (m_pos < m_size && m_data[m_pos] != separator)
            ++m_pos;
        const QByteArrayView text(m_data + start, qsizetype(m_pos - start));
        if (m_pos < m_size) ++m_pos;
        return text;
    }
    QString text(char separator) { return QString::fromUtf8(part(separator)); }
    QByteArrayView rest() {
        const QByteArrayView text(m_data + m_pos, qsizetype(m_size - m_pos));
        m_pos = m_size;
        return text;
    }
    bool atEnd() const { return m_pos >= m_size; }

private:
    const char *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace fuzzing
