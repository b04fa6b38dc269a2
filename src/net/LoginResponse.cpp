/*
 * Reads the sign-in answer from a parsed JSON object into optional fields, and writes its data
 * part back as compact JSON. Each reader helper treats an absent key and a JSON null alike as
 * empty. For a value of any other kind it throws JsonError naming the key, the value's kind and
 * the expected kind. So fromJson either fills every field or throws at the first mismatch, in
 * field order.
 */
#include "LoginResponse.h"

#include "net/HttpHelpers.h"

#include <QJsonValue>

namespace {

// Never returns, which lets integer() end on this call without a return statement.
[[noreturn]] void wrongType(const QString &key, const QJsonValue &value, const char *expected) {
    throw JsonError(QStringLiteral("TypeError: \"%1\" of the login response is %2, expected %3")
                        .arg(key, http::typeName(value), QLatin1String(expected)));
}

// QJsonObject::value gives undefined for an absent key, so both cases count as missing.
bool isNull(const QJsonValue &value) {
    return value.isNull() || value.isUndefined();
}

std::optional<QString> text(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    if (isNull(value)) return std::nullopt;
    if (!value.isString()) wrongType(key, value, "String");
    return value.toString();
}

std::optional<bool> boolean(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    if (isNull(value)) return std::nullopt;
    if (!value.isBool()) wrongType(key, value, "bool");
    return value.toBool();
}

std::optional<qint64> integer(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    if (isNull(value)) return std::nullopt;
    // Qt's parser keeps whole numbers as integers, so a double here (7.5) is not an id.
    const QVariant number = value.toVariant();
    // A whole number such as 42 passes; 7.5, the text "42" or a bool all reach wrongType.
    if (value.isDouble() && number.typeId() == QMetaType::LongLong) return number.toLongLong();
    wrongType(key, value, "int");
}

// An empty field is written as an explicit null, so toJson emits all eight keys every time.
QJsonValue orNull(const std::optional<QString> &value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

LoginResponseData LoginResponseData::fromJson(const QJsonObject &json) {
    LoginResponseData data;
    data.id = integer(json, QStringLiteral("id"));
    data.token = text(json, QStringLiteral("token"));
    data.userEmail = text(json, QStringLiteral("user_email"));
    data.userNicename = text(json, QStringLiteral("user_nicename"));
    data.firstName = text(json, QStringLiteral("first_name"));
    data.lastName = text(json, QStringLiteral("last_name"));
    data.userDisplayName = text(json, QStringLiteral("user_display_name"));
    data.role = text(json, QStringLiteral("role"));
    return data;
}

// id gets the same null treatment inline because orNull takes only texts.
QByteArray LoginResponseData::toJson() const {
    return http::orderedObject({
        {QStringLiteral("id"), id ? QJsonValue(*id) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("token"), orNull(token)},
        {QStringLiteral("user_email"), orNull(userEmail)},
        {QStringLiteral("user_nicename"), orNull(userNicename)},
        {QStringLiteral("first_name"), orNull(firstName)},
        {QStringLiteral("last_name"), orNull(lastName)},
        {QStringLiteral("user_display_name"), orNull(userDisplayName)},
        {QStringLiteral("role"), orNull(role)},
    });
}

LoginResponse LoginResponse::fromJson(const QJsonObject &json) {
    LoginResponse response;
    response.success = boolean(json, QStringLiteral("success"));
    response.code = text(json, QStringLiteral("code"));
    response.message = text(json, QStringLiteral("message"));
    const QJsonValue data = json.value(QStringLiteral("data"));
    // A null or absent data leaves response.data empty; an array or a text there throws instead of
    // being skipped.
    if (!isNull(data)) {
        if (!data.isObject()) wrongType(QStringLiteral("data"), data, "Map");
        response.data = LoginResponseData::fromJson(data.toObject());
    }
    return response;
}
