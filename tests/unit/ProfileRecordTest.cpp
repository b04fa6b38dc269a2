// From the server's user record to the cached user map: the id, the subjects of grades 4 to 9, and
// what the log may show of a learner.
#include "login/ProfileRecord.h"

#include <gtest/gtest.h>

namespace {

struct IdCase {
    QVariantMap record;
    std::optional<qint64> id; // nothing: ProfileError
};

class ProfileId : public ::testing::TestWithParam<IdCase> {};

TEST_P(ProfileId, ReadsTheIdAsAnInteger) {
    if (GetParam().id)
        EXPECT_EQ(profile::userIdOf(GetParam().record), *GetParam().id);
    else
        EXPECT_THROW(profile::userIdOf(GetParam().record), profile::ProfileError);
}

INSTANTIATE_TEST_SUITE_P(
    Records, ProfileId,
    ::testing::Values(IdCase{{{"user_id", qint64(7)}, {"username", "a"}}, 7},
                      IdCase{{{"user_id", "42"}, {"username", "a"}}, 42},
                      IdCase{{{"user_id", 9.9}, {"username", "a"}}, 9},
                      IdCase{{{"id", qint64(5)}, {"user_login", "a"}}, 5},
                      IdCase{{{"user_id", QVariant::fromValue(nullptr)}, {"id", qint64(3)}, {"username", "a"}}, 3},
                      IdCase{{{"user_id", "12a"}, {"username", "a"}}, std::nullopt},
                      IdCase{{{"user_id", true}, {"username", "a"}}, std::nullopt},
                      IdCase{{{"user_id", qint64(7)}}, std::nullopt}, IdCase{{{"username", "a"}}, std::nullopt}));

QVariantMap learner(const QString &grade, const QStringList &subjects) {
    QVariantMap user{{"studentgrade", grade}};
    for (int i = 0; i < subjects.size(); ++i)
        user.insert("subject" + QString::number(i + 1), subjects[i]);
    return user;
}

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

TEST(ProfileSubjects, OtherGradesStayAsTheyAre) {
    for (const QString grade : {"Grade 10", "13", "3", "", "R"}) {
        QVariantMap user = learner(grade, {"Natuurwetenskappe", "Tegnologie", "Lewensoriëntering"});
        const QVariantMap before = user;
        profile::normaliseSubjects(user);
        EXPECT_EQ(user, before) << grade.toStdString();
    }
}

TEST(ProfileRecordMap, TakesTheTableColumnsWithoutNulls) {
    const QVariantMap user = profile::userMapFrom({{"user_id", qint64(2)},
                                                   {"username", "jan"},
                                                   {"user_login", "jan"},
                                                   {"id", qint64(2)},
                                                   {"nickname", QVariant::fromValue(nullptr)},
                                                   {"subject14", ""}});
    EXPECT_EQ(user, (QVariantMap{{"user_id", qint64(2)}, {"username", "jan"}, {"subject14", ""}}));
}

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
