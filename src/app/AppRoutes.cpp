#include "AppRoutes.h"

#include "admin/AdminDashboardPage.h"
#include "dashboard/DashboardPage.h"
#include "foundation/AppContext.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "login/LoginScreen.h"
#include "startup/StartupLoadingPage.h"

void registerAppRoutes(AppContext &context) {
    Navigator &navigator = context.navigator();
    AppContext *ctx = &context;
    navigator.registerRoute(routes::kStart, [ctx] { return makePage<StartupLoadingPage>(*ctx); });
    navigator.registerRoute(routes::kLogin, [ctx] { return makePage<LoginScreen>(*ctx); });
    navigator.registerRoute(routes::kDashboard, [ctx] { return makePage<DashboardPage>(*ctx); });
    navigator.registerRoute(routes::kAdmin, [ctx] { return makePage<AdminDashboardPage>(*ctx); });
}
