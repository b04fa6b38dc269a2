#pragma once

#include <QString>
#include <stdexcept>

// A failure raised by one of our clients. Callers classify failures by searching text(), so the
// message is part of the interface.
class ClientError : public std::runtime_error {
public:
    explicit ClientError(const QString &message)
        : std::runtime_error(("Exception: " + message).toStdString()), m_message(message) {}
    QString message() const { return m_message; }
    QString text() const { return "Exception: " + m_message; }

private:
    QString m_message;
};

// A request that never got an answer: the name did not resolve, the connection was refused or
// reset, or no answer came in time.
class TransportError : public std::runtime_error {
public:
    enum class Kind { HostLookup, Socket, Timeout };
    TransportError(Kind kind, const QString &text)
        : std::runtime_error(text.toStdString()), m_kind(kind), m_text(text) {}
    Kind kind() const { return m_kind; }
    QString text() const { return m_text; }

private:
    Kind m_kind;
    QString m_text;
};

// The text form of any caught exception, as flows log and classify it.
QString errorText(const std::exception &error);
QString errorText(std::exception_ptr error);
