// Reading and writing the sign-in answer.
#include "net/HttpHelpers.h"
#include "net/LoginResponse.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// For text that is not a JSON object, QJsonDocument gives an empty object, which reads like "{}".
QJsonObject object(const char *json) {
    return QJsonDocument::fromJson(json).object();
}

TEST(LoginResponseTest, ReadsEveryFieldOfASuccessfulAnswer) {
    // The key extra is not among the read fields and does not make reading fail.
    const LoginResponse response = LoginResponse::fromJson(object(R"({
        "success": true, "code": "ok", "message": "Welcome",
        "data": {"id": 7, "token": "t.k.n", "user_email": "a@b.c", "user_nicename": "anna",
                 "first_name": "Anna", "last_name": "Voorbeeld", "user_display_name": "Anna V",
                 "role": "um_user", "extra": [1, 2]}})"));
    EXPECT_EQ(response.success, true);
    EXPECT_EQ(response.code, "ok");
    EXPECT_EQ(response.message, "Welcome");
    ASSERT_TRUE(response.data);
    EXPECT_EQ(response.data->id, 7);
    EXPECT_EQ(response.data->token, "t.k.n");
    EXPECT_EQ(response.data->userEmail, "a@b.c");
    EXPECT_EQ(response.data->userNicename, "anna");
    EXPECT_EQ(response.data->firstName, "Anna");
    EXPECT_EQ(response.data->lastName, "Voorbeeld");
    EXPECT_EQ(response.data->userDisplayName, "Anna V");
    EXPECT_EQ(response.data->role, "um_user");
}

TEST(LoginResponseTest, AbsentAndNullKeysReadAsNull) {
    for (const char *json : {"{}", R"({"success":null,"code":null,"message":null,"data":null})"}) {
        SCOPED_TRACE(json);
        // An absent key and a JSON null both read as the default LoginResponse, with every field
        // empty.
        EXPECT_EQ(LoginResponse::fromJson(object(json)), LoginResponse{});
    }
    // A WordPress error answer carries an object without any of the eight keys.
    const LoginResponse error = LoginResponse::fromJson(object(R"({"data":{"status":403}})"));
    ASSERT_TRUE(error.data);
    // A data object holding only unknown keys still gives a data value, with every field at its
    // default.
    EXPECT_EQ(*error.data, LoginResponseData{});
}

TEST(LoginResponseTest, AValueOfAnotherJsonTypeIsAnError) {
    // Each case puts a value of the wrong JSON type under a known key, including a string or a
    // fraction for the integer id, a string or a number for the boolean, and an array for the data
    // object.
    const char *cases[] = {
        R"({"success": "true"})",       R"({"success": 1})",
        R"({"code": 403})",             R"({"message": {"text": "x"}})",
        R"({"data": "token"})",         R"({"data": [1]})",
        R"({"data": {"id": "7"}})",     R"({"data": {"id": 7.5}})",
        R"({"data": {"token": 12345}})", R"({"data": {"role": false}})",
        R"({"data": {"user_email": ["a"]}})",
    };
    for (const char *json : cases) {
        SCOPED_TRACE(json);
        // fromJson throws JsonError rather than converting any of these.
        EXPECT_THROW(LoginResponse::fromJson(object(json)), JsonError);
    }
}

TEST(LoginResponseTest, DataWritesItsEightKeysInTheServersOrder) {
    LoginResponseData data;
    data.id = 12;
    data.token = "abc";
    data.userNicename = "jan \"j\"";
    data.role = "um_admin";
    // Unset fields are written as null, the inner quotes are escaped, and the output is compact
    // with the keys in this fixed order.
    const QByteArray expected =
        R"({"id":12,"token":"abc","user_email":null,"user_nicename":"jan \"j\"","first_name":null,)"
        R"("last_name":null,"user_display_name":null,"role":"um_admin"})";
    EXPECT_EQ(data.toJson(), expected);
    // Reading the written text back gives an equal value, so toJson and fromJson round-trip.
    EXPECT_EQ(LoginResponseData::fromJson(QJsonDocument::fromJson(data.toJson()).object()), data);
}

} // namespace
