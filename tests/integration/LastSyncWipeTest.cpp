// The completion time of the last download is user data: both wipes (the reset on the sign-in
// screen and a different user's sign-in) empty it on disk and in memory, so the next learner's
// home shows "-" under its last sync.
#include "SignInFixture.h"
#include "dashboard/DashboardPage.h"
#include "foundation/DialogService.h"
#include "session/SyncInfoProvider.h"
#include "session/UserProvider.h"

namespace {

class LastSyncWipe : public SignInFixture {
protected:
    // The previous user's download: its cursor and its completion time, on disk and in memory.
    void downloadedBefore() {
        storeUser(42, "someone.else");
        SyncInfoProvider &tracks = (*t)->syncInfoProvider();
        tracks.upsertSyncTrack({SyncInfoProvider::kLessonsSync, QStringLiteral("1780000000")});
        tracks.upsertSyncTrack({SyncInfoProvider::kLessonsSyncCompletedAt, QStringLiteral("2026-05-30T14:00:00")});
        ASSERT_EQ(rows("sync_tracking"), 2);
    }
    void expectNoCompletionTime() {
        EXPECT_EQ(rows("sync_tracking"), 0);
        EXPECT_FALSE((*t)->syncInfoProvider().syncTracks().contains(SyncInfoProvider::kLessonsSyncCompletedAt));
        (*t)->userProvider().setUser(QVariantMap{{"username", "learner.af7"}}, std::nullopt);
        EXPECT_EQ(makePage<DashboardPage>(t->context())->lastSyncText(), "-");
    }
};

TEST_F(LastSyncWipe, TheResetEmptiesTheCompletionTime) {
    downloadedBefore();
    (*t)->dialogs().setScriptedAnswerer([](const DialogSpec &) { return QStringLiteral("yes"); });
    await(screen->launch(&LoginScreen::_handleReset));
    expectNoCompletionTime();
}

TEST_F(LastSyncWipe, ADifferentUsersSignInEmptiesTheCompletionTime) {
    downloadedBefore();
    (*t)->dialogs().setScriptedAnswerer([](const DialogSpec &) { return QStringLiteral("continue"); });
    const auto result = signIn("learner.af7");
    ASSERT_TRUE(result && result->value("success").toBool());
    expectNoCompletionTime();
}

} // namespace
