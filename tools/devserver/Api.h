// The /wp-json routes: sign-in, user records and lessons.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
struct Request;
}

namespace zuv::devserver {

class Store;

struct Reply
{
    int status = 200;
    QByteArray body;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct ApiConfig
{
    QByteArray secret;
    qint64 tokenLifetime = 7 * 24 * 3600;
    QString issuer;
};

class Api
{
public:
    Api(Store &store, ApiConfig config);

    Reply handle(const httplib::Request &req);

    // For the control route: what learners chose for the exam, and the corrections received.
    QJsonArray examSelections(std::optional<int> userId);
    QJsonArray corrections();

private:
    struct Caller
    {
        int id = 0;
        QString role;
    };

    Reply signIn(const httplib::Request &req);
    // Fills caller from the bearer token, or returns the 401 to send.
    bool authenticate(const httplib::Request &req, Caller &caller, Reply &refusal);

    Reply getUser(const Caller &caller, int id);
    Reply listUsers(const Caller &caller);
    Reply updateUser(const Caller &caller, int id, const QJsonObject &body);
    Reply createUser(const Caller &caller, const QJsonObject &body);
    Reply listLessons(const Caller &caller, const httplib::Request &req);
    Reply updateLesson(const Caller &caller, int id, const QJsonObject &body);

    Store &store_;
    ApiConfig config_;
};

Reply jsonReply(int status, const QJsonObject &body);
Reply errorReply(int status, const QString &code, const QString &message);

} // namespace zuv::devserver
