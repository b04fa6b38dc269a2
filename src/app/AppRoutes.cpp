/*
 * Fills the navigator's route table: each route name maps to a lambda that builds a new page of
 * its screen on the shared AppContext each time it is called, and three routes pass their one text
 * argument on to the page's constructor.
 */
#include "AppRoutes.h"

#include "admin/AdminDashboardPage.h"
#include "admin/CreateNewProfilePage.h"
#include "admin/ReportsAndMemosPage.h"
#include "admin/UsersListPage.h"
#include "dashboard/DashboardPage.h"
#include "foundation/AppContext.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "login/LoginScreen.h"
#include "mcq/McqReviewPage.h"
#include "reader/ReaderPage.h"
#include "startup/StartupLoadingPage.h"
#include "sync/ExamUploadPage.h"
#include "sync/LessonsSyncPage.h"

void registerAppRoutes(AppContext &context) {
    Navigator &navigator = context.navigator();
    // The factories keep only this pointer and dereference it whenever a page is made, so the
    // context must outlive every registered route.
    AppContext *ctx = &context;
    navigator.registerRoute(routes::kStart, [ctx] { return makePage<StartupLoadingPage>(*ctx); });
    navigator.registerRoute(routes::kLogin, [ctx] { return makePage<LoginScreen>(*ctx); });
    navigator.registerRoute(routes::kDashboard, [ctx] { return makePage<DashboardPage>(*ctx); });
    navigator.registerRoute(routes::kLessonsSync, [ctx] { return makePage<LessonsSyncPage>(*ctx); });
    // Routes with an argument take it as a QString and hand it over unchanged: the review's
    // subject, the upload's token, the reader's openOn.
    navigator.registerRoute(routes::kMcqReview,
                            [ctx](const QString &subject) { return makePage<McqReviewPage>(*ctx, subject); });
    navigator.registerRoute(routes::kExamUpload,
                            [ctx](const QString &token) { return makePage<ExamUploadPage>(*ctx, token); });
    navigator.registerRoute(routes::kReader,
                            [ctx](const QString &openOn) { return makePage<ReaderPage>(*ctx, openOn); });
    navigator.registerRoute(routes::kAdmin, [ctx] { return makePage<AdminDashboardPage>(*ctx); });
    navigator.registerRoute(routes::kAdminCreateProfile, [ctx] { return makePage<CreateNewProfilePage>(*ctx); });
    navigator.registerRoute(routes::kAdminUsers, [ctx] { return makePage<UsersListPage>(*ctx); });
    navigator.registerRoute(routes::kAdminReports, [ctx] { return makePage<ReportsAndMemosPage>(*ctx); });
}
