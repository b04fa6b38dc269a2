// Shared pieces of the zuv1-devserver contract tests: a fixture with a running server and the
// record shapes the client relies on.
#pragma once

#include "DevServer.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <functional>

// A body that is not a JSON object yields an empty QJsonObject, so checks on its keys fail instead
// of crashing.
inline QJsonObject jsonObject(const DevServer::Reply &reply) { return QJsonDocument::fromJson(reply.body).object(); }

// Header list in the form DevServer::http takes for extra headers.
inline QList<QPair<QByteArray, QByteArray>> bearer(const QByteArray &token) {
    return {{"Authorization", "Bearer " + token}};
}

// Builds the lesson feed path. For example, lessonsPath("7", "Afrikaans", 0, 1) gives
// "...zuvlessons?per_page=1&studentgrade=7&updated_after=0&preferredlanguage=Afrikaans" with no
// page parameter.
inline QString lessonsPath(const QString &grade, const QString &language, qint64 updatedAfter, int perPage = 100,
                           int page = 0) {
    // The client leaves the language out when it has none.
    QString path = QStringLiteral("/wp-json/zuvlessons/v1/zuvlessons?per_page=%1&studentgrade=%2&updated_after=%3")
                       .arg(perPage)
                       .arg(grade)
                       .arg(updatedAfter);
    if (!language.isEmpty()) path += QStringLiteral("&preferredlanguage=%1").arg(language);
    // Page 0 means no page parameter, which leaves the server to pick its default page.
    if (page > 0) path += QStringLiteral("&page=%1").arg(page);
    return path;
}

// The 43 keys of a user record besides "id" and "user_login", every one text or null except
// the integer user_id.
inline const QStringList &userRecordTextKeys() {
    // Built once on first use; later calls return the same list.
    static const QStringList keys = [] {
        QStringList k{"username",
                      "first_name",
                      "last_name",
                      "cell_no",
                      "idpassnumber1",
                      "middle_name",
                      "kindgeslag",
                      "birthdate",
                      "province",
                      "addrcity",
                      "addrtown",
                      "addrStreet",
                      "addrCode",
                      "fathernodetailscheck",
                      "fathername",
                      "fathersurname",
                      "fathercellno",
                      "fatheremail",
                      "mothernodetails",
                      "motherfirstname",
                      "mothersurname",
                      "mothercell",
                      "motheremail",
                      "studentgrade",
                      "nickname",
                      "email",
                      "role",
                      "preferredlanguage"};
        // 28 named keys plus subject1 to subject14 make 42 text keys; with the integer user_id
        // that is the 43 of the comment above.
        for (int i = 1; i <= 14; ++i)
            k << QStringLiteral("subject%1").arg(i);
        return k;
    }();
    return keys;
}

inline void expectUserRecordShape(const QJsonObject &r) {
    // 45 keys = 42 text keys + user_id + id + user_login.
    EXPECT_EQ(r.size(), 45) << QJsonDocument(r).toJson().toStdString();
    EXPECT_TRUE(r.value("user_id").isDouble());
    // id repeats user_id and user_login repeats username, as two names for one value.
    EXPECT_EQ(r.value("id"), r.value("user_id"));
    EXPECT_EQ(r.value("user_login"), r.value("username"));
    for (const QString &key : userRecordTextKeys()) {
        const QJsonValue v = r.value(key);
        EXPECT_TRUE(v.isString() || v.isNull()) << key.toStdString() << " in user " << r.value("id").toInt();
    }
}

inline void expectLessonShape(const QJsonObject &lesson) {
    static const QStringList intKeys{"id",     "daynr",          "lessonpartnr", "amountoflessonparts", "timerequired",
                                     "pagenr", "chapter_number", "updated",      "syncfilterdate",      "modified_gmt"};
    static const QStringList textKeys{"imagefilelocal",     "startdate",        "enddate",          "lessonsubject",
                                      "soundurl",           "imageurl",         "soundfile",        "html",
                                      "lessonpartid",       "lessonstatus",     "lessonquestion",   "optiontexta",
                                      "optiontextb",        "optiontextc",      "optiontextd",      "optiontexte",
                                      "optiontextf",        "correctanswer",    "selectedoption",   "studentgrade",
                                      "imagename",          "soundname",        "pagetype",         "chapter_name",
                                      "sub_chapter_number", "sub_chapter_name", "section_number",   "section_name",
                                      "subsection_number",  "subsection_name",  "preferredlanguage"};
    // total_count appears only on the first lesson of a feed page.
    const int extra = lesson.contains("total_count") ? 1 : 0;
    // 10 integer keys + 31 text keys + user_can_print, plus 1 when total_count is present: 42 or
    // 43 keys. ASSERT stops the function, so the key checks do not run on a record of the wrong
    // size.
    ASSERT_EQ(lesson.size(), intKeys.size() + textKeys.size() + 1 + extra)
        << QJsonDocument(lesson).toJson().toStdString();
    for (const QString &key : intKeys)
        EXPECT_TRUE(lesson.value(key).isDouble()) << key.toStdString();
    for (const QString &key : textKeys)
        EXPECT_TRUE(lesson.value(key).isString()) << key.toStdString();
    const QJsonValue print = lesson.value("user_can_print");
    // user_can_print may come as a JSON boolean or as the number 0 or 1.
    EXPECT_TRUE(print.isBool() || print == QJsonValue(0) || print == QJsonValue(1));
    // Both date aliases must equal updated, so a client may use any of the three as its cursor.
    EXPECT_EQ(lesson.value("syncfilterdate"), lesson.value("updated"));
    EXPECT_EQ(lesson.value("modified_gmt"), lesson.value("updated"));
}

// A server per test: tests change data and faults freely. TearDown checks the server exits
// cleanly, so a crash or a sanitizer report inside it fails the test.
class DevServerTest : public ::testing::Test {
protected:
    // A fresh server for every test, so data changes and faults never carry over between tests.
    void SetUp() override { ASSERT_TRUE(server.start()) << server.errorString().toStdString(); }
    void TearDown() override { EXPECT_TRUE(server.stop()) << server.errorString().toStdString(); }

    // A failed sign-in is recorded but not fatal; the test goes on with an empty token, and later
    // status checks fail.
    QByteArray tokenOf(const char *username) {
        const QByteArray token = server.signIn(QString::fromUtf8(username));
        EXPECT_FALSE(token.isEmpty()) << username;
        return token;
    }

    DevServer::Reply get(const QString &path, const QByteArray &token) {
        return server.http("GET", path, {}, bearer(token));
    }

    DevServer::Reply send(const QByteArray &method, const QString &path, const QJsonObject &body,
                          const QByteArray &token) {
        // Bodies are sent as compact JSON with a bearer header for the given token.
        return server.http(method, path, QJsonDocument(body).toJson(QJsonDocument::Compact), bearer(token));
    }

    // Follows the cursor the way the client syncs: updated_after = the largest "updated" seen,
    // until an empty page. Checks each page against the rules of the feed on the way. An empty
    // language walks both; afterPage runs after each page with the number of pages read so far.
    QList<QJsonObject> collectLessons(const QString &grade, const QString &language, const QByteArray &token,
                                      qint64 updatedAfter = 0, int perPage = 100,
                                      const std::function<void(int)> &afterPage = {}) {
        QList<QJsonObject> all;
        qint64 cursor = updatedAfter;
        // At most 1000 pages, so a feed that never sends an empty page fails the test instead of
        // hanging it.
        for (int guard = 0; guard < 1000; ++guard) {
            const DevServer::Reply reply = get(lessonsPath(grade, language, cursor, perPage), token);
            EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
            const QJsonArray page = jsonObject(reply).value("data").toArray();
            // An empty page is the only normal end of a sync.
            if (page.isEmpty()) return all;
            EXPECT_LE(page.size(), perPage);
            // total_count on the first element only: every lesson after the cursor.
            const qint64 remaining = page.first().toObject().value("total_count").toInteger(-1);
            EXPECT_GE(remaining, page.size());
            for (qsizetype i = 0; i < page.size(); ++i) {
                const QJsonObject lesson = page[i].toObject();
                EXPECT_EQ(lesson.contains("total_count"), i == 0);
                // Each lesson must be newer than the one before. For example, with cursor 0 and
                // updates 5 then 9, the cursor becomes 9 and the next request asks for
                // updated_after=9.
                EXPECT_GT(lesson.value("updated").toInteger(), cursor);
                cursor = lesson.value("updated").toInteger();
                all.append(lesson);
            }
            // Called after each non-empty page with the number of pages read so far, so a test can
            // change data in the middle of a sync.
            if (afterPage) afterPage(guard + 1);
        }
        // Reached only after 1000 non-empty pages.
        ADD_FAILURE() << "the lesson feed did not end";
        return all;
    }

    DevServer server;
};
