#pragma once

class AppContext;

// Registers every screen under its named route (foundation/Routes.h): "/" start-up, "/login"
// sign-in, "/dashboard" learner's home, "/admin" administrator's home. The one place that knows all
// screens; features navigate by route name and never include one another's headers.
void registerAppRoutes(AppContext &context);
