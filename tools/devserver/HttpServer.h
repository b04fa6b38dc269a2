// HTTP front of zuv1-devserver: request log, fault injection, /__control and the API.
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

namespace zuv::devserver {

class Api;
class Control;

// 127.0.0.0/8, ::1 and ::ffff:127.0.0.0/104, without brackets.
bool isLoopbackAddress(const std::string &host);
// A Host header naming this machine by a loopback address or "localhost", with or without a port.
bool isLoopbackHostHeader(const std::string &host);

// Largest request body taken; a longer one is answered 413 without being read into memory.
inline constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

class HttpServer {
public:
    // control may be null: then no /__control route exists and no fault can be injected.
    // Otherwise every control request must carry controlToken and name a loopback host.
    HttpServer(Api &api, Control *control, std::string controlToken = {});

    // Binds host:port (port 0 picks a free one); returns the bound port or -1.
    int bind(const std::string &host, int port);
    // Serves until stop(); false when the server could not run.
    bool run();
    // Safe from any thread; returns once the listener is closed and open connections are cut.
    void stop();
    // Reads one request from stream and writes its answer there, as for a connection closed after
    // it (how the fuzzer feeds requests, without sockets); false when nothing could be answered.
    bool serveStream(httplib::Stream &stream);

private:
    void handle(const httplib::Request &req, httplib::Response &res);
    void serve(const httplib::Request &req, httplib::Response &res, const char *&faultName);
    void handleControl(const httplib::Request &req, httplib::Response &res);
    bool controlAllowed(const httplib::Request &req, httplib::Response &res) const;
    // Waits up to ms, less when stop() comes first.
    void pause(int ms);

    Api &api_;
    Control *control_;
    std::string controlToken_;
    // httplib's server with its entry for one request read from a stream opened.
    class StreamServer : public httplib::Server {
    public:
        bool serveOne(httplib::Stream &stream) {
            bool closed = false;
            return process_request(stream, true, closed, nullptr);
        }
    };

    StreamServer server_;
    int port_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> finished_{false};
    std::mutex pauseMutex_;
    std::condition_variable pauseWake_;
};

} // namespace zuv::devserver
