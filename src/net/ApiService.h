#pragma once

#include "net/FastJson.h"
#include "net/HttpHelpers.h"
#include "net/LoginResponse.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

// The client of the learning server's REST interface: sign-in, the user's profile details, the
// lesson feed with its total count, and the update of one lesson. An HTML answer on any route means
// a network that blocks the API and fails with one recognisable error. Failures are ClientError
// ("Exception: " + message); a request that got no answer throws TransportError. Nothing retries.
// Keep the service alive until its tasks end.
class ApiService {
public:
    struct Timeouts {
        std::chrono::milliseconds login{15000};
        std::chrono::milliseconds userDetails{15000};
        std::chrono::milliseconds lessons{60000};
        std::chrono::milliseconds totalCount{60000};
        std::chrono::milliseconds update{30000};
    };

    // serverBaseUrl: scheme and host, no trailing slash.
    explicit ApiService(const QString &serverBaseUrl);
    ApiService(const QString &serverBaseUrl, Timeouts timeouts);
    ~ApiService();
    ApiService(const ApiService &) = delete;
    ApiService &operator=(const ApiService &) = delete;

    // The REST root: the server base URL followed by "/wp-json".
    QString baseUrl() const { return m_baseUrl; }
    const Timeouts &timeouts() const { return m_timeouts; }

    // For tests, before any request runs: other time-outs, and another manager for the requests
    // (e.g. one that fails host lookups without asking the system resolver).
    void setTimeouts(Timeouts timeouts) { m_timeouts = timeouts; }
    void setNetworkAccessManager(std::unique_ptr<QNetworkAccessManager> network);

    QCoro::Task<LoginResponse> login(QString username, QString password);
    QCoro::Task<QVariantMap> getUserDetails(QString userId, QString token);
    // One page of up to 100 lessons changed after the cursor (seconds since the epoch).
    QCoro::Task<QVariantList> getZuvLessons(QString preferredlanguage, QString studentGrade, QString token,
                                            qint64 updatedAfter);
    // The same page, with the same checks, texts and log lines, kept in the parser's form: the
    // download reads its lessons from it without a map per lesson.
    QCoro::Task<fastjson::LessonPage> getZuvLessonsPage(QString preferredlanguage, QString studentGrade, QString token,
                                                        qint64 updatedAfter);
    // 0 whenever the server does not say; only transport and blocked-network failures escape.
    QCoro::Task<qint64> getZuvLessonsTotalCount(QString preferredlanguage, QString studentGrade, QString token,
                                                qint64 updatedAfter);
    QCoro::Task<QVariantMap> updateZuvLesson(QVariantMap body, qint64 lessonId, QString token);
    // The same with the body's keys sent in the given order (a QVariantMap sends them sorted).
    using OrderedFields = std::vector<std::pair<QString, QJsonValue>>;
    QCoro::Task<QVariantMap> updateZuvLessonInOrder(OrderedFields body, qint64 lessonId, QString token);

private:
    QCoro::Task<QVariantMap> _updateZuvLesson(QByteArray json, qint64 lessonId, QString token);
    QNetworkRequest _request(const QUrl &url, bool isLogin, const QString &token) const;
    QUrl _lessonsUrl(bool countOnly, const QString &preferredlanguage, const QString &studentGrade,
                     qint64 updatedAfter) const;
    // Sends and applies the blocked-network check before anyone looks at the status. With decodeNow
    // false the body's text is left out until the caller needs it (http::decodeText).
    QCoro::Task<http::Answer> _send(QString endpointName, QNetworkRequest request, QByteArray verb, QByteArray body,
                                    std::chrono::milliseconds timeout, bool decodeNow = true);
    static bool _isHtmlResponse(const http::Answer &answer);
    static void _validateJsonResponse(http::Answer &answer, const QString &endpointName);

    QString m_baseUrl;
    Timeouts m_timeouts;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
