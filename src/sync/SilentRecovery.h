#pragma once

#include "foundation/StillShown.h"

#include <QCoro/QCoroTask>

class AppContext;
class UserProvider;

// The repair of an interrupted synchronisation that runs at every start, before any other screen
// opens: it reads the recovery marker, runs the stages the marker asks for and logs each step with
// the start-up screen's prefix. It never asks and never shows anything; the start-up screen shows
// the recovery-failed dialog when this yields false. Yields whether start-up may go on; never
// throws. startupScreen: the stages stop their loops once it is no longer shown.
QCoro::Task<bool> runSilentRecovery(AppContext &context, StillShown startupScreen, qint64 userId,
                                    UserProvider &userProvider);
