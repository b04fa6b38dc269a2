#pragma once

#include <QString>

// The named routes. Each screen's constructor is registered under its name in one place that knows
// every screen (registerAppRoutes in app/AppRoutes); features reach one another only by these
// names, so no feature includes another feature's headers.
namespace routes {

inline const QString kStart = QStringLiteral("/");              // StartupLoadingPage
inline const QString kLogin = QStringLiteral("/login");         // LoginScreen
inline const QString kDashboard = QStringLiteral("/dashboard"); // DashboardPage, a learner's home
inline const QString kAdmin = QStringLiteral("/admin");         // AdminDashboardPage, an administrator's home
// The lesson download, pushed on top of the learner's home.
inline const QString kLessonsSync = QStringLiteral("/lessons-sync"); // LessonsSyncPage
// The MCQ review, pushed on top of the learner's home; its argument is the subject to open on.
inline const QString kMcqReview = QStringLiteral("/mcq-review"); // McqReviewPage
// The exam upload, pushed on top of the learner's home; its argument is the token of the upload
// sign-in, which lives only in that page.
inline const QString kExamUpload = QStringLiteral("/exam-upload"); // ExamUploadPage
// The offline reader, pushed on top of the learner's home; its argument is the idonserver of the lesson
// page to open on, or empty for the contents.
inline const QString kReader = QStringLiteral("/reader"); // ReaderPage
// The administrator's screens, each pushed on top of the administrator's home.
inline const QString kAdminCreateProfile = QStringLiteral("/admin/create-profile"); // CreateNewProfilePage
inline const QString kAdminUsers = QStringLiteral("/admin/users");                  // UsersListPage
inline const QString kAdminReports = QStringLiteral("/admin/reports");              // ReportsAndMemosPage

// The home of a signed-in user by the role of the profile: "um_admin" -> "/admin"; "um_closed"
// (a locked profile) -> "/login", since a locked profile has no home and belongs on the sign-in
// screen (the sign-in stays there and says so, the start-up goes there); any other role, or none
// -> "/dashboard". The sign-in, the start-up and both sign-outs route through this one function.
QString homeForRole(const QString &role);

} // namespace routes
