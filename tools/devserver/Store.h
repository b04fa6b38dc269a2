// The SQLite file behind zuv1-devserver: users and lessons, seeded with the demo data when new.
#pragma once

#include "Crypto.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <SQLiteCpp/Database.h>

#include <mutex>
#include <optional>
#include <string>

namespace zuv::devserver {

inline constexpr const char *kDatabaseFileName = "devserver.sqlite";

struct Login
{
    int id = 0;
    QString username;
    QByteArray passwordHash;
    QJsonObject record;
};

struct LessonQuery
{
    std::optional<QString> grade;
    std::optional<QString> language;
    qint64 updatedAfter = 0;
    int perPage = 100;
    int page = 1;
};

struct LessonPage
{
    qint64 total = 0;
    QJsonArray lessons;
};

// Outcome of a write: the written object, or why nothing was written.
struct WriteResult
{
    enum class Status { Ok, NotFound, Invalid, DuplicateLogin, DuplicateEmail };
    Status status = Status::Ok;
    QString message;
    QJsonObject object;
};

struct NewUser
{
    QString username;
    QByteArray password;
    QString email;
    QString firstName;
    QString lastName;
    QString nickname;
    QString role;
};

// All access goes through one mutex: the HTTP server calls in from several threads and the data
// is small, so there is nothing to gain from finer locking.
class Store
{
public:
    // Opens the file, creating and seeding it first when it does not exist yet.
    explicit Store(const std::string &path);

    // True when the file was created (and seeded) by this instance.
    bool seeded() const { return seeded_; }

    std::optional<Login> findLogin(const QString &username);
    std::optional<QString> roleOf(int userId);
    std::optional<QJsonObject> user(int userId);
    QJsonArray users();
    WriteResult updateUser(int userId, const QJsonObject &fields);
    WriteResult createUser(const NewUser &user);

    LessonPage lessons(const LessonQuery &query);
    std::optional<QJsonObject> lesson(int lessonId);
    // A correction of the shared lesson by editorId. Writes the lesson keys it may (see the
    // README), gives the lesson a change time above every other lesson's and records what was
    // sent: the keys that belong to the server ("updated", "syncfilterdate", "modified_gmt", ...)
    // are kept as sent in the record, never applied.
    WriteResult updateLesson(int lessonId, const QJsonObject &fields, qint64 now, int editorId = 0);
    QJsonArray corrections();

    // One person's exam choice of one lesson: the exam fields as sent (null and other keys
    // left out), replacing that person's earlier record of the lesson. The lesson is not touched.
    WriteResult recordExamSelection(int userId, int lessonId, const QJsonObject &fields, qint64 now);
    // Every record, by user id and lesson id; only one user's when userId is given.
    QJsonArray examSelections(std::optional<int> userId);

    // The PBKDF2 rounds of the hashes this store writes from now on (a new user, a changed password);
    // a stored hash keeps its own. Only the fuzz target lowers it, so that its inputs stay quick.
    void setPasswordIterations(int iterations) { passwordIterations_ = iterations; }

    static QString loginKey(const QString &username) { return username.trimmed().toLower(); }
    static bool isKnownRole(const QString &role);

private:
    static SQLite::Database openOrCreate(const std::string &path, bool &seeded);
    std::optional<QJsonObject> userLocked(int userId);
    std::optional<QJsonObject> lessonLocked(int lessonId);

    bool seeded_ = false;
    int passwordIterations_ = kPasswordIterations;
    std::mutex mutex_;
    SQLite::Database db_;
};

} // namespace zuv::devserver
