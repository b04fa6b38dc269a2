// A sign-in screen on the navigator of a test context whose server is a running zuv1-devserver,
// and what sign-in tests arrange and check with it. For integration tests (they link the devserver
// support).
#pragma once

#include "DevServer.h"
#include "TestContext.h"
#include "data/DatabaseHelper.h"
#include "foundation/Navigator.h"
#include "login/LoginData.h"
#include "login/LoginScreen.h"

#include <QJsonArray>
#include <QJsonObject>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

class SignInFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        useServerAddress(server.baseUrl());
        server.reset();
    }

    // The screen and context go first; then the server must exit cleanly (a sanitizer report in it
    // fails the test).
    void TearDown() override {
        screen.reset();
        t.reset();
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    }

    // A fresh context over another server address, with the sign-in screen on its navigator.
    void useServerAddress(const QString &baseUrl) {
        screen.reset();
        t = std::make_unique<TestContext>(baseUrl);
        screen = makePage<LoginScreen>(t->context());
        (*t)->navigator().push(screen);
    }

    void fillIn(const QString &username, const QString &password = zuv::demo::kPassword) {
        LoginData &form = (*t)->loginData();
        form.setUsername(username);
        form.setPassword(password);
    }

    std::optional<QVariantMap> signIn(const QString &username, const QString &password = zuv::demo::kPassword) {
        fillIn(username, password);
        return await((*t)->loginData().login(screen));
    }

    // Requests the server received whose path starts with pathStart.
    int requestsTo(const QString &pathStart) {
        int count = 0;
        for (const auto &request : server.requests())
            if (request.toObject().value("path").toString().startsWith(pathStart)) ++count;
        return count;
    }

    // Sign-in requests the server received (a dropped connection may count twice: Qt sends again).
    int loginRequests() {
        int count = 0;
        for (const auto &request : server.requests())
            if (request.toObject().value("path").toString() == "/wp-json/jwt-auth/v1/token") ++count;
        return count;
    }

    SQLite::Database &db() { return (*t)->database().database(); }
    int rows(const char *table) { return db().execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt(); }

    // A cached profile, one downloaded lesson and the given number of day tasks waiting for upload.
    void storeUser(qint64 id, const QString &username, int pendingUploads = 0) {
        (*t)->database().insertZuvUser({{"user_id", id}, {"username", username}, {"role", "um_user"}});
        db().exec("INSERT INTO lessonslocal (idonserver, userid, daynr) VALUES (900, " + std::to_string(id) + ", 1)");
        for (int i = 0; i < pendingUploads; ++i)
            db().exec("INSERT INTO useractivities (userid, sync_status, id_on_server) VALUES (" + std::to_string(id) +
                      ", 'pending_upload', " + std::to_string(100 + i) + ")");
    }

    static QString technical(const QVariantMap &result, const char *key) {
        return result.value("technicalDetails").toMap().value(key).toString();
    }

    DevServer server;
    std::unique_ptr<TestContext> t;
    std::shared_ptr<LoginScreen> screen;
};
