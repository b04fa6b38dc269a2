#pragma once

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkRequest;
class QUrl;

// The administrator's client of the server's profile routes: the list of all users and the write of
// one user's profile fields (also how a profile is locked and unlocked). It shares only the transport
// and the JSON helpers with ApiService: its own status texts, no HTML check, no time-out of its own.
// Failures are ClientError ("Exception: " + message), or the decoder's own error for a body that is
// not the JSON expected; each is logged and raised again. Keep the client alive until its tasks end.
class UserManagerApi {
public:
    // A new learner as the create form holds it. The client trims what it sends (the password is
    // sent exactly as typed) and makes the e-mail address from the user name.
    struct NewProfile {
        QString username; // the ZUV ID
        QString password;
        QString firstName;
        QString middleName;
        QString lastName;
        QString nickname;          // the first name is sent when this is empty after trimming
        QString studentgrade;      // "1" to "12", "R" (sent as "13") or "13"
        QString preferredlanguage; // "Afrikaans" or "English"
        QStringList subjects;      // the final subjects in slot order, at most 14
    };

    // serverBaseUrl: scheme and host, no trailing slash.
    explicit UserManagerApi(const QString &serverBaseUrl);
    ~UserManagerApi();
    UserManagerApi(const UserManagerApi &) = delete;
    UserManagerApi &operator=(const UserManagerApi &) = delete;

    // For tests, before any request runs.
    void setNetworkAccessManager(std::unique_ptr<QNetworkAccessManager> network);

    // Every user record, in the server's order.
    QCoro::Task<QList<QVariantMap>> getAllUsers(QString token);
    // Writes the keys of data on the profile of userId; the decoded answer object.
    QCoro::Task<QVariantMap> updateUser(QString token, qint64 userId, QVariantMap data);
    // The same with the keys sent in the given order (a QVariantMap sends them sorted).
    using OrderedFields = std::vector<std::pair<QString, QJsonValue>>;
    QCoro::Task<QVariantMap> updateUserInOrder(QString token, qint64 userId, OrderedFields data);

    // The create pair, sent one after the other by the create screen. Neither logs; failures reach
    // the caller as they are, and an account whose profile write failed stays on the server.
    // The account (role "um_user"); the new user's id. Succeeds on status 201 only.
    QCoro::Task<qint64> createAccount(QString token, NewProfile profile, QString emailDomain);
    // The new account's profile fields. Succeeds on status 200 with a JSON object only.
    QCoro::Task<> writeNewProfile(QString token, qint64 userId, NewProfile profile, QString emailDomain);

    // The address a new profile gets: the trimmed user name, "@", the profile e-mail domain.
    static QString profileEmail(const QString &username, const QString &emailDomain);

private:
    QCoro::Task<QVariantMap> _updateUser(QString token, qint64 userId, QByteArray body);
    QNetworkRequest _request(const QUrl &url, const QString &token) const;

    QString m_baseUrl;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
