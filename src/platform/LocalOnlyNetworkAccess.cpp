/*
 * Routes each request by its URL scheme. "file" and "qrc" requests go to the base manager. Every
 * other request gets a reply that is already failed, and a process-wide counter records each
 * refusal.
 */
#include "LocalOnlyNetworkAccess.h"

#include <QNetworkReply>
#include <QTimer>
#include <atomic>

namespace {

// Shared by every manager in the process and atomic, so refusals made on different threads are all
// counted.
std::atomic<int> refused{0};

// A reply that has already failed: no data, the error set, and errorOccurred and finished emitted on
// the next event-loop turn (a caller connects to them after createRequest returns).
class RefusedReply : public QNetworkReply {
public:
    RefusedReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request, QObject *parent)
        : QNetworkReply(parent) {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        // Opened read-only so callers see an open device. readData returning -1 makes every read
        // report no data.
        open(QIODevice::ReadOnly);
        const QString message = QStringLiteral("Network access is off in this view: ") + request.url().scheme();
        setError(QNetworkReply::ProtocolUnknownError, message);
        // Marked finished before the constructor returns, so isFinished() is already true when
        // createRequest hands the reply out.
        setFinished(true);
        QTimer::singleShot(0, this, [this] {
            emit errorOccurred(QNetworkReply::ProtocolUnknownError);
            emit finished();
        });
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

} // namespace

bool LocalOnlyNetworkAccessManager::isLocal(const QUrl &url) {
    // Lower-cased so that "FILE:" or "Qrc:" also match. A relative URL has an empty scheme and is
    // refused.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("file") || scheme == QLatin1String("qrc");
}

int LocalOnlyNetworkAccessManager::refusedCount() { return refused.load(); }

QNetworkReply *LocalOnlyNetworkAccessManager::createRequest(Operation op, const QNetworkRequest &request,
                                                            QIODevice *outgoingData) {
    if (isLocal(request.url())) return QNetworkAccessManager::createRequest(op, request, outgoingData);
    ++refused;
    // Parented to the manager, so an undeleted refused reply goes away with it.
    return new RefusedReply(op, request, this);
}
