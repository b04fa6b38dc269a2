// Entry point: checks the SQLite engine, builds the shared context with the platform's services,
// loads the theme and runs the window.
#include "app/DesktopUrlLauncher.h"
#include "app/Zuv1App.h"
#include "foundation/AppContext.h"
#include "foundation/Clock.h"
#include "foundation/Logging.h"
#include "platform/Connectivity.h"
#include "platform/KeychainSecureStorage.h"
#include "platform/Preferences.h"
#include "platform/WakeLock.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdio>

namespace {

const char *const kAbout = "zuv1: offline-first lessons, MCQ review and exam upload for learners of grades R to 12.";

// --help and --version answer without a display, and without an application object: the end of one
// drops the accessibility factories Qt Quick installed as its library loaded, and a window shown under
// the next would give screen readers nothing.
bool handleCommandLine(int argc, char **argv, int &exitCode) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kAbout));
    parser.addHelpOption();
    parser.addVersionOption();
    // Unknown options are left alone: Qt's own (-platform, -style, …) reach the window's application.
    parser.parse(arguments);
    // addHelpOption() adds --help-all too; it would list Qt's own options, which need an application
    // object to know, so it answers as --help does.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        // With no application object Qt leaves the program's name out of the usage line.
        QString help = parser.helpText();
        if (!arguments.isEmpty()) help.replace(QLatin1String("<executable_name>"), arguments.constFirst());
        std::printf("%s", qPrintable(help));
        std::printf(
            "\nEnvironment: ZUV_SETTINGS, ZUV_DATA_DIR, ZUV_SERVER_URL, ZUV_PROBE_HOST, ZUV_CONNECTION_KINDS\n");
        exitCode = 0;
        return true;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("zuv1 %s\n", ZUV_VERSION);
        exitCode = 0;
        return true;
    }
    return false;
}

bool hasDisplay() {
#ifdef Q_OS_LINUX
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

// Proves the SQLite engine works by opening and closing an in-memory database through the driver
// the program uses.
bool sqliteWorks(QString &error) {
    try {
        SQLite::Database memory(":memory:", SQLite::OPEN_READWRITE);
        memory.exec("SELECT 1");
        return true;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace

int main(int argc, char **argv) {
    int exitCode = 0;
    if (handleCommandLine(argc, argv, exitCode)) return exitCode;

    if (!hasDisplay()) {
        std::fprintf(stderr, "zuv1: no display found (DISPLAY is not set); to run without a screen use: "
                             "xvfb-run -a ./run.sh\n");
        return 1;
    }

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("zuv1"));
    QGuiApplication::setOrganizationName(QStringLiteral("zuv1"));
    QGuiApplication::setApplicationVersion(QStringLiteral(ZUV_VERSION));

    QString sqliteError;
    if (!sqliteWorks(sqliteError)) {
        std::fprintf(stderr, "zuv1: the SQLite engine cannot be used: %s\n", qPrintable(sqliteError));
        return 1;
    }

    Settings settings = Settings::load();
    zlog::installFileLog(settings.dataDir);

    AppContext::Services services;
    services.clock = std::make_unique<SystemClock>();
    services.secureStorage = std::make_unique<KeychainSecureStorage>();
    services.preferences = std::make_unique<SystemPreferences>();
    services.connectivity = std::make_unique<SystemConnectivity>();
    services.wakeLock = std::make_unique<SystemWakeLock>();
    services.urlLauncher = std::make_unique<DesktopUrlLauncher>();

    AppContext context(std::move(settings), std::move(services));
    Zuv1App root(context);
    if (!root.start()) {
        std::fprintf(stderr, "zuv1: the window could not be created\n");
        return 1;
    }
    return app.exec();
}
