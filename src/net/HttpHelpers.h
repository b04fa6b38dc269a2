#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QNetworkRequest>
#include <QString>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

class QNetworkAccessManager;

// A body that is not the JSON a reader expected: the parser's own failure, or a value of the wrong
// JSON type under a key.
class JsonError : public std::runtime_error {
public:
    explicit JsonError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// What the server clients share: one request with a time-out, the decoded answer, and the small
// text helpers their messages are made of.
namespace http {

struct Answer {
    int status = 0;
    QString contentType; // the "Content-Type" header as sent; null when there is none
    QString body;        // decoded by the declared charset (only once decodeText ran, see send)
    QByteArray raw;      // the body's bytes as they arrived
    bool decoded = true; // whether body holds the decoded text
};

// Sends one request and waits for its whole answer, at most `timeout` when one is given. An answer
// of any status is returned as it is; a request that got no answer throws TransportError. Nothing
// is retried here (Qt itself re-sends a request whose connection closed before any answer). The
// manager must outlive the task.
// With decodeNow false the body's text is left out (decoded false): a large answer read as bytes is
// not copied into text; decodeText fills it in when it is needed after all.
QCoro::Task<Answer> send(QNetworkAccessManager &manager, QNetworkRequest request, QByteArray verb, QByteArray body = {},
                         std::optional<std::chrono::milliseconds> timeout = std::nullopt, bool decodeNow = true);

// Fills in the decoded body when send() left it out.
void decodeText(Answer &answer);

// What answer.body.trimmed().startsWith(opening) says for an ASCII opening, looking only at the first
// bytes of a UTF-8 body whose text was left out.
bool bodyStartsWith(const Answer &answer, QLatin1StringView opening);

// The body as text, by the charset of the content type; UTF-8 when none is declared or it is unknown.
QString decodeBody(const QByteArray &body, const QString &contentType);

// The decoded body as UTF-8 bytes for a JSON parser: the raw bytes themselves when decoding them
// changes nothing but their form (UTF-8, or no known charset, and no byte-order mark), so a large
// body is not decoded and encoded again; the decoded body encoded otherwise. Bytes that are not
// valid UTF-8 are left for the parser to refuse; the caller reads the decoded body then.
QByteArray utf8Body(const Answer &answer);

// The first 200 characters of the body (all of it when shorter) followed by "...".
QString excerpt(const QString &body);

// "TimeoutException after 0:00:15.000000: Future not completed" for a 15 s time-out.
QString timeoutText(std::chrono::milliseconds timeout);

// Parses any JSON value (also a bare text or number); throws JsonError with the parser's message.
QJsonValue parseJson(const QString &text);
// The same, giving an undefined value instead of throwing.
QJsonValue tryParseJson(const QString &text);

// A compact JSON object whose keys keep the given order (QJsonObject would sort them).
QByteArray orderedObject(std::initializer_list<std::pair<QString, QJsonValue>> members);
// The same for members collected at run time.
QByteArray orderedObject(const std::vector<std::pair<QString, QJsonValue>> &members);

// A JSON value as it reads inside a message: null and absent as "null", texts bare, numbers in
// decimal, others as compact JSON.
QString valueText(const QJsonValue &value);

// The name of a JSON value's kind, as messages and logs mention it.
QString typeName(const QJsonValue &value);

} // namespace http
