// The lesson feed: paging by cursor, the seeded catalogue, and lesson updates.
#include "ContractHelpers.h"

#include <QMap>

#include <algorithm>
#include <string_view>

namespace {

using LessonsTest = DevServerTest;

// The subject names a learner holds after the client normalises them at sign-in.
QStringList normalisedSubjects(const zuv::demo::Account &a) {
    // The grade is parsed as a number, and a grade that is not a number (such as "R") becomes 0,
    // so only Afrikaans grades 4 to 9 merge names. For example, an Afrikaans grade 7 learner
    // holding both Natuurwetenskappe and Tegnologie gets a single "Natuurwetenskap & Tegnologie"
    // entry.
    const int grade = QString::fromUtf8(a.grade).toInt();
    const bool merge = QString::fromUtf8(a.language) == "Afrikaans" && grade >= 4 && grade <= 9;
    QStringList subjects;
    // Only the first subjectCount() slots are read.
    for (std::size_t i = 0; i < a.subjectCount(); ++i) {
        QString s = QString::fromUtf8(a.subjects[i]);
        if (merge && s == QString::fromUtf8("Lewensoriëntering")) s = "Lewensvaardighede";
        if (merge && (s == "Natuurwetenskappe" || s == "Tegnologie")) s = "Natuurwetenskap & Tegnologie";
        // After merging, two slots can carry the same name; each name is kept once, at the
        // position where it first appeared.
        if (!subjects.contains(s)) subjects << s;
    }
    return subjects;
}

TEST_F(LessonsTest, CursorPagingCollectsEveryLessonOnceAndMatchesTheCount) {
    const QByteArray token = tokenOf("learner.af7");
    // A one-lesson page is fetched only to read its total_count, the size of the whole filtered
    // feed.
    const DevServer::Reply count = get(lessonsPath("7", "Afrikaans", 0, 1, 1), token);
    ASSERT_EQ(count.status, 200);
    const QJsonArray first = jsonObject(count).value("data").toArray();
    ASSERT_EQ(first.size(), 1);
    // A reply without total_count yields -1, which then fails the check below instead of passing
    // as zero.
    const qint64 total = first[0].toObject().value("total_count").toInteger(-1);
    ASSERT_GT(total, 300) << "a grade should span several pages";

    // collectLessons walks the feed by cursor until it ends. The walk must deliver exactly
    // total_count lessons, all of this grade and language.
    const QList<QJsonObject> lessons = collectLessons("7", "Afrikaans", token);
    EXPECT_EQ(lessons.size(), total);
    QSet<int> ids;
    for (const QJsonObject &lesson : lessons) {
        expectLessonShape(lesson);
        ids.insert(lesson.value("id").toInt());
        EXPECT_EQ(lesson.value("studentgrade").toString(), "7");
        EXPECT_EQ(lesson.value("preferredlanguage").toString(), "Afrikaans");
    }
    // Equal sizes mean no id was delivered twice.
    EXPECT_EQ(ids.size(), lessons.size()) << "a lesson came twice";

    // Page numbers walk the same order as the cursor.
    const QJsonArray page2 = jsonObject(get(lessonsPath("7", "Afrikaans", 0, 100, 2), token)).value("data").toArray();
    // Page 2 at 100 per page must hold walk positions 100 to 199. The total above 300 guarantees
    // the page is full.
    ASSERT_EQ(page2.size(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(page2[i].toObject().value("id"), lessons[100 + i].value("id"));

    // The language filter applies only when given, and an empty result is an empty list.
    const QString bothLanguages = "/wp-json/zuvlessons/v1/zuvlessons?per_page=1&page=1&studentgrade=7&updated_after=0";
    // Without preferredlanguage both languages are counted, so this total must be strictly larger
    // than the Afrikaans-only one.
    const qint64 both = jsonObject(get(bothLanguages, token))
                            .value("data")
                            .toArray()
                            .first()
                            .toObject()
                            .value("total_count")
                            .toInteger();
    EXPECT_GT(both, total);
    // An updated_after far beyond any change time matches nothing. The body is compared byte for
    // byte, so the empty result must be exactly an empty data list.
    const DevServer::Reply none = get(lessonsPath("7", "Afrikaans", 9'000'000'000LL), token);
    EXPECT_EQ(none.body, R"({"data":[]})");
    // Asking for 101 per page is refused with 400, so 100 is the largest page size the server
    // accepts.
    EXPECT_EQ(get(lessonsPath("7", "Afrikaans", 0, 101), token).status, 400);
}

// Every grade from 1 to 13 in both languages must have more than 200 lessons.
TEST_F(LessonsTest, EveryGradeAndLanguageHasLessonsForTheSubjectsLearnersHold) {
    const QByteArray token = tokenOf("admin");
    for (int grade = 1; grade <= 13; ++grade) {
        for (const char *language : {"Afrikaans", "English"}) {
            SCOPED_TRACE(std::to_string(grade) + " " + language);
            const QJsonArray one =
                jsonObject(get(lessonsPath(QString::number(grade), language, 0, 1, 1), token)).value("data").toArray();
            ASSERT_EQ(one.size(), 1);
            EXPECT_GT(one[0].toObject().value("total_count").toInteger(), 200);
        }
    }

    // Accounts with no subjects have nothing to check and are skipped.
    for (const zuv::demo::Account &account : zuv::demo::kAccounts) {
        if (account.subjectCount() == 0) continue;
        SCOPED_TRACE(account.username);
        const QList<QJsonObject> lessons =
            collectLessons(QString::fromUtf8(account.grade), QString::fromUtf8(account.language), token);
        // operator[] creates zero counts, so a subject or page type that never appears reads as 0
        // in the checks below.
        QMap<QString, QMap<QString, int>> pagesBySubject; // subject -> pagetype -> count
        for (const QJsonObject &l : lessons) {
            const QString type = l.value("pagetype").toString();
            ++pagesBySubject[l.value("lessonsubject").toString()][type];
            // A question page must fill its question and options A to D, leave E and F empty, and
            // name A, B, C or D as the answer. Any other page must be a plain lesson with more
            // than 200 characters of HTML.
            if (type == "mcq") {
                for (const char *key : {"lessonquestion", "optiontexta", "optiontextb", "optiontextc", "optiontextd"})
                    EXPECT_FALSE(l.value(QLatin1String(key)).toString().isEmpty()) << key;
                EXPECT_TRUE(l.value("optiontexte").toString().isEmpty());
                EXPECT_TRUE(l.value("optiontextf").toString().isEmpty());
                EXPECT_TRUE(QStringList({"A", "B", "C", "D"}).contains(l.value("correctanswer").toString()));
            } else {
                EXPECT_EQ(type, "lesson");
                EXPECT_GT(l.value("html").toString().size(), 200);
            }
        }
        // Only the one grade and language pair named by the kFewQuestions constants is exempt from
        // the 30-question rule.
        const bool fewQuestionsGroup = QString::fromUtf8(account.grade) == zuv::demo::kFewQuestionsGrade &&
                                       QString::fromUtf8(account.language) == zuv::demo::kFewQuestionsLanguage;
        // Subjects are compared under their normalised names, because the feed uses the merged
        // names for Afrikaans grades 4 to 9.
        for (const QString &subject : normalisedSubjects(account)) {
            SCOPED_TRACE(subject.toStdString());
            // One subject has fewer questions than the 25 the review asks for, but some.
            if (fewQuestionsGroup && subject == zuv::demo::kFewQuestionsSubject) {
                // The exempt subject has three questions per seeded day. For the test to mean
                // anything, that count must stay under 25.
                EXPECT_EQ(pagesBySubject[subject]["mcq"], 3 * zuv::demo::kFewQuestionsDays);
                EXPECT_LT(pagesBySubject[subject]["mcq"], 25);
            } else {
                EXPECT_EQ(pagesBySubject[subject]["mcq"], 30);
            }
            // Every subject, the exempt one included, has 30 lesson pages.
            EXPECT_EQ(pagesBySubject[subject]["lesson"], 30);
        }
    }
}

// The review learner's first subject (the one the dashboard opens the review on) has more
// questions than a subject asks for; another of her subjects has fewer.
TEST_F(LessonsTest, TheReviewLearnersFirstSubjectHasThirtyQuestionsAndAnotherFewerThanTwentyFive) {
    // username is a C string, so the comparison goes through string_view to compare the text, not
    // the pointers.
    const auto account = std::find_if(zuv::demo::kAccounts.begin(), zuv::demo::kAccounts.end(), [](const auto &a) {
        return std::string_view(a.username) == zuv::demo::kReviewLearner;
    });
    ASSERT_NE(account, zuv::demo::kAccounts.end());
    const QByteArray token = tokenOf(zuv::demo::kReviewLearner);
    // The grade and language are read from the stored profile rather than from the account table,
    // so the feed checked is the one this learner would download.
    const QJsonObject profile = jsonObject(get(QStringLiteral("/wp-json/quelto/v1/users/%1").arg(account->id), token));
    const QString grade = profile.value("studentgrade").toString();
    const QString language = profile.value("preferredlanguage").toString();
    QMap<QString, int> questions;
    for (const QJsonObject &l : collectLessons(grade, language, token))
        if (l.value("pagetype") == "mcq") ++questions[l.value("lessonsubject").toString()];

    // questions.value returns 0 for a subject with no questions, so an empty subject1 fails this
    // check.
    EXPECT_GE(questions.value(profile.value("subject1").toString()), 30);
    int fewer = 0;
    for (int slot = 2; slot <= 14; ++slot) {
        // An empty slot looks up an empty name and reads 0. The n > 0 test keeps empty slots from
        // counting as subjects with fewer questions.
        const int n = questions.value(profile.value(QStringLiteral("subject%1").arg(slot)).toString());
        if (n > 0 && n < 25) ++fewer;
    }
    // Exactly one of slots 2 to 14 may hold between 1 and 24 questions.
    EXPECT_EQ(fewer, 1);
}

// Corrections come from an administrator; learners download them.
TEST_F(LessonsTest, UpdateRecordsFieldsAndRaisesUpdatedAboveEveryLesson) {
    const QByteArray token = tokenOf("learner.af7");
    const QByteArray admin = tokenOf("admin");
    const QList<QJsonObject> before = collectLessons("7", "Afrikaans", token);
    ASSERT_GT(before.size(), 2);
    // top is the change time of the walk's last lesson. A later walk from it must return only
    // lessons changed after this point.
    const qint64 top = before.last().value("updated").toInteger();
    const int firstId = before.first().value("id").toInt();
    const int secondId = before[1].value("id").toInt();

    // The change sets every editable field, including the empty options E and F, so the echo check
    // below covers each of them.
    const QJsonObject change{{"pagetype", "mcq"},           {"selectedoption", "C"},
                             {"correctanswer", "B"},        {"lessonquestion", "Hoeveel is 2 + 2?"},
                             {"optiontexta", "3"},          {"optiontextb", "4"},
                             {"optiontextc", "5"},          {"optiontextd", "6"},
                             {"optiontexte", ""},           {"optiontextf", ""},
                             {"lessonstatus", "completed"}, {"html", "<p>Klaar</p>"}};
    const DevServer::Reply put =
        send("PUT", QStringLiteral("/wp-json/zuvlessons/v1/zuvlessons/%1").arg(firstId), change, admin);
    ASSERT_EQ(put.status, 200) << put.body.toStdString();
    const QJsonObject updated = jsonObject(put);
    expectLessonShape(updated);
    // Every sent field must come back with exactly the value sent.
    for (auto it = change.begin(); it != change.end(); ++it)
        EXPECT_EQ(updated.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_GT(updated.value("updated").toInteger(), top);

    // A client that synced up to the old top sees exactly this lesson next.
    QList<QJsonObject> after = collectLessons("7", "Afrikaans", token, top);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].value("id").toInt(), firstId);
    EXPECT_EQ(after[0].value("selectedoption").toString(), "C");

    // A second change goes above the first; a bad value changes nothing.
    const DevServer::Reply second = send("PUT", QStringLiteral("/wp-json/zuvlessons/v1/zuvlessons/%1").arg(secondId),
                                         {{"lessonstatus", "busy"}}, admin);
    ASSERT_EQ(second.status, 200);
    EXPECT_GT(jsonObject(second).value("updated").toInteger(), updated.value("updated").toInteger());
    // A non-numeric daynr rejects the whole request with 400. The lessonstatus sent with it is not
    // stored either: the check after the restart still finds "busy".
    EXPECT_EQ(send("PUT", QStringLiteral("/wp-json/zuvlessons/v1/zuvlessons/%1").arg(secondId),
                   {{"daynr", "not a number"}, {"lessonstatus", "lost"}}, admin)
                  .status,
              400);
    // The malformed body is sent raw through server.http, because send() would encode a valid JSON
    // object.
    EXPECT_EQ(server
                  .http("PUT", QStringLiteral("/wp-json/zuvlessons/v1/zuvlessons/%1").arg(secondId), "{not json",
                        bearer(admin))
                  .status,
              400);

    // Changes and the signing secret survive a restart: the old token still works.
    ASSERT_TRUE(server.restart()) << server.errorString().toStdString();
    after = collectLessons("7", "Afrikaans", token, top);
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0].value("lessonstatus").toString(), "completed");
    EXPECT_EQ(after[1].value("id").toInt(), secondId);
    EXPECT_EQ(after[1].value("lessonstatus").toString(), "busy");
}

// This is the PUT route for a single lesson, the same path the tests above build inline.
QString lessonRoute(int id) { return QStringLiteral("/wp-json/zuvlessons/v1/zuvlessons/%1").arg(id); }

// The ids are returned in the order the lessons were delivered, so walks can be compared as
// ordered lists.
QList<int> idsOf(const QList<QJsonObject> &lessons) {
    QList<int> ids;
    for (const QJsonObject &lesson : lessons)
        ids << lesson.value("id").toInt();
    return ids;
}

// Without a language filter a grade's walk mixes both languages. Change times are unique over the
// whole table, so a page that ends inside a run of equal times cannot hide the rest of the run.
TEST_F(LessonsTest, WalkWithoutLanguageLosesNoLessonAtPageBoundaries) {
    const QByteArray token = tokenOf("learner.af7");
    const QByteArray admin = tokenOf("admin");
    // An empty data array counts as 0. A missing total_count gives -1, so it cannot match a real
    // size.
    auto totalOf = [&](qint64 updatedAfter) {
        const QJsonArray one = jsonObject(get(lessonsPath("7", "", updatedAfter, 1, 1), token)).value("data").toArray();
        return one.isEmpty() ? 0 : one.first().toObject().value("total_count").toInteger(-1);
    };

    // The empty language string leaves out the language filter, so the walk mixes both languages.
    const QList<QJsonObject> seeded = collectLessons("7", "", token);
    EXPECT_EQ(seeded.size(), totalOf(0));
    const QList<int> seededIds = idsOf(seeded);
    EXPECT_EQ(QSet<int>(seededIds.begin(), seededIds.end()).size(), seeded.size()) << "a lesson came twice";
    ASSERT_FALSE(seeded.isEmpty());
    // seededTop is the change time of the last seeded lesson. Only the writes below come after it.
    const qint64 seededTop = seeded.last().value("updated").toInteger();

    // Writes in both languages within the same second.
    QList<int> written;
    // The page number rises with each write, so a different lesson is picked every time. The four
    // writes alternate languages and fall within the same second.
    for (const char *language : {"Afrikaans", "English", "Afrikaans", "English"}) {
        const QJsonArray first =
            jsonObject(get(lessonsPath("7", language, 0, 1, written.size() + 1), token)).value("data").toArray();
        ASSERT_EQ(first.size(), 1);
        const int id = first.first().toObject().value("id").toInt();
        const DevServer::Reply put = send("PUT", lessonRoute(id), {{"lessonstatus", "completed"}}, admin);
        ASSERT_EQ(put.status, 200) << put.body.toStdString();
        written << id;
    }
    // One lesson a page puts a page boundary between every two of them.
    EXPECT_EQ(idsOf(collectLessons("7", "", token, seededTop, 1)), written);
    // At 100 per page, the walk with the four changed lessons still delivers the full total.
    EXPECT_EQ(idsOf(collectLessons("7", "", token, 0, 100)).size(), totalOf(0));

    // A lesson changed during the walk comes again at its end, with the change; one not reached
    // yet comes once, also at the end.
    const int seen = seeded[10].value("id").toInt(); // not among the lessons written above
    const int notYetSeen = seeded.last().value("id").toInt();
    ASSERT_FALSE(written.contains(seen) || written.contains(notYetSeen));
    // The callback runs after each page with the number of pages fetched so far. Only after the
    // first page are the two lessons changed, so the walk is still in progress when they move.
    const QList<QJsonObject> walk = collectLessons("7", "", token, 0, 100, [&](int pages) {
        if (pages != 1) return;
        for (const int id : {seen, notYetSeen})
            EXPECT_EQ(send("PUT", lessonRoute(id), {{"lessonstatus", "busy"}}, admin).status, 200);
    });
    // The lesson changed after delivery comes again, and the one not yet reached comes only once,
    // so the walk is one longer than the seeded list.
    ASSERT_EQ(walk.size(), seeded.size() + 1);
    QMap<int, int> timesSeen;
    for (const QJsonObject &lesson : walk)
        ++timesSeen[lesson.value("id").toInt()];
    EXPECT_EQ(timesSeen.size(), seeded.size()) << "every lesson arrives";
    EXPECT_EQ(timesSeen.value(seen), 2);
    EXPECT_LT(idsOf(walk).indexOf(seen), 100) << "first seen on the first page";
    // Both changed lessons end the walk in the order they were changed, each carrying its new
    // status.
    EXPECT_EQ(idsOf(walk.mid(walk.size() - 2)), (QList<int>{seen, notYetSeen}));
    EXPECT_EQ(walk.last().value("lessonstatus").toString(), "busy");
    EXPECT_EQ(walk[walk.size() - 2].value("lessonstatus").toString(), "busy");
}

} // namespace
