// zuv1-devserver: a stand-in learning server on loopback for development and tests.
#include "Api.h"
#include "Control.h"
#include "ControlAccess.h"
#include "Crypto.h"
#include "HttpServer.h"
#include "OwnerOnlyFile.h"
#include "Store.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace zuv::devserver;

namespace {

// The secret file's name inside the data folder, used when neither --secret-file nor
// ZUV_DEVSERVER_SECRET gives a secret.
constexpr const char *kSecretFileName = "jwt-secret";
// Applies to every secret source; loadSecret exits when a secret is shorter.
constexpr std::size_t kMinSecretLength = 16;

const char *const kUsage = R"(usage: zuv1-devserver [options]
  --host ADDRESS        loopback address to listen on (default 127.0.0.1)
  --port N              port, 0 picks a free one (default 8787)
  --data FOLDER         data folder, created and seeded when new (default ./devserver-data)
  --secret-file FILE    token signing secret; else $ZUV_DEVSERVER_SECRET, else FOLDER/jwt-secret
  --token-ttl SECONDS   lifetime of issued tokens (default 604800, seven days)
  --seed-only           create and seed the data folder, then exit
  --unsafe-allow-public-host
                        allow a non-loopback host; the /__control routes are then absent
)";

struct Options {
    std::string host = "127.0.0.1";
    int port = 8787;
    fs::path data = "devserver-data";
    std::optional<fs::path> secretFile;
    qint64 tokenTtl = 7 * 24 * 3600;
    bool seedOnly = false;
    bool unsafePublicHost = false;
};

// Option errors pass code 2; runtime failures use the default of 1.
[[noreturn]] void fail(const std::string &message, int code = 1) {
    std::cerr << "zuv1-devserver: " << message << '\n';
    std::exit(code);
}

// The whole text must be used: "80" gives 80, while "80x" and "" fail. stoll throws on non-numbers
// and on out-of-range values, and both count as failure.
bool parseNumber(const std::string &text, long long min, long long max, long long &out) {
    try {
        std::size_t used = 0;
        out = std::stoll(text, &used);
        return used == text.size() && out >= min && out <= max;
    } catch (const std::exception &) {
        return false;
    }
}

// Accepts "--port 80" and "--port=80" alike. The value lambda takes the next argument and moves i
// past it. The two bare flags refuse an inline value, so "--seed-only=1" is an unknown option.
Options parseOptions(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string> inlineValue;
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= argc) fail(arg + " needs a value", 2);
            return argv[++i];
        };
        long long n = 0;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (arg == "--host") {
            o.host = value();
        } else if (arg == "--port") {
            if (!parseNumber(value(), 0, 65535, n)) fail("--port must be a number from 0 to 65535", 2);
            o.port = static_cast<int>(n);
        } else if (arg == "--data") {
            o.data = value();
        } else if (arg == "--secret-file") {
            o.secretFile = value();
        } else if (arg == "--token-ttl") {
            if (!parseNumber(value(), 1, 10LL * 365 * 24 * 3600, n))
                fail("--token-ttl must be a positive number of seconds", 2);
            o.tokenTtl = n;
        } else if (arg == "--seed-only" && !inlineValue) {
            o.seedOnly = true;
        } else if (arg == "--unsafe-allow-public-host" && !inlineValue) {
            o.unsafePublicHost = true;
        } else {
            fail("unknown option " + arg + "\n" + kUsage, 2);
        }
    }
    return o;
}

std::string readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Strips a trailing newline, carriage return, space or tab, so a secret file saved with a final
// newline gives the same secret.
std::string trimmedEnd(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// The data folder's secret is made once and then kept, so tokens outlive a restart.
std::string dataFolderSecret(const fs::path &folder) {
    // 32 random bytes give 64 hex characters, well above the 16-byte minimum. Once the file
    // exists, creation fails with EEXIST; the kept secret is then read back and the new draw is
    // dropped.
    const fs::path path = folder / kSecretFileName;
    const std::string secret = randomBytes(32).toHex().toStdString();
    if (createOwnerOnlyFile(path, secret)) return secret;
    if (errno != EEXIST) fail("cannot write " + path.string());
    keepOwnerOnly(path);
    return trimmedEnd(readFile(path));
}

// A fresh token for this run, readable by the owner only. Written beside the file and renamed
// over it, so a reader never sees half a token and an old file's looser mode does not carry over.
std::string writeControlToken(const fs::path &folder) {
    const fs::path path = folder / kControlTokenFileName;
    const fs::path partial = folder / (std::string(kControlTokenFileName) + ".partial");
    ::unlink(partial.c_str());
    // A new token is made each run, so a token from an earlier run stops working. rename replaces
    // the old file in one step.
    const std::string token = randomBytes(32).toHex().toStdString();
    if (!createOwnerOnlyFile(partial, token) || ::rename(partial.c_str(), path.c_str()) != 0)
        fail("cannot write " + path.string());
    return token;
}

// Order of sources: --secret-file, then a non-empty ZUV_DEVSERVER_SECRET, then the data folder's
// file.
std::string loadSecret(const Options &o) {
    std::string secret;
    if (o.secretFile)
        secret = trimmedEnd(readFile(*o.secretFile));
    else if (const char *env = std::getenv("ZUV_DEVSERVER_SECRET"); env && *env)
        secret = env;
    else
        secret = dataFolderSecret(o.data);
    if (secret.size() < kMinSecretLength) fail("the token secret must be at least 16 bytes long");
    return secret;
}

} // namespace

int main(int argc, char **argv) {
    Options options = parseOptions(argc, argv);

    std::string bindHost = options.host;
    // "[::1]" becomes "::1" for binding, while options.host keeps the brackets for messages.
    if (bindHost.size() > 2 && bindHost.front() == '[' && bindHost.back() == ']')
        bindHost = bindHost.substr(1, bindHost.size() - 2);
    if (bindHost == "localhost") bindHost = "127.0.0.1";
    // This check runs before any folder or file is made, so a refused host leaves nothing behind.
    if (!options.unsafePublicHost && !isLoopbackAddress(bindHost))
        fail("refusing to listen on " + options.host +
                 ": only loopback addresses (127.0.0.0/8, ::1) are allowed; this server has demo "
                 "passwords and a fault-injection route. Use --unsafe-allow-public-host to override.",
             2);

    // SIGINT and SIGTERM are taken by sigwait below; every thread started later inherits the mask.
    signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask is set before the serving thread starts, so that thread inherits it and SIGINT and
    // SIGTERM reach sigwait instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::error_code ec;
    // A folder made here holds the secret and the password hashes: owner only. An existing one
    // is left as its owner set it.
    if (fs::create_directories(options.data, ec))
        fs::permissions(options.data, fs::perms::owner_all, fs::perm_options::replace, ec);
    // ec covers both steps: create_directories returns true only when it made the folder, and a
    // failed permissions call sets ec too.
    if (ec) fail("cannot create data folder " + options.data.string() + ": " + ec.message());

    const auto seedStart = std::chrono::steady_clock::now();
    // The optional lets the Store be built inside try and used after it; a failed open or seed
    // exits with the error text.
    std::optional<Store> store;
    try {
        store.emplace((options.data / kDatabaseFileName).string());
    } catch (const std::exception &e) {
        fail(std::string("cannot open the data file: ") + e.what());
    }
    if (store->seeded()) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - seedStart);
        std::cerr << "zuv1-devserver: seeded " << (options.data / kDatabaseFileName).string() << " in " << ms.count()
                  << " ms\n";
    }
    // --seed-only stops before the secret is loaded, so it makes no secret file.
    if (options.seedOnly) return 0;

    const std::string secret = loadSecret(options);
    if (options.unsafePublicHost)
        std::cerr << "zuv1-devserver: WARNING: --unsafe-allow-public-host given; control routes "
                     "are disabled\n";

    Control control;
    // With a public host no token is written, any old token file is removed, and HttpServer gets
    // no Control.
    const std::string controlToken = options.unsafePublicHost ? std::string() : writeControlToken(options.data);
    if (controlToken.empty()) ::unlink((options.data / kControlTokenFileName).c_str()); // a stale one would mislead
    ApiConfig config;
    config.secret = QByteArray::fromStdString(secret);
    config.tokenLifetime = options.tokenTtl;
    config.issuer = "zuv1-devserver";
    Api api(*store, config);
    HttpServer http(api, options.unsafePublicHost ? nullptr : &control, controlToken);

    // With --port 0 the returned port is the one chosen at bind time, and the printed URL shows
    // it.
    const int port = http.bind(bindHost, options.port);
    if (port <= 0) fail("cannot listen on " + options.host + ":" + std::to_string(options.port));
    const bool v6 = bindHost.find(':') != std::string::npos;
    // An IPv6 address is put in brackets in the URL.
    const std::string url = "http://" + (v6 ? "[" + bindHost + "]" : bindHost) + ":" + std::to_string(port);
    std::printf("listening on %s\n", url.c_str());
    // Flushed so that a parent process reading stdout through a pipe sees the line at once.
    std::fflush(stdout);

    // The serving thread writes served, and it is read only after join.
    bool served = true;
    std::thread serving([&] {
        served = http.run();
        // Wakes the sigwait below when the server ends by itself.
        kill(getpid(), SIGTERM);
    });
    int signalNumber = 0;
    // Returns on SIGINT, on an outside SIGTERM, or on the serving thread's own SIGTERM; http.stop
    // is then called before the thread is joined.
    sigwait(&stopSignals, &signalNumber);
    http.stop();
    serving.join();
    // The control token file exists only while the server runs.
    if (!controlToken.empty()) ::unlink((options.data / kControlTokenFileName).c_str());
    std::cerr << "zuv1-devserver: stopped\n";
    // Exits with 1 when run reported failure.
    return served ? 0 : 1;
}
