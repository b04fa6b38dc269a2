/*
 * Builds authenticated JSON requests against the server's routes and turns the answers into maps,
 * ids or exceptions. Every request takes its headers from _request and goes through http::send on
 * the owned network manager. The answer is then sorted by status: the success status parses JSON,
 * 401 and 403 give fixed texts, and anything else takes the server's "message". getAllUsers and
 * _updateUser wrap their work in a catch that logs and rethrows, while createAccount and
 * writeNewProfile let failures pass without logging.
 */
#include "UserManagerApi.h"

#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "net/HttpHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include <utility>
#include <vector>

namespace {

// Shared by both logged routes for a 401 answer.
const QString kAuthFailed = QStringLiteral("Authentication failed. Please log in again.");

// The object a reader needs; any other JSON kind is the decoder's type error.
QJsonObject asObject(const QJsonValue &value, const QString &what) {
    // what goes into the message, so the error says which part of the answer had the wrong kind.
    if (!value.isObject())
        throw JsonError(QStringLiteral("TypeError: %1 is %2, expected Map").arg(what, http::typeName(value)));
    return value.toObject();
}

// The "message" of an error body, or the fallback when it has none. A body that is not JSON, or
// JSON that is not an object, fails with the decoder's own error.
QString serverMessage(const QString &body, const QString &fallback) {
    // parseJson throws first for a body that is not JSON, such as an HTML page, so an error status
    // can end in JsonError rather than ClientError.
    const QJsonObject object = asObject(http::parseJson(body), QStringLiteral("the error response"));
    const QJsonValue message = object.value(QStringLiteral("message"));
    // A message of another kind is rendered by valueText, so a number 5 reads as "5".
    return message.isNull() || message.isUndefined() ? fallback : http::valueText(message);
}

QString trimmedNickname(const UserManagerApi::NewProfile &profile) {
    const QString nickname = profile.nickname.trimmed();
    // A nickname of only spaces counts as empty: nickname "  " with first name " Ann " gives
    // "Ann".
    return nickname.isEmpty() ? profile.firstName.trimmed() : nickname;
}

} // namespace

// Every route path below is appended to this prefix.
UserManagerApi::UserManagerApi(const QString &serverBaseUrl)
    : m_baseUrl(serverBaseUrl + QStringLiteral("/wp-json")), m_network(std::make_unique<QNetworkAccessManager>()) {}

UserManagerApi::~UserManagerApi() = default;

void UserManagerApi::setNetworkAccessManager(std::unique_ptr<QNetworkAccessManager> network) {
    // The old manager is destroyed here, so this must not run while a send started on it is
    // pending, since send needs its manager to outlive the task.
    m_network = std::move(network);
}

QNetworkRequest UserManagerApi::_request(const QUrl &url, const QString &token) const {
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // Both headers go on every request, GET included.
    request.setRawHeader("Content-Type", "application/json");
    return request;
}

QString UserManagerApi::profileEmail(const QString &username, const QString &emailDomain) {
    // Only the user name is trimmed; the domain is used exactly as passed.
    return username.trimmed() + QLatin1Char('@') + emailDomain;
}

QCoro::Task<QList<QVariantMap>> UserManagerApi::getAllUsers(QString token) {
    try {
        const QUrl url(m_baseUrl + QStringLiteral("/quelto/v1/users"));
        zlog::line(QStringLiteral("UserManagerApi: Fetching all users from ") + url.toString());
        const http::Answer answer = co_await http::send(*m_network, _request(url, token), "GET");
        zlog::line(QStringLiteral("UserManagerApi: Response status code: ") + QString::number(answer.status));

        switch (answer.status) {
        case 200: {
            const QJsonValue json = http::parseJson(answer.body);
            // An array must hold only objects; the first element of another kind throws JsonError
            // naming its zero-based index.
            if (json.isArray()) {
                const QJsonArray array = json.toArray();
                QList<QVariantMap> users;
                users.reserve(array.size());
                for (qsizetype i = 0; i < array.size(); ++i)
                    users.append(asObject(array.at(i), QStringLiteral("user record %1").arg(i)).toVariantMap());
                zlog::line(QStringLiteral("UserManagerApi: Successfully fetched %1 users").arg(users.size()));
                co_return users;
            }
            // A lone object is accepted as a one-record list rather than failing.
            if (json.isObject()) {
                zlog::line(QStringLiteral("UserManagerApi: Response is a single object, wrapping in list"));
                co_return QList<QVariantMap>{json.toObject().toVariantMap()};
            }
            // A bare text, number or null answered with status 200 ends here as a ClientError.
            throw ClientError(QStringLiteral("Unexpected response format: ") + http::typeName(json));
        }
        case 401: throw ClientError(kAuthFailed);
        case 403: throw ClientError(QStringLiteral("Access denied. You do not have permission to view users."));
        default:
            throw ClientError(QStringLiteral("Server error (%1): %2")
                                  .arg(QString::number(answer.status),
                                       serverMessage(answer.body, QStringLiteral("Failed to fetch users"))));
        }
    } catch (const std::exception &e) {
        // Only std::exception kinds are caught; each is logged with errorText and the same object
        // is rethrown, so callers still see its own type.
        zlog::line(QStringLiteral("UserManagerApi: Error fetching users - ") + errorText(e));
        throw;
    }
}

QCoro::Task<QVariantMap> UserManagerApi::updateUser(QString token, qint64 userId, QVariantMap data) {
    // Not a coroutine: the map is turned into JSON bytes here, before _updateUser starts, so only
    // the bytes travel with the task.
    return _updateUser(std::move(token), userId,
                       QJsonDocument(QJsonObject::fromVariantMap(data)).toJson(QJsonDocument::Compact));
}

QCoro::Task<QVariantMap> UserManagerApi::updateUserInOrder(QString token, qint64 userId, OrderedFields data) {
    // The members are serialized here too, keeping the caller's order.
    return _updateUser(std::move(token), userId, http::orderedObject(data));
}

QCoro::Task<QVariantMap> UserManagerApi::_updateUser(QString token, qint64 userId, QByteArray body) {
    try {
        const QString id = QString::number(userId);
        const QUrl url(m_baseUrl + QStringLiteral("/quelto/v1/users/") + id);
        zlog::line(QStringLiteral("UserManagerApi: Updating user %1 at %2").arg(id, url.toString()));
        // Both public update forms end in this one POST to the user's own route.
        const http::Answer answer = co_await http::send(*m_network, _request(url, token), "POST", body);
        zlog::line(QStringLiteral("UserManagerApi: Response status code: ") + QString::number(answer.status));

        switch (answer.status) {
        case 200: {
            // A 200 whose body is not a JSON object throws JsonError rather than returning an
            // empty map.
            const QJsonObject result = asObject(http::parseJson(answer.body), QStringLiteral("the update response"));
            zlog::line(QStringLiteral("UserManagerApi: Successfully updated user ") + id);
            co_return result.toVariantMap();
        }
        case 401: throw ClientError(kAuthFailed);
        case 403: throw ClientError(QStringLiteral("Access denied. You do not have permission to update users."));
        default:
            throw ClientError(QStringLiteral("Server error (%1): %2")
                                  .arg(QString::number(answer.status),
                                       serverMessage(answer.body, QStringLiteral("Failed to update user"))));
        }
    } catch (const std::exception &e) {
        zlog::line(QStringLiteral("UserManagerApi: Error updating user - ") + errorText(e));
        throw;
    }
}

QCoro::Task<qint64> UserManagerApi::createAccount(QString token, NewProfile profile, QString emailDomain) {
    // This is the core users route, not the one the profile writes use.
    const QUrl url(m_baseUrl + QStringLiteral("/wp/v2/users"));
    // Keys go out in this order; the password is the only text that is not trimmed, and roles is
    // an array holding the single role.
    const QByteArray body = http::orderedObject({
        {QStringLiteral("username"), profile.username.trimmed()},
        {QStringLiteral("password"), profile.password},
        {QStringLiteral("email"), profileEmail(profile.username, emailDomain)},
        {QStringLiteral("first_name"), profile.firstName.trimmed()},
        {QStringLiteral("last_name"), profile.lastName.trimmed()},
        {QStringLiteral("nickname"), trimmedNickname(profile)},
        {QStringLiteral("roles"), QJsonArray{QStringLiteral("um_user")}},
    });
    const http::Answer answer = co_await http::send(*m_network, _request(url, token), "POST", body);
    // Any status other than 201, 200 included, fails with the server's message or the fallback
    // text.
    if (answer.status != 201) throw ClientError(serverMessage(answer.body, QStringLiteral("User creation failed")));

    const QJsonValue id =
        asObject(http::parseJson(answer.body), QStringLiteral("the created user")).value(QStringLiteral("id"));
    const QVariant number = id.toVariant();
    // The id must be a whole JSON number; an absent id comes back undefined and fails as well.
    if (!id.isDouble() || number.typeId() != QMetaType::LongLong)
        throw JsonError(
            QStringLiteral("TypeError: \"id\" of the created user is %1, expected int").arg(http::typeName(id)));
    co_return number.toLongLong();
}

QCoro::Task<> UserManagerApi::writeNewProfile(QString token, qint64 userId, NewProfile profile, QString emailDomain) {
    // userId appears both in the path and as the first body key.
    const QUrl url(m_baseUrl + QStringLiteral("/quelto/v1/users/") + QString::number(userId));
    // "R" is matched after trimming, so " R " is also sent as "13".
    const QString grade = profile.studentgrade.trimmed();
    std::vector<std::pair<QString, QJsonValue>> members{
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("username"), profile.username.trimmed()},
        {QStringLiteral("first_name"), profile.firstName.trimmed()},
        {QStringLiteral("last_name"), profile.lastName.trimmed()},
        {QStringLiteral("middle_name"), profile.middleName.trimmed()},
        {QStringLiteral("studentgrade"), grade == QLatin1String("R") ? QStringLiteral("13") : grade},
    };
    // Exactly fourteen subject keys go out: with three subjects, subject4 to subject14 are empty
    // texts, and any subject past the fourteenth is dropped.
    for (int slot = 1; slot <= 14; ++slot)
        members.emplace_back(QStringLiteral("subject%1").arg(slot),
                             slot <= profile.subjects.size() ? profile.subjects.at(slot - 1) : QString());
    members.emplace_back(QStringLiteral("nickname"), trimmedNickname(profile));
    members.emplace_back(QStringLiteral("email"), profileEmail(profile.username, emailDomain));
    // Sent exactly as held, without trimming.
    members.emplace_back(QStringLiteral("preferredlanguage"), profile.preferredlanguage);
    members.emplace_back(QStringLiteral("role"), QStringLiteral("um_user"));

    const http::Answer answer =
        co_await http::send(*m_network, _request(url, token), "POST", http::orderedObject(members));
    // Same rule as createAccount but for status 200, so a 201 fails here.
    if (answer.status != 200) throw ClientError(serverMessage(answer.body, QStringLiteral("Metadata update failed")));
    // A 200 is the server's only when it is its record: a page a captive portal answers with wrote nothing.
    asObject(http::parseJson(answer.body), QStringLiteral("the profile write response"));
}
