/*
 * Answers the development server's /wp-json requests by imitating WordPress REST replies, with the
 * Store as the only shared state. handle() picks the route from method and path. It then checks
 * the bearer token and parses the JSON body of write routes, and hands the caller and the body to
 * one handler. Sign-in is the one route served without a token; it issues the token that
 * authenticate() later checks. Each handler checks the caller's role itself and turns the Store's
 * WriteResult or data into a Reply: status, compact JSON body and any extra headers.
 */
#include "Api.h"

#include "Crypto.h"
#include "Store.h"

#include <httplib.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <optional>
#include <string_view>

namespace zuv::devserver {

namespace {

// Strips one trailing slash but keeps a lone "/": "/wp-json/wp/v2/users/" becomes
// "/wp-json/wp/v2/users", and "/a//" only becomes "/a/".
std::string_view withoutTrailingSlash(std::string_view path) {
    if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

// Exact match after the one-slash strip; no prefix or case folding.
bool isRoute(std::string_view path, std::string_view route) { return withoutTrailingSlash(path) == route; }

// "<collection>/<id>" with a decimal id of up to nine digits.
std::optional<int> itemRoute(std::string_view path, std::string_view collection) {
    // Requires at least one character after "<collection>/". "…/users/" is stripped to the
    // collection itself and fails here, then matches the collection route in handle().
    path = withoutTrailingSlash(path);
    if (path.size() <= collection.size() + 1 || path.substr(0, collection.size()) != collection ||
        path[collection.size()] != '/')
        return std::nullopt;
    const std::string_view digits = path.substr(collection.size() + 1);
    // Digits only, so there is no sign and an id can't be negative. The nine-digit cap keeps stoi
    // below 1,000,000,000, which fits an int, so it can't throw. Leading zeros pass: "…/users/007"
    // gives 7, and "…/users/0" gives 0.
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(std::string(digits));
}

// Route paths matched by handle(); users and lessons serve both a collection and
// "<collection>/<id>" items.
constexpr std::string_view kTokenRoute = "/wp-json/jwt-auth/v1/token";
constexpr std::string_view kUsersRoute = "/wp-json/quelto/v1/users";
constexpr std::string_view kWpUsersRoute = "/wp-json/wp/v2/users";
constexpr std::string_view kLessonsRoute = "/wp-json/zuvlessons/v1/zuvlessons";

Reply forbidden() { return errorReply(403, "rest_forbidden", "Sorry, you are not allowed to do that."); }

// Example: invalidParam("page", why) gives 400 {"code":"rest_invalid_param","message":"Invalid
// parameter(s): page","data":{"status":400,"params":{"page":why}}}.
Reply invalidParam(const QString &param, const QString &why) {
    QJsonObject data{{"status", 400}, {"params", QJsonObject{{param, why}}}};
    return jsonReply(400,
                     {{"code", "rest_invalid_param"}, {"message", "Invalid parameter(s): " + param}, {"data", data}});
}

// WordPress-style failure of the token route; the JWT plugin adds success and statusCode.
Reply signInError(int status, const QString &code, const QString &message) {
    return jsonReply(status, {{"success", false},
                              {"statusCode", status},
                              {"code", code},
                              {"message", message},
                              {"data", QJsonObject{{"status", status}}}});
}

// An empty body counts as an empty object, so a write with no body reaches its handler; createUser
// then reports missing username and password. Arrays, scalars and malformed JSON return false,
// which handle() turns into 400 rest_invalid_json.
bool parseJsonObject(const std::string &body, QJsonObject &out) {
    if (body.empty()) {
        out = {};
        return true;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
    out = doc.object();
    return true;
}

// An absent key and a non-string value both give a null QString, so {"password": 5} reads as no
// password. createUser type-checks fields before relying on this.
QString stringField(const QJsonObject &o, const char *key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// Optional integer query parameter; false when present but not an integer in [min, max].
bool intParam(const httplib::Request &req, const char *name, qint64 &value, qint64 min, qint64 max) {
    // An absent parameter leaves value at the caller's default and counts as valid.
    if (!req.has_param(name)) return true;
    bool ok = false;
    // Surrounding blanks are trimmed, so " 5 " is 5, but "5x", "" and "0" against min 1 all fail.
    const qint64 n = QString::fromStdString(req.get_param_value(name)).trimmed().toLongLong(&ok);
    if (!ok || n < min || n > max) return false;
    value = n;
    return true;
}

// Lowercases the name and turns every character other than a letter, digit, '_' or '-' into '-',
// keeping the length: "Ada Lee.K" becomes "ada-lee-k" and "a  b" becomes "a--b".
QString niceName(const QString &username) {
    QString nice;
    for (const QChar c : username.toLower())
        nice += c.isLetterOrNumber() || c == '_' || c == '-' ? c : QChar('-');
    return nice;
}

} // namespace

// Serialises compactly and adds no headers; handlers append headers to the returned Reply.
Reply jsonReply(int status, const QJsonObject &body) {
    return {status, QJsonDocument(body).toJson(QJsonDocument::Compact), {}};
}

Reply errorReply(int status, const QString &code, const QString &message) {
    return jsonReply(status, {{"code", code}, {"message", message}, {"data", QJsonObject{{"status", status}}}});
}

// Store is held by reference and must outlive the Api.
Api::Api(Store &store, ApiConfig config) : store_(store), config_(std::move(config)) {}

Reply Api::handle(const httplib::Request &req) {
    const std::string &path = req.path;
    const std::string &method = req.method;

    // Sign-in is matched before routing and authentication, so it needs no token. Any other method
    // on the token path falls through to 404.
    if (method == "POST" && isRoute(path, kTokenRoute)) return signIn(req);

    enum class Route { None, User, Users, UpdateUser, CreateUser, Lessons, UpdateLesson };
    Route route = Route::None;
    int id = 0;
    // Item paths are tried before collection paths. A matching item path with an unsupported
    // method, such as DELETE on "…/users/5", becomes Route::None and gets 404.
    if (const std::optional<int> userId = itemRoute(path, kUsersRoute)) {
        id = *userId;
        route = method == "GET" ? Route::User : method == "POST" ? Route::UpdateUser : Route::None;
    } else if (const std::optional<int> lessonId = itemRoute(path, kLessonsRoute)) {
        id = *lessonId;
        route = method == "PUT" ? Route::UpdateLesson : Route::None;
    } else if (method == "GET" && isRoute(path, kUsersRoute)) {
        route = Route::Users;
    } else if (method == "POST" && isRoute(path, kWpUsersRoute)) {
        route = Route::CreateUser;
    } else if (method == "GET" && isRoute(path, kLessonsRoute)) {
        route = Route::Lessons;
    }
    // Unknown routes get 404 before the token is looked at, so a request with no token still sees
    // 404, not 401.
    if (route == Route::None)
        return errorReply(404, "rest_no_route", "No route was found matching the URL and request method.");

    Caller caller;
    Reply refusal;
    // Authentication comes before body parsing, so a bad token gives 401 even when the JSON is
    // also malformed.
    if (!authenticate(req, caller, refusal)) return refusal;

    QJsonObject body;
    // Only write routes parse the body; a GET body is ignored.
    if ((route == Route::UpdateUser || route == Route::CreateUser || route == Route::UpdateLesson) &&
        !parseJsonObject(req.body, body))
        return errorReply(400, "rest_invalid_json", "Invalid JSON body passed.");

    switch (route) {
    case Route::User: return getUser(caller, id);
    case Route::Users: return listUsers(caller);
    case Route::UpdateUser: return updateUser(caller, id, body);
    case Route::CreateUser: return createUser(caller, body);
    case Route::Lessons: return listLessons(caller, req);
    case Route::UpdateLesson: return updateLesson(caller, id, body);
    case Route::None: break;
    }
    // Reached only through Route::None, which already returned above.
    return errorReply(404, "rest_no_route", "No route was found matching the URL and request method.");
}

Reply Api::signIn(const httplib::Request &req) {
    QString username, password;
    QJsonObject body;
    // JSON is what the client sends; form fields (and query parameters) work as in WordPress.
    if (parseJsonObject(req.body, body) && !req.body.empty()) {
        username = stringField(body, "username");
        password = stringField(body, "password");
    } else {
        username = QString::fromStdString(req.get_param_value("username"));
        password = QString::fromStdString(req.get_param_value("password"));
    }
    // Only the emptiness test and the message trim the username; findLogin receives it as sent.
    if (username.trimmed().isEmpty())
        return signInError(400, "[jwt_auth] empty_username", "<strong>Error:</strong> The username field is empty.");
    // The password is not trimmed, so " " passes this check and goes on to verifyPassword.
    if (password.isEmpty())
        return signInError(400, "[jwt_auth] empty_password", "<strong>Error:</strong> The password field is empty.");

    // The name is escaped because it is placed inside the HTML of the error message.
    const QString shown = username.trimmed().toHtmlEscaped();
    const std::optional<Login> login = store_.findLogin(username);
    if (!login)
        return signInError(403, "[jwt_auth] invalid_username",
                           "<strong>Error:</strong> The username <strong>" + shown +
                               "</strong> is not registered on this site. If you are unsure of "
                               "your username, try your email address instead.");
    if (!verifyPassword(password.toUtf8(), login->passwordHash))
        return signInError(403, "[jwt_auth] incorrect_password",
                           "<strong>Error:</strong> The password you entered for the username "
                           "<strong>" +
                               shown + "</strong> is incorrect.");

    const QJsonObject &r = login->record;
    const QString role = r.value("role").toString();
    // iat and nbf are both now, and exp is now plus tokenLifetime (604800 s by default).
    // data.user.id is the field authenticate() reads back.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QJsonObject payload{{"iss", config_.issuer},
                              {"iat", now},
                              {"nbf", now},
                              {"exp", now + config_.tokenLifetime},
                              {"data", QJsonObject{{"user", QJsonObject{{"id", login->id}, {"role", role}}}}}};
    const QString first = r.value("first_name").toString();
    const QString last = r.value("last_name").toString();
    // "Ada" with an empty last name gives "Ada". With both empty the display name is "", and the
    // login name is used instead.
    const QString display = (first + ' ' + last).trimmed();
    const QJsonObject data{{"token", QString::fromLatin1(signJwt(payload, config_.secret))},
                           {"id", login->id},
                           {"user_email", r.value("email").toString()},
                           {"user_nicename", niceName(login->username)},
                           {"first_name", first},
                           {"last_name", last},
                           {"user_display_name", display.isEmpty() ? login->username : display},
                           {"role", role}};
    return jsonReply(200, {{"success", true},
                           {"statusCode", 200},
                           {"code", "jwt_auth_valid_credential"},
                           {"message", "Credential is valid"},
                           {"data", data}});
}

bool Api::authenticate(const httplib::Request &req, Caller &caller, Reply &refusal) {
    auto refuse = [&](const QString &message) {
        refusal = errorReply(401, "jwt_auth_invalid_token", message);
        return false;
    };
    const QByteArray header = QByteArray::fromStdString(req.get_header_value("Authorization")).trimmed();
    if (header.isEmpty()) return refuse("Authorization header not found.");
    // The scheme is compared case-insensitively, so "Bearer", "bearer" and "BEARER" all pass.
    // Because the header was trimmed, a bare "Bearer" has no space and is malformed. mid(7) skips
    // the seven characters of "bearer ".
    if (!header.toLower().startsWith("bearer ")) return refuse("Authorization header malformed.");
    const QByteArray token = header.mid(7).trimmed();

    // Checked against the current time; each failing JwtStatus maps to its own fixed 401 message.
    const JwtCheck check = verifyJwt(token, config_.secret, QDateTime::currentSecsSinceEpoch());
    switch (check.status) {
    case JwtStatus::Valid: break;
    case JwtStatus::Malformed: return refuse("Wrong number of segments");
    case JwtStatus::BadAlgorithm: return refuse("Algorithm not allowed");
    case JwtStatus::BadSignature: return refuse("Signature verification failed");
    case JwtStatus::Expired: return refuse("Expired token");
    case JwtStatus::NotYetValid: return refuse("Cannot handle token prior to its nbf");
    }
    const QJsonValue id = check.payload.value("data").toObject().value("user").toObject().value("id");
    // The id must be a JSON number and positive; a string id or 0 is refused.
    if (!id.isDouble() || id.toInt() <= 0) return refuse("User ID not found in the token");
    // The role comes from the store, not the token, so locking an account takes effect at once.
    const std::optional<QString> role = store_.roleOf(id.toInt());
    // An id missing from the store gets the same 401 as one missing from the token.
    if (!role) return refuse("User ID not found in the token");
    caller = {id.toInt(), *role};
    return true;
}

Reply Api::getUser(const Caller &caller, int id) {
    // Anyone, including a um_closed account, may read their own record, and only um_admin may read
    // others'. The check runs before the lookup, so a non-admin asking about another id gets 403
    // whether or not that id exists.
    if (caller.id != id && caller.role != "um_admin") return forbidden();
    const std::optional<QJsonObject> record = store_.user(id);
    if (!record) return errorReply(404, "rest_user_invalid_id", "Invalid user ID.");
    return jsonReply(200, *record);
}

Reply Api::listUsers(const Caller &caller) {
    if (caller.role != "um_admin") return forbidden();
    // The store's array is sent as the whole body, not wrapped in an object.
    return {200, QJsonDocument(store_.users()).toJson(QJsonDocument::Compact), {}};
}

Reply Api::updateUser(const Caller &caller, int id, const QJsonObject &body) {
    if (caller.role != "um_admin") return forbidden();
    // Validation is left to the store. Any status other than Ok or NotFound becomes 400 with the
    // store's message.
    const WriteResult result = store_.updateUser(id, body);
    switch (result.status) {
    case WriteResult::Status::Ok: return jsonReply(200, result.object);
    case WriteResult::Status::NotFound: return errorReply(404, "rest_user_invalid_id", "Invalid user ID.");
    default: return errorReply(400, "rest_invalid_param", result.message);
    }
}

Reply Api::createUser(const Caller &caller, const QJsonObject &body) {
    if (caller.role != "um_admin") return forbidden();
    // A value of the wrong type refuses the whole request, as WordPress's argument schema does.
    for (const char *key : {"username", "password", "email", "first_name", "last_name", "nickname"}) {
        const QJsonValue v = body.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isString())
            return invalidParam(QLatin1String(key), QStringLiteral("%1 is not of type string.").arg(key));
    }
    // A password is taken exactly as sent: blanks belong to it, so one of blanks only is a password.
    QStringList missing;
    // The username counts as missing when it is blank after trimming, but the password only when
    // its key is absent. {"password": ""} therefore passes here and is refused below.
    if (stringField(body, "username").trimmed().isEmpty()) missing << QStringLiteral("username");
    if (!body.contains("password")) missing << QStringLiteral("password");
    // Both names can be listed together: "Missing parameter(s): username, password".
    if (!missing.isEmpty())
        return jsonReply(400,
                         {{"code", "rest_missing_callback_param"},
                          {"message", "Missing parameter(s): " + missing.join(", ")},
                          {"data", QJsonObject{{"status", 400}, {"params", QJsonArray::fromStringList(missing)}}}});
    if (stringField(body, "password").isEmpty())
        return errorReply(400, "rest_user_invalid_password", "Passwords cannot be empty.");
    // Roles default to um_user. Every element must be a string, but only the first is used:
    // ["um_admin", "x"] gives um_admin. Whether the role exists is left to the store.
    QString role = "um_user";
    const QJsonValue roles = body.value("roles");
    if (!roles.isUndefined() && !roles.isArray()) return invalidParam("roles", "roles is not of type array.");
    const QJsonArray roleList = roles.toArray();
    for (qsizetype i = 0; i < roleList.size(); ++i)
        if (!roleList[i].isString())
            return invalidParam("roles", QStringLiteral("roles[%1] is not of type string.").arg(i));
    if (!roleList.isEmpty()) role = roleList.first().toString();

    NewUser user{stringField(body, "username"),
                 stringField(body, "password").toUtf8(),
                 stringField(body, "email"),
                 stringField(body, "first_name"),
                 stringField(body, "last_name"),
                 stringField(body, "nickname"),
                 role};
    const WriteResult result = store_.createUser(user);
    switch (result.status) {
    case WriteResult::Status::Ok: break;
    case WriteResult::Status::DuplicateLogin: return errorReply(400, "existing_user_login", result.message);
    case WriteResult::Status::DuplicateEmail: return errorReply(400, "existing_user_email", result.message);
    // Every status other than Ok and the two duplicates, invalid role included, is reported as
    // rest_user_invalid_role with the store's message.
    default: return errorReply(400, "rest_user_invalid_role", result.message);
    }
    const QJsonObject &r = result.object;
    const int id = r.value("id").toInt();
    // Same fallback as sign-in: with no first or last name, name is the username.
    const QString name = (r.value("first_name").toString() + ' ' + r.value("last_name").toString()).trimmed();
    // registered_date is the time of this reply, not a value read from the stored record.
    Reply reply = jsonReply(201, {{"id", id},
                                  {"username", r.value("username")},
                                  {"name", name.isEmpty() ? r.value("username").toString() : name},
                                  {"first_name", r.value("first_name")},
                                  {"last_name", r.value("last_name")},
                                  {"email", r.value("email")},
                                  {"nickname", r.value("nickname")},
                                  {"slug", niceName(r.value("username").toString())},
                                  {"roles", QJsonArray{role}},
                                  {"registered_date", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
    reply.headers.emplace_back("Location", "/wp-json/wp/v2/users/" + std::to_string(id));
    return reply;
}

Reply Api::listLessons(const Caller &caller, const httplib::Request &req) {
    // A locked account may read nothing but its own record.
    if (caller.role == "um_closed") return forbidden();
    // These defaults apply when a parameter is absent: 100 per page, page 1 and no update filter.
    qint64 perPage = 100, page = 1, updatedAfter = 0;
    if (!intParam(req, "per_page", perPage, 1, 100))
        return invalidParam("per_page", "per_page must be between 1 (inclusive) and 100 (inclusive)");
    if (!intParam(req, "page", page, 1, 1000000))
        return invalidParam("page", "page must be greater than or equal to 1");
    if (!intParam(req, "updated_after", updatedAfter, 0, 9000000000000000LL))
        return invalidParam("updated_after", "updated_after is not of type integer.");

    LessonQuery query;
    // The ranges checked above keep perPage and page within int.
    query.perPage = static_cast<int>(perPage);
    query.page = static_cast<int>(page);
    query.updatedAfter = updatedAfter;
    // A present but empty parameter still sets its filter, to an empty string.
    if (req.has_param("studentgrade")) query.grade = QString::fromStdString(req.get_param_value("studentgrade"));
    if (req.has_param("preferredlanguage"))
        query.language = QString::fromStdString(req.get_param_value("preferredlanguage"));

    LessonPage result = store_.lessons(query);
    // QJsonArray holds values, so the first lesson is copied, changed and put back. An empty page
    // carries no total_count, but the headers still report the total.
    if (!result.lessons.isEmpty()) {
        QJsonObject first = result.lessons.first().toObject();
        first.insert("total_count", result.total);
        result.lessons.replace(0, first);
    }
    Reply reply = jsonReply(200, {{"data", result.lessons}});
    reply.headers.emplace_back("X-WP-Total", std::to_string(result.total));
    // Ceiling division: a total of 250 at 100 per page gives (250 + 99) / 100 = 3 pages, and a
    // total of 0 gives 0.
    reply.headers.emplace_back("X-WP-TotalPages", std::to_string((result.total + perPage - 1) / perPage));
    return reply;
}

Reply Api::updateLesson(const Caller &caller, int id, const QJsonObject &body) {
    // Every other role, um_closed included, is refused before the body or lesson is looked at.
    if (caller.role != "um_user" && caller.role != "um_admin") return forbidden();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    WriteResult result;
    // Only the exact string "exam" selects the per-person path; a missing or non-string pagetype
    // edits the lesson.
    if (body.value("pagetype") == QJsonValue("exam")) {
        // An exam upload is the caller's own choice of a question: kept per person, while the
        // shared lesson, which every learner downloads, stays as it is.
        result = store_.recordExamSelection(caller.id, id, body, now);
    } else {
        // Anything else changes the lesson for every learner: administrators only. An unknown
        // lesson is still a 404, as a learner may read every lesson id anyway.
        if (caller.role != "um_admin") {
            // A non-admin sees 404 for an unknown id and 403 for a known one, in that order.
            if (!store_.lesson(id)) return errorReply(404, "rest_lesson_invalid_id", "Invalid lesson ID.");
            return errorReply(403, "rest_cannot_edit", "Sorry, you are not allowed to edit this lesson.");
        }
        // The caller's id goes to the store along with the change.
        result = store_.updateLesson(id, body, now, caller.id);
    }
    switch (result.status) {
    case WriteResult::Status::Ok: return jsonReply(200, result.object);
    case WriteResult::Status::NotFound: return errorReply(404, "rest_lesson_invalid_id", "Invalid lesson ID.");
    default: return errorReply(400, "rest_invalid_param", result.message);
    }
}

// userId is passed through unchanged; the store decides what an empty optional selects.
QJsonArray Api::examSelections(std::optional<int> userId) { return store_.examSelections(userId); }

QJsonArray Api::corrections() { return store_.corrections(); }

} // namespace zuv::devserver
