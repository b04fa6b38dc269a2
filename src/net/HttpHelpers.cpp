/*
 * Helpers for one HTTP exchange and its JSON. send issues the request through the given manager
 * and can arm a single-shot timer that aborts the reply. It awaits the reply, throws
 * TransportError when no complete HTTP answer arrived, and otherwise returns an Answer with the
 * status, content type and raw bytes. The body's text is decoded at most once, by decodeText.
 * utf8Body and bodyStartsWith work on the raw bytes whenever decoding could not change their
 * meaning. The JSON helpers accept bare values, write objects with keys in the order given, and
 * name values with the same type names as the feed checks.
 */
#include "HttpHelpers.h"

#include "foundation/Errors.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

namespace http {
namespace {

// Owns a reply for one request. The manager deletes its replies when it goes first, hence QPointer.
class ReplyHolder {
public:
    explicit ReplyHolder(QNetworkReply *reply) : m_reply(reply) {}
    // deleteLater rather than delete: the coroutine that owns the holder may still be running
    // inside one of the reply's own signals. A reply the manager already deleted leaves the
    // QPointer null, so nothing is freed twice.
    ~ReplyHolder() {
        if (m_reply) m_reply->deleteLater();
    }
    ReplyHolder(const ReplyHolder &) = delete;
    ReplyHolder &operator=(const ReplyHolder &) = delete;
    QNetworkReply *get() const { return m_reply.data(); }
    QNetworkReply *operator->() const { return m_reply.data(); }
    QNetworkReply &operator*() const { return *m_reply; }

private:
    QPointer<QNetworkReply> m_reply;
};

// Whether the request got no complete answer. Qt also reports HTTP statuses as errors (400 as a
// protocol error, 407 as a proxy error); those are answers, so only connection-level errors, a
// broken HTTP stream and a missing status count.
bool isTransportFailure(const QNetworkReply &reply) {
    // Without a status attribute no HTTP answer arrived, whatever error code Qt reports.
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return true;
    switch (reply.error()) {
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolFailure: return true;
    default: {
        // Qt's proxy errors (101–105) and protocol errors (301, 399) lie outside this range, which
        // is why they are listed by name above.
        const int code = int(reply.error());
        return code >= 1 && code < 100; // the connection's own errors, e.g. closed mid-body
    }
    }
}

// Short reasons for the common connection errors; any other error keeps Qt's own errorString.
QString socketReason(QNetworkReply::NetworkError error, const QString &qtText) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("Connection refused");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("Connection closed by the server");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return QStringLiteral("Network is unreachable");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("TLS handshake failed");
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError: return QStringLiteral("Invalid HTTP response");
    default: return qtText;
    }
}

TransportError transportError(const QNetworkReply &reply, const QUrl &url,
                              std::optional<std::chrono::milliseconds> timeout, bool timedOut) {
    // The timer's abort leaves the reply with a cancel error, so the own time-out is checked first
    // and reported with timeoutText instead.
    if (timedOut && timeout) return TransportError(TransportError::Kind::Timeout, timeoutText(*timeout));
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::HostNotFoundError)
        return TransportError(TransportError::Kind::HostLookup,
                              QStringLiteral("Failed host lookup: '%1'").arg(url.host()));
    if (error == QNetworkReply::TimeoutError)
        return TransportError(TransportError::Kind::Timeout,
                              QStringLiteral("TimeoutException: ") + reply.errorString());
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    return TransportError(TransportError::Kind::Socket, QStringLiteral("SocketException: %1 (address = %2, port = %3)")
                                                            .arg(socketReason(error, reply.errorString()), url.host())
                                                            .arg(port));
}

// Also used for keys, so a key comes out quoted and escaped like any string value.
QString jsonText(const QJsonValue &value) {
    // QJsonDocument holds only objects and arrays, so a lone value is written inside an array.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // For example the value "a" is written as ["a"], and dropping the first and last byte leaves
    // "a" with its quotes.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

QCoro::Task<Answer> send(QNetworkAccessManager &manager, QNetworkRequest request, QByteArray verb, QByteArray body,
                         std::optional<std::chrono::milliseconds> timeout, bool decodeNow) {
    const QUrl url = request.url();
    // GET goes through get(); every other verb goes through sendCustomRequest with the body.
    ReplyHolder reply(verb == "GET" ? manager.get(request) : manager.sendCustomRequest(request, verb, body));

    // The lambda captures this flag by reference. Its connection ends with the local timer, so it
    // cannot fire after this frame is gone.
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    if (timeout) {
        QNetworkReply *pending = reply.get();
        QObject::connect(&timer, &QTimer::timeout, pending, [&timedOut, pending] {
            timedOut = true;
            // Queued, so the reply finishes (and this coroutine may end) outside the timer's signal.
            QMetaObject::invokeMethod(pending, &QNetworkReply::abort, Qt::QueuedConnection);
        });
        timer.start(*timeout);
    }

    // Resumes when the reply finishes, which also happens after an abort.
    co_await reply.get();
    // Stopped here so that a time-out cannot fire for a request that has already finished.
    timer.stop();

    if (timedOut || isTransportFailure(*reply)) throw transportError(*reply, url, timeout, timedOut);

    Answer answer;
    // HTTP error statuses such as 404 or 500 are returned as answers; only transport failures
    // throw.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->hasRawHeader("Content-Type")) answer.contentType = QString::fromLatin1(reply->rawHeader("Content-Type"));
    answer.raw = reply->readAll();
    // With decodeNow false, body stays empty until decodeText, utf8Body or bodyStartsWith needs
    // the text.
    answer.decoded = false;
    if (decodeNow) decodeText(answer);
    co_return answer;
}

namespace {

// The charset parameter of a content type, empty when there is none.
QByteArray charsetOf(const QString &contentType) {
    QByteArray charset;
    const QStringList parts = contentType.split(QLatin1Char(';'));
    // Part 0 is the media type itself. For example, text/html; Charset="ISO-8859-1" matches
    // case-insensitively, mid(8) leaves "ISO-8859-1", and the quotes are then stripped.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString parameter = parts[i].trimmed();
        if (!parameter.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) continue;
        QString name = parameter.mid(8).trimmed();
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        charset = name.toLatin1();
        break;
    }
    return charset;
}

} // namespace

// A missing or unknown charset falls back to UTF-8, where invalid sequences become replacement
// characters.
QString decodeBody(const QByteArray &body, const QString &contentType) {
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

namespace {

// Whether decoding the body changes nothing but its form: UTF-8 (declared, or no known charset) and
// no byte-order mark, which a decoder drops.
bool isPlainUtf8(const Answer &answer) {
    const QByteArray charset = charsetOf(answer.contentType);
    bool utf8 = charset.isEmpty();
    if (!utf8) {
        const QStringDecoder decoder(charset.constData());
        // An unknown charset counts as UTF-8 because decodeBody decodes it as UTF-8 too.
        utf8 = !decoder.isValid() || QStringConverter::encodingForName(charset.constData()) == QStringConverter::Utf8;
    }
    // A leading byte-order mark would be dropped by decoding, so raw bytes that start with one are
    // not plain.
    return utf8 && !answer.raw.startsWith("\xEF\xBB\xBF");
}

} // namespace

void decodeText(Answer &answer) {
    // Idempotent: repeated calls keep the first decoding.
    if (answer.decoded) return;
    answer.body = decodeBody(answer.raw, answer.contentType);
    answer.decoded = true;
}

QByteArray utf8Body(const Answer &answer) {
    // Returns the raw bytes unchanged when decoding and re-encoding would give the same text.
    if (isPlainUtf8(answer)) return answer.raw;
    return (answer.decoded ? answer.body : decodeBody(answer.raw, answer.contentType)).toUtf8();
}

bool bodyStartsWith(const Answer &answer, QLatin1StringView opening) {
    if (!answer.decoded && isPlainUtf8(answer)) {
        // QString::trimmed drops these ASCII spaces; other white space is not ASCII, and is left to
        // the decoded text.
        const QByteArray &raw = answer.raw;
        qsizetype at = 0;
        // Skips the ASCII white space that trimmed() removes: space and the bytes tab through
        // carriage return.
        while (at < raw.size() && (raw[at] == ' ' || (raw[at] >= '\t' && raw[at] <= '\r')))
            ++at;
        // If the first remaining byte is ASCII, comparing bytes equals comparing decoded text. A
        // byte of 0x80 or above could begin non-ASCII white space, so that case falls through to
        // decoding.
        if (at == raw.size() || uchar(raw[at]) < 0x80)
            return QByteArrayView(raw).sliced(at).startsWith(QByteArrayView(opening.data(), opening.size()));
    }
    const QString body = answer.decoded ? answer.body : decodeBody(answer.raw, answer.contentType);
    return body.trimmed().startsWith(opening);
}

// Always appends "...", even when the body is shorter than 200 characters.
QString excerpt(const QString &body) { return body.left(200) + QStringLiteral("..."); }

QString timeoutText(std::chrono::milliseconds timeout) {
    // Written like the platform's own duration text: hours:minutes:seconds.microseconds.
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
    // For example, 15000 ms gives 15,000,000 microseconds and 15 seconds, so the text reads
    // "0:00:15.000000".
    const qint64 totalSeconds = micros / 1000000;
    return QStringLiteral("TimeoutException after %1:%2:%3.%4: Future not completed")
        .arg(totalSeconds / 3600)
        .arg((totalSeconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(totalSeconds % 60, 2, 10, QLatin1Char('0'))
        .arg(micros % 1000000, 6, 10, QLatin1Char('0'));
}

QJsonValue parseJson(const QString &text) {
    // QJsonDocument parses only objects and arrays; wrapping the text lets a bare value through and
    // still rejects trailing garbage.
    QJsonParseError error;
    // For example, "42" becomes "[42]" and parses as a one-element array. Trailing garbage breaks
    // the wrapped text and so is still refused.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonError(QStringLiteral("FormatException: %1 (at character %2)")
                            .arg(error.errorString())
                            .arg(qMax(1, error.offset)));
    const QJsonArray array = document.array();
    // Empty text gives "[]", an empty array. Text such as "1,2" gives two elements and is refused
    // as an unexpected character.
    if (array.size() != 1)
        throw JsonError(array.isEmpty() ? QStringLiteral("FormatException: Unexpected end of input")
                                        : QStringLiteral("FormatException: Unexpected character"));
    return array.first();
}

QJsonValue tryParseJson(const QString &text) {
    try {
        return parseJson(text);
    } catch (const JsonError &) {
        // Undefined marks text that is not JSON, which no parsed value can be.
        return QJsonValue(QJsonValue::Undefined);
    }
}

QByteArray orderedObject(std::initializer_list<std::pair<QString, QJsonValue>> members) {
    // Copies into a vector and delegates, so both overloads write the same text.
    return orderedObject(std::vector<std::pair<QString, QJsonValue>>(members));
}

QByteArray orderedObject(const std::vector<std::pair<QString, QJsonValue>> &members) {
    QString text = QStringLiteral("{");
    bool first = true;
    for (const auto &[key, value] : members) {
        if (!first) text += QLatin1Char(',');
        first = false;
        // Members are written in the given order; a repeated key is written again rather than
        // merged.
        text += jsonText(key) + QLatin1Char(':') + jsonText(value);
    }
    text += QLatin1Char('}');
    return text.toUtf8();
}

QString valueText(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QStringLiteral("null");
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: {
        const QVariant number = value.toVariant();
        // An integer-valued number converts to LongLong and prints without a fraction, e.g. 5 as
        // "5". Other numbers print in the shortest form that round-trips, e.g. 0.1 as "0.1".
        if (number.typeId() == QMetaType::LongLong) return QString::number(number.toLongLong());
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    default: return jsonText(value);
    }
}

QString typeName(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QStringLiteral("Null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double:
        // The same int/double split as valueText, so the names match the numbers it prints.
        return value.toVariant().typeId() == QMetaType::LongLong ? QStringLiteral("int") : QStringLiteral("double");
    case QJsonValue::String: return QStringLiteral("String");
    case QJsonValue::Array: return QStringLiteral("List");
    case QJsonValue::Object: return QStringLiteral("Map");
    }
    return QStringLiteral("Null");
}

} // namespace http
