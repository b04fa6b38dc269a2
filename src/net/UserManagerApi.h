#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>

class QNetworkAccessManager;

// The administrator's client of the server's profile routes: the list of all users and the write of
// one user's profile fields (also how a profile is locked and unlocked). It shares only the transport
// and the JSON helpers with ApiService: its own status texts, no HTML check, no time-out of its own.
// Failures are ClientError ("Exception: " + message), or the decoder's own error for a body that is
// not the JSON expected; each is logged and raised again. Keep the client alive until its tasks end.
class UserManagerApi {
public:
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

private:
    QString m_baseUrl;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
