#pragma once

#include <QString>

// The deployment values of one installation. They come from a settings file (ZUV_SETTINGS, else
// zuv1.ini beside the executable, else the user's config folder); environment variables override
// single values for the demo run and the tests.
struct Settings {
    QString serverBaseUrl;       // scheme and host, no trailing slash
    QString probeHost;           // a public host name that normally resolves
    QString supportChatLinkBase; // click-to-chat prefix; the number is appended
    QString supportChatNumber;
    QString supportEmail;
    QString profileEmailDomain;
    QString dataDir; // database, logs and other local files

    static Settings load();
    // Reads the given file (if any) and applies the environment overrides.
    static Settings fromFile(const QString &path);
};
