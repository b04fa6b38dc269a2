// The server's user record (a profile): the identity the sign-in takes from it, the cached user map
// with its subjects normalised, and the masked form the log shows.

#include "FuzzSupport.h"

#include "login/ProfileRecord.h"
#include "net/HttpHelpers.h"

#include <QJsonObject>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzing::quietApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QJsonValue json =
        http::tryParseJson(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!json.isObject()) return 0;
    const QVariantMap record = json.toObject().toVariantMap();
    (void)profile::forLog(record);
    try {
        (void)profile::identityOf(record);
    } catch (const profile::ProfileError &) {
    }
    QVariantMap user = profile::userMapFrom(record);
    profile::normaliseSubjects(user);
    return 0;
}
