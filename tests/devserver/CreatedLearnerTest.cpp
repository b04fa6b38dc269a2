// A learner made the way the create form makes one (the account, then its profile fields, with the
// bodies the client sends): it signs in with the password as typed, which the data file keeps hashed
// like every other account's, and it downloads the lessons of its grade and language. A name or
// e-mail address taken already is refused with the message the client shows.
#include "ContractHelpers.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

struct NewLearner {
    const char *what;
    QString username;
    QString password;
    QString language;
    QString storedGrade; // as the client sends it: "13" for grade R
    QStringList subjects;
};

class CreatePair : public DevServerTest {
protected:
    // The account request of the create pair, as the client sends it.
    DevServer::Reply createAccount(const NewLearner &l, const QByteArray &admin, const QString &email = {}) {
        return send("POST", "/wp-json/wp/v2/users",
                    {{"username", l.username},
                     {"password", l.password},
                     {"email", email.isEmpty() ? l.username + "@learn.example" : email},
                     {"first_name", "Lerato"},
                     {"last_name", "Dube"},
                     {"nickname", "Lerato"},
                     {"roles", QJsonArray{"um_user"}}},
                    admin);
    }

    // The profile request of the create pair: every slot sent, "" past the end of the list.
    DevServer::Reply writeProfile(int id, const NewLearner &l, const QByteArray &admin) {
        QJsonObject body{{"user_id", id},       {"username", l.username}, {"first_name", "Lerato"},
                         {"last_name", "Dube"}, {"middle_name", ""},      {"studentgrade", l.storedGrade}};
        for (int slot = 1; slot <= 14; ++slot)
            body.insert(QStringLiteral("subject%1").arg(slot), slot <= l.subjects.size() ? l.subjects[slot - 1] : "");
        body.insert("nickname", "Lerato");
        body.insert("email", l.username + "@learn.example");
        body.insert("preferredlanguage", l.language);
        body.insert("role", "um_user");
        return send("POST", QStringLiteral("/wp-json/quelto/v1/users/%1").arg(id), body, admin);
    }

    QByteArray signIn(const QString &username, const QString &password) {
        const DevServer::Reply reply = server.http(
            "POST", "/wp-json/jwt-auth/v1/token",
            QJsonDocument(QJsonObject{{"username", username}, {"password", password}}).toJson(QJsonDocument::Compact),
            {{"Content-Type", "application/json"}});
        return reply.status == 200 ? jsonObject(reply).value("data").toObject().value("token").toString().toUtf8()
                                   : QByteArray();
    }

    // The stored password hash of one account, read from the data file.
    std::string passwordHash(int id) {
        SQLite::Database db((server.dataDir() + "/devserver.sqlite").toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement st(db, "SELECT password_hash FROM users WHERE id = ?");
        st.bind(1, id);
        return st.executeStep() ? st.getColumn(0).getString() : std::string();
    }
};

class CreatedLearner : public CreatePair, public ::testing::WithParamInterface<NewLearner> {};
using TakenNames = CreatePair;

TEST_P(CreatedLearner, SignsInWithItsPasswordAndDownloadsTheLessonsOfItsGradeAndLanguage) {
    const NewLearner &l = GetParam();
    const QByteArray admin = tokenOf("admin");
    const DevServer::Reply account = createAccount(l, admin);
    ASSERT_EQ(account.status, 201) << account.body.toStdString();
    const int id = jsonObject(account).value("id").toInt();
    ASSERT_GT(id, 0);
    const DevServer::Reply profile = writeProfile(id, l, admin);
    ASSERT_EQ(profile.status, 200) << profile.body.toStdString();

    // The password is kept as the seeded accounts' are: the same scheme and work factor, never plain.
    const std::string hash = passwordHash(id);
    const std::string seeded = passwordHash(2);
    ASSERT_FALSE(hash.empty());
    EXPECT_EQ(hash.substr(0, hash.find('$', hash.find('$') + 1)),
              seeded.substr(0, seeded.find('$', seeded.find('$') + 1)));
    EXPECT_EQ(hash.find(l.password.toStdString()), std::string::npos);

    // It signs in with the password exactly as typed, and with nothing else.
    const QByteArray token = signIn(l.username, l.password);
    ASSERT_FALSE(token.isEmpty());
    EXPECT_TRUE(signIn(l.username, l.password.trimmed() + "x").isEmpty());
    if (l.password != l.password.trimmed()) {
        EXPECT_TRUE(signIn(l.username, l.password.trimmed()).isEmpty());
    }

    const QJsonObject own = jsonObject(get(QStringLiteral("/wp-json/quelto/v1/users/%1").arg(id), token));
    expectUserRecordShape(own);
    EXPECT_EQ(own.value("role").toString(), "um_user");
    EXPECT_EQ(own.value("studentgrade").toString(), l.storedGrade);
    EXPECT_EQ(own.value("preferredlanguage").toString(), l.language);
    for (int slot = 1; slot <= 14; ++slot)
        EXPECT_EQ(own.value(QStringLiteral("subject%1").arg(slot)).toString(), l.subjects.value(slot - 1)) << slot;

    // The lessons of its grade and language, and only those; every subject it takes has lessons.
    const QList<QJsonObject> lessons = collectLessons(l.storedGrade, l.language, token);
    ASSERT_FALSE(lessons.isEmpty());
    QSet<QString> subjectsWithLessons;
    for (const QJsonObject &lesson : lessons) {
        EXPECT_EQ(lesson.value("studentgrade").toString(), l.storedGrade);
        EXPECT_EQ(lesson.value("preferredlanguage").toString(), l.language);
        subjectsWithLessons.insert(lesson.value("lessonsubject").toString());
    }
    for (const QString &subject : l.subjects) {
        if (subject != "K53") {
            EXPECT_TRUE(subjectsWithLessons.contains(subject)) << subject.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Learners, CreatedLearner,
    ::testing::Values(NewLearner{"grade R",
                                 "lerato_r",
                                 "fresh-pass-8",
                                 "English",
                                 "13",
                                 {"Afrikaans EAT", "English HL", "Mathematics", "Life Skills", "Coding & Robotics"}},
                      // The form sends the password as typed: blanks around it and inside it belong to it.
                      NewLearner{
                          "grade 11 with K53",
                          "lerato-11",
                          " pass word 8 ",
                          "Afrikaans",
                          "11",
                          {"Afrikaans HT", "Engels FAL", "Wiskunde", "Ekonomie", "Geografie", "Rekeningkunde", "K53"}},
                      // Eight blanks pass the form's password checks, so the server takes them too.
                      NewLearner{"a password of blanks",
                                 "lerato_3",
                                 "        ",
                                 "English",
                                 "3",
                                 {"Afrikaans EAT", "English HL", "Mathematics", "Life Skills", "Coding & Robotics"}}));

TEST_F(TakenNames, ATakenNameOrAddressIsRefusedWithTheMessageTheClientShows) {
    const QByteArray admin = tokenOf("admin");
    const NewLearner first{"first", "thandi_k", "fresh-pass-8", "English", "5", {}};
    ASSERT_EQ(createAccount(first, admin).status, 201);
    const int usersBefore = QJsonDocument::fromJson(get("/wp-json/quelto/v1/users", admin).body).array().size();

    struct Case {
        const char *what;
        NewLearner learner;
        QString email;
        const char *code;
        const char *message; // the client shows "Error: Exception: " and this
    };
    const Case cases[] = {
        {"the same name",
         {"", "thandi_k", "other-pass-8", "English", "5", {}},
         "new@learn.example",
         "existing_user_login",
         "Sorry, that username already exists!"},
        {"the same name in other letters",
         {"", "Thandi_K", "other-pass-8", "English", "5", {}},
         "new@learn.example",
         "existing_user_login",
         "Sorry, that username already exists!"},
        {"a seeded name",
         {"", "learner.af7", "other-pass-8", "English", "5", {}},
         {},
         "existing_user_login",
         "Sorry, that username already exists!"},
        {"the same address",
         {"", "thandi_k2", "other-pass-8", "English", "5", {}},
         "THANDI_K@learn.example",
         "existing_user_email",
         "Sorry, that email address is already used!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const DevServer::Reply reply = createAccount(c.learner, admin, c.email);
        // Anything but 201 fails the creation, and the client reads the text of "message".
        EXPECT_EQ(reply.status, 400) << reply.body.toStdString();
        const QJsonObject body = jsonObject(reply);
        EXPECT_EQ(body.value("code").toString(), QString::fromUtf8(c.code));
        EXPECT_TRUE(body.value("message").isString());
        EXPECT_EQ(body.value("message").toString(), QString::fromUtf8(c.message));
        EXPECT_TRUE(signIn(c.learner.username, c.learner.password).isEmpty()) << "no account was made";
    }
    EXPECT_EQ(QJsonDocument::fromJson(get("/wp-json/quelto/v1/users", admin).body).array().size(), usersBefore);
    EXPECT_FALSE(signIn("thandi_k", "fresh-pass-8").isEmpty()) << "the first account keeps its password";

    // An empty password is refused as WordPress does; a missing one counts as missing.
    NewLearner empty{"", "thandi_e", "", "English", "5", {}};
    const DevServer::Reply refused = createAccount(empty, admin);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(jsonObject(refused).value("code").toString(), "rest_user_invalid_password");
    EXPECT_EQ(jsonObject(refused).value("message").toString(), "Passwords cannot be empty.");
}

} // namespace
