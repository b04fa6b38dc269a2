// Fault injection and the request log behind the /__control routes.
#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
struct Request;
}

namespace zuv::devserver {

struct Fault
{
    enum class Action { Respond, Drop, Garbage, Delay };

    int id = 0;
    std::string method; // empty: any method
    std::string path;   // without a trailing '*'
    bool prefix = false;
    int skip = 0;
    int times = 1;      // -1: every match after skip
    Action action = Action::Respond;
    int status = 0;
    std::string contentType;
    std::string body;
    int delayMs = 0;
    int matched = 0;
    int fired = 0;

    QJsonObject toJson() const;
};

inline constexpr int kMaxDelayMs = 30000;

class Control
{
public:
    // Adds a fault described as in the README; returns its id, or sets error and returns 0.
    int addFault(const QJsonObject &description, QString &error);
    // Counts the request against every fault it matches and returns the first one due to fire.
    std::optional<Fault> match(const std::string &method, const std::string &path);
    QJsonArray faults() const;

    int recordRequest(const httplib::Request &req, const std::string &query);
    void finishRequest(int seq, int status, const char *fault);
    QJsonArray requests() const;

    void reset();

private:
    struct Entry
    {
        int seq;
        QJsonObject json;
    };

    mutable std::mutex mutex_;
    std::vector<Fault> faults_;
    std::deque<Entry> requests_;
    int nextFaultId_ = 1;
    int nextSeq_ = 1;
};

// Query text with the values of password- and token-like parameters replaced by "***".
std::string redactQuery(const std::string &query);

} // namespace zuv::devserver
