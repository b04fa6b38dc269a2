/*
 * Finds which network kinds are up by trying three sources in turn, and resolves host names with a
 * time-out through a signal a coroutine can await. connectionKinds returns the first non-empty
 * list from the environment override, QNetworkInformation and the interface scan. Only the scan is
 * sure to answer, with "none" at least. lookupHost races a host lookup against a single-shot
 * timer, both signalling one LookupWaiter. The fake records each host it is asked for and returns
 * its fixed addresses.
 */
#include "Connectivity.h"

#include <QCoroSignal>
#include <QHostInfo>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QPointer>
#include <QTimer>

namespace {

QStringList kindsFromEnvironment() {
    const QString value = qEnvironmentVariable("ZUV_CONNECTION_KINDS");
    // Unset means no override, so the next source decides.
    if (value.isNull()) return {};
    QStringList kinds;
    for (const QString &part : value.split(',', Qt::SkipEmptyParts))
        kinds << part.trimmed().toLower();
    // A value with no non-empty parts, such as ",,", still overrides and reads as "none"; "WiFi,
    // Ethernet" gives "wifi" and "ethernet".
    return kinds.isEmpty() ? QStringList{QStringLiteral("none")} : kinds;
}

QStringList kindsFromNetworkInformation() {
    // The backend is loaded only when none is loaded yet; an empty list from this function means
    // no answer, not no connection.
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability |
                                                    QNetworkInformation::Feature::TransportMedium))
        return {};
    auto *info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::TransportMedium)) return {};
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected) return {QStringLiteral("none")};
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet: return {QStringLiteral("ethernet")};
    case QNetworkInformation::TransportMedium::WiFi: return {QStringLiteral("wifi")};
    case QNetworkInformation::TransportMedium::Cellular: return {QStringLiteral("mobile")};
    // An unknown or other medium defers to the interface scan.
    default: return {};
    }
}

QStringList kindsFromInterfaces() {
    QStringList kinds;
    auto add = [&kinds](const QString &kind) {
        // Keeps each kind once, however many interfaces share it.
        if (!kinds.contains(kind)) kinds << kind;
    };
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        // Interfaces that are down, not running or loopback never count.
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        switch (iface.type()) {
        case QNetworkInterface::Ethernet: add(QStringLiteral("ethernet")); break;
        case QNetworkInterface::Wifi: add(QStringLiteral("wifi")); break;
        case QNetworkInterface::Phonet:
        case QNetworkInterface::Ieee802154:
        case QNetworkInterface::SixLoWPAN: add(QStringLiteral("mobile")); break;
        default: break;
        }
    }
    return kinds.isEmpty() ? QStringList{QStringLiteral("none")} : kinds;
}

// Carries one host lookup's answer, or a time-out, as a signal a coroutine can await.
class LookupWaiter : public QObject {
    Q_OBJECT
public:
    QStringList addresses;
signals:
    void done();
};

} // namespace

QStringList SystemConnectivity::connectionKinds() const {
    if (QStringList kinds = kindsFromEnvironment(); !kinds.isEmpty()) return kinds;
    if (QStringList kinds = kindsFromNetworkInformation(); !kinds.isEmpty()) return kinds;
    return kindsFromInterfaces();
}

QCoro::Task<QStringList> SystemConnectivity::lookupHost(QString host, std::chrono::milliseconds timeout) {
    auto waiter = std::make_unique<LookupWaiter>();
    QPointer<LookupWaiter> guard = waiter.get();
    QTimer timer;
    timer.setSingleShot(true);
    // The timer firing ends the wait the same way a finished lookup does.
    QObject::connect(&timer, &QTimer::timeout, waiter.get(), &LookupWaiter::done);
    const int id = QHostInfo::lookupHost(host, waiter.get(), [guard](const QHostInfo &info) {
        // A late answer finds the waiter gone and does nothing.
        if (!guard) return;
        if (info.error() == QHostInfo::NoError)
            for (const QHostAddress &address : info.addresses())
                guard->addresses << address.toString();
        emit guard->done();
    });
    timer.start(timeout);
    co_await qCoro(waiter.get(), &LookupWaiter::done);
    // A timer that is still active means the lookup answered first; otherwise the time-out won,
    // the lookup is cancelled and addresses stays empty.
    if (timer.isActive())
        timer.stop();
    else
        QHostInfo::abortHostLookup(id);
    co_return waiter->addresses;
}

QCoro::Task<QStringList> FakeConnectivity::lookupHost(QString host, std::chrono::milliseconds) {
    // Records every name asked for and ignores the time-out.
    lookedUpHosts << host;
    // A copy: QCoro moves from any non-const lvalue handed to co_return.
    co_return QStringList(addresses);
}

#include "Connectivity.moc"
