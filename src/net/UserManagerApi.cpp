#include "UserManagerApi.h"

#include <QNetworkAccessManager>
#include <stdexcept>

// Placeholder until the client lands.
UserManagerApi::UserManagerApi(const QString &serverBaseUrl)
    : m_baseUrl(serverBaseUrl + QStringLiteral("/wp-json")), m_network(std::make_unique<QNetworkAccessManager>()) {}
UserManagerApi::~UserManagerApi() = default;
void UserManagerApi::setNetworkAccessManager(std::unique_ptr<QNetworkAccessManager> network) {
    m_network = std::move(network);
}
QCoro::Task<QList<QVariantMap>> UserManagerApi::getAllUsers(QString) {
    throw std::logic_error("not built yet");
    co_return {};
}
QCoro::Task<QVariantMap> UserManagerApi::updateUser(QString, qint64, QVariantMap) {
    throw std::logic_error("not built yet");
    co_return {};
}
