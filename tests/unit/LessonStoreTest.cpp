// The lesson store and the books index of DatabaseHelper, on a real file.
#include "LogCapture.h"
#include "StoreFixture.h"
#include "data/ApiJson.h"
#include "data/DatabaseHelper.h"
#include "data/Lesson.h"
#include "data/RowMaps.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Adds lookups by server id on top of the fixture's raw query helper, so each test checks the
// table directly and not through the store's own readers.
class LessonStoreTest : public StoreFixture {
protected:
    // The stored row of that server id.
    QVariantMap stored(qint64 idOnServer) {
        // The id goes into the SQL text through std::to_string, so it needs no quoting. With no
        // matching row, the empty map is returned, and every value read from it is an invalid
        // QVariant.
        const auto found = rows("SELECT * FROM lessonslocal WHERE idonserver = " + std::to_string(idOnServer));
        return found.isEmpty() ? QVariantMap() : found.first();
    }
    QList<qint64> storedServerIds() {
        QList<qint64> ids;
        // Ordered by server id, so tests compare against a sorted list whatever order the rows
        // were written in.
        for (const QVariantMap &row : rows("SELECT idonserver FROM lessonslocal ORDER BY idonserver"))
            ids << row.value("idonserver").toLongLong();
        return ids;
    }
};

// A lesson row as the download writes it: every one of the 40 keys, most of them null.
QVariantMap lessonRow(qint64 idOnServer, const QVariant &syncFilterDate = qint64(100),
                      const QString &pageType = QStringLiteral("lesson"),
                      const QString &html = QStringLiteral("<p>1</p>")) {
    QVariantMap row;
    // Every key of the lesson row is inserted first as a null QVariant, so the map carries the
    // full key set the upsert is given. The assignments below then set only the fields these tests
    // look at.
    for (const QString &key : Lesson::rowKeys())
        row.insert(key, QVariant());
    row["idonserver"] = idOnServer;
    row["userid"] = qint64(7);
    row["studentgrade"] = "6";
    row["lessonsubject"] = "Wiskunde";
    row["daynr"] = qint64(3);
    row["pagetype"] = pageType;
    row["html"] = html;
    // A QVariant rather than a number, so callers can pass a null to make a row with no date, as
    // the rollback tests do.
    row["syncfilterdate"] = syncFilterDate;
    return row;
}

// table_info lists columns in declaration order. Removing id and preferredlanguage must leave
// exactly Lesson::rowKeys(), in the same order, so a column added on either side without the other
// breaks this test.
TEST_F(LessonStoreTest, TheLessonRowIsTheTableWithoutTheLocalIdAndLanguage) {
    QStringList columns;
    for (const QVariantMap &column : rows("PRAGMA table_info(lessonslocal)"))
        columns << column.value("name").toString();
    columns.removeOne("id");
    columns.removeOne("preferredlanguage");
    EXPECT_EQ(columns, Lesson::rowKeys());
}

TEST_F(LessonStoreTest, UpsertingALessonAgainReplacesItsRowWithTheLaterValues) {
    LogCapture log;
    // Two rows in one call give the count 2 in the completion line.
    db().batchUpsertLessons({lessonRow(500, qint64(100), "lesson", "<p>old</p>"), lessonRow(501)});
    EXPECT_TRUE(log.contains("Batch upsert completed for 2 lessons."));
    // The first local id is kept to show below that the row is replaced, not updated in place.
    const qint64 firstId = stored(500).value("id").toLongLong();

    // Only server id 500 comes again, with date 200. Row 501 is not in this batch and must stay,
    // so the table still holds two rows.
    db().batchUpsertLessons({lessonRow(500, qint64(200), "lesson", "<p>new</p>")});
    EXPECT_EQ(count("lessonslocal"), 2);
    const QVariantMap row = stored(500);
    EXPECT_EQ(row.value("html").toString(), "<p>new</p>");
    EXPECT_EQ(row.value("syncfilterdate"), QVariant::fromValue<qint64>(200));
    EXPECT_NE(row.value("id").toLongLong(), firstId) << "a replaced lesson gets a new local id";
    EXPECT_EQ(row.value("preferredlanguage"), QVariant()) << "not written by the download";
}

TEST_F(LessonStoreTest, RowsWithoutServerIdAreSkippedAndLogged) {
    LogCapture log;
    QVariantMap nullId = lessonRow(1);
    // One row carries idonserver as a null QVariant and the other lacks the key entirely; the
    // store treats both as having no server id.
    nullId["idonserver"] = QVariant();
    QVariantMap missingId = lessonRow(2);
    missingId.remove("idonserver");
    db().batchUpsertLessons({nullId, lessonRow(3), missingId});

    // Only the middle row, server id 3, reaches the table.
    EXPECT_EQ(storedServerIds(), QList<qint64>{3});
    // Each skip line has the prefix followed by the whole row as key: value pairs, with null for
    // values that are null.
    const QStringList skipped = log.matching("Skipping lesson in batch upsert due to null idonserver: ");
    ASSERT_EQ(skipped.size(), 2);
    // The row's keys in column order.
    EXPECT_TRUE(skipped[0].startsWith(
        "Skipping lesson in batch upsert due to null idonserver: {daynr: 3, imagefilelocal: null, startdate: null,"))
        << skipped[0].toStdString();
    EXPECT_TRUE(skipped[0].contains("idonserver: null, userid: 7, pagetype: lesson, syncfilterdate: 100,"));
    EXPECT_TRUE(skipped[0].endsWith("subsection_number: null, subsection_name: null}"));
    EXPECT_TRUE(log.contains("Batch upsert completed for 3 lessons.")) << "skipped rows are counted";
}

TEST_F(LessonStoreTest, ALessonWhoseIdIsWrittenAsAFractionIsSkipped) {
    // Goes through the API reader and Lesson::fromApiMap as a download would. The id written as
    // 42.0 ends up with no server id, while the string "43" is stored as server id 43.
    const QVariant json = apijson::read(R"([{"id": 42.0, "lessonsubject": "Wiskunde"}, {"id": "43"}])");
    QList<QVariantMap> lessons;
    for (const QVariant &object : json.toList())
        lessons << Lesson::fromApiMap(object, 7).toRowMap();
    LogCapture log;
    db().batchUpsertLessons(lessons);
    // One row is skipped and one is stored, yet the completion line counts both rows passed in.
    EXPECT_EQ(storedServerIds(), QList<qint64>{43});
    EXPECT_EQ(log.matching("Skipping lesson in batch upsert due to null idonserver: ").size(), 1);
    EXPECT_TRUE(log.contains("Batch upsert completed for 2 lessons."));
}

TEST_F(LessonStoreTest, AQuestionKeptForTheExamStaysKeptWhenItArrivesAgain) {
    // Questions 10 and 11 both arrive as mcq; the UPDATE below marks 10 as exam, as keeping it
    // would.
    db().batchUpsertLessons({lessonRow(10, qint64(100), "mcq", "<p>q1</p>"), lessonRow(11, qint64(100), "mcq")});
    // The learner keeps question 10.
    exec("UPDATE lessonslocal SET pagetype = 'exam' WHERE idonserver = 10");

    // Both questions come again with a later date. Question 10 is still mcq on the server side and
    // question 11 now says lesson.
    db().batchUpsertLessons(
        {lessonRow(10, qint64(300), "mcq", "<p>q1 corrected</p>"), lessonRow(11, qint64(300), "lesson")});
    const QVariantMap kept = stored(10);
    // The local exam type survives the upsert, while html and syncfilterdate take the server's
    // values.
    EXPECT_EQ(kept.value("pagetype").toString(), "exam");
    EXPECT_EQ(kept.value("html").toString(), "<p>q1 corrected</p>") << "the content is the server's";
    EXPECT_EQ(kept.value("syncfilterdate"), QVariant::fromValue<qint64>(300));
    EXPECT_EQ(stored(11).value("pagetype").toString(), "lesson") << "a row not kept takes the server's type";
    EXPECT_EQ(count("lessonslocal"), 2);
}

TEST_F(LessonStoreTest, AFailingStatementLeavesNothingOfTheBatch) {
    db().batchUpsertLessons({lessonRow(1, qint64(100), "lesson", "<p>before</p>")});
    // The trigger aborts only the insert of server id 3, the third of four rows, after row 1's
    // replacement and row 2 have already been attempted in this batch.
    exec("CREATE TRIGGER refuse_lesson BEFORE INSERT ON lessonslocal WHEN NEW.idonserver = 3 "
         "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    LogCapture log;

    // The SQLite::Exception reaches the caller. The books index insert further down behaves
    // differently: it logs its error and does not throw.
    EXPECT_THROW(db().batchUpsertLessons(
                     {lessonRow(1, qint64(200), "lesson", "<p>after</p>"), lessonRow(2), lessonRow(3), lessonRow(4)}),
                 SQLite::Exception);
    // The batch is all-or-nothing. Rows 2 and 4 are absent, and row 1 still has its earlier html,
    // so its replacement was undone too.
    EXPECT_EQ(storedServerIds(), QList<qint64>{1});
    EXPECT_EQ(stored(1).value("html").toString(), "<p>before</p>");
    // No completion line is written for a batch that failed.
    EXPECT_TRUE(log.matching("Batch upsert completed").isEmpty());

    // The kept statement is ready for the next batch.
    exec("DROP TRIGGER refuse_lesson");
    // The same call now succeeds for 3 and 4. A failure leaves the store able to take the next
    // batch.
    db().batchUpsertLessons({lessonRow(3), lessonRow(4)});
    EXPECT_EQ(storedServerIds(), (QList<qint64>{1, 3, 4}));
}

TEST_F(LessonStoreTest, AKeyOutsideTheLessonRowIsRefusedBeforeAnythingIsWritten) {
    QVariantMap odd = lessonRow(2);
    // A key that is not a column name, here one holding SQL text, makes the call throw
    // std::invalid_argument.
    odd.insert("html; DROP TABLE lessonslocal", "x");
    EXPECT_THROW(db().batchUpsertLessons({lessonRow(1), odd}), std::invalid_argument);
    // Even the valid first row is not stored, so the keys of the whole batch are checked before
    // the first write.
    EXPECT_EQ(count("lessonslocal"), 0);
}

TEST_F(LessonStoreTest, RollbackDeletesLessonsAfterTheThresholdComparedAsNumbers) {
    // 2 and 1000 would sort the other way round as text.
    db().batchUpsertLessons({lessonRow(1, qint64(2)), lessonRow(2, qint64(99)), lessonRow(3, qint64(100)),
                             lessonRow(4, qint64(101)), lessonRow(5, qint64(1000)), lessonRow(6, QVariant()),
                             lessonRow(7, qint64(5000), "mcq")});
    // Question 7 has a date past the threshold but is marked exam, so the rollback must leave it.
    exec("UPDATE lessonslocal SET pagetype = 'exam' WHERE idonserver = 7");
    LogCapture log;

    // Dates 2, 99, 100, 101, 1000, none and 5000 with threshold "100": only 101 and 1000 go. The
    // text threshold is compared as a number, a null date never counts as after it, and the
    // returned 2 is the number of rows deleted.
    EXPECT_EQ(db().rollbackLessonsAfterFailedSync("100"), 2);
    EXPECT_EQ(storedServerIds(), (QList<qint64>{1, 2, 3, 6, 7})) << "100, 99, 2, no date and the kept question stay";
    EXPECT_TRUE(log.contains(
        "DB Helper (rollbackLessons): Rolled back 2 lessons from 'lessonslocal' with syncfilterdate after '100'."));
}

TEST_F(LessonStoreTest, RollbackWithAnEmptyThresholdDeletesNothing) {
    db().batchUpsertLessons({lessonRow(1, qint64(100)), lessonRow(2, QVariant())});
    LogCapture log;
    // An empty threshold is a guard case: zero is returned and neither row is touched, not even
    // the one without a date.
    EXPECT_EQ(db().rollbackLessonsAfterFailedSync(""), 0);
    EXPECT_EQ(count("lessonslocal"), 2);
    EXPECT_TRUE(log.contains("DB Helper (rollbackLessons): Called with empty threshold. No lessons will be deleted."));
}

TEST_F(LessonStoreTest, AFailedRollbackIsLoggedAndCountsNothing) {
    db().batchUpsertLessons({lessonRow(1, qint64(200))});
    // Every delete is aborted. The rollback catches the error, logs it with SQLite's message and
    // returns 0, so by the count alone a failure looks the same as nothing to delete.
    exec("CREATE TRIGGER refuse_delete BEFORE DELETE ON lessonslocal BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    LogCapture log;
    EXPECT_EQ(db().rollbackLessonsAfterFailedSync("100"), 0);
    EXPECT_EQ(count("lessonslocal"), 1);
    EXPECT_TRUE(log.contains("DB Helper (rollbackLessons): Error rolling back lessons (using syncfilterdate) after "
                             "timestamp '100': disk I/O error"))
        << log.joined().toStdString();
}

TEST_F(LessonStoreTest, LessonsOfAUserAndGradeComeBackWithEveryColumn) {
    QVariantMap otherGrade = lessonRow(2);
    otherGrade["studentgrade"] = "7";
    QVariantMap otherUser = lessonRow(3);
    otherUser["userid"] = qint64(8);
    // Three rows that differ by grade or by user. Only server id 1, with user 7 and grade "6",
    // matches the query below.
    db().batchUpsertLessons({lessonRow(1), otherGrade, otherUser});
    LogCapture log;

    const QList<QVariantMap> lessons = db().getAllLessonsForUserGrade(7, "6");
    ASSERT_EQ(lessons.size(), 1);
    // 42 entries: the row keys plus id and preferredlanguage, which is every column of the table
    // according to the column test above.
    EXPECT_EQ(lessons[0].size(), 42);
    EXPECT_EQ(lessons[0].value("idonserver"), QVariant::fromValue<qint64>(1));
    // Integer columns come back as qint64 (LongLong), not as int or text.
    EXPECT_EQ(lessons[0].value("daynr").typeId(), QMetaType::LongLong);
    EXPECT_TRUE(log.contains("DB Helper: Fetched 1 lessons from local DB for User 7, Grade 6"));
}

// Starts from lessonRow, so user, grade and pagetype are set, then fills the subject, chapter and
// part fields that book indexing reads.
QVariantMap indexed(qint64 idOnServer, const QString &subject, qint64 chapter, qint64 part, const QString &partId) {
    QVariantMap row = lessonRow(idOnServer);
    row["lessonsubject"] = subject;
    row["chapter_number"] = chapter;
    row["chapter_name"] = QStringLiteral("Hoofstuk %1").arg(chapter);
    row["lessonpartnr"] = part;
    row["lessonpartid"] = partId;
    return row;
}

TEST_F(LessonStoreTest, BookIndexReadingSkipsIncompleteRowsAndGivesEachCombinationOnce) {
    QList<QVariantMap> lessons{indexed(1, "Wiskunde", 2, 1, "w-2-1"),
                               indexed(2, "Wiskunde", 2, 1, "w-2-1"), // another page of the same part
                               indexed(3, "Wiskunde", 1, 2, "w-1-2"), indexed(4, "Afrikaans", 1, 1, "a-1-1")};
    // Five extra rows, each missing one of these fields. Their server ids run from 104 to 108,
    // because lessons grows by one on each pass, starting from four.
    for (const char *missing : {"lessonsubject", "studentgrade", "chapter_number", "lessonpartnr", "lessonpartid"}) {
        QVariantMap incomplete = indexed(100 + lessons.size(), "Wiskunde", 9, 9, "w-9-9");
        incomplete[missing] = QVariant();
        lessons << incomplete;
    }
    db().batchUpsertLessons(lessons);
    LogCapture log;

    const QList<QVariantMap> entries = db().getAllLessonsForBookIndexing();
    QStringList partIds;
    for (const QVariantMap &entry : entries)
        partIds << entry.value("lessonpartid").toString();
    // Rows 1 and 2 share subject, chapter, part and part id and give one entry. None of the five
    // incomplete rows appears.
    EXPECT_EQ(partIds, (QStringList{"a-1-1", "w-1-2", "w-2-1"}));
    ASSERT_FALSE(entries.isEmpty());
    // QVariantMap keeps its keys sorted, so this list is alphabetical and not the query's column
    // order. The entries use studentgrade here, whereas the insert entries below use
    // student_grade.
    EXPECT_EQ(entries[0].keys(),
              (QStringList{"chapter_name", "chapter_number", "lessonpartid", "lessonpartnr", "lessonsubject",
                           "pagetype", "section_name", "section_number", "studentgrade", "sub_chapter_name",
                           "sub_chapter_number", "subsection_name", "subsection_number"}));
    // chapter_number comes back as qint64.
    EXPECT_EQ(entries[0].value("chapter_number"), QVariant::fromValue<qint64>(1));
    // The count 3 is taken after duplicates are dropped.
    EXPECT_TRUE(log.contains("Found 3 potential entries (with pagetype) for book indexing from lessonslocal."));
}

// An entry in the form batchInsertBooksIndex takes, keyed student_grade rather than the lessons
// table's studentgrade.
QVariantMap bookEntry(const QString &partId) {
    return {{"lessonpartnr", qint64(1)},     {"lessonsubject", "Wiskunde"},      {"chapter_number", qint64(2)},
            {"chapter_name", "Breuke"},      {"sub_chapter_number", QVariant()}, {"sub_chapter_name", QVariant()},
            {"section_number", QVariant()},  {"section_name", QVariant()},       {"subsection_number", QVariant()},
            {"subsection_name", QVariant()}, {"lessonpartid", partId},           {"student_grade", "6"}};
}

TEST_F(LessonStoreTest, BooksIndexIsStampedOnInsertAndCleared) {
    // The test clock is fixed so the created_at stamp can be checked exactly, down to
    // milliseconds, in ISO form.
    m_ctx.clock().setNow(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)));
    QList<QVariantMap> entries{bookEntry("w-2-1"), bookEntry("w-2-2")};
    LogCapture log;

    db().batchInsertBooksIndex(entries);
    EXPECT_TRUE(log.contains("Batch insert completed for 2 books index entries."));
    // The insert writes created_at into the list it is given as well as into the table, so a
    // caller's entries do not come back unchanged.
    EXPECT_EQ(entries[1].value("created_at").toString(), "2026-03-04T05:06:07.089") << "the caller's maps change";
    const QList<QVariantMap> stored = rows("SELECT lessonpartid, created_at FROM books_index ORDER BY id");
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].value("created_at").toString(), "2026-03-04T05:06:07.089");

    // The return value is the number of rows removed.
    EXPECT_EQ(db().clearAllBooksIndex(), 2);
    EXPECT_TRUE(log.contains("Cleared all 2 books index entries"));
    EXPECT_EQ(count("books_index"), 0);
}

TEST_F(LessonStoreTest, AFailedBooksIndexInsertLeavesNoneAndIsNotPassedOn) {
    // The trigger aborts only the second entry's insert.
    exec("CREATE TRIGGER refuse_entry BEFORE INSERT ON books_index WHEN NEW.lessonpartid = 'bad' "
         "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    QList<QVariantMap> entries{bookEntry("w-2-1"), bookEntry("bad")};
    LogCapture log;

    // Unlike the lesson upsert, this failure is logged and not thrown.
    EXPECT_NO_THROW(db().batchInsertBooksIndex(entries));
    // The first entry, inserted before the failing one, is gone as well, so this batch is also
    // all-or-nothing.
    EXPECT_EQ(count("books_index"), 0);
    EXPECT_TRUE(log.contains("Error during batch insert of books index entries: database or disk is full"))
        << log.joined().toStdString();
}

} // namespace
