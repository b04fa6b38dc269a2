// The question store: which rows count as questions of a subject, keeping them for the exam, and the
// exam selection read back for the upload.
#include "LogCapture.h"
#include "StoreFixture.h"

namespace {

// Tests the store's question queries on rows written straight into lessonslocal. addRow seeds rows
// whose subject, grade and page type vary one at a time. Each test then checks listing and
// counting a subject's mcq rows, keeping one as an exam row, reading one row's details and the
// exam selection. It also checks the log lines and exceptions the store produces.
class McqStoreTest : public StoreFixture {
protected:
    // One lesson row; the id is the local key, so tests can name rows.
    void addRow(qint64 id, const std::string &subject, const std::string &grade, const std::string &pageType) {
        SQLite::Statement insert(db().database(),
                                 "INSERT INTO lessonslocal (id, idonserver, lessonsubject, studentgrade, pagetype, "
                                 "lessonquestion) VALUES (?, ?, ?, ?, ?, ?)");
        insert.bind(1, static_cast<int64_t>(id));
        // idonserver is 1000 plus the local id, so row 3 carries 1003, which
        // RowDetailsAndTheExamSelection checks.
        insert.bind(2, static_cast<int64_t>(1000 + id));
        insert.bind(3, subject);
        insert.bind(4, grade);
        insert.bind(5, pageType);
        // The question text is "Question " plus the id, so row 3 reads "Question 3".
        insert.bind(6, "Question " + std::to_string(id));
        insert.exec();
    }
};

TEST_F(McqStoreTest, QuestionsOfASubjectAreItsMcqRowsOfThatGradeInIdOrder) {
    addRow(7, "Wiskunde", "4", "mcq");
    addRow(3, "Wiskunde", "4", "mcq");
    // Rows 5, 6, 8 and 9 each differ from a Wiskunde grade 4 mcq row in one column, so only 3 and
    // 7 are listed. They come back as 3 then 7 although 7 was inserted first. The kept count of 1
    // comes from row 5 alone.
    addRow(5, "Wiskunde", "4", "exam");
    addRow(6, "Wiskunde", "4", "lesson");
    addRow(8, "Wiskunde", "5", "mcq");
    addRow(9, "Tegnologie", "4", "mcq");

    LogCapture log;
    EXPECT_EQ(db().getMcqIdsForSubject("Wiskunde", "4"), (QList<qint64>{3, 7}));
    EXPECT_TRUE(log.contains("Found 2 MCQ records for subject Wiskunde"));
    EXPECT_EQ(db().getMcqCountForSubject("Wiskunde", "4"), 2);
    EXPECT_EQ(db().getKeptCountForSubject("Wiskunde", "4"), 1);
}

TEST_F(McqStoreTest, SubjectAndGradeMatchOnlyExactly) {
    addRow(1, "Wiskunde", "4", "mcq");
    // Letter case, a trailing space, a prefixed grade and an unknown subject must each match
    // nothing in all three queries.
    const std::pair<QString, QString> nearMisses[] = {
        {"wiskunde", "4"}, {"Wiskunde ", "4"}, {"Wiskunde", "4 "}, {"Wiskunde", "Grade 4"}, {"Unknown", "4"}};
    for (const auto &[subject, grade] : nearMisses) {
        SCOPED_TRACE((subject + "|" + grade).toStdString());
        EXPECT_TRUE(db().getMcqIdsForSubject(subject, grade).isEmpty());
        EXPECT_EQ(db().getMcqCountForSubject(subject, grade), 0);
        EXPECT_EQ(db().getKeptCountForSubject(subject, grade), 0);
    }
}

TEST_F(McqStoreTest, KeepingMovesOneQuestionFromTheListToTheKeptCountOnlyOnce) {
    addRow(1, "Wiskunde", "4", "mcq");
    addRow(2, "Wiskunde", "4", "mcq");
    addRow(3, "Wiskunde", "4", "lesson");

    // Keeping row 1 shrinks the mcq list from {1, 2} to {2} and raises the kept count from 0 to 1.
    EXPECT_TRUE(db().updatePageTypeToExam(1));
    EXPECT_EQ(db().getMcqIdsForSubject("Wiskunde", "4"), (QList<qint64>{2}));
    EXPECT_EQ(db().getMcqCountForSubject("Wiskunde", "4"), 1);
    EXPECT_EQ(db().getKeptCountForSubject("Wiskunde", "4"), 1);

    // A second keep, a lesson row and an absent id all answer false, and the lesson row keeps its
    // page type.
    EXPECT_FALSE(db().updatePageTypeToExam(1)) << "already kept";
    EXPECT_FALSE(db().updatePageTypeToExam(3)) << "a lesson page is no question";
    EXPECT_FALSE(db().updatePageTypeToExam(99)) << "no such row";
    EXPECT_EQ(rows("SELECT pagetype FROM lessonslocal WHERE id = 3").first().value("pagetype"), "lesson");
}

TEST_F(McqStoreTest, AFailingKeepIsLoggedAndAnswersFalse) {
    addRow(1, "Wiskunde", "4", "mcq");
    // The trigger aborts every update with this message, so the keep takes its error path and logs
    // the text.
    exec("CREATE TRIGGER refuse_keep BEFORE UPDATE ON lessonslocal BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    LogCapture log;
    EXPECT_FALSE(db().updatePageTypeToExam(1));
    EXPECT_TRUE(log.contains("Error updating pagetype to exam: disk I/O error"));
}

TEST_F(McqStoreTest, RowDetailsAndTheExamSelection) {
    addRow(4, "Wiskunde", "4", "exam");
    addRow(2, "Tegnologie", "6", "exam");
    addRow(3, "Wiskunde", "4", "mcq");

    const auto row = db().getLessonDetailsById(3);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->value("lessonquestion"), "Question 3");
    EXPECT_EQ(row->value("idonserver").toLongLong(), 1003);
    EXPECT_TRUE(row->contains("optiontexta")) << "every column is handed out";
    // An id with no row gives an empty optional rather than an error.
    EXPECT_FALSE(db().getLessonDetailsById(42).has_value());

    const QList<QVariantMap> exam = db().getExamRecords();
    ASSERT_EQ(exam.size(), 2);
    // Exam rows come back in id order, 2 before 4, and the mcq row 3 is left out.
    EXPECT_EQ(exam[0].value("id").toLongLong(), 2);
    EXPECT_EQ(exam[1].value("id").toLongLong(), 4);
}

TEST_F(McqStoreTest, ReadErrorsReachTheCaller) {
    // With the table gone these reads throw rather than answering empty or zero.
    exec("DROP TABLE lessonslocal");
    EXPECT_ANY_THROW(db().getMcqIdsForSubject("Wiskunde", "4"));
    EXPECT_ANY_THROW(db().getExamRecords());
    EXPECT_ANY_THROW(db().getKeptCountForSubject("Wiskunde", "4"));
}

} // namespace
