/*
 * Binds the three route names to factories that build each page on demand from the application
 * context.
 */
#include "AppRoutes.h"

#include "dashboard/DashboardPage.h"
#include "foundation/AppContext.h"
#include "foundation/Navigator.h"
#include "login/LoginScreen.h"
#include "startup/StartupLoadingPage.h"

void registerAppRoutes(AppContext &context) {
    Navigator &navigator = context.navigator();
    // Captured by pointer in every factory, so the context must outlive the navigator's use of
    // these routes.
    AppContext *ctx = &context;
    navigator.registerRoute(QStringLiteral("/"), [ctx] { return makePage<StartupLoadingPage>(*ctx); });
    navigator.registerRoute(QStringLiteral("/login"), [ctx] { return makePage<LoginScreen>(*ctx); });
    navigator.registerRoute(QStringLiteral("/dashboard"), [ctx] { return makePage<DashboardPage>(*ctx); });
}
