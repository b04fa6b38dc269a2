// Writes to a lesson: an administrator's correction of the shared lesson, a learner's exam upload
// kept per learner, and everything else a learner might send refused.
#include "ContractHelpers.h"

namespace {

// The same route takes both an administrator's correction and a learner's exam upload; the server
// tells them apart by the caller and the body, not by the path.
QString lessonRoute(qint64 id) { return QStringLiteral("/wp-json/zuvlessons/v1/zuvlessons/%1").arg(id); }

// The body the client's MCQ review sends to correct a question: the stored row with the edited
// question and options A-D, the client's own change times, and keys no server lesson has.
QJsonObject correctionBody(const QJsonObject &lesson) {
    // Forty-three keys, which the size check in the first test counts; adding or removing one here
    // changes that number.
    static const char *const keys[] = {"daynr",
                                       "imagefilelocal",
                                       "startdate",
                                       "lessonpartnr",
                                       "enddate",
                                       "lessonsubject",
                                       "chapter_number",
                                       "chapter_name",
                                       "sub_chapter_number",
                                       "sub_chapter_name",
                                       "user_can_print",
                                       "soundurl",
                                       "imageurl",
                                       "soundfile",
                                       "html",
                                       "lessonpartid",
                                       "lessonstatus",
                                       "lessonquestion",
                                       "optiontexta",
                                       "optiontextb",
                                       "optiontextc",
                                       "optiontextd",
                                       "optiontexte",
                                       "optiontextf",
                                       "correctanswer",
                                       "selectedoption",
                                       "amountoflessonparts",
                                       "studentgrade",
                                       "timerequired",
                                       "imagename",
                                       "soundname",
                                       "idonserver",
                                       "userid",
                                       "pagetype",
                                       "pagenr",
                                       "section_number",
                                       "section_name",
                                       "subsection_number",
                                       "subsection_name",
                                       "preferredlanguage",
                                       "qc_problem_detected",
                                       "syncfilterdate",
                                       "updated"};
    QJsonObject body;
    // A key the stored lesson lacks gives an undefined value, which QJsonObject drops on insert
    // instead of storing, so such a key would be missing from the body.
    for (const char *key : keys)
        body.insert(QLatin1String(key), lesson.value(QLatin1String(key)));
    // Only the question and options A-D are edited; options E and F keep the stored text, and the
    // first test checks that optiontexte comes back unchanged.
    body.insert("lessonquestion", "Which word is corrected?");
    body.insert("optiontexta", "first");
    body.insert("optiontextb", "second");
    body.insert("optiontextc", "third");
    body.insert("optiontextd", "fourth");
    // idonserver, userid and qc_problem_detected are keys no server lesson has; the first test
    // expects the server to list exactly these three as ignored.
    body.insert("idonserver", lesson.value("id"));
    body.insert("userid", 2);
    body.insert("qc_problem_detected", QJsonValue::Null);
    body.insert("timerequired", QJsonValue::Null); // a number the device lacks: the server's stays
    // The client's change time as a text date, which the server must keep on record without
    // applying; it reappears verbatim under notApplied.
    body.insert("syncfilterdate", "2026-12-16T01:40:00.123");
    body.insert("updated", qint64(4102444800)); // far in the future: would put the lesson last for good
    return body;
}

// The ten keys of an exam upload, in the client's order.
QJsonObject examBody(const QJsonObject &lesson) {
    // correctanswer is sent too; the server keeps it in the stored fields only when it is not
    // null.
    return {{"pagetype", "exam"},
            {"lessonquestion", lesson.value("lessonquestion")},
            {"optiontexta", lesson.value("optiontexta")},
            {"optiontextb", lesson.value("optiontextb")},
            {"optiontextc", lesson.value("optiontextc")},
            {"optiontextd", lesson.value("optiontextd")},
            {"correctanswer", lesson.value("correctanswer")},
            {"lessonsubject", lesson.value("lessonsubject")},
            {"studentgrade", lesson.value("studentgrade")},
            {"preferredlanguage", lesson.value("preferredlanguage")}};
}

// Each test starts from the seeded data, with grade 7 Afrikaans lessons and the tokens of one
// learner and the administrator.
class ExamAndCorrectionTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        learner = tokenOf("learner.af7");
        admin = tokenOf("admin");
        const QList<QJsonObject> lessons = collectLessons("7", "Afrikaans", learner);
        ASSERT_FALSE(lessons.isEmpty());
        // The change time of the last lesson collected becomes the lower bound for
        // changedSinceSeed, so a later download is empty until some lesson changes.
        top = lessons.last().value("updated").toInteger();
        for (const QJsonObject &lesson : lessons)
            if (lesson.value("pagetype") == "mcq") questions << lesson;
        // The tests below use questions 0, 1 and 2, so at least three MCQ pages are needed.
        ASSERT_GE(questions.size(), 3);
    }

    // What a learner who synced up to the seeded top downloads next.
    QList<QJsonObject> changedSinceSeed() { return collectLessons("7", "Afrikaans", learner, top); }

    QByteArray learner, admin;
    qint64 top = 0;
    QList<QJsonObject> questions;
};

TEST_F(ExamAndCorrectionTest, AdministratorsCorrectionIsAppliedWithTheServersChangeTimeAndDownloaded) {
    const QJsonObject question = questions[1];
    const qint64 id = question.value("id").toInteger();
    const QJsonObject body = correctionBody(question);
    // Every key survived the copy, so the stored lesson had each one the client sends.
    ASSERT_EQ(body.size(), 43);

    // A learner sending the administrator's body is refused, and nothing changes or gets recorded.
    const DevServer::Reply refused = send("PUT", lessonRoute(id), body, learner);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(jsonObject(refused).value("code").toString(), "rest_cannot_edit");
    EXPECT_EQ(jsonObject(refused).value("data").toObject().value("status").toInt(), 403);
    EXPECT_TRUE(changedSinceSeed().isEmpty()) << "a learner's correction changed the lesson";
    EXPECT_TRUE(server.corrections().isEmpty());

    const DevServer::Reply put = send("PUT", lessonRoute(id), body, admin);
    ASSERT_EQ(put.status, 200) << put.body.toStdString();
    const QJsonObject corrected = jsonObject(put);
    expectLessonShape(corrected);
    for (const char *key : {"lessonquestion", "optiontexta", "optiontextb", "optiontextc", "optiontextd"})
        EXPECT_EQ(corrected.value(QLatin1String(key)), body.value(QLatin1String(key))) << key;
    // Keys the server owns or that the body left null keep their stored values: timerequired was
    // sent as null and is not overwritten.
    for (const char *key : {"id", "studentgrade", "preferredlanguage", "correctanswer", "pagetype", "timerequired",
                            "optiontexte", "lessonpartid"})
        EXPECT_EQ(corrected.value(QLatin1String(key)), question.value(QLatin1String(key))) << key;
    // The server's own change time: above every lesson, not the client's.
    const qint64 updated = corrected.value("updated").toInteger();
    // The stamp lies above every seeded lesson and below the client's far-future value, so it came
    // from the server, not from the body.
    EXPECT_GT(updated, top);
    EXPECT_LT(updated, 4102444800);
    // Both mirror updated as a number, not as the client's text date.
    EXPECT_EQ(corrected.value("syncfilterdate").toInteger(), updated);
    EXPECT_EQ(corrected.value("modified_gmt").toInteger(), updated);

    // What the client sent for the server's own keys is kept on record only.
    const QJsonArray corrections = server.corrections();
    ASSERT_EQ(corrections.size(), 1);
    const QJsonObject record = corrections[0].toObject();
    EXPECT_EQ(record.value("lessonId").toInteger(), id);
    // 1 is the administrator's id; the exam test records the administrator's upload under the same
    // id.
    EXPECT_EQ(record.value("userId").toInt(), 1);
    EXPECT_EQ(record.value("updated").toInteger(), updated);
    // notApplied holds what the client sent for server-owned keys, grade and language included
    // even though they match the stored values.
    EXPECT_EQ(record.value("notApplied").toObject(), (QJsonObject{{"syncfilterdate", "2026-12-16T01:40:00.123"},
                                                                  {"updated", qint64(4102444800)},
                                                                  {"studentgrade", "7"},
                                                                  {"preferredlanguage", "Afrikaans"}}));
    // The three keys no lesson has, in sorted order.
    EXPECT_EQ(record.value("ignored").toArray(), (QJsonArray{"idonserver", "qc_problem_detected", "userid"}));
    EXPECT_TRUE(record.value("applied").toArray().contains("lessonquestion"));
    // A null sent for timerequired is not counted as applied.
    EXPECT_FALSE(record.value("applied").toArray().contains("timerequired"));

    // A learner's next download brings exactly the correction.
    const QList<QJsonObject> downloaded = changedSinceSeed();
    // Only the corrected lesson moved above the seeded top; a correction that changed other rows
    // would show up here.
    ASSERT_EQ(downloaded.size(), 1);
    EXPECT_EQ(downloaded[0].value("id").toInteger(), id);
    EXPECT_EQ(downloaded[0].value("lessonquestion").toString(), "Which word is corrected?");
    EXPECT_EQ(downloaded[0].value("optiontextd").toString(), "fourth");

    // A second correction of another lesson goes above the first.
    const DevServer::Reply second =
        send("PUT", lessonRoute(questions[0].value("id").toInteger()), correctionBody(questions[0]), admin);
    ASSERT_EQ(second.status, 200);
    // Strictly above, so a second correction always sorts after the first in a download.
    EXPECT_GT(jsonObject(second).value("updated").toInteger(), updated);
}

TEST_F(ExamAndCorrectionTest, ExamUploadIsKeptPerLearnerAndLeavesTheSharedLessonAsItIs) {
    const QJsonObject question = questions[0];
    const qint64 id = question.value("id").toInteger();
    QJsonObject body = examBody(question);
    body.insert("correctanswer", QJsonValue::Null); // null: ignored
    body.insert("optiontexte", "E");                // not part of an upload: ignored
    body.insert("updated", 1);                      // neither

    const DevServer::Reply put = send("PUT", lessonRoute(id), body, learner);
    ASSERT_EQ(put.status, 200) << put.body.toStdString();
    // The reply is the shared lesson, still an MCQ page, not the uploaded exam fields.
    EXPECT_EQ(jsonObject(put).value("pagetype").toString(), "mcq");
    EXPECT_TRUE(changedSinceSeed().isEmpty()) << "the shared lesson changed";

    // The record keeps only the upload keys with values: the null correctanswer is dropped, and
    // optiontexte and updated never enter it.
    QJsonObject expected = examBody(question);
    expected.remove("correctanswer");
    QJsonArray selections = server.examSelections();
    ASSERT_EQ(selections.size(), 1);
    QJsonObject record = selections[0].toObject();
    EXPECT_EQ(record.value("userId").toInt(), 2);
    EXPECT_EQ(record.value("username").toString(), "learner.af7");
    EXPECT_EQ(record.value("lessonId").toInteger(), id);
    EXPECT_EQ(record.value("fields").toObject(), expected);
    // Counts this learner's uploads for this lesson; the second upload below raises it to 2 in the
    // same record.
    EXPECT_EQ(record.value("uploads").toInt(), 1);
    EXPECT_GT(record.value("received").toInteger(), 0);

    // Another learner's choice of the same lesson is a record of its own; a second upload by the
    // first learner replaces hers; an administrator's upload is recorded as his own choice.
    ASSERT_EQ(send("PUT", lessonRoute(id), examBody(question), tokenOf("learner.af10")).status, 200);
    QJsonObject again = examBody(question);
    again.insert("lessonquestion", "Changed on the device");
    // Replaces the first learner's fields instead of adding a second record.
    ASSERT_EQ(send("PUT", lessonRoute(id), again, learner).status, 200);
    ASSERT_EQ(send("PUT", lessonRoute(questions[1].value("id").toInteger()), examBody(questions[1]), admin).status,
              200);
    EXPECT_TRUE(changedSinceSeed().isEmpty()) << "the shared lesson changed";

    selections = server.examSelections();
    // Three records, ordered by user id (1, 2, 3) rather than by upload order.
    ASSERT_EQ(selections.size(), 3);
    EXPECT_EQ(selections[0].toObject().value("userId").toInt(), 1);
    record = selections[1].toObject();
    EXPECT_EQ(record.value("userId").toInt(), 2);
    EXPECT_EQ(record.value("fields").toObject(), again);
    EXPECT_EQ(record.value("uploads").toInt(), 2);
    EXPECT_EQ(selections[2].toObject().value("userId").toInt(), 3);
    // Filtering by user id 2 returns the same record as the full list.
    const QJsonArray hers = server.examSelections(2);
    ASSERT_EQ(hers.size(), 1);
    EXPECT_EQ(hers[0], selections[1]);

    // A value that is no text refuses the upload and keeps the record; an unknown lesson is a 404.
    QJsonObject bad = examBody(question);
    // A JSON object where text belongs makes the upload a 400 and leaves the earlier record as it
    // was.
    bad.insert("lessonquestion", QJsonObject{});
    EXPECT_EQ(send("PUT", lessonRoute(id), bad, learner).status, 400);
    EXPECT_EQ(send("PUT", lessonRoute(99999999), examBody(question), learner).status, 404);
    EXPECT_EQ(server.examSelections(2), hers);
    EXPECT_TRUE(server.corrections().isEmpty()) << "an upload counted as a correction";

    // The choices are data: they outlive a restart, and reset() (faults and log) leaves them.
    server.reset();
    ASSERT_TRUE(server.restart()) << server.errorString().toStdString();
    EXPECT_EQ(server.examSelections(), selections);
}

TEST_F(ExamAndCorrectionTest, LearnerMayChangeNothingButTheirExamChoice) {
    const QJsonObject question = questions[2];
    const qint64 id = question.value("id").toInteger();
    QJsonObject exactlyExam = examBody(question);
    // "Exam" with a capital letter is not an upload: the page type must match "exam" exactly.
    exactlyExam.insert("pagetype", "Exam");
    const struct {
        const char *name;
        QJsonObject body;
    } cases[] = {
        {"the correction body", correctionBody(question)},
        {"one field", {{"lessonstatus", "completed"}}},
        {"nothing", {}},
        {"another page type", {{"pagetype", "lesson"}}},
        {"an upload spelled otherwise", exactlyExam},
        {"a null page type", {{"pagetype", QJsonValue::Null}, {"lessonquestion", "x"}}},
    };
    // Every one of these bodies, whether empty, partial or the full correction, gets the same 403
    // and code as a learner's correction.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const DevServer::Reply reply = send("PUT", lessonRoute(id), c.body, learner);
        EXPECT_EQ(reply.status, 403) << reply.body.toStdString();
        EXPECT_EQ(jsonObject(reply).value("code").toString(), "rest_cannot_edit");
    }
    EXPECT_TRUE(changedSinceSeed().isEmpty()) << "a learner changed a lesson";
    // A refused write leaves no exam record and no correction record behind.
    EXPECT_TRUE(server.examSelections().isEmpty());
    EXPECT_TRUE(server.corrections().isEmpty());
}

} // namespace
