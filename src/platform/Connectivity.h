#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>
#include <chrono>

// Network status: which kinds of connection are up ("ethernet", "wifi", "mobile"; "none" when
// there is none) and host-name resolution with a time-out.
class Connectivity {
public:
    virtual ~Connectivity() = default;
    virtual QStringList connectionKinds() const = 0;
    // The resolved addresses in text form; empty on failure, time-out or an empty answer.
    virtual QCoro::Task<QStringList> lookupHost(QString host, std::chrono::milliseconds timeout) = 0;
};

// QNetworkInformation where the platform has a backend, else the network interfaces that are up.
// ZUV_CONNECTION_KINDS (comma-separated) replaces the platform's answer for headless runs.
class SystemConnectivity final : public Connectivity {
public:
    QStringList connectionKinds() const override;
    QCoro::Task<QStringList> lookupHost(QString host, std::chrono::milliseconds timeout) override;
};

class FakeConnectivity final : public Connectivity {
public:
    QStringList kinds{QStringLiteral("wifi")};
    // Addresses answered by lookupHost; empty means the name does not resolve.
    QStringList addresses{QStringLiteral("127.0.0.1")};
    QStringList lookedUpHosts;

    QStringList connectionKinds() const override { return kinds; }
    QCoro::Task<QStringList> lookupHost(QString host, std::chrono::milliseconds timeout) override;
};
