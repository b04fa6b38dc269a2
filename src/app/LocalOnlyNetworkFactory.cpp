#include "LocalOnlyNetworkFactory.h"

#include "platform/LocalOnlyNetworkAccess.h"

#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>

namespace {

// Stateless, so one instance serves every engine; create() may run on the image loader's thread.
class LocalOnlyNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override { return new LocalOnlyNetworkAccessManager(parent); }
};

} // namespace

void refuseRemoteNetworkAccess(QQmlEngine &engine) {
    // The engine does not own its factory, which must outlive it: one for the whole process.
    static LocalOnlyNetworkFactory factory;
    engine.setNetworkAccessManagerFactory(&factory);
}
