#pragma once

#include "platform/UrlLauncher.h"

// The platform's default handler for an address (browser, messaging app).
class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool open(const QUrl &url) override;
};
