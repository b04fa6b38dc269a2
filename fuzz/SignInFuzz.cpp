// The sign-in answer's body: parsed as the sign-in route parses it, read into its fields (token and
// user data), and written back as the session keeps it, which must read again as the same answer.

#include "FuzzSupport.h"

#include "net/HttpHelpers.h"
#include "net/LoginResponse.h"

#include <QJsonDocument>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzing::quietApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString body = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const QJsonValue json = http::parseJson(body);
        (void)http::typeName(json);
        (void)http::valueText(json);
        if (!json.isObject()) return 0;
        const LoginResponse answer = LoginResponse::fromJson(json.toObject());
        if (!answer.data) return 0;
        const QByteArray kept = answer.data->toJson();
        const QJsonDocument again = QJsonDocument::fromJson(kept);
        if (!again.isObject() || LoginResponseData::fromJson(again.object()) != *answer.data) {
            std::fprintf(stderr, "signin: the kept user data reads back otherwise\n");
            std::abort();
        }
    } catch (const JsonError &) {
    }
    return 0;
}
