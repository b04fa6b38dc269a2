#pragma once

#include <QNetworkAccessManager>

// A network access manager that only reads local files and resources ("file" and "qrc"). Every other
// request is refused at once with an error reply; nothing is sent, no host is looked up. The views
// use it so that showing a downloaded lesson never reaches the network (a remote image in a page
// stays unloaded), whatever the page's html asks for.
class LocalOnlyNetworkAccessManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

    // Whether a request for this address is served (a local file or a resource).
    static bool isLocal(const QUrl &url);
    // How many requests the managers of this process have refused so far (any thread).
    static int refusedCount();

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;
};
