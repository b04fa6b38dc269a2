#pragma once

#include "platform/Preferences.h"

// Whether the last user of this device signed out. The sign-out keeps the cached profile and the
// downloaded data (the next sign-in of the same user finds them), so without this mark a restart
// would restore the signed-out user from the cache; the start-up goes to the sign-in screen instead.
// Set by the sign-out, cleared by a successful sign-in.
namespace signed_out {

inline const QString kKey = QStringLiteral("signed_out");

inline bool isSet(const Preferences &preferences) {
    return preferences.value(kKey).value_or(QString()) == QStringLiteral("true");
}
inline void set(Preferences &preferences) { preferences.setValue(kKey, QStringLiteral("true")); }
inline void clear(Preferences &preferences) {
    if (isSet(preferences)) preferences.setValue(kKey, QStringLiteral("false"));
}

} // namespace signed_out
