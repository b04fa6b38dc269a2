/*
 * Records the URL of every request, then answers requests to host names with a reply that fails by
 * itself, while requests to IP addresses go to the base manager. The failing reply sets its error
 * at once but signals it from a queued call. That way a caller that connects to the reply after
 * createRequest returns still gets errorOccurred and finished.
 */
#include "NoDnsNetwork.h"

#include <QHostAddress>
#include <QNetworkReply>

namespace {

// A reply that finishes on the next event-loop turn with a failed host lookup and no answer.
class FailedLookupReply : public QNetworkReply {
public:
    FailedLookupReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request, QObject *parent)
        : QNetworkReply(parent) {
        setOperation(operation);
        setRequest(request);
        setUrl(request.url());
        open(QIODevice::ReadOnly);
        setError(HostNotFoundError, QStringLiteral("Host %1 not found").arg(request.url().host()));
        // Queued so the signals come on a later event-loop turn, after the caller has connected to
        // them.
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit errorOccurred(error());
                setFinished(true);
                emit finished();
            },
            Qt::QueuedConnection);
    }

    // Nothing to cancel, since the reply does no network work.
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    // -1 reports that there is no data to read.
    qint64 readData(char *, qint64) override { return -1; }
};

} // namespace

// Counts only exact path matches, so a query string or a longer path does not count.
int NoDnsNetwork::requestsTo(const QString &path) const {
    int count = 0;
    for (const QUrl &url : m_requested)
        if (url.path() == path) ++count;
    return count;
}

QNetworkReply *NoDnsNetwork::createRequest(Operation operation, const QNetworkRequest &request,
                                           QIODevice *outgoingData) {
    m_requested.append(request.url());
    // QHostAddress parses only a literal address, so a host name such as a DNS name gives a null
    // address and the failing reply.
    if (QHostAddress(request.url().host()).isNull()) return new FailedLookupReply(operation, request, this);
    return QNetworkAccessManager::createRequest(operation, request, outgoingData);
}
