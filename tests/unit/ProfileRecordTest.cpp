// From the server's user record to the cached user map: the id, the subjects of grades 4 to 9, and
// what the log may show of a learner.
#include "login/ProfileRecord.h"

#include <gtest/gtest.h>

namespace {

// A raw server record and the identity expected from it. An empty optional means identityOf must
// throw ProfileError.
struct IdCase {
    QVariantMap record;
    std::optional<profile::Identity> identity; // nothing: ProfileError
};

class ProfileIdentity : public ::testing::TestWithParam<IdCase> {};

// Each case is checked one of two ways: either the call throws, or both fields match exactly.
TEST_P(ProfileIdentity, ReadsTheIdAsAnIntegerAndTheNameAsText) {
    const IdCase &c = GetParam();
    if (!c.identity) {
        EXPECT_THROW(profile::identityOf(c.record), profile::ProfileError);
        return;
    }
    const profile::Identity identity = profile::identityOf(c.record);
    EXPECT_EQ(identity.userId, c.identity->userId);
    EXPECT_EQ(identity.username, c.identity->username);
}

// A QVariant holding a null pointer. The cases read it as a missing field, so identityOf moves on
// to the next key.
const QVariant kNull = QVariant::fromValue(nullptr);

// Ids are accepted as integers, as numeric strings, or as doubles cut toward zero (9.9 gives 9,
// -9.9 gives -9). "id" and "user_login" serve as fallbacks for a missing or null "user_id" and
// "username", and a numeric name becomes text. Rejected: doubles outside the qint64 range (2^63 is
// just past the largest value), strings with trailing characters, booleans, and a missing id or
// name.
INSTANTIATE_TEST_SUITE_P(
    Records, ProfileIdentity,
    ::testing::Values(IdCase{{{"user_id", qint64(7)}, {"username", "a"}}, profile::Identity{7, "a"}},
                      IdCase{{{"user_id", "42"}, {"username", "a"}}, profile::Identity{42, "a"}},
                      IdCase{{{"user_id", 9.9}, {"username", "a"}}, profile::Identity{9, "a"}},
                      IdCase{{{"id", qint64(5)}, {"user_login", "b"}}, profile::Identity{5, "b"}},
                      IdCase{{{"user_id", kNull}, {"id", qint64(3)}, {"username", "a"}}, profile::Identity{3, "a"}},
                      // A null name reads as missing, for the name as for the id.
                      IdCase{{{"user_id", qint64(3)}, {"username", kNull}, {"user_login", "b"}},
                             profile::Identity{3, "b"}},
                      IdCase{{{"user_id", qint64(3)}, {"username", qint64(1234)}}, profile::Identity{3, "1234"}},
                      IdCase{{{"user_id", -9.9}, {"username", "a"}}, profile::Identity{-9, "a"}},
                      // A number no 64-bit integer holds is no id (the cast would be undefined).
                      IdCase{{{"user_id", 4.4e47}, {"username", "a"}}, std::nullopt},
                      IdCase{{{"user_id", 9223372036854775808.0}, {"username", "a"}}, std::nullopt},
                      IdCase{{{"user_id", -9.3e18}, {"username", "a"}}, std::nullopt},
                      IdCase{{{"user_id", "12a"}, {"username", "a"}}, std::nullopt},
                      IdCase{{{"user_id", true}, {"username", "a"}}, std::nullopt},
                      IdCase{{{"user_id", qint64(7)}}, std::nullopt},
                      IdCase{{{"user_id", qint64(7)}, {"username", kNull}}, std::nullopt},
                      IdCase{{{"username", "a"}}, std::nullopt}));

// Builds a learner map with "studentgrade" and subject1 to subjectN, numbered from one in list
// order.
QVariantMap learner(const QString &grade, const QStringList &subjects) {
    QVariantMap user{{"studentgrade", grade}};
    for (int i = 0; i < subjects.size(); ++i)
        user.insert("subject" + QString::number(i + 1), subjects[i]);
    return user;
}

// For grade 7 the life subject is renamed, and science merges with technology into science's slot.
// The technology slot stays as a key with a null value. Grade "4" parses as well, and there the
// rename still happens without technology being present.
TEST(ProfileSubjects, GradesFourToNineJoinScienceAndTechnology) {
    QVariantMap user =
        learner("Grade 7", {"Wiskunde", "Lewensoriëntering", "Natuurwetenskappe", "Engels", "Kuns", "Tegnologie"});
    profile::normaliseSubjects(user);
    EXPECT_EQ(user.value("subject2"), "Lewensvaardighede");
    EXPECT_EQ(user.value("subject3"), "Natuurwetenskap & Tegnologie");
    EXPECT_TRUE(user.contains("subject6"));
    EXPECT_TRUE(user.value("subject6").isNull());

    QVariantMap onlyScience = learner("4", {"Natuurwetenskappe", "Lewensoriëntering"});
    profile::normaliseSubjects(onlyScience);
    EXPECT_EQ(onlyScience.value("subject1"), "Natuurwetenskappe") << "both are needed to join them";
    EXPECT_EQ(onlyScience.value("subject2"), "Lewensvaardighede");
}

// Grades outside four to nine, or ones that cannot be read, leave the map exactly as it was,
// including the life-subject name.
TEST(ProfileSubjects, OtherGradesStayAsTheyAre) {
    for (const QString grade : {"Grade 10", "13", "3", "", "R"}) {
        QVariantMap user = learner(grade, {"Natuurwetenskappe", "Tegnologie", "Lewensoriëntering"});
        const QVariantMap before = user;
        profile::normaliseSubjects(user);
        EXPECT_EQ(user, before) << grade.toStdString();
    }
}

// Only table columns are kept: "user_login" and "id" are dropped, and so is the null nickname,
// while an empty string is kept.
TEST(ProfileRecordMap, TakesTheTableColumnsWithoutNulls) {
    const QVariantMap user = profile::userMapFrom({{"user_id", qint64(2)},
                                                   {"username", "jan"},
                                                   {"user_login", "jan"},
                                                   {"id", qint64(2)},
                                                   {"nickname", QVariant::fromValue(nullptr)},
                                                   {"subject14", ""}});
    EXPECT_EQ(user, (QVariantMap{{"user_id", qint64(2)}, {"username", "jan"}, {"subject14", ""}}));
}

// The log line keeps the username but none of the other values in the record.
TEST(ProfileRecordLog, MasksPersonalData) {
    const QString line = profile::forLog({{"username", "jan"},
                                          {"idpassnumber1", "0001015000080"},
                                          {"birthdate", "2010-01-01"},
                                          {"mothercell", "0820000000"},
                                          {"email", "jan@example.test"}});
    EXPECT_TRUE(line.contains("jan"));
    for (const char *secret : {"0001015000080", "2010-01-01", "0820000000", "jan@example.test"})
        EXPECT_FALSE(line.contains(secret)) << secret;
}

} // namespace
