/*
 * Builds the installation's Settings in two layers. load() picks the file from ZUV_SETTINGS or a
 * default location. fromFile() reads each key with a built-in default, then lets non-empty
 * environment variables replace the server address, probe host and data folder.
 */
#include "Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Trimmed, so a variable holding only spaces counts as unset and leaves the file's value in place.
QString env(const char *name) { return qEnvironmentVariable(name).trimmed(); }

// Strips every trailing slash, not just one: a value ending in two slashes loses both, so callers
// can append a path that starts with a single slash.
QString withoutTrailingSlash(QString url) {
    while (url.endsWith('/'))
        url.chop(1);
    return url;
}

// The file beside the executable wins only when an application object exists and the file is
// there. Otherwise the config-folder path is returned even if no file exists, and fromFile then
// falls back to every built-in default.
QString defaultSettingsPath() {
    const QString beside = QCoreApplication::applicationDirPath() + "/zuv1.ini";
    if (QCoreApplication::instance() && QFileInfo::exists(beside)) return beside;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/zuv1.ini";
}

} // namespace

Settings Settings::load() {
    const QString path = env("ZUV_SETTINGS");
    return fromFile(path.isEmpty() ? defaultSettingsPath() : path);
}

Settings Settings::fromFile(const QString &path) {
    Settings s;
    QSettings file(path, QSettings::IniFormat);
    s.serverBaseUrl = withoutTrailingSlash(file.value("server/baseUrl", "https://learn.zuv1.example").toString());
    s.probeHost = file.value("server/probeHost", "google.com").toString();
    s.supportChatLinkBase = file.value("support/chatLinkBase", "https://wa.me/").toString();
    s.supportChatNumber = file.value("support/chatNumber", "27820000000").toString();
    s.supportEmail = file.value("support/email", "support@zuv1.example").toString();
    s.profileEmailDomain = file.value("profiles/emailDomain", "zuv1.example").toString();
    s.dataDir = file.value("data/dir").toString();

    if (const QString v = env("ZUV_SERVER_URL"); !v.isEmpty()) s.serverBaseUrl = withoutTrailingSlash(v);
    if (const QString v = env("ZUV_PROBE_HOST"); !v.isEmpty()) s.probeHost = v;
    if (const QString v = env("ZUV_DATA_DIR"); !v.isEmpty()) s.dataDir = v;
    // Checked after the environment override, so an empty data folder from both the file and the
    // environment ends up as the per-user application data location.
    if (s.dataDir.isEmpty()) s.dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return s;
}
