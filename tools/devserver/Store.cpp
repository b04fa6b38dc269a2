/*
 * Keeps users, lessons, lesson corrections and exam selections in one SQLite file, and turns rows
 * into the JSON objects the server answers with. openOrCreate builds and seeds a new file under a
 * side name and then moves it into place. It adds the two record tables on every open. Each public
 * method takes mutex_ before it touches db_, and the Locked helpers expect that lock to be held
 * already, since a std::mutex cannot be taken twice by one thread. updateUser, updateLesson and
 * recordExamSelection check all input before locking, so bad input returns Invalid without
 * touching the file.
 */
#include "Store.h"

#include "Crypto.h"
#include "DemoAccounts.h"
#include "OwnerOnlyFile.h"
#include "Schema.h"
#include "Seeder.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace zuv::devserver {

namespace {

std::string utf8(const QString &s) { return s.toStdString(); }

QString text(const SQLite::Column &c) { return QString::fromUtf8(c.getText()); }

// Keeps SQL NULL apart from empty text, so a profile field that was never set reads back as JSON
// null rather than "".
QJsonValue textOrNull(const SQLite::Column &c) {
    return c.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text(c));
}

// Double quotes make the name an SQL identifier. Every caller passes a name from the schema lists,
// or a key already matched against one.
std::string quoted(const char *name) { return std::string("\"") + name + "\""; }

// This column order is what userRecord reads back by position: id at 0, username at 1, then
// kUserFields from 2.
std::string userColumns() {
    std::string cols = "id, username";
    for (const char *f : kUserFields)
        cols += ", " + quoted(f);
    return cols;
}

// Same order as kLessonColumns, id included, which lessonObject relies on when it reads columns by
// position.
std::string lessonColumns() {
    std::string cols;
    for (const Column &c : kLessonColumns)
        cols += (cols.empty() ? "" : ", ") + quoted(c.name);
    return cols;
}

// Runs once, inside the seeding transaction of a new file. login_key is UNIQUE, so two usernames
// that differ only in case or surrounding spaces cannot both exist.
void createSchema(SQLite::Database &db) {
    std::string users = "CREATE TABLE users (id INTEGER PRIMARY KEY, username TEXT NOT NULL, "
                        "login_key TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL, "
                        "registered INTEGER NOT NULL";
    for (const char *f : kUserFields)
        users += ", " + quoted(f) + " TEXT";
    db.exec(users + ")");

    std::string lessons = "CREATE TABLE lessons (";
    for (const Column &c : kLessonColumns) {
        lessons += quoted(c.name);
        if (std::string_view(c.name) == "id")
            lessons += " INTEGER PRIMARY KEY, ";
        else
            lessons += c.kind == ColumnKind::Int ? " INTEGER NOT NULL, " : " TEXT NOT NULL, ";
    }
    // Drops the trailing ", " left by the last column; this assumes kLessonColumns is not empty.
    lessons.resize(lessons.size() - 2);
    db.exec(lessons + ")");
    // Matches the filter and the ORDER BY updated, id of lessons(), so a page filtered by grade
    // and language is read from the index in order.
    db.exec("CREATE INDEX lessons_by_group ON lessons "
            "(studentgrade, preferredlanguage, updated, id)");
    // Serves the same paging when no grade or language is given.
    db.exec("CREATE INDEX lessons_by_updated ON lessons (updated, id)");
}

// Binds a JSON value: strings as text, numbers as integers, null as NULL.
void bindValue(SQLite::Statement &st, int index, const QJsonValue &v) {
    // A number that is not whole is truncated: 2.7 binds as 2, because toInteger falls back to the
    // cast value. Booleans bind as 1 or 0. Null, undefined, arrays and objects bind NULL.
    if (v.isString())
        st.bind(index, utf8(v.toString()));
    else if (v.isDouble())
        st.bind(index, static_cast<int64_t>(v.toInteger(static_cast<qint64>(v.toDouble()))));
    else if (v.isBool())
        st.bind(index, v.toBool() ? 1 : 0);
    else
        st.bind(index);
}

// Writes one user row. Each kUserFields entry missing from fields binds NULL, because value()
// gives undefined for it.
int insertUser(SQLite::Database &db, int id, const QString &username, const QByteArray &passwordHash,
               const QJsonObject &fields, qint64 registered) {
    std::string sql = "INSERT INTO users (id, username, login_key, password_hash, registered";
    std::string params = "?, ?, ?, ?, ?";
    for (const char *f : kUserFields) {
        sql += ", " + quoted(f);
        params += ", ?";
    }
    SQLite::Statement st(db, sql + ") VALUES (" + params + ")");
    // With id 0 the first parameter stays unbound, which SQLite treats as NULL, so the INTEGER
    // PRIMARY KEY takes the next rowid. In both cases the returned id comes from
    // getLastInsertRowid.
    if (id > 0) st.bind(1, id);
    st.bind(2, utf8(username));
    // The login key is derived here, so the uniqueness that findLogin and createUser depend on
    // always follows Store::loginKey.
    st.bind(3, utf8(Store::loginKey(username)));
    st.bind(4, passwordHash.toStdString());
    st.bind(5, static_cast<int64_t>(registered));
    int index = 6;
    for (const char *f : kUserFields)
        bindValue(st, index++, fields.value(QLatin1String(f)));
    st.exec();
    return static_cast<int>(db.getLastInsertRowid());
}

// Runs in the transaction of a new file. Each demo user gets a separate hash of the shared demo
// password at the default iteration count, and each is registered at kUpdatedBase.
void seed(SQLite::Database &db) {
    const QByteArray password(demo::kPassword);
    for (const SeedUser &u : demoUsers())
        insertUser(db, u.id, u.username, hashPassword(password), u.fields, kUpdatedBase);

    std::string sql = "INSERT INTO lessons (";
    std::string params;
    // Column 0 is id and is skipped, so parameter i binds column i. SQLite then hands out ids 1,
    // 2, 3 in the order in which forEachDemoLesson calls the sink.
    for (std::size_t i = 1; i < kLessonColumns.size(); ++i) {
        sql += (i > 1 ? ", " : "") + quoted(kLessonColumns[i].name);
        params += i > 1 ? ", ?" : "?";
    }
    SQLite::Statement st(db, sql + ") VALUES (" + params + ")");
    // One prepared statement serves every lesson. bindNoCopy relies on exec running while the
    // row's strings are still alive, and reset readies the statement for the next row.
    forEachDemoLesson([&](const LessonRow &row) {
        for (std::size_t i = 1; i < kLessonColumns.size(); ++i) {
            if (const auto *n = std::get_if<qint64>(&row[i]))
                st.bind(static_cast<int>(i), static_cast<int64_t>(*n));
            else
                st.bindNoCopy(static_cast<int>(i), std::get<std::string>(row[i]));
        }
        st.exec();
        st.reset();
    });
}

// Sets id and user_id, and username and user_login, to the same values, so either key can be read.
QJsonObject userRecord(SQLite::Statement &st) {
    const int id = st.getColumn(0).getInt();
    const QString username = text(st.getColumn(1));
    QJsonObject record{{"id", id}, {"user_id", id}, {"username", username}, {"user_login", username}};
    int index = 2;
    for (const char *f : kUserFields)
        record.insert(QLatin1String(f), textOrNull(st.getColumn(index++)));
    return record;
}

// Int columns are read as 64-bit numbers and the rest as text. syncfilterdate and modified_gmt are
// copies of updated, not stored columns.
QJsonObject lessonObject(SQLite::Statement &st) {
    QJsonObject lesson;
    int index = 0;
    for (const Column &c : kLessonColumns) {
        const SQLite::Column col = st.getColumn(index++);
        if (c.kind == ColumnKind::Int)
            lesson.insert(QLatin1String(c.name), static_cast<qint64>(col.getInt64()));
        else
            lesson.insert(QLatin1String(c.name), text(col));
    }
    const QJsonValue updated = lesson.value("updated");
    lesson.insert("syncfilterdate", updated);
    lesson.insert("modified_gmt", updated);
    return lesson;
}

// Accepts JSON numbers with an integral value, and text holding one ("12").
std::optional<qint64> integerOf(const QJsonValue &v) {
    // The 9.0e15 bound stays below 2^53, where every whole double is exact, so the cast loses
    // nothing; 2.5 and 1e16 are refused. A bool gives 1 or 0, and text such as " 12 " gives 12
    // after trimming.
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::trunc(d) == d && std::abs(d) < 9.0e15) return static_cast<qint64>(d);
        return std::nullopt;
    }
    if (v.isBool()) return v.toBool() ? 1 : 0;
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

// Profile values are text or null; numbers are taken as their decimal text.
std::optional<QJsonValue> profileValue(const QJsonValue &v) {
    // Null passes through so that a field can be cleared. 12 becomes "12" and 2.5 becomes "2.5".
    // Bools, arrays and objects give nullopt, which callers report as invalid.
    if (v.isNull() || v.isString()) return v;
    if (v.isDouble()) {
        if (auto n = integerOf(v)) return QJsonValue(QString::number(*n));
        return QJsonValue(QString::number(v.toDouble()));
    }
    return std::nullopt;
}

WriteResult invalid(const QString &message) { return {WriteResult::Status::Invalid, message, {}}; }

} // namespace

// These are the only roles updateUser and createUser accept; empty text is not among them.
bool Store::isKnownRole(const QString &role) { return role == "um_user" || role == "um_closed" || role == "um_admin"; }

SQLite::Database Store::openOrCreate(const std::string &path, bool &seeded) {
    seeded = false;
    if (!std::filesystem::exists(path)) {
        // Seed into a side file and move it in place, so a crash never leaves a half-seeded file.
        const std::string partial = path + ".partial";
        // Removes a side file left by a run that stopped during seeding, so each seed starts from
        // an empty file.
        std::filesystem::remove(partial);
        // The file holds password hashes: owner only. SQLite keeps the mode of a file that exists,
        // and gives its journal the same mode.
        if (!createOwnerOnlyFile(partial))
            throw std::runtime_error("cannot create " + partial + ": " + std::strerror(errno));
        {
            SQLite::Database db(partial, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            // No journal and no syncing while seeding: a crash loses only the side file, and the
            // next start removes it.
            db.exec("PRAGMA journal_mode = OFF");
            db.exec("PRAGMA synchronous = OFF");
            SQLite::Transaction tx(db);
            createSchema(db);
            seed(db);
            tx.commit();
        }
        // The database handle closed at the end of the block above. Only a committed file gets the
        // real name.
        std::filesystem::rename(partial, path);
        seeded = true;
    } else {
        // The mode of an existing file is narrowed to the owner as well.
        keepOwnerOnly(path);
    }
    // Reopened without OPEN_CREATE and with a normal rollback journal for live writes. The busy
    // timeout waits up to 5000 ms for another connection's lock instead of failing at once.
    SQLite::Database db(path, SQLite::OPEN_READWRITE);
    db.exec("PRAGMA journal_mode = DELETE");
    db.exec("PRAGMA synchronous = NORMAL");
    db.setBusyTimeout(5000);
    // Not part of the seed, so data files made before these records existed gain them too.
    db.exec("CREATE TABLE IF NOT EXISTS exam_selections (user_id INTEGER NOT NULL, lesson_id INTEGER NOT NULL, "
            "fields TEXT NOT NULL, received INTEGER NOT NULL, uploads INTEGER NOT NULL, "
            "PRIMARY KEY (user_id, lesson_id))");
    db.exec("CREATE TABLE IF NOT EXISTS lesson_corrections (seq INTEGER PRIMARY KEY, lesson_id INTEGER NOT NULL, "
            "user_id INTEGER NOT NULL, received INTEGER NOT NULL, updated INTEGER NOT NULL, "
            "applied TEXT NOT NULL, not_applied TEXT NOT NULL, ignored TEXT NOT NULL)");
    return db;
}

// seeded_ is declared before db_, so its default of false is set first and the value openOrCreate
// writes is the one kept. Swapping the two members would reset it.
Store::Store(const std::string &path) : db_(openOrCreate(path, seeded_)) {}

// Looks the user up by login key, so "  Alice " and "alice" find the same row. The record comes
// from userLocked because mutex_ is already held, and username is the stored one, not the
// argument.
std::optional<Login> Store::findLogin(const QString &username) {
    std::lock_guard lock(mutex_);
    SQLite::Statement st(db_, "SELECT id, password_hash FROM users WHERE login_key = ?");
    st.bind(1, utf8(loginKey(username)));
    if (!st.executeStep()) return std::nullopt;
    Login login;
    login.id = st.getColumn(0).getInt();
    login.passwordHash = QByteArray(st.getColumn(1).getText());
    login.record = userLocked(login.id).value_or(QJsonObject{});
    login.username = login.record.value("username").toString();
    return login;
}

// Reads the role alone, without building the whole record. Gives nullopt only when no user has
// this id.
std::optional<QString> Store::roleOf(int userId) {
    std::lock_guard lock(mutex_);
    SQLite::Statement st(db_, "SELECT role FROM users WHERE id = ?");
    st.bind(1, userId);
    if (!st.executeStep()) return std::nullopt;
    return text(st.getColumn(0));
}

std::optional<QJsonObject> Store::user(int userId) {
    std::lock_guard lock(mutex_);
    return userLocked(userId);
}

// The caller must hold mutex_.
std::optional<QJsonObject> Store::userLocked(int userId) {
    SQLite::Statement st(db_, "SELECT " + userColumns() + " FROM users WHERE id = ?");
    st.bind(1, userId);
    if (!st.executeStep()) return std::nullopt;
    return userRecord(st);
}

QJsonArray Store::users() {
    std::lock_guard lock(mutex_);
    QJsonArray all;
    SQLite::Statement st(db_, "SELECT " + userColumns() + " FROM users ORDER BY id");
    while (st.executeStep())
        all.append(userRecord(st));
    return all;
}

// Keys outside kUserFields, including id and username, are skipped without error. A role must be a
// known one after conversion, so null or 12 for role is refused.
WriteResult Store::updateUser(int userId, const QJsonObject &fields) {
    // Check everything before writing anything, so a bad value leaves the record untouched.
    std::vector<std::pair<std::string, QJsonValue>> writes;
    std::optional<QByteArray> newPassword;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QString key = it.key();
        if (key == "password") {
            // Numbers, null and "" are refused. The plain password is held only until it is hashed
            // below.
            if (!it.value().isString() || it.value().toString().isEmpty())
                return invalid("password must be a non-empty string");
            newPassword = it.value().toString().toUtf8();
            continue;
        }
        const bool known =
            std::any_of(kUserFields.begin(), kUserFields.end(), [&](const char *f) { return key == QLatin1String(f); });
        if (!known) continue; // id, user_id, username, user_login and unknown keys are not writable
        const std::optional<QJsonValue> value = profileValue(it.value());
        if (!value) return invalid(key + " must be a string or null");
        if (key == "role" && !isKnownRole(value->toString()))
            return invalid("role must be one of um_user, um_closed, um_admin");
        writes.emplace_back(utf8(key), *value);
    }

    std::lock_guard lock(mutex_);
    // Validation comes first, so bad input for a missing user reports Invalid, not NotFound.
    if (!userLocked(userId)) return {WriteResult::Status::NotFound, "Invalid user ID.", {}};
    SQLite::Transaction tx(db_);
    // One UPDATE per field, all inside the transaction, so either every field and the password
    // change or none of them do.
    for (const auto &[column, value] : writes) {
        SQLite::Statement st(db_, "UPDATE users SET " + quoted(column.c_str()) + " = ? WHERE id = ?");
        bindValue(st, 1, value);
        st.bind(2, userId);
        st.exec();
    }
    if (newPassword) {
        SQLite::Statement st(db_, "UPDATE users SET password_hash = ? WHERE id = ?");
        // Hashed with the store's current iteration count, which setPasswordIterations may have
        // lowered.
        st.bind(1, hashPassword(*newPassword, passwordIterations_).toStdString());
        st.bind(2, userId);
        st.exec();
    }
    tx.commit();
    // The user was checked under the same lock, so this dereference always finds a record.
    return {WriteResult::Status::Ok, {}, *userLocked(userId)};
}

WriteResult Store::createUser(const NewUser &user) {
    if (!isKnownRole(user.role)) return invalid("Invalid role parameter(s).");
    // The slow hash runs before mutex_ is taken, so other requests don't wait on it. If a
    // duplicate is found afterwards, the hash is simply discarded.
    const QByteArray hash = hashPassword(user.password, passwordIterations_);

    std::lock_guard lock(mutex_);
    {
        SQLite::Statement st(db_, "SELECT 1 FROM users WHERE login_key = ?");
        st.bind(1, utf8(loginKey(user.username)));
        // Duplicate logins are judged by login key, the same trimmed lower-case form that the
        // UNIQUE column stores.
        if (st.executeStep()) return {WriteResult::Status::DuplicateLogin, "Sorry, that username already exists!", {}};
    }
    // Each stored email is compared trimmed and without case, so "A@x" clashes with "a@x". An
    // empty or blank email skips the check.
    if (!user.email.trimmed().isEmpty()) {
        SQLite::Statement st(db_, "SELECT email FROM users WHERE email IS NOT NULL");
        while (st.executeStep())
            if (text(st.getColumn(0)).compare(user.email.trimmed(), Qt::CaseInsensitive) == 0)
                return {WriteResult::Status::DuplicateEmail, "Sorry, that email address is already used!", {}};
    }

    // Every profile field starts as empty text. subject1 to subject14 and the two parent fields
    // are then set to null, and the given values go over that. insertUser stores only the names in
    // kUserFields.
    QJsonObject fields;
    for (const char *f : kUserFields)
        fields.insert(QLatin1String(f), QString());
    for (int i = 1; i <= 14; ++i)
        fields.insert(QStringLiteral("subject%1").arg(i), QJsonValue::Null);
    fields.insert("first_name", user.firstName);
    fields.insert("last_name", user.lastName);
    // An empty nickname falls back to the trimmed username.
    fields.insert("nickname", user.nickname.isEmpty() ? user.username.trimmed() : user.nickname);
    fields.insert("email", user.email.trimmed());
    fields.insert("role", user.role);
    fields.insert("fathernodetailscheck", QJsonValue::Null);
    fields.insert("mothernodetails", QJsonValue::Null);

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Id 0 lets SQLite choose the id. The stored username is trimmed, and registered is the
    // current time in seconds.
    const int id = insertUser(db_, 0, user.username.trimmed(), hash, fields, now);
    return {WriteResult::Status::Ok, {}, *userLocked(id)};
}

// Returns the count of all matching lessons plus one page of them, ordered by updated and then id.
LessonPage Store::lessons(const LessonQuery &query) {
    std::string where = " WHERE updated > ?";
    if (query.grade) where += " AND studentgrade = ?";
    if (query.language) where += " AND preferredlanguage = ?";
    // Binds the WHERE parameters in the order they were added and returns the next free index for
    // LIMIT and OFFSET. With grade and language both set, those two take indexes 4 and 5.
    auto bindFilter = [&](SQLite::Statement &st) {
        int index = 1;
        st.bind(index++, static_cast<int64_t>(query.updatedAfter));
        if (query.grade) st.bind(index++, utf8(*query.grade));
        if (query.language) st.bind(index++, utf8(*query.language));
        return index;
    };

    // The count and the page are read under one lock, so no write through this Store lands between
    // them.
    std::lock_guard lock(mutex_);
    LessonPage page;
    SQLite::Statement count(db_, "SELECT COUNT(*) FROM lessons" + where);
    bindFilter(count);
    count.executeStep();
    page.total = count.getColumn(0).getInt64();

    SQLite::Statement st(db_, "SELECT " + lessonColumns() + " FROM lessons" + where +
                                  " ORDER BY updated, id LIMIT ? OFFSET ?");
    int index = bindFilter(st);
    st.bind(index++, query.perPage);
    // Page 3 with perPage 100 skips 200 rows. The cast to 64 bits comes before the multiply, so a
    // large page number does not overflow int.
    st.bind(index, static_cast<int64_t>(query.page - 1) * query.perPage);
    while (st.executeStep())
        page.lessons.append(lessonObject(st));
    return page;
}

// The caller must hold mutex_.
std::optional<QJsonObject> Store::lessonLocked(int lessonId) {
    SQLite::Statement st(db_, "SELECT " + lessonColumns() + " FROM lessons WHERE id = ?");
    st.bind(1, lessonId);
    if (!st.executeStep()) return std::nullopt;
    return lessonObject(st);
}

std::optional<QJsonObject> Store::lesson(int lessonId) {
    std::lock_guard lock(mutex_);
    return lessonLocked(lessonId);
}

namespace {

// updateLesson never writes keys listed in kServerKeptLessonKeys; it keeps them in the correction
// record instead.
bool isServerKept(const QString &key) {
    return std::any_of(kServerKeptLessonKeys.begin(), kServerKeptLessonKeys.end(),
                       [&](const char *k) { return key == QLatin1String(k); });
}

QString compactJson(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }
QString compactJson(const QJsonArray &a) { return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)); }

} // namespace

// The value checks and the applied, notApplied and ignored lists are built without the lock. The
// lesson lookup, the write and the correction record happen under it, in one transaction.
WriteResult Store::updateLesson(int lessonId, const QJsonObject &fields, qint64 now, int editorId) {
    std::vector<std::pair<std::string, QJsonValue>> writes;
    QJsonArray applied;
    for (const Column &c : kLessonColumns) {
        if (isServerKept(QLatin1String(c.name))) continue;
        const QJsonValue v = fields.value(QLatin1String(c.name));
        // A column whose key the client did not send keeps its value.
        if (v.isUndefined()) continue;
        if (c.kind == ColumnKind::Int) {
            // A whole client row goes back in a correction; a number it does not have stays as
            // the server holds it.
            if (v.isNull()) continue;
            const std::optional<qint64> n = integerOf(v);
            // A numeric column takes 7, 7.0 or "7"; 7.5 or "seven" rejects the whole correction.
            if (!n) return invalid(QStringLiteral("%1 is not of type integer.").arg(c.name));
            writes.emplace_back(c.name, QJsonValue(*n));
        } else if (v.isNull()) {
            // Text columns are NOT NULL, so null clears them to empty text.
            writes.emplace_back(c.name, QJsonValue(QString()));
        } else if (const std::optional<QJsonValue> t = profileValue(v); t && t->isString()) {
            // A number sent for a text column is stored as its decimal text. Bools, arrays and
            // objects fall through to the error below.
            writes.emplace_back(c.name, *t);
        } else {
            return invalid(QStringLiteral("%1 is not of type string.").arg(c.name));
        }
        // applied lists column names in kLessonColumns order; a numeric key sent as null is not in
        // it.
        applied.append(QLatin1String(c.name));
    }
    // What the server keeps for itself, as the client sent it, and keys no lesson has.
    QJsonObject notApplied;
    QJsonArray ignored;
    // A column key that was skipped, such as a null number, lands in neither notApplied nor
    // ignored.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (isServerKept(it.key()))
            notApplied.insert(it.key(), it.value());
        else if (!applied.contains(it.key()) &&
                 std::none_of(kLessonColumns.begin(), kLessonColumns.end(),
                              [&](const Column &c) { return it.key() == QLatin1String(c.name); }))
            ignored.append(it.key());
    }

    std::lock_guard lock(mutex_);
    const std::optional<QJsonObject> current = lessonLocked(lessonId);
    // NotFound is reported only after the input has passed, as in updateUser.
    if (!current) return {WriteResult::Status::NotFound, "Invalid lesson ID.", {}};

    SQLite::Transaction tx(db_);
    // Strictly above every other lesson, whatever its grade or language: change times stay unique
    // over the whole table, so a cursor never skips this change, not even in a walk without a
    // language filter.
    const qint64 top = db_.execAndGet("SELECT MAX(updated) FROM lessons").getInt64();
    // If the highest updated is 1000 and now is 900, the lesson gets 1001; if now is 2000, it gets
    // 2000. The lesson exists, so MAX is never NULL here.
    const qint64 updated = std::max<qint64>(top + 1, now);
    // updated is always the last SET column, bound just before the lesson id.
    writes.emplace_back("updated", QJsonValue(updated));

    std::string sql = "UPDATE lessons SET ";
    for (std::size_t i = 0; i < writes.size(); ++i)
        sql += (i ? ", " : "") + quoted(writes[i].first.c_str()) + " = ?";
    SQLite::Statement st(db_, sql + " WHERE id = ?");
    int index = 1;
    for (const auto &w : writes)
        bindValue(st, index++, w.second);
    st.bind(index, lessonId);
    st.exec();

    // Written in the same transaction as the UPDATE, so the lesson change and its record commit or
    // roll back together. SQLite assigns seq, which orders the records.
    SQLite::Statement record(db_, "INSERT INTO lesson_corrections (lesson_id, user_id, received, updated, applied, "
                                  "not_applied, ignored) VALUES (?, ?, ?, ?, ?, ?, ?)");
    record.bind(1, lessonId);
    record.bind(2, editorId);
    // received is the caller's time and updated is the time the lesson was given. The two differ
    // when another lesson already held a later time.
    record.bind(3, static_cast<int64_t>(now));
    record.bind(4, static_cast<int64_t>(updated));
    record.bind(5, utf8(compactJson(applied)));
    record.bind(6, utf8(compactJson(notApplied)));
    record.bind(7, utf8(compactJson(ignored)));
    record.exec();
    tx.commit();
    return {WriteResult::Status::Ok, {}, *lessonLocked(lessonId)};
}

// The stored JSON text is parsed back, so each record carries real arrays and objects, in seq
// order.
QJsonArray Store::corrections() {
    std::lock_guard lock(mutex_);
    QJsonArray all;
    SQLite::Statement st(db_, "SELECT seq, lesson_id, user_id, received, updated, applied, not_applied, ignored "
                              "FROM lesson_corrections ORDER BY seq");
    while (st.executeStep()) {
        all.append(QJsonObject{
            {"seq", st.getColumn(0).getInt()},
            {"lessonId", st.getColumn(1).getInt()},
            {"userId", st.getColumn(2).getInt()},
            {"received", static_cast<qint64>(st.getColumn(3).getInt64())},
            {"updated", static_cast<qint64>(st.getColumn(4).getInt64())},
            {"applied", QJsonDocument::fromJson(st.getColumn(5).getText()).array()},
            {"notApplied", QJsonDocument::fromJson(st.getColumn(6).getText()).object()},
            {"ignored", QJsonDocument::fromJson(st.getColumn(7).getText()).array()},
        });
    }
    return all;
}

// Keeps only kExamFields keys, drops missing and null ones, and turns numbers into text.
WriteResult Store::recordExamSelection(int userId, int lessonId, const QJsonObject &fields, qint64 now) {
    QJsonObject kept;
    for (const char *key : kExamFields) {
        const QJsonValue v = fields.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull()) continue;
        const std::optional<QJsonValue> t = profileValue(v);
        if (!t || !t->isString()) return invalid(QStringLiteral("%1 is not of type string.").arg(key));
        kept.insert(QLatin1String(key), *t);
    }

    std::lock_guard lock(mutex_);
    // The lesson is read to check that it exists, and it is returned unchanged.
    std::optional<QJsonObject> current = lessonLocked(lessonId);
    if (!current) return {WriteResult::Status::NotFound, "Invalid lesson ID.", {}};
    // The whole selection comes with every upload, so a new upload of a lesson replaces the old.
    SQLite::Statement st(db_, "INSERT INTO exam_selections (user_id, lesson_id, fields, received, uploads) "
                              "VALUES (?, ?, ?, ?, 1) ON CONFLICT (user_id, lesson_id) DO UPDATE SET "
                              "fields = excluded.fields, received = excluded.received, uploads = uploads + 1");
    // A first upload inserts the row with uploads 1. Each later one for the same user and lesson
    // replaces fields and received and adds one to uploads.
    st.bind(1, userId);
    st.bind(2, lessonId);
    st.bind(3, utf8(compactJson(kept)));
    st.bind(4, static_cast<int64_t>(now));
    st.exec();
    return {WriteResult::Status::Ok, {}, *current};
}

// The LEFT JOIN keeps selections whose user row is gone, with username null through textOrNull.
QJsonArray Store::examSelections(std::optional<int> userId) {
    std::lock_guard lock(mutex_);
    QJsonArray all;
    SQLite::Statement st(db_, std::string("SELECT s.user_id, u.username, s.lesson_id, s.fields, s.received, s.uploads "
                                          "FROM exam_selections s LEFT JOIN users u ON u.id = s.user_id") +
                                  (userId ? " WHERE s.user_id = ?" : "") + " ORDER BY s.user_id, s.lesson_id");
    // The single parameter is bound only when the WHERE clause was added.
    if (userId) st.bind(1, *userId);
    while (st.executeStep()) {
        all.append(QJsonObject{
            {"userId", st.getColumn(0).getInt()},
            {"username", textOrNull(st.getColumn(1))},
            {"lessonId", st.getColumn(2).getInt()},
            {"fields", QJsonDocument::fromJson(st.getColumn(3).getText()).object()},
            {"received", static_cast<qint64>(st.getColumn(4).getInt64())},
            {"uploads", st.getColumn(5).getInt()},
        });
    }
    return all;
}

} // namespace zuv::devserver
