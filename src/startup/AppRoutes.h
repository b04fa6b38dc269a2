#pragma once

class AppContext;

// The named routes: "/" (startup), "/login" (sign-in) and "/dashboard" (learner's home).
void registerAppRoutes(AppContext &context);
