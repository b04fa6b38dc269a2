// Signing in against the local learning server: validation, the form, the one-user-per-device
// policy, the attempts and their messages, and what a successful sign-in leaves on the device.
#include "LogCapture.h"
#include "SignInFixture.h"
#include "foundation/DialogService.h"
#include "session/SignedOutMark.h"
#include "session/UserProvider.h"

#include <QSignalSpy>

namespace {

using namespace std::chrono_literals;

// LoginFlow adds nothing of its own. The tests use SignInFixture's helpers (signIn, storeUser,
// rows, loginRequests, requestsTo, technical) and reach the app's services through (*t).
class LoginFlow : public SignInFixture {};

// A username of spaces counts as empty, so both field errors are set and signIn returns nullopt.
// No host is looked up and no request reaches the server, which shows that validation runs before
// the connectivity probe.
TEST_F(LoginFlow, EmptyFieldsSendNothing) {
    EXPECT_EQ(signIn("  ", ""), std::nullopt);
    EXPECT_EQ((*t)->loginData().usernameError(), "Gebruikersnaam word vereis.");
    EXPECT_EQ((*t)->loginData().passwordError(), "Wagwoord word vereis.");
    EXPECT_TRUE(t->connectivity().lookedUpHosts.isEmpty());
    EXPECT_EQ(server.requests().size(), 0);

    // A password of spaces is not empty.
    (*t)->loginData().setPassword("   ");
    (*t)->loginData().validateAllFields();
    EXPECT_FALSE((*t)->loginData().hasPasswordError());
}

// The name is typed with surrounding spaces and capitals, yet the cached profile's username comes
// back as "learner.af7". The signed-out mark set first must be cleared by the success, so the next
// start restores this user.
TEST_F(LoginFlow, SuccessCachesTheProfileAndStoresTheCredentials) {
    LogCapture log;
    signed_out::set(t->preferences()); // a previous user signed out on this device
    const auto result = signIn(" Learner.AF7 ");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->value("success").toBool());
    EXPECT_EQ(result->value("role"), "um_user");
    EXPECT_EQ(result->value("zuvUserDetails").toMap().value("username"), "learner.af7");

    const auto stored = (*t)->database().getAnyZuvUser();
    ASSERT_TRUE(stored);
    // User id 2 is the devserver's id for learner.af7, the same id the injected token reply in
    // EmptyTokenIsNoToken carries.
    EXPECT_EQ(stored->value("user_id").toLongLong(), 2);
    const UserProvider &users = (*t)->userProvider();
    EXPECT_TRUE(users.isLoggedIn());
    EXPECT_EQ(users.userId(), 2);
    ASSERT_TRUE(users.token());
    // The token kept in secure storage must equal the provider's in-memory token, and user_id is
    // stored as decimal text.
    EXPECT_EQ(t->secureStorage().entries().value("auth_token"), *users.token());
    EXPECT_EQ(t->secureStorage().entries().value("user_id"), "2");
    EXPECT_TRUE(t->secureStorage().entries().contains("username"));
    // A fresh user starts on day 1. Total lesson days stay unset until lessons exist on the
    // device; FirstSignInCountsTheDownloadedLessonDays covers the counted case.
    EXPECT_EQ(users.activeDay(), 1);
    EXPECT_EQ(users.totalLessonDays(), std::nullopt) << "no lessons downloaded yet";
    // One host lookup per sign-in: the connectivity probe happens once, before the token request.
    EXPECT_EQ(t->connectivity().lookedUpHosts, QStringList{"probe.zuv1.test"});
    EXPECT_FALSE(signed_out::isSet(t->preferences())) << "the next start restores this user";

    // Neither the token nor the password nor the learner's personal data reaches the log.
    const QString all = log.joined();
    EXPECT_FALSE(all.contains(*users.token()));
    EXPECT_FALSE(all.contains(zuv::demo::kPassword));
    // The ID-number field stands in for personal data. The ASSERT keeps the check from passing
    // vacuously on an empty string.
    const QString personal = stored->value("idpassnumber1").toString();
    ASSERT_FALSE(personal.isEmpty());
    EXPECT_FALSE(all.contains(personal));
    // isLoading must be lowered again once the sign-in has returned.
    EXPECT_FALSE((*t)->loginData().isLoading());
}

// QSignalSpy counts formChanged. A failed attempt must keep the fields and emit nothing. A success
// clears both fields and emits exactly once, so bound fields redraw.
TEST_F(LoginFlow, FormIsKeptAfterAFailureAndClearedAfterASuccess) {
    LoginData &form = (*t)->loginData();
    QSignalSpy formChanged(&form, &LoginData::formChanged);
    ASSERT_FALSE(signIn("learner.af7", "not-the-password")->value("success").toBool());
    EXPECT_EQ(form.username(), "learner.af7") << "kept for correcting";
    EXPECT_EQ(form.password(), "not-the-password");
    EXPECT_EQ(formChanged.count(), 0);

    ASSERT_TRUE(signIn("learner.af7")->value("success").toBool());
    EXPECT_EQ(form.username(), "");
    EXPECT_EQ(form.password(), "") << "the password does not stay in memory";
    EXPECT_EQ(formChanged.count(), 1) << "the fields hear of it";

    // A later sign-in screen with empty fields signs nobody in again.
    const int before = loginRequests();
    // The count taken before covers the earlier POSTs: three wrong-password attempts and one
    // success. Only the password error appears here because the username was cleared by the
    // success, and no request may be added.
    EXPECT_EQ(await(form.login(screen)), std::nullopt);
    EXPECT_EQ(form.passwordError(), "Wagwoord word vereis.");
    EXPECT_EQ(loginRequests(), before);

    // Sign-out clears it the same way.
    form.setUsername("learner.af7");
    form.setPassword("half-typed");
    form.togglePasswordVisibility();
    // Visibility was toggled on first, so the reset of the eye state can be observed. clearForm
    // also clears field errors, not only the text.
    form.clearForm();
    EXPECT_EQ(form.username(), "");
    EXPECT_EQ(form.password(), "");
    EXPECT_FALSE(form.isPasswordVisible());
    EXPECT_FALSE(form.hasUsernameError());
}

// A 200 reply that claims success but carries an empty token is treated as a failure with the
// offline message. There is one request, so no retry. The profile endpoint is never called and
// nothing is written to secure storage.
TEST_F(LoginFlow, EmptyTokenIsNoToken) {
    LogCapture log;
    ASSERT_TRUE(
        server.injectFault({{"method", "POST"},
                            {"path", "/wp-json/jwt-auth/v1/token"},
                            {"status", 200},
                            {"contentType", "application/json"},
                            {"body", R"({"success":true,"data":{"token":"","id":2,"user_nicename":"learner-af7"}})"}}));
    const auto result = signIn("learner.af7");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->value("success").toBool());
    EXPECT_EQ(result->value("message"), LoginData::kServerOffline);
    EXPECT_EQ(loginRequests(), 1);
    EXPECT_EQ(requestsTo("/wp-json/quelto/v1/users/"), 0) << "no profile is asked for with an empty token";
    EXPECT_FALSE(log.contains("LoginData: Token stored in secure storage."));
    EXPECT_TRUE(t->secureStorage().entries().isEmpty());
    EXPECT_FALSE((*t)->userProvider().isLoggedIn());
}

TEST_F(LoginFlow, TheNameCheckedAgainstThePreviousUserIsTheOneSignedIn) {
    // The name is edited while the connectivity probe runs; the check must still see the name that
    // is being signed in, not the edited field.
    storeUser(42, "someone.else");
    LoginData &form = (*t)->loginData();
    // duringHostLookup runs while the connectivity probe resolves its host and rewrites the field
    // to the stored user's name. If the check read the field, it would see the same user and skip
    // the question. The question being asked proves that the name captured at the start is the one
    // compared. Cancelling then keeps the old user's zuvuser and lesson rows and sends no login
    // request.
    t->duringHostLookup = [&form] { form.setUsername("someone.else"); };
    QStringList asked;
    (*t)->dialogs().setScriptedAnswerer([&](const DialogSpec &spec) {
        asked << spec.title;
        return QStringLiteral("cancel");
    });
    const auto result = signIn("learner.af7");
    ASSERT_TRUE(result);
    EXPECT_EQ(asked, QStringList{"Nuwe gebruiker opgespoor"});
    EXPECT_EQ(technical(*result, "errorCode"), "USER_CANCELLED");
    EXPECT_EQ(loginRequests(), 0);
    EXPECT_EQ(rows("zuvuser"), 1);
    EXPECT_EQ(rows("lessonslocal"), 1);
}

// The stored user matches case-insensitively, so no dialog is shown and the lesson row survives.
TEST_F(LoginFlow, SameUserInAnotherCaseKeepsTheData) {
    storeUser(2, "learner.af7");
    const auto result = signIn("LEARNER.af7");
    ASSERT_TRUE(result && result->value("success").toBool());
    EXPECT_TRUE((*t)->dialogs().history().isEmpty());
    EXPECT_EQ(rows("lessonslocal"), 1);
    EXPECT_EQ(rows("zuvuser"), 1);
}

TEST_F(LoginFlow, DifferentUserWithPendingUploadsIsBlocked) {
    // The third storeUser argument leaves two pending useractivities rows, which the blocked
    // sign-in reports in its raw message. There is one dialog, nothing is wiped, and no login
    // request is sent.
    storeUser(42, "someone.else", 2);
    (*t)->dialogs().setScriptedAnswerer([](const DialogSpec &spec) {
        EXPECT_EQ(spec.title, "Sinkroniseer Eers");
        return QStringLiteral("ok");
    });
    const auto result = signIn("learner.af7");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->value("success").toBool());
    EXPECT_EQ(result->value("message"), "Inteken geblokkeer. Sinkroniseer eers die huidige gebruiker se data.");
    EXPECT_EQ(technical(*result, "errorCode"), "PENDING_SYNC_REQUIRED");
    EXPECT_EQ(technical(*result, "rawMessage"), "User has 2 pending upload(s)");
    EXPECT_EQ((*t)->dialogs().history().size(), 1);
    EXPECT_EQ(rows("lessonslocal"), 1);
    EXPECT_EQ(rows("useractivities"), 2);
    EXPECT_EQ(loginRequests(), 0);
    EXPECT_FALSE((*t)->loginData().isLoading());
}

TEST_F(LoginFlow, DifferentUserIsAskedBeforeTheWipe) {
    storeUser(42, "someone.else");
    await(t->secureStorage().write("auth_token", "old-token"));
    // The answerer captures answer by reference, so the same script serves both rounds. Cancel
    // keeps the old token and data. Continue wipes the lessons, replaces the zuvuser row with the
    // new user and stores a new token.
    QString answer = "cancel";
    (*t)->dialogs().setScriptedAnswerer([&](const DialogSpec &spec) {
        EXPECT_EQ(spec.title, "Nuwe gebruiker opgespoor");
        return answer;
    });

    auto result = signIn("learner.af7");
    ASSERT_TRUE(result);
    EXPECT_EQ(technical(*result, "errorCode"), "USER_CANCELLED");
    EXPECT_EQ(result->value("message"), "Inteken gekanselleer.");
    EXPECT_EQ(rows("lessonslocal"), 1);
    EXPECT_EQ(t->secureStorage().entries().value("auth_token"), "old-token");
    EXPECT_EQ(loginRequests(), 0);

    answer = "continue";
    result = signIn("learner.af7");
    ASSERT_TRUE(result && result->value("success").toBool());
    EXPECT_EQ(rows("lessonslocal"), 0);
    EXPECT_EQ(rows("zuvuser"), 1);
    EXPECT_EQ((*t)->database().getAnyZuvUser()->value("username"), "learner.af7");
    EXPECT_NE(t->secureStorage().entries().value("auth_token"), "old-token");
}

TEST_F(LoginFlow, WhileTheDifferentUserQuestionWaitsTheSignInStillHoldsTheForm) {
    // isLoading is lowered while the question waits for the user; the sign-in has not ended, so the
    // fields and the reset stay locked and a second sign-in or a reset is refused.
    storeUser(42, "someone.else");
    LoginData &form = (*t)->loginData();
    bool asked = false;
    (*t)->dialogs().setScriptedAnswerer([&](const DialogSpec &spec) {
        if (spec.title != "Nuwe gebruiker opgespoor") return QString();
        asked = true;
        EXPECT_FALSE(form.isLoading());
        EXPECT_TRUE(form.isSigningIn());
        EXPECT_EQ(await(form.login(screen)), std::nullopt) << "a second sign-in is refused";
        await(screen->launch(&LoginScreen::_handleReset));
        return QStringLiteral("cancel");
    });
    const auto result = signIn("learner.af7");
    ASSERT_TRUE(asked);
    ASSERT_TRUE(result);
    EXPECT_EQ(technical(*result, "errorCode"), "USER_CANCELLED");
    EXPECT_EQ((*t)->dialogs().history().size(), 1) << "no reset question while the sign-in runs";
    EXPECT_EQ(rows("zuvuser"), 1);
    EXPECT_FALSE(form.isSigningIn());
    EXPECT_FALSE(form.isLoading());
}

// The wrong password is sent three times, and the test clock records two 2 s sleeps between the
// attempts. The shown message is the mapped one, while rawMessage keeps the server's code. Neither
// the credentials nor the password end up stored or logged.
TEST_F(LoginFlow, WrongPasswordIsTriedThreeTimesTwoSecondsApart) {
    LogCapture log;
    const auto result = signIn("learner.af7", "not-the-password");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->value("success").toBool());
    EXPECT_EQ(result->value("message"),
              "Jou wagwoord is verkeerd. Kyk asseblief dat jou wagwoord reg is en probeer weer.");
    EXPECT_EQ(technical(*result, "errorCode"), "EXCEPTION");
    const QString raw = technical(*result, "rawMessage");
    EXPECT_TRUE(raw.startsWith("Exception: Login failed: ")) << raw.toStdString();
    EXPECT_TRUE(raw.contains("incorrect_password"));
    EXPECT_FALSE(technical(*result, "timestamp").isEmpty());
    EXPECT_EQ(loginRequests(), 3);
    EXPECT_EQ(t->clock().sleeps(), (QList<std::chrono::milliseconds>{2s, 2s}));
    EXPECT_TRUE(log.contains("Max retries reached."));
    EXPECT_TRUE(t->secureStorage().entries().isEmpty());
    EXPECT_FALSE((*t)->userProvider().isLoggedIn());
    EXPECT_FALSE(log.joined().contains("not-the-password"));
}

// One server answer to the token request, with the message shown to the learner and the errorCode
// expected in the technical details.
struct OneAttemptCase {
    const char *name;
    QJsonObject fault;
    QString message;
    QString errorCode;
};

class LoginFlowOneAttempt : public LoginFlow, public ::testing::WithParamInterface<OneAttemptCase> {};

// times is 5, so the fault would still answer a retry. A single request, no sleeps and empty
// secure storage show that these answers end the attempts at once.
TEST_P(LoginFlowOneAttempt, ServerAnswersEndTheAttempts) {
    QJsonObject fault = GetParam().fault;
    fault["method"] = "POST";
    fault["path"] = "/wp-json/jwt-auth/v1/token";
    fault["times"] = 5;
    ASSERT_TRUE(server.injectFault(fault));
    const auto result = signIn("learner.af7");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->value("success").toBool());
    EXPECT_EQ(result->value("message").toString(), GetParam().message);
    EXPECT_EQ(technical(*result, "errorCode"), GetParam().errorCode);
    EXPECT_EQ(loginRequests(), 1);
    EXPECT_TRUE(t->clock().sleeps().isEmpty());
    EXPECT_TRUE(t->secureStorage().entries().isEmpty());
}

// The message expected when the token endpoint returns an HTML page instead of JSON.
const QString kCloudBlocked = QStringLiteral(
    "Daar is 'n probleem in die wolk wat verhoed dat jy kan inteken.\n\nKontak asseblief ZUV ondersteuning:\n"
    "Intussen kan jy probeer:\n• Gebruik mobiele data\n• Probeer 'n ander WiFi-netwerk\n• Probeer weer oor 'n paar "
    "minute");

// Three answers: a known code mapped to a fixed message, an unknown code whose server message is
// shown as it stands, and an HTML body reported as EXCEPTION.
INSTANTIATE_TEST_SUITE_P(
    Answers, LoginFlowOneAttempt,
    ::testing::Values(
        OneAttemptCase{"forbidden",
                       QJsonObject{{"status", 200},
                                   {"contentType", "application/json"},
                                   {"body", R"({"success":false,"code":"rest_forbidden","message":"Nope"})"}},
                       "Jy het nie toestemming om hierdie aksie uit te voer nie.", "rest_forbidden"},
        OneAttemptCase{"unknownCodeUsesServerMessage",
                       QJsonObject{{"status", 200},
                                   {"contentType", "application/json"},
                                   {"body", R"({"success":false,"code":"odd","message":"Bediener se boodskap"})"}},
                       "Bediener se boodskap", "odd"},
        OneAttemptCase{"htmlNetwork",
                       QJsonObject{{"status", 200},
                                   {"contentType", "text/html; charset=utf-8"},
                                   {"body", "<html><body>Sign in to the Wi-Fi</body></html>"}},
                       kCloudBlocked, "EXCEPTION"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LoginFlow, NoInternetSendsNothing) {
    // With no addresses the probe's lookup fails. The sign-in reports NO_INTERNET, sends no
    // request and lowers isLoading.
    t->connectivity().addresses.clear();
    const auto result = signIn("learner.af7");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value("message"), "Geen internet konneksie. Kyk asseblief na jou internet en probeer weer.");
    EXPECT_EQ(technical(*result, "errorCode"), "NO_INTERNET");
    EXPECT_EQ(technical(*result, "rawMessage"), "No internet connection detected");
    EXPECT_EQ(server.requests().size(), 0);
    EXPECT_FALSE((*t)->loginData().isLoading());
}

TEST_F(LoginFlow, UnreadableDeviceDataStopsBeforeAnythingIsSent) {
    // Dropping the zuvuser table makes the local previous-user check fail before any network step.
    // rawMessage names the table.
    db().exec("DROP TABLE zuvuser");
    const auto result = signIn("learner.af7");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->value("success").toBool());
    EXPECT_EQ(technical(*result, "errorCode"), "LOCAL_DATA_ERROR");
    EXPECT_TRUE(technical(*result, "rawMessage").contains("zuvuser"));
    EXPECT_EQ(loginRequests(), 0);
    EXPECT_FALSE((*t)->loginData().isLoading());
}

TEST_F(LoginFlow, SubjectsAreNormalisedOnlyForGradesFourToNine) {
    // After learner.af7 signs in, subjects 4, 5 and 7 hold renamed values, subject 6 is null and
    // seven subjects remain active. The second sign-in is a different user, confirmed with
    // continue. Its subject slots keep unchanged names.
    ASSERT_TRUE(signIn("learner.af7")->value("success").toBool());
    auto user = (*t)->database().getAnyZuvUser();
    EXPECT_EQ(user->value("subject4"), "Lewensvaardighede");
    EXPECT_EQ(user->value("subject5"), "Natuurwetenskap & Tegnologie");
    EXPECT_TRUE(user->value("subject6").isNull());
    EXPECT_EQ(user->value("subject7"), "Sosiale Wetenskappe");
    EXPECT_EQ((*t)->userProvider().getActiveSubjects().size(), 7);

    (*t)->dialogs().setScriptedAnswerer([](const DialogSpec &) { return QStringLiteral("continue"); });
    ASSERT_TRUE(signIn("learner.af10")->value("success").toBool());
    user = (*t)->database().getAnyZuvUser();
    EXPECT_EQ(user->value("subject4"), "Natuurwetenskappe");
    EXPECT_EQ(user->value("subject5"), "Tegnologie");
}

TEST_F(LoginFlow, FirstSignInCountsTheDownloadedLessonDays) {
    // This inserts 24 rows, two per day for days 1 to 12, with unique ids (day 11 gives 110 and
    // 111). userid 2 is learner.af7, so the first sign-in must count 12 distinct days, not 24
    // rows, and start on day 1.
    for (int day = 1; day <= 12; ++day)
        for (int part = 0; part < 2; ++part)
            db().exec("INSERT INTO lessonslocal (idonserver, userid, daynr) VALUES (" +
                      std::to_string(day * 10 + part) + ", 2, " + std::to_string(day) + ")");
    ASSERT_TRUE(signIn("learner.af7")->value("success").toBool());
    const auto tracker = (*t)->database().getDayTrackerData(2);
    ASSERT_TRUE(tracker);
    EXPECT_EQ(tracker->value("ActiveDay").toLongLong(), 1);
    EXPECT_EQ(tracker->value("TotalLessonDays").toLongLong(), 12);
    EXPECT_EQ((*t)->userProvider().totalLessonDays(), 12);
    EXPECT_EQ((*t)->userProvider().activeDay(), 1);
}

TEST_F(LoginFlow, ProfileRequestFailureRemovesTheCredentials) {
    // The token is granted, but the profile request fails with 500. The stored credentials are
    // removed again, no zuvuser row is written and the offline message is shown. A single login
    // request shows that this step does not restart the token attempts.
    ASSERT_TRUE(server.injectFault({{"method", "GET"},
                                    {"path", "/wp-json/quelto/v1/users/*"},
                                    {"status", 500},
                                    {"contentType", "application/json"},
                                    {"body", R"({"code":"boom","message":"Broken"})"}}));
    const auto result = signIn("learner.af7");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->value("success").toBool());
    EXPECT_EQ(result->value("message"), LoginData::kServerOffline);
    EXPECT_TRUE(technical(*result, "rawMessage").startsWith("Exception: Failed to load user details: Broken"));
    EXPECT_TRUE(t->secureStorage().entries().isEmpty());
    EXPECT_FALSE((*t)->userProvider().isLoggedIn());
    EXPECT_EQ(rows("zuvuser"), 0);
    EXPECT_EQ(loginRequests(), 1) << "a failed profile step is not retried";
}

} // namespace
