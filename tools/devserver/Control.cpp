/*
 * Holds the state behind the control routes: a list of injected faults and a bounded log of recent
 * requests, both guarded by one mutex. For each ordinary request the server calls recordRequest,
 * then match, then finishRequest with the seq that recordRequest returned. The log entry is
 * written first with status and fault set to null and is completed last. Values that look secret
 * in JSON bodies, query fields and headers are replaced by "***" before they are logged. reset
 * empties both lists, while the id and seq counters keep counting.
 */
#include "Control.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <QUrlQuery>

namespace zuv::devserver {

namespace {

// Once the log holds 2000 entries, each new entry pushes out the oldest. Seq numbers in the log
// stay increasing but may not start at 1.
constexpr std::size_t kMaxLoggedRequests = 2000;
constexpr qsizetype kMaxLoggedBody = 64 * 1024;

// Any name that mentions a password, a token or a secret (refresh_token, newPassword, old_passwd,
// X-Api-Token, ...), and "jwt". Other names holding "pass" (idpassnumber1) stay readable.
bool isSecretKey(const QString &key) {
    const QString k = key.toLower();
    return k.contains("password") || k.contains("passwd") || k.contains("token") || k.contains("secret") || k == "jwt";
}

QJsonValue redactJson(const QJsonValue &v) {
    if (v.isObject()) {
        // A secret key hides its whole value, even a nested one. So {"auth":{"token":"x"}} becomes
        // {"auth":{"token":"***"}}, while {"tokens":[1]} becomes {"tokens":"***"}.
        QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            it.value() = isSecretKey(it.key()) ? QJsonValue("***") : redactJson(it.value());
        return o;
    }
    if (v.isArray()) {
        QJsonArray a = v.toArray();
        for (auto it = a.begin(); it != a.end(); ++it)
            *it = redactJson(*it);
        return a;
    }
    return v;
}

QString redactForm(const QString &form) {
    QStringList pairs = form.split('&');
    for (QString &pair : pairs) {
        const qsizetype eq = pair.indexOf('=');
        // Only the key is percent-decoded for the test, so new%5Fpassword counts as new_password,
        // and the key is kept as it was sent. A pair with no '=' or with '=' as its first
        // character is left alone.
        if (eq > 0 && isSecretKey(QUrl::fromPercentEncoding(pair.left(eq).toUtf8()))) pair = pair.left(eq) + "=***";
    }
    return pairs.join('&');
}

// A JSON object comes back re-serialised with secret values hidden. Anything else (form fields,
// a truncated JSON text, a bare array, binary data) may hold a password where no key names it, so
// it is replaced as a whole; no route takes such a body anyway.
QString redactBody(const httplib::Request &req) {
    if (req.body.empty()) return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QStringLiteral("*** (%1 bytes, not a JSON object)").arg(req.body.size());
    const QJsonObject redacted = redactJson(doc.object()).toObject();
    return QString::fromUtf8(QJsonDocument(redacted).toJson(QJsonDocument::Compact)).left(kMaxLoggedBody);
}

// The top-level keys of a JSON object body in the order the client sent them (the re-serialised
// body has them sorted), so a test can check the order of a write. Empty for any other body.
QJsonArray bodyKeys(const httplib::Request &req) {
    const QByteArray text = QByteArray::fromStdString(req.body);
    QJsonArray keys;
    // Hand scan of the raw text. depth counts the open braces and brackets outside strings.
    // keyNext is true right after the outer '{' or after a comma at depth 1, which is exactly
    // where a key must come next.
    if (!QJsonDocument::fromJson(text).isObject()) return keys;
    int depth = 0;
    bool keyNext = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Strings are skipped whole, stepping two bytes over each backslash so an escaped quote
        // does not end them. Braces and commas inside strings are never counted.
        if (c == '"') {
            qsizetype end = i + 1;
            while (end < text.size() && text[end] != '"')
                end += text[end] == '\\' ? 2 : 1;
            if (depth == 1 && keyNext) {
                // The quoted key, decoded by the JSON reader itself (escapes included).
                keys.append(QJsonDocument::fromJson("[" + text.mid(i, end - i + 1) + "]").array().at(0));
                keyNext = false;
            }
            i = end;
        } else if (c == '{' || c == '[') {
            // Only opening the outer object sets keyNext; opening a nested object or array clears
            // it. Example: {"b":1,"a":{"c":[2,3]}} gives ["b","a"], because "c" sits at depth 2
            // and the value strings come while keyNext is false.
            keyNext = ++depth == 1;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            keyNext = true;
        }
    }
    return keys;
}

QString redactHeader(const std::string &lowerName, const std::string &value) {
    if (lowerName == "authorization" || lowerName == "proxy-authorization") {
        const auto space = value.find(' ');
        // Keeps the scheme, so "Bearer abc" becomes "Bearer ***". A value with no space is hidden
        // whole.
        return space == std::string::npos ? "***" : QString::fromStdString(value.substr(0, space)) + " ***";
    }
    if (lowerName == "cookie" || isSecretKey(QString::fromStdString(lowerName))) return "***";
    return QString::fromStdString(value);
}

const char *actionName(Fault::Action a) {
    switch (a) {
    case Fault::Action::Respond: return "respond";
    case Fault::Action::Drop: return "drop";
    case Fault::Action::Garbage: return "garbage";
    case Fault::Action::Delay: return "delay";
    }
    // Reached only for a value outside the four enumerators.
    return "respond";
}

// Reads an optional non-negative integer; false when present but not one.
bool readCount(const QJsonObject &o, const char *key, int &out, int minimum) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return true;
    // JSON numbers arrive as doubles. A value counts only if it converts to an int of the same
    // value, so 2.5, true or an out-of-range number fails. minimum lets times accept -1.
    if (!v.isDouble() || v.toDouble() != static_cast<double>(v.toInt()) || v.toInt() < minimum) return false;
    out = v.toInt();
    return true;
}

} // namespace

std::string redactQuery(const std::string &query) { return redactForm(QString::fromStdString(query)).toStdString(); }

QJsonObject Fault::toJson() const {
    // Serialises the fault in the form addFault reads: an empty method shows as "*" and a prefix
    // path gets its '*' back. matched and fired expose the counters that match keeps.
    QJsonObject o{{"id", id},
                  {"method", method.empty() ? QString("*") : QString::fromStdString(method)},
                  {"path", QString::fromStdString(path) + (prefix ? "*" : "")},
                  {"skip", skip},
                  {"times", times},
                  {"action", actionName(action)},
                  {"delayMs", delayMs},
                  {"matched", matched},
                  {"fired", fired}};
    if (action == Action::Respond) {
        o.insert("status", status);
        o.insert("contentType", QString::fromStdString(contentType));
        o.insert("body", QString::fromStdString(body));
    }
    return o;
}

int Control::addFault(const QJsonObject &d, QString &error) {
    Fault f;
    const QJsonValue path = d.value("path");
    if (!path.isString() || !path.toString().startsWith('/')) {
        error = "path must be a string starting with '/'";
        return 0;
    }
    f.path = path.toString().toStdString();
    if (f.path.back() == '*') {
        f.prefix = true;
        f.path.pop_back();
    }
    const QJsonValue method = d.value("method");
    if (!method.isUndefined() && !method.isString()) {
        error = "method must be a string";
        return 0;
    }
    // An absent method or "*" leaves method empty, meaning any method. Other values are
    // upper-cased, so "post" is stored as "POST".
    if (method.isString() && method.toString() != "*") f.method = method.toString().toUpper().toStdString();
    // times may be -1 but not 0, since 0 would never fire. If absent, skip stays 0 and times stays
    // 1.
    if (!readCount(d, "skip", f.skip, 0) || !readCount(d, "times", f.times, -1) || f.times == 0) {
        error = "skip must be >= 0 and times >= 1 (or -1 for always)";
        return 0;
    }
    if (!readCount(d, "delayMs", f.delayMs, 0)) {
        error = "delayMs must be >= 0";
        return 0;
    }
    // Too large a delay is clamped, not refused: 60000 is kept as 30000. The delay also runs
    // before drop, garbage and respond faults.
    f.delayMs = std::min(f.delayMs, kMaxDelayMs);

    const QString action = d.value("action").toString();
    if (action == "drop") {
        f.action = Fault::Action::Drop;
    } else if (action == "garbage") {
        f.action = Fault::Action::Garbage;
    } else if (action == "delay" || (action.isEmpty() && !d.contains("status"))) {
        f.action = Fault::Action::Delay;
        if (f.delayMs == 0) {
            error = "give status, an action or delayMs";
            return 0;
        }
    } else if (action.isEmpty() || action == "respond") {
        f.action = Fault::Action::Respond;
        // status stays 0 when absent, so the == 0 test rejects a Respond fault without one, and
        // the minimum of 100 rejects 1-99.
        if (!readCount(d, "status", f.status, 100) || f.status > 599 || f.status == 0) {
            error = "status must be an integer from 100 to 599";
            return 0;
        }
        const QJsonValue type = d.value("contentType");
        const QJsonValue body = d.value("body");
        if ((!type.isUndefined() && !type.isString()) || (!body.isUndefined() && !body.isString())) {
            error = "contentType and body must be strings";
            return 0;
        }
        f.contentType = type.isString() ? type.toString().toStdString() : "application/json; charset=UTF-8";
        f.body = body.toString().toStdString();
    } else {
        error = "action must be respond, drop, garbage or delay";
        return 0;
    }

    // Only insertion takes the lock. Ids start at 1, so a return of 0 can signal failure.
    std::lock_guard lock(mutex_);
    f.id = nextFaultId_++;
    faults_.push_back(f);
    return f.id;
}

std::optional<Fault> Control::match(const std::string &method, const std::string &path) {
    std::lock_guard lock(mutex_);
    std::optional<Fault> due;
    // Every fault whose method and path match counts the request, even after one fault is due, so
    // the skip counts of later faults stay true. A fault fires once matched exceeds skip and while
    // fired is below times. Example: skip 2 with times 1 fires on the third matching request only.
    // The first due fault in insertion order wins and is returned as a copy.
    for (Fault &f : faults_) {
        if (!f.method.empty() && f.method != method) continue;
        if (f.prefix ? path.compare(0, f.path.size(), f.path) != 0 : path != f.path) continue;
        ++f.matched;
        if (due || f.matched <= f.skip || (f.times >= 0 && f.fired >= f.times)) continue;
        ++f.fired;
        due = f;
    }
    return due;
}

QJsonArray Control::faults() const {
    std::lock_guard lock(mutex_);
    QJsonArray all;
    for (const Fault &f : faults_)
        all.append(f.toJson());
    return all;
}

int Control::recordRequest(const httplib::Request &req, const std::string &query) {
    QJsonObject headers;
    for (const auto &[name, value] : req.headers) {
        // Names are lower-cased so that differently-cased copies of a header share one key, and
        // repeated headers are joined with ", ".
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const QString key = QString::fromStdString(lower);
        const QString redacted = redactHeader(lower, value);
        headers.insert(key, headers.contains(key) ? headers.value(key).toString() + ", " + redacted : redacted);
    }
    QJsonObject entry{{"method", QString::fromStdString(req.method)},
                      {"path", QString::fromStdString(req.path)},
                      {"query", QString::fromStdString(redactQuery(query))},
                      {"headers", headers},
                      {"body", redactBody(req)},
                      {"bodyKeys", bodyKeys(req)},
                      {"status", QJsonValue::Null},
                      {"fault", QJsonValue::Null}};

    // The entry is built before locking. Taking seq and pushing under one lock keeps seq order
    // equal to log order.
    std::lock_guard lock(mutex_);
    const int seq = nextSeq_++;
    entry.insert("seq", seq);
    requests_.push_back({seq, entry});
    if (requests_.size() > kMaxLoggedRequests) requests_.pop_front();
    return seq;
}

void Control::finishRequest(int seq, int status, const char *fault) {
    std::lock_guard lock(mutex_);
    // Searches from the newest entry. If the entry was already evicted, nothing happens.
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
        if (it->seq != seq) continue;
        // serve sets status 0 after a drop or garbage fault, and it is stored as null.
        it->json.insert("status", status > 0 ? QJsonValue(status) : QJsonValue::Null);
        it->json.insert("fault", fault ? QJsonValue(fault) : QJsonValue::Null);
        return;
    }
}

QJsonArray Control::requests() const {
    std::lock_guard lock(mutex_);
    QJsonArray all;
    for (const Entry &e : requests_)
        all.append(e.json);
    return all;
}

// The counters are not reset, so fault ids and seq numbers stay unique across resets.
void Control::reset() {
    std::lock_guard lock(mutex_);
    faults_.clear();
    requests_.clear();
}

} // namespace zuv::devserver
