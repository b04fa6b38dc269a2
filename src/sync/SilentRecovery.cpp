#include "SilentRecovery.h"

// Placeholder until the recovery pipeline lands: nothing is repaired yet.
QCoro::Task<bool> runSilentRecovery(AppContext &, StillShown, qint64, UserProvider &) { co_return true; }
