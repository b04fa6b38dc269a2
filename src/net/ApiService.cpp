/*
 * A client for the server's "/wp-json" routes: login, user details, the lesson list, its total
 * count and lesson updates. Each route builds its request with _request, sends it through _send
 * with its own time-out from Timeouts, and then reads the status and body. _send turns any HTML
 * answer into the network-blocking ClientError before a route sees it. Most failures become
 * ClientError with the status and the body's message and code; only login's non-object success
 * answer raises JsonError, and the total count falls back to 0 instead of failing.
 */
#include "ApiService.h"

#include "data/ApiJson.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "net/FastJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStringList>

namespace {

// Thrown whenever an answer looks like HTML, whatever its status.
const QString kBlockedMessage =
    QStringLiteral("NETWORK_BLOCKING_API: Your network is blocking API requests. Please switch to a different network "
                   "(WiFi/mobile data) and try again.");

// A status-error message's "message" part: the body's own, else the route's fallback.
QString messageOr(const QJsonObject &body, const QString &fallback) {
    const QJsonValue message = body.value(QStringLiteral("message"));
    // A missing and a null "message" both give the fallback; any other JSON value, a number
    // included, is turned into text.
    return message.isNull() || message.isUndefined() ? fallback : http::valueText(message);
}

QString codeOf(const QJsonObject &body) { return http::valueText(body.value(QStringLiteral("code"))); }

// The failure of a GET route that answered with another status than 200: logged with an excerpt,
// then thrown with the body's message and code, or the excerpt when the body is no JSON object.
[[noreturn]] void throwLoadFailure(const http::Answer &answer, const QString &what, const QString &fallback) {
    const QString status = QString::number(answer.status);
    zlog::line(QStringLiteral("Failed to load %1. Status: %2, Body: %3").arg(what, status, http::excerpt(answer.body)));
    const QJsonValue json = http::tryParseJson(answer.body);
    // An answer that is not a JSON object, such as a plain-text error, yields "Failed to load user
    // details (Status code: 500) - <excerpt>"; an object yields "...: <message> (Code: <code>,
    // Status: 500)".
    if (!json.isObject())
        throw ClientError(
            QStringLiteral("Failed to load %1 (Status code: %2) - %3").arg(what, status, http::excerpt(answer.body)));
    const QJsonObject object = json.toObject();
    throw ClientError(QStringLiteral("Failed to load %1: %2 (Code: %3, Status: %4)")
                          .arg(what, messageOr(object, fallback), codeOf(object), status));
}

// QUrl::toPercentEncoding leaves only letters, digits and "-._~" unescaped, so "+" becomes "%2B"
// and a space becomes "%20".
QString percentEncoded(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

} // namespace

ApiService::ApiService(const QString &serverBaseUrl) : ApiService(serverBaseUrl, Timeouts{}) {}

// "/wp-json" is appended as given, so a base URL ending in "/" yields a double slash in every
// route.
ApiService::ApiService(const QString &serverBaseUrl, Timeouts timeouts)
    : m_baseUrl(serverBaseUrl + QStringLiteral("/wp-json")), m_timeouts(timeouts),
      m_network(std::make_unique<QNetworkAccessManager>()) {}

ApiService::~ApiService() = default;

void ApiService::setNetworkAccessManager(std::unique_ptr<QNetworkAccessManager> network) {
    // Replaces the default manager made by the constructor; all later requests use the new one.
    m_network = std::move(network);
}

QNetworkRequest ApiService::_request(const QUrl &url, bool isLogin, const QString &token) const {
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json; charset=UTF-8");
    // Every route but login carries a Bearer header, even when the token is empty.
    if (!isLogin) request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    return request;
}

QUrl ApiService::_lessonsUrl(bool countOnly, const QString &preferredlanguage, const QString &studentGrade,
                             qint64 updatedAfter) const {
    // Built by hand: the order is fixed and every reserved character (also '+') is escaped.
    QStringList query;
    // The count request asks for one row of one page and reads only the total; a full request asks
    // for 100 rows.
    if (countOnly)
        query << QStringLiteral("per_page=1") << QStringLiteral("page=1");
    else
        query << QStringLiteral("per_page=100");
    query << QStringLiteral("studentgrade=") + percentEncoded(studentGrade)
          << QStringLiteral("updated_after=") + QString::number(updatedAfter);
    // An empty language is left out of the query rather than sent empty; for example countOnly,
    // grade "10", 0 and "English" give
    // "per_page=1&page=1&studentgrade=10&updated_after=0&preferredlanguage=English".
    if (!preferredlanguage.isEmpty()) query << QStringLiteral("preferredlanguage=") + percentEncoded(preferredlanguage);
    QUrl url(m_baseUrl + QStringLiteral("/zuvlessons/v1/zuvlessons"));
    url.setQuery(query.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

QCoro::Task<http::Answer> ApiService::_send(QString endpointName, QNetworkRequest request, QByteArray verb,
                                            QByteArray body, std::chrono::milliseconds timeout, bool decodeNow) {
    // Errors of the send itself propagate unchanged; the HTML check runs before any route looks at
    // the status.
    http::Answer answer = co_await http::send(*m_network, request, verb, body, timeout, decodeNow);
    _validateJsonResponse(answer, endpointName);
    co_return answer;
}

bool ApiService::_isHtmlResponse(const http::Answer &answer) {
    // The Content-Type test ignores case; the body openings below do not, so "<Html" does not
    // count.
    if (answer.contentType.toLower().contains(QLatin1String("text/html"))) {
        zlog::line(QStringLiteral("=== HTML RESPONSE DETECTED (Content-Type) ==="));
        return true;
    }
    // Case-sensitive on purpose: only these exact openings count.
    for (const char *opening : {"<!DOCTYPE", "<html", "<HTML", "<?xml"}) {
        if (http::bodyStartsWith(answer, QLatin1String(opening))) {
            zlog::line(QStringLiteral("=== HTML RESPONSE DETECTED (Body starts with HTML) ==="));
            return true;
        }
    }
    return false;
}

void ApiService::_validateJsonResponse(http::Answer &answer, const QString &endpointName) {
    if (!_isHtmlResponse(answer)) return;
    // The text is decoded here because an answer sent with decodeNow false has no body text yet to
    // log.
    http::decodeText(answer);
    const QString rule = QStringLiteral("========================================");
    zlog::line(rule);
    zlog::line(QStringLiteral("NETWORK BLOCKING DETECTED"));
    zlog::line(QStringLiteral("Endpoint: ") + endpointName);
    zlog::line(QStringLiteral("Status Code: ") + QString::number(answer.status));
    zlog::line(QStringLiteral("Content-Type: ") +
               (answer.contentType.isNull() ? QStringLiteral("null") : answer.contentType));
    zlog::line(QStringLiteral("FULL Response Body:"));
    zlog::line(answer.body);
    zlog::line(rule);
    throw ClientError(kBlockedMessage);
}

QCoro::Task<LoginResponse> ApiService::login(QString username, QString password) {
    const QNetworkRequest request = _request(QUrl(m_baseUrl + QStringLiteral("/jwt-auth/v1/token")), true, QString());
    const QByteArray body =
        http::orderedObject({{QStringLiteral("username"), username}, {QStringLiteral("password"), password}});
    // The fields are sent in the order username, password.
    const http::Answer answer = co_await _send(QStringLiteral("login"), request, "POST", body, m_timeouts.login);
    const QString status = QString::number(answer.status);

    if (answer.status == 200) {
        const QJsonValue json = http::parseJson(answer.body);
        // A 200 answer that is not a JSON object throws JsonError rather than ClientError.
        if (!json.isObject())
            throw JsonError(
                QStringLiteral("TypeError: the login response is %1, expected Map").arg(http::typeName(json)));
        co_return LoginResponse::fromJson(json.toObject());
    }

    std::optional<LoginResponse> error;
    const QJsonValue json = http::tryParseJson(answer.body);
    if (json.isObject()) {
        try {
            // An error body that LoginResponse cannot read is treated like a non-object body;
            // other exception types still propagate.
            error = LoginResponse::fromJson(json.toObject());
        } catch (const JsonError &) {
        }
    }
    // Without a readable error, the raw body is used as the message.
    if (!error) throw ClientError(QStringLiteral("Login failed (Status code: %1) - %2").arg(status, answer.body));
    throw ClientError(
        QStringLiteral("Login failed: %1 (Code: %2, Status: %3)")
            .arg(error->message.value_or(answer.body), error->code.value_or(QStringLiteral("null")), status));
}

QCoro::Task<QVariantMap> ApiService::getUserDetails(QString userId, QString token) {
    // The user id is appended to the path without encoding.
    const QUrl url(m_baseUrl + QStringLiteral("/quelto/v1/users/") + userId);
    zlog::line(QStringLiteral("Requesting User Details from: ") + url.toString());
    const QNetworkRequest request = _request(url, false, token);
    const http::Answer answer =
        co_await _send(QStringLiteral("getUserDetails"), request, "GET", QByteArray(), m_timeouts.userDetails);
    const QString status = QString::number(answer.status);

    if (answer.status == 200) {
        const QJsonValue json = http::tryParseJson(answer.body);
        // Only a JSON object is accepted on 200; any other body, an array included, is a parse
        // failure.
        if (json.isObject()) co_return json.toObject().toVariantMap();
        zlog::line(QStringLiteral("User details response was not a Map: ") + http::excerpt(answer.body));
        throw ClientError(QStringLiteral("Failed to parse user details: Unexpected response format."));
    }

    throwLoadFailure(answer, QStringLiteral("user details"), QStringLiteral("Unknown error getting user details."));
}

QCoro::Task<QVariantList> ApiService::getZuvLessons(QString preferredlanguage, QString studentGrade, QString token,
                                                    qint64 updatedAfter) {
    // Converts the whole page to a QVariantList, so its values are converted here rather than on
    // demand.
    const fastjson::LessonPage page = co_await getZuvLessonsPage(preferredlanguage, studentGrade, token, updatedAfter);
    co_return page.toList();
}

QCoro::Task<fastjson::LessonPage> ApiService::getZuvLessonsPage(QString preferredlanguage, QString studentGrade,
                                                                QString token, qint64 updatedAfter) {
    const QUrl url = _lessonsUrl(false, preferredlanguage, studentGrade, updatedAfter);
    zlog::line(QStringLiteral("Requesting Zuv Lessons from: ") + url.toString());
    zlog::line(QStringLiteral("Cursor (updated_after): ") + QString::number(updatedAfter));
    const QNetworkRequest request = _request(url, false, token);
    // The page is read from its bytes; the text, a full copy of a large answer, is decoded only for
    // the messages of a failure.
    http::Answer answer =
        co_await _send(QStringLiteral("getZuvLessons"), request, "GET", QByteArray(), m_timeouts.lessons, false);
    const QString status = QString::number(answer.status);

    if (answer.status == 200) {
        // Read with simdjson from the bytes as they came (42.0 stays a fraction); the lessons' values
        // are converted only when the readings ask for them.
        fastjson::Feed feed = fastjson::Feed::read(http::utf8Body(answer));
        using Shape = fastjson::Feed::Shape;
        zlog::line(QStringLiteral("API Response: Received %1 lessons")
                       .arg(feed.shape == Shape::DataList ? feed.page.size() : 0));
        switch (feed.shape) {
        case Shape::DataList:
        // Both a body of the form {"data": [...]} and a bare list are accepted.
        case Shape::List: co_return std::move(feed.page);
        case Shape::DataOther:
            zlog::line(QStringLiteral("Zuv Lessons 'data' field was not a List: ") + feed.dataTypeName);
            throw ClientError(QStringLiteral("Failed to parse Zuv Lessons: \"data\" field is not a list."));
        // Any other shape falls through to the unexpected-structure error below.
        case Shape::Other: break;
        }
        http::decodeText(answer);
        zlog::line(QStringLiteral("Zuv Lessons response was not a Map with a 'data' key: ") +
                   http::excerpt(answer.body));
        throw ClientError(QStringLiteral("Failed to parse Zuv Lessons: Unexpected response structure."));
    }

    // throwLoadFailure reads answer.body, which exists only after this decode.
    http::decodeText(answer);
    throwLoadFailure(answer, QStringLiteral("Zuv Lessons"), QStringLiteral("Unknown error getting Zuv Lessons."));
}

QCoro::Task<qint64> ApiService::getZuvLessonsTotalCount(QString preferredlanguage, QString studentGrade, QString token,
                                                        qint64 updatedAfter) {
    const QUrl url = _lessonsUrl(true, preferredlanguage, studentGrade, updatedAfter);
    zlog::line(QStringLiteral("Requesting Zuv Lessons Total Count from: ") + url.toString());
    const QNetworkRequest request = _request(url, false, token);
    const http::Answer answer =
        co_await _send(QStringLiteral("getZuvLessonsTotalCount"), request, "GET", QByteArray(), m_timeouts.totalCount);

    // Any status but 200, a body that is not an object, an empty "data" list or a first item that
    // is not an object all give 0 instead of an error; only _send can throw here.
    if (answer.status == 200) {
        const QJsonValue data = http::tryParseJson(answer.body).toObject().value(QStringLiteral("data"));
        const QJsonArray items = data.toArray();
        if (!items.isEmpty() && items.first().isObject()) {
            const QJsonValue total = items.first().toObject().value(QStringLiteral("total_count"));
            // A missing or null total counts as "0"; for example {"data":[{"total_count":"57"}]}
            // gives 57, and a total of "abc" fails toLongLong and gives 0.
            const QString text = total.isNull() || total.isUndefined() ? QStringLiteral("0") : http::valueText(total);
            bool ok = false;
            qint64 count = text.toLongLong(&ok);
            if (!ok) count = 0;
            zlog::line(QStringLiteral("Total lessons to sync: ") + QString::number(count));
            co_return count;
        }
    }
    zlog::line(QStringLiteral("Unable to get total count, defaulting to 0"));
    co_return 0;
}

QCoro::Task<QVariantMap> ApiService::updateZuvLesson(QVariantMap body, qint64 lessonId, QString token) {
    // QJsonObject keeps its keys sorted, so this body is sent in alphabetical key order.
    return _updateZuvLesson(QJsonDocument(QJsonObject::fromVariantMap(body)).toJson(QJsonDocument::Compact), lessonId,
                            std::move(token));
}

QCoro::Task<QVariantMap> ApiService::updateZuvLessonInOrder(OrderedFields body, qint64 lessonId, QString token) {
    // For bodies whose field order matters, such as correctionBody's list, the fields are written
    // in the order given.
    return _updateZuvLesson(http::orderedObject(body), lessonId, std::move(token));
}

QCoro::Task<QVariantMap> ApiService::_updateZuvLesson(QByteArray json, qint64 lessonId, QString token) {
    const QUrl url(m_baseUrl + QStringLiteral("/zuvlessons/v1/zuvlessons/") + QString::number(lessonId));
    zlog::line(QStringLiteral("Updating Zuv Lesson: ") + url.toString());
    const QNetworkRequest request = _request(url, false, token);
    const http::Answer answer =
        co_await _send(QStringLiteral("updateZuvLesson"), request, "PUT", json, m_timeouts.update);

    // A 200 answer must be a JSON object; anything else throws even though the update may have
    // been applied.
    if (answer.status == 200) {
        const QJsonValue parsed = http::tryParseJson(answer.body);
        if (parsed.isObject()) co_return parsed.toObject().toVariantMap();
        throw ClientError(QStringLiteral("Unexpected response format from update."));
    }
    zlog::line(QStringLiteral("Failed to update lesson. Status: %1, Body: %2")
                   .arg(QString::number(answer.status), answer.body));
    // The message carries only the status; the body appears only in the log line above.
    throw ClientError(QStringLiteral("Failed to update lesson (Status: %1)").arg(answer.status));
}
