#pragma once

#include <QList>
#include <QUrl>

// Opens an address with the platform's default handler. Answers false when it could not.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual bool open(const QUrl &url) = 0;
};

class RecordingUrlLauncher final : public UrlLauncher {
public:
    QList<QUrl> opened;
    bool answer = true;
    bool open(const QUrl &url) override {
        opened << url;
        return answer;
    }
};
