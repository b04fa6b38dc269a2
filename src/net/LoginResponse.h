#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The "data" object of the sign-in answer. Every field may be missing (null).
struct LoginResponseData {
    std::optional<qint64> id;
    std::optional<QString> token;
    std::optional<QString> userEmail;
    std::optional<QString> userNicename;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> userDisplayName;
    std::optional<QString> role;

    // A key that is absent or null gives null; a value of another JSON type throws JsonError.
    static LoginResponseData fromJson(const QJsonObject &json);
    // Compact JSON with the eight keys in the server's order, nulls included.
    QByteArray toJson() const;

    bool operator==(const LoginResponseData &) const = default;
};

// The parsed sign-in answer.
struct LoginResponse {
    std::optional<bool> success;
    std::optional<QString> code;
    std::optional<QString> message;
    std::optional<LoginResponseData> data;

    // As LoginResponseData::fromJson; "data" must be an object when present.
    static LoginResponse fromJson(const QJsonObject &json);

    bool operator==(const LoginResponse &) const = default;
};
