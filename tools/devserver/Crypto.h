// HS256 tokens and password hashes for zuv1-devserver.
#pragma once

#include <QByteArray>
#include <QJsonObject>

namespace zuv::devserver {

QByteArray base64Url(const QByteArray &data);

// Compares without an early exit, so the time taken says nothing about where two MACs differ.
bool equalConstantTime(const QByteArray &a, const QByteArray &b);

QByteArray signJwt(const QJsonObject &payload, const QByteArray &secret);

enum class JwtStatus { Valid, Malformed, BadAlgorithm, BadSignature, Expired, NotYetValid };

struct JwtCheck
{
    JwtStatus status = JwtStatus::Malformed;
    QJsonObject payload;
};

// Accepts HS256 only; "none" and every other algorithm are refused before any MAC is computed.
JwtCheck verifyJwt(const QByteArray &token, const QByteArray &secret, qint64 now);

QByteArray randomBytes(int count);

// The rounds of every hash the server writes. A stored hash carries its own count, which
// verifyPassword uses, so a data file written with another count still signs in.
inline constexpr int kPasswordIterations = 10000;

// "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>", with a fresh random salt.
QByteArray hashPassword(const QByteArray &password, int iterations = kPasswordIterations);
bool verifyPassword(const QByteArray &password, const QByteArray &stored);

} // namespace zuv::devserver
