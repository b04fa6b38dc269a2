#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QUrl>

// The network of a machine without name resolution, for tests: a request to a host name fails at
// once with QNetworkReply::HostNotFoundError, as a failed lookup does, without asking the system
// resolver; a request to an IP address goes out as usual. Every request is recorded.
//
//   api.setNetworkAccessManager(std::make_unique<NoDnsNetwork>());
class NoDnsNetwork : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

    // The address of every request made through this manager, in order.
    const QList<QUrl> &requested() const { return m_requested; }
    // How many requests went to this path.
    int requestsTo(const QString &path) const;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *outgoingData) override;

private:
    QList<QUrl> m_requested;
};
