/*
 * Serves every request through one handler on a cpp-httplib server. Paths under /__control/ are
 * answered here, and only for a loopback Host and the right token. Every other request is logged
 * with Control and checked against the injected faults. It may then be delayed, cut off, answered
 * with garbage or with a canned reply; otherwise it goes to Api, whose Reply becomes the response.
 * Each request ends with one line on stderr. bind comes before run, which blocks; stop, called
 * from another thread, wakes delayed handlers and shuts open connections so shutdown need not wait
 * for time-outs.
 */
#include "HttpServer.h"

#include "Api.h"
#include "Control.h"
#include "ControlAccess.h"
#include "Crypto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>

namespace zuv::devserver {

namespace {

constexpr const char *kJsonType = "application/json; charset=UTF-8";
constexpr const char *kControlPrefix = "/__control/";
// Not an HTTP status line, so a client sees a protocol error rather than an answer.
constexpr char kGarbage[] = "\x16\x03\x01\xff\xfe garbage \x00\x01\x02 not http \r\n\r\n\x7f";

// Copies into the family's own struct rather than casting the storage. Any other family gives -1.
int portOf(const sockaddr_storage &a) {
    if (a.ss_family == AF_INET) {
        sockaddr_in v4;
        std::memcpy(&v4, &a, sizeof v4);
        return ntohs(v4.sin_port);
    }
    if (a.ss_family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, &a, sizeof v6);
        return ntohs(v6.sin6_port);
    }
    return -1;
}

// cpp-httplib does not hand the connection's socket to handlers; the socket is found again by
// its ports, which are unique among this process's live connections. fn gets each fd whose local
// port is localPort (and peer port is remotePort, unless that is -1).
template <typename Fn> void forEachConnection(int localPort, int remotePort, Fn fn) {
    // Each open descriptor of the process appears here as a number. Entries that are not plain
    // numbers, such as "." and "..", and the directory's own descriptor are skipped.
    DIR *dir = opendir("/proc/self/fd");
    if (!dir) return;
    const int own = dirfd(dir);
    while (const dirent *e = readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (*end != '\0' || end == e->d_name || fd == own) continue;
        sockaddr_storage local{}, peer{};
        socklen_t localLen = sizeof local, peerLen = sizeof peer;
        // A descriptor that is not a socket fails getsockname, and a listening socket has no peer.
        // So only connected sockets reach fn, and the listening socket is never shut down.
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr *>(&local), &localLen) != 0 ||
            getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr *>(&peer), &peerLen) != 0)
            continue;
        if (portOf(local) == localPort && (remotePort < 0 || portOf(peer) == remotePort)) fn(static_cast<int>(fd));
    }
    closedir(dir);
}

// Ends the request's connection without an HTTP answer, after sending raw bytes if given.
bool cutConnection(const httplib::Request &req, const char *bytes, std::size_t size) {
    bool found = false;
    forEachConnection(req.local_port, req.remote_port, [&](int fd) {
        found = true;
        if (size > 0) (void)!::send(fd, bytes, size, MSG_NOSIGNAL); // best effort: the peer may be gone
        ::shutdown(fd, SHUT_RDWR);
    });
    return found;
}

std::string queryOf(const std::string &target) {
    const auto q = target.find('?');
    // "/x?a=1&b=2" gives "a=1&b=2"; a target with no '?' gives an empty string.
    return q == std::string::npos ? std::string() : target.substr(q + 1);
}

// Keeps log lines on one line and free of terminal control codes.
std::string printable(std::string s) {
    for (char &c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return s;
}

void sendJson(httplib::Response &res, int status, const QJsonDocument &doc) {
    res.status = status;
    res.set_content(doc.toJson(QJsonDocument::Compact).toStdString(), kJsonType);
}

void sendReply(httplib::Response &res, const Reply &reply) {
    res.status = reply.status;
    res.set_content(reply.body.toStdString(), kJsonType);
    for (const auto &[name, value] : reply.headers)
        res.set_header(name.c_str(), value);
}

// What WordPress answers when a request dies of a fatal error. The cause goes to stderr only.
Reply internalError(const char *what) {
    std::fprintf(stderr, "zuv1-devserver: a handler failed: %s\n", printable(what).c_str());
    return errorReply(500, "internal_server_error", "There has been a critical error on this website.");
}

bool allDigits(std::string_view s) {
    // Empty text is not all digits, so isLoopbackHostHeader refuses "localhost:" with no port
    // after the colon.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void logLine(const httplib::Request &req, int status, const char *faultName, long long ms) {
    const std::string query = queryOf(req.target);
    // Appended, not "?" + text: g++ 12 at -O2 warns falsely (-Wrestrict) on that form.
    std::string shownQuery;
    if (!query.empty()) shownQuery.append("?").append(redactQuery(query));
    std::fprintf(stderr, "%s %s%s -> %d%s%s (%lld ms)\n", printable(req.method).c_str(), printable(req.path).c_str(),
                 printable(shownQuery).c_str(), status, faultName ? " fault:" : "", faultName ? faultName : "", ms);
}

} // namespace

bool isLoopbackAddress(const std::string &host) {
    in_addr v4{};
    // Any 127.x.x.x address counts, not only 127.0.0.1.
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    return false;
}

bool isLoopbackHostHeader(const std::string &host) {
    std::string name = host;
    if (!name.empty() && name.front() == '[') {
        const auto close = name.find(']');
        if (close == std::string::npos) return false;
        const std::string_view rest = std::string_view(host).substr(close + 1);
        if (!rest.empty() && (rest.front() != ':' || !allDigits(rest.substr(1)))) return false;
        name = host.substr(1, close - 1);
        return name.find(':') != std::string::npos && isLoopbackAddress(name);
    }
    if (const auto colon = name.find(':'); colon != std::string::npos) {
        if (!allDigits(std::string_view(host).substr(colon + 1))) return false; // also an IPv6 address without brackets
        name.resize(colon);
    }
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Only the exact name localhost passes, so "foo.localhost" is refused.
    return name == "localhost" || (name.find(':') == std::string::npos && isLoopbackAddress(name));
}

HttpServer::HttpServer(Api &api, Control *control, std::string controlToken)
    : api_(api), control_(control), controlToken_(std::move(controlToken)) {
    // Short keep-alive and read time-outs: httplib's stop() waits for idle connections to time
    // out, and every open connection holds one of the pool's threads.
    server_.set_keep_alive_timeout(2);
    server_.set_read_timeout(10, 0);
    server_.set_write_timeout(10, 0);
    server_.set_payload_max_length(kMaxBodyBytes);
    // Errors httplib answers by itself (a body over the limit, a request it cannot parse) get the
    // same JSON shape as the API's; answers of ours, which always carry a Content-Type, pass as
    // they are.
    server_.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request &req, httplib::Response &res) {
            if (res.has_header("Content-Type")) return httplib::Server::HandlerResponse::Unhandled;
            // Only httplib's own errors reach here: a body over kMaxBodyBytes gives 413, and other
            // errors keep httplib's status with a generic code. These are logged with 0 ms.
            const Reply reply = res.status == 413
                                    ? errorReply(413, "rest_request_too_large", "The request body is too large.")
                                    : errorReply(res.status, "rest_bad_request", "The request could not be read.");
            sendReply(res, reply);
            logLine(req, res.status, nullptr, 0);
            return httplib::Server::HandlerResponse::Handled;
        }));
    // Up to 32 requests run at once, and a delay fault holds its thread for up to kMaxDelayMs.
    server_.new_task_queue = [] { return new httplib::ThreadPool(32); };

    auto handler = [this](const httplib::Request &req, httplib::Response &res) { handle(req, res); };
    // One handler takes every path for these six methods; routing happens in serve and Api.
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Patch(".*", handler);
    server_.Delete(".*", handler);
    server_.Options(".*", handler);
}

int HttpServer::bind(const std::string &host, int port) {
    // Port 0 lets httplib pick a free port, which is returned, and a failed bind gives -1. port_
    // is kept because stop finds the open connections by it.
    if (port == 0)
        port_ = server_.bind_to_any_port(host);
    else
        port_ = server_.bind_to_port(host, port) ? port : -1;
    return port_;
}

bool HttpServer::run() {
    const bool ok = server_.listen_after_bind();
    // Set whether or not listening succeeded, so the wait loop in stop ends even if the server
    // never ran.
    finished_ = true;
    return ok;
}

void HttpServer::stop() {
    stopping_ = true;
    {
        // Notifying under pauseMutex_ means a handler in pause either sees stopping_ already set
        // or is already waiting and gets woken; it cannot miss the call between its check and its
        // wait.
        std::lock_guard lock(pauseMutex_);
        pauseWake_.notify_all();
    }
    // httplib's stop() does nothing before the accept loop runs, so wait for it to start.
    while (!finished_) {
        if (server_.is_running()) {
            server_.stop();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Idle keep-alive connections would hold the shutdown until they time out.
    forEachConnection(port_, -1, [](int fd) { ::shutdown(fd, SHUT_RDWR); });
}

bool HttpServer::serveStream(httplib::Stream &stream) { return server_.serveOne(stream); }

void HttpServer::pause(int ms) {
    std::unique_lock lock(pauseMutex_);
    // Returns early once stopping_ is set, so a long delay fault does not hold up stop.
    pauseWake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void HttpServer::handle(const httplib::Request &req, httplib::Response &res) {
    const auto started = std::chrono::steady_clock::now();
    const char *faultName = nullptr;
    // Catches anything thrown outside the Api call, such as in the control routes or in Control,
    // so no exception reaches httplib. The measured time includes any fault delay.
    try {
        serve(req, res, faultName);
    } catch (const std::exception &e) {
        sendReply(res, internalError(e.what()));
    } catch (...) {
        sendReply(res, internalError("unknown exception"));
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    logLine(req, res.status, faultName, static_cast<long long>(ms));
}

void HttpServer::serve(const httplib::Request &req, httplib::Response &res, const char *&faultName) {
    // Control routes are neither logged nor matched against faults, so a test's own control calls
    // leave no trace in the request log.
    if (control_ && req.path.rfind(kControlPrefix, 0) == 0) {
        if (controlAllowed(req, res)) handleControl(req, res);
        return;
    }
    // The request is recorded before matching, so a dropped request still shows in the log.
    const int seq = control_ ? control_->recordRequest(req, queryOf(req.target)) : 0;
    std::optional<Fault> fault = control_ ? control_->match(req.method, req.path) : std::nullopt;
    // The delay comes before the action, so delayMs on a drop fault drops after the wait. A pure
    // Delay fault then falls through to the Api.
    if (fault && fault->delayMs > 0) pause(fault->delayMs);
    bool answered = false;
    if (fault) {
        switch (fault->action) {
        case Fault::Action::Drop:
            faultName = "drop";
            // If no socket matches, answered stays false and the Api answers, while the log still
            // names the fault.
            answered = cutConnection(req, nullptr, 0);
            break;
        case Fault::Action::Garbage:
            faultName = "garbage";
            answered = cutConnection(req, kGarbage, sizeof kGarbage - 1);
            break;
        case Fault::Action::Respond:
            faultName = "respond";
            res.status = fault->status;
            res.set_content(fault->body, fault->contentType);
            answered = true;
            break;
        case Fault::Action::Delay: faultName = "delay"; break;
        }
        // finishRequest stores this 0 as null, and the log line prints 0.
        if (answered && fault->action != Fault::Action::Respond) res.status = 0; // nothing reached the client
    }
    if (!answered) {
        try {
            sendReply(res, api_.handle(req));
        } catch (const std::exception &e) {
            sendReply(res, internalError(e.what()));
        } catch (...) {
            sendReply(res, internalError("unknown exception"));
        }
    }
    if (control_) control_->finishRequest(seq, res.status, faultName);
}

bool HttpServer::controlAllowed(const httplib::Request &req, httplib::Response &res) const {
    // A web page in a browser on this machine could reach a loopback port through a name that
    // resolves to 127.0.0.1 (DNS rebinding); its requests carry that name as Host.
    if (!req.has_header("Host") || !isLoopbackHostHeader(req.get_header_value("Host"))) {
        sendJson(res, 403,
                 QJsonDocument(QJsonObject{{"error", "control requests must name a loopback host "
                                                     "(127.0.0.1, [::1] or localhost)"}}));
        return false;
    }
    // Checked only after Host, so a foreign Host gets 403 whatever token it sends. An empty
    // configured token or a missing header refuses the request.
    const QByteArray given = QByteArray::fromStdString(req.get_header_value(kControlTokenHeader));
    if (controlToken_.empty() || given.isEmpty() ||
        !equalConstantTime(given, QByteArray::fromStdString(controlToken_))) {
        sendJson(res, 401,
                 QJsonDocument(QJsonObject{{"error", QStringLiteral("control requests need the %1 header with the "
                                                                    "token in the data folder's %2 file")
                                                         .arg(kControlTokenHeader, kControlTokenFileName)}}));
        return false;
    }
    return true;
}

void HttpServer::handleControl(const httplib::Request &req, httplib::Response &res) {
    // "/__control/faults" gives route "faults". Matching is exact, so a trailing slash gives 404.
    const std::string route = req.path.substr(std::char_traits<char>::length(kControlPrefix));
    if (req.method == "POST" && route == "faults") {
        QJsonParseError parseError{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &parseError);
        QString error = "body must be a JSON object";
        // error keeps its preset text when the body is not a JSON object. Otherwise addFault sets
        // it and returns 0 for a rejected fault, which becomes a 400.
        const int id = doc.isObject() ? control_->addFault(doc.object(), error) : 0;
        if (id > 0)
            sendJson(res, 201, QJsonDocument(QJsonObject{{"id", id}}));
        else
            sendJson(res, 400, QJsonDocument(QJsonObject{{"error", error}}));
    } else if (req.method == "GET" && route == "faults") {
        sendJson(res, 200, QJsonDocument(control_->faults()));
    } else if (req.method == "GET" && route == "requests") {
        sendJson(res, 200, QJsonDocument(control_->requests()));
    } else if (req.method == "GET" && route == "examSelections") {
        std::optional<int> userId;
        if (req.has_param("userId")) {
            bool ok = false;
            // userId is optional; an absent one passes nullopt, and a non-integer such as "abc" is
            // refused with 400.
            userId = QString::fromStdString(req.get_param_value("userId")).toInt(&ok);
            if (!ok) {
                sendJson(res, 400, QJsonDocument(QJsonObject{{"error", "userId must be an integer"}}));
                return;
            }
        }
        sendJson(res, 200, QJsonDocument(api_.examSelections(userId)));
    } else if (req.method == "GET" && route == "corrections") {
        sendJson(res, 200, QJsonDocument(api_.corrections()));
    } else if (req.method == "POST" && route == "reset") {
        // Clears only the faults and the request log in Control; whatever api_ holds stays
        // untouched.
        control_->reset();
        sendJson(res, 200, QJsonDocument(QJsonObject{{"ok", true}}));
    } else {
        sendJson(res, 404, QJsonDocument(QJsonObject{{"error", "unknown control route"}}));
    }
}

} // namespace zuv::devserver
