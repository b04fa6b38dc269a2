// What a sign-in against the local learning server leaves in the profile cache and in the session:
// the session holds the profile exactly as the cache does, whatever JSON types the server sent, and
// the cache follows the server's id for a known user name.
#include "LogCapture.h"
#include "SignInFixture.h"
#include "admin/AdminDashboardPage.h"
#include "dashboard/DashboardPage.h"
#include "data/RowMaps.h"
#include "session/UserProvider.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

// A map with the type of each value, one "key: type value" line each: QVariant's own equality
// calls the number 12345 equal to the text "12345".
std::string typed(const QVariantMap &map) {
    QStringList lines;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        lines << it.key() + ": " + QString::fromLatin1(it.value().typeName()) + " " + it.value().toString();
    return lines.join('\n').toStdString();
}

class ProfilePublish : public SignInFixture {
protected:
    // The profile route answers with this record instead of the stored account.
    void serveProfile(const QJsonObject &record) {
        ASSERT_TRUE(server.injectFault({{"method", "GET"},
                                        {"path", "/wp-json/quelto/v1/users/*"},
                                        {"status", 200},
                                        {"contentType", "application/json"},
                                        {"body", QString::fromUtf8(QJsonDocument(record).toJson())}}));
    }

    QList<QVariantMap> cachedRows() {
        SQLite::Statement query(db(), "SELECT * FROM zuvuser");
        return rowmaps::allRows(query);
    }
};

TEST_F(ProfilePublish, NumbersWhereTextBelongsArePublishedAsTheCacheHoldsThem) {
    serveProfile({{"user_id", 2},
                  {"username", "learner.af7"},
                  {"first_name", 12345},
                  {"last_name", QJsonValue::Null},
                  {"studentgrade", 7},
                  {"preferredlanguage", "English"},
                  {"role", "um_user"},
                  {"subject1", "Wiskunde"},
                  {"subject2", 2.5},
                  {"nickname", true}});
    const auto result = signIn("learner.af7");
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->value("success").toBool())
        << result->value("technicalDetails").toMap().value("rawMessage").toString().toStdString();

    const QList<QVariantMap> rows = cachedRows();
    ASSERT_EQ(rows.size(), 1);
    const UserProvider &users = (*t)->userProvider();
    ASSERT_TRUE(users.userData());
    EXPECT_EQ(typed(*users.userData()), typed(rowmaps::withoutNulls(rows[0])));
    EXPECT_EQ(typed(*users.userData()), typed(QVariantMap{{"user_id", qint64(2)},
                                                          {"username", "learner.af7"},
                                                          {"first_name", "12345"},
                                                          {"studentgrade", "7"},
                                                          {"preferredlanguage", "English"},
                                                          {"role", "um_user"},
                                                          {"subject1", "Wiskunde"},
                                                          {"subject2", "2.5"},
                                                          {"nickname", "1"}}));

    // The typed getters read it without a type error, and so do the home screens' greetings.
    EXPECT_NO_THROW({
        EXPECT_EQ(users.userId(), 2);
        EXPECT_EQ(users.firstName(), "12345");
        EXPECT_EQ(users.studentGrade(), "7");
        EXPECT_EQ(users.getActiveSubjects(), (QStringList{"Wiskunde", "2.5"}));
        EXPECT_EQ(makePage<DashboardPage>(t->context())->greeting(), "Welcome, 12345");
        EXPECT_EQ(makePage<AdminDashboardPage>(t->context())->greeting(), "Welcome, 12345");
    });
}

TEST_F(ProfilePublish, AKnownUserNameWithAnotherIdTakesTheServersId) {
    // This device cached the account under an id the server no longer gives it.
    (*t)->database().insertZuvUser({{"user_id", 99}, {"username", "learner.af7"}, {"role", "um_user"}});
    const auto result = signIn("learner.af7");
    ASSERT_TRUE(result && result->value("success").toBool());

    const QList<QVariantMap> rows = cachedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("user_id").toLongLong(), 2);
    EXPECT_EQ(rows[0].value("first_name"), "Anna");
    EXPECT_EQ((*t)->userProvider().userId(), 2);
    EXPECT_EQ(typed(*(*t)->userProvider().userData()), typed(rowmaps::withoutNulls(rows[0])));
}

} // namespace
