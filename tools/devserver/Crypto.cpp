/*
 * Signs and checks HS256 JSON web tokens, and hashes and checks passwords with PBKDF2-HMAC-SHA256
 * through OpenSSL. A token is compact JSON in base64url without padding. verifyJwt checks the
 * structure, the algorithm and the MAC before it reads the payload, and only then the time claims.
 * A password hash is a self-describing string carrying its iteration count, salt and key, so
 * verifyPassword needs nothing else. No function keeps state.
 */
#include "Crypto.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <vector>

#include <openssl/evp.h>

namespace zuv::devserver {

namespace {

constexpr int kKeyLength = 32;
constexpr auto kB64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

bool decodeBase64Url(const QByteArray &text, QByteArray &out)
{
    // AbortOnBase64DecodingErrors makes a character outside the base64url alphabet a failure
    // instead of being skipped.
    auto result = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    out = *result;
    return true;
}

QByteArray hmacSha256(const QByteArray &data, const QByteArray &key)
{
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

// OpenSSL's PBKDF2 is several times faster than QPasswordDigestor, which keeps seeding quick.
QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt, int iterations)
{
    QByteArray key(kKeyLength, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                                     reinterpret_cast<const unsigned char *>(salt.constData()),
                                     static_cast<int>(salt.size()), iterations, EVP_sha256(),
                                     kKeyLength, reinterpret_cast<unsigned char *>(key.data()));
    // An empty key means OpenSSL failed, and verifyPassword treats that as a mismatch.
    return ok == 1 ? key : QByteArray();
}

} // namespace

QByteArray base64Url(const QByteArray &data)
{
    return data.toBase64(kB64Url);
}

bool equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    // The length of a MAC is not secret, so sizes may differ without a full walk. Equal sizes are
    // always walked to the end, ORing each byte difference.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QByteArray signJwt(const QJsonObject &payload, const QByteArray &secret)
{
    const QJsonObject header{{"alg", "HS256"}, {"typ", "JWT"}};
    const QByteArray signingInput =
        base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.' +
        base64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    return signingInput + '.' + base64Url(hmacSha256(signingInput, secret));
}

JwtCheck verifyJwt(const QByteArray &token, const QByteArray &secret, qint64 now)
{
    JwtCheck check;
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty())
        return check;

    QByteArray headerJson, payloadJson, signature;
    if (!decodeBase64Url(parts[0], headerJson) || !decodeBase64Url(parts[1], payloadJson) ||
        !decodeBase64Url(parts[2], signature))
        return check;
    QJsonParseError error{};
    const QJsonDocument header = QJsonDocument::fromJson(headerJson, &error);
    if (error.error != QJsonParseError::NoError || !header.isObject())
        return check;
    // A token whose alg is anything else gets BadAlgorithm even if its MAC would match.
    if (header.object().value("alg") != QJsonValue("HS256")) {
        check.status = JwtStatus::BadAlgorithm;
        return check;
    }
    // The MAC covers the first two parts exactly as received, not a re-encoding of them, so any
    // change to their text fails.
    const QByteArray expected = hmacSha256(parts[0] + '.' + parts[1], secret);
    if (!equalConstantTime(signature, expected)) {
        check.status = JwtStatus::BadSignature;
        return check;
    }
    const QJsonDocument payload = QJsonDocument::fromJson(payloadJson, &error);
    if (error.error != QJsonParseError::NoError || !payload.isObject())
        return check;
    check.payload = payload.object();
    const QJsonValue exp = check.payload.value("exp");
    const QJsonValue nbf = check.payload.value("nbf");
    // exp is required, and exp equal to now already counts as expired: with now 1000, an exp of
    // 1000 is Expired and 1001 is Valid. nbf is optional. payload is filled in for every time
    // status, so callers can still read the claims of an expired token.
    if (!exp.isDouble()) {
        check.status = JwtStatus::Malformed;
    } else if (exp.toDouble() <= static_cast<double>(now)) {
        check.status = JwtStatus::Expired;
    } else if (nbf.isDouble() && nbf.toDouble() > static_cast<double>(now)) {
        check.status = JwtStatus::NotYetValid;
    } else {
        check.status = JwtStatus::Valid;
    }
    return check;
}

QByteArray randomBytes(int count)
{
    // Rounds up to whole 32-bit words and keeps the first count bytes. 16 bytes take 4 words; 5
    // bytes take 2 words, of which 3 bytes go unused.
    std::vector<quint32> words(static_cast<std::size_t>(count + 3) / 4);
    QRandomGenerator::system()->generate(words.begin(), words.end());
    return QByteArray(reinterpret_cast<const char *>(words.data()), count);
}

QByteArray hashPassword(const QByteArray &password, int iterations)
{
    const QByteArray salt = randomBytes(16);
    // Salt and key use standard base64, whose alphabet has no '$', so splitting on '$' in
    // verifyPassword yields exactly four parts. With the default count the result starts
    // "pbkdf2-sha256$10000$".
    return "pbkdf2-sha256$" + QByteArray::number(iterations) + '$' + salt.toBase64() + '$' +
           pbkdf2(password, salt, iterations).toBase64();
}

bool verifyPassword(const QByteArray &password, const QByteArray &stored)
{
    const QList<QByteArray> parts = stored.split('$');
    if (parts.size() != 4 || parts[0] != "pbkdf2-sha256")
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // A count that is not a positive integer is refused before any derivation runs.
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2]);
    const QByteArray key = QByteArray::fromBase64(parts[3]);
    const QByteArray derived = pbkdf2(password, salt, iterations);
    return !derived.isEmpty() && equalConstantTime(derived, key);
}

} // namespace zuv::devserver
