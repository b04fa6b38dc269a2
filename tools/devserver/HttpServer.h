// HTTP front of zuv1-devserver: request log, fault injection, /__control and the API.
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

namespace zuv::devserver {

class Api;
class Control;

class HttpServer
{
public:
    // control may be null: then no /__control route exists and no fault can be injected.
    HttpServer(Api &api, Control *control);

    // Binds host:port (port 0 picks a free one); returns the bound port or -1.
    int bind(const std::string &host, int port);
    // Serves until stop(); false when the server could not run.
    bool run();
    // Safe from any thread; returns once the listener is closed and open connections are cut.
    void stop();

private:
    void handle(const httplib::Request &req, httplib::Response &res);
    void handleControl(const httplib::Request &req, httplib::Response &res);
    // Waits up to ms, less when stop() comes first.
    void pause(int ms);

    Api &api_;
    Control *control_;
    httplib::Server server_;
    int port_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> finished_{false};
    std::mutex pauseMutex_;
    std::condition_variable pauseWake_;
};

} // namespace zuv::devserver
