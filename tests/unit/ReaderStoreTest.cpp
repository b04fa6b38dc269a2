// The reader's store on a real file: the lesson pages' text and its full-text index kept in step with
// the lessons (upsert, rollback, wipe, another SQLite tool), the search, the contents, the reading
// position and the saved pages.
#include "StoreFixture.h"
#include "data/DatabaseHelper.h"
#include "data/Lesson.h"

#include <QProcess>
#include <QStandardPaths>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

using Scope = DatabaseHelper::ReaderScope;
// The scope the searches and reads below use unless a test passes another. Its grade "6" is the
// grade page() gives every lesson, so those pages fall in it.
const Scope kScope{"6", "English"};

// A lesson page as the download stores it.
Lesson page(qint64 id, const QString &html, const QString &subject = "Wiskunde", qint64 day = 1, qint64 part = 1) {
    Lesson l;
    l.idonserver = id;
    l.userid = 7;
    l.studentgrade = "6";
    l.lessonsubject = subject;
    l.daynr = day;
    l.lessonpartnr = part;
    l.pagetype = "lesson";
    l.html = html;
    // syncfilterdate is 100 + id so a rollback threshold can pick pages by id: with "103", pages
    // 4, 5 and 6 (104, 105, 106) lie after it and 1 to 3 do not.
    l.syncfilterdate = 100 + id;
    return l;
}

// Helpers over the fixture's database for the tests below: storing lessons, reading back the ids a
// search returns, counting the index's segments and checking the index against its content after
// each change.
class ReaderStoreTest : public StoreFixture {
protected:
    // Goes through the Lesson-list overload of batchUpsertLessons. The first test also calls the
    // QVariantMap overload directly, to check that both keep the text in step.
    void store(const QList<Lesson> &lessons) { db().batchUpsertLessons(lessons); }
    // The server ids the search finds, best first.
    QList<qint64> found(const QString &typed, const Scope &scope = kScope) {
        // Keeps only the ids, in the order the search returns them, so a test can compare the
        // ranking with one list equality. Snippets are dropped here and checked through
        // searchLessonPages directly.
        QList<qint64> ids;
        for (const DatabaseHelper::SearchHit &hit : db().searchLessonPages(scope, typed))
            ids << hit.entry.idOnServer;
        return ids;
    }
    // How many segments the index is made of: the second number of its structure record, after a
    // 4-byte cookie (SQLite varints).
    int segments() {
        // Returns -1 when the record is missing, which fails both the "more than one" and the
        // "exactly one" checks of the merge test.
        SQLite::Statement query(db().database(), "SELECT block FROM lesson_search_data WHERE id = 10");
        if (!query.executeStep()) return -1;
        const auto *data = static_cast<const unsigned char *>(query.getColumn(0).getBlob());
        const int size = query.getColumn(0).getBytes();
        // Reading starts past the cookie.
        int at = 4;
        // Each byte gives seven bits, the most significant first, and a byte with its top bit
        // clear ends the number: bytes 0x81 0x05 give (1 << 7) | 5 = 133. `at` is captured by
        // reference, so each call reads on from where the last one stopped, and a record that ends
        // early stops the loop at size.
        const auto varint = [&] {
            qint64 value = 0;
            while (at < size) {
                const unsigned char c = data[at++];
                value = (value << 7) | (c & 0x7f);
                if (!(c & 0x80)) break;
            }
            return value;
        };
        // This call only moves `at` past the first number, so the next call can read the second.
        varint(); // levels
        return int(varint());
    }
    // The index agrees with lesson_text (throws "database disk image is malformed" otherwise), and
    // lesson_text holds exactly the stored lesson pages.
    void expectIndexConsistent() {
        // Inserting the command string into the table's own column asks FTS5 to check its index
        // against its content. No row is added, and a mismatch raises the error named above.
        EXPECT_NO_THROW(exec("INSERT INTO lesson_search (lesson_search) VALUES ('integrity-check')"));
        // EXCEPT keeps the text rows whose id has no lesson-page row in lessonslocal. One such row
        // means text outlived its page, or survived a page that turned into a question.
        EXPECT_EQ(rows("SELECT idonserver FROM lesson_text EXCEPT SELECT idonserver FROM lessonslocal WHERE "
                       "pagetype = 'lesson'")
                      .size(),
                  0)
            << "no text without its lesson page";
    }
};

TEST_F(ReaderStoreTest, TheIndexFollowsTheUpsert) {
    store({page(1, "<h2>Breuke</h2><p>Die teller en die noemer.</p>"), page(2, "<p>Die noemer alleen.</p>")});
    EXPECT_EQ(found("teller"), QList<qint64>{1});
    EXPECT_EQ(found("noemer").size(), 2);
    // The heading comes from the h2, and the body is the tag-free text with the heading's words
    // kept in it. "<h2>Breuke</h2><p>Die teller…</p>" becomes heading "Breuke" and body "Breuke
    // Die teller en die noemer.".
    EXPECT_EQ(rows("SELECT heading, body FROM lesson_text WHERE idonserver = 1").value(0),
              (QVariantMap{{"heading", "Breuke"}, {"body", "Breuke Die teller en die noemer."}}));

    // The same page again with other words: the old ones no longer find it, the new ones do.
    store({page(1, "<p>Die deler en die kwosi&euml;nt.</p>")});
    // Storing id 1 again replaces all its indexed words, heading included, so neither the old body
    // word nor the old heading finds it.
    EXPECT_EQ(found("teller"), QList<qint64>{});
    EXPECT_EQ(found("breuke"), QList<qint64>{});
    // The &euml; entity is decoded and the diacritic folded, so the plain typed word matches.
    EXPECT_EQ(found("kwosient"), QList<qint64>{1});
    EXPECT_EQ(found("noemer"), QList<qint64>{2});

    // A page that is no longer a lesson page loses its text; through the map upsert too.
    Lesson question = page(2, "<p>Die noemer alleen.</p>");
    question.pagetype = "mcq";
    // The same id stored as "mcq" drops its text from the index as well as from lesson_text.
    store({question});
    EXPECT_EQ(found("noemer"), QList<qint64>{});
    QVariantMap row = page(3, "<p>Persentasie</p>").toRowMap();
    db().batchUpsertLessons(QList<QVariantMap>{row});
    EXPECT_EQ(found("persentasie"), QList<qint64>{3});
    row["pagetype"] = "mcq";
    // The map overload behaves the same: page 3 is found while it is a lesson page and lost once
    // its pagetype is "mcq".
    db().batchUpsertLessons(QList<QVariantMap>{row});
    EXPECT_EQ(found("persentasie"), QList<qint64>{});
    // Only page 1 still has text; pages 2 and 3 are questions now.
    EXPECT_EQ(count("lesson_text"), 1);
    expectIndexConsistent();
}

TEST_F(ReaderStoreTest, AFailedBatchLeavesTheIndexAsItWas) {
    store({page(1, "<p>teller</p>")});
    // The trigger aborts only the insert of id 2. Page 1's update, earlier in the same batch, has
    // already run when the failure comes.
    exec("CREATE TRIGGER refuse_lesson BEFORE INSERT ON lessonslocal WHEN NEW.idonserver = 2 "
         "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    EXPECT_THROW(store({page(1, "<p>deler</p>"), page(2, "<p>noemer</p>")}), SQLite::Exception);
    // Page 1 still has its old word and not the new one, so the whole batch was undone, the index
    // changes with it.
    EXPECT_EQ(found("teller"), QList<qint64>{1});
    EXPECT_EQ(found("deler"), QList<qint64>{});
    expectIndexConsistent();

    // The kept statements are ready for the next batch.
    exec("DROP TRIGGER refuse_lesson");
    // The same batch now goes through on the same connection, so the failed call left nothing
    // half-done for the next one.
    store({page(1, "<p>deler</p>"), page(2, "<p>noemer</p>")});
    EXPECT_EQ(found("deler"), QList<qint64>{1});
    EXPECT_EQ(found("noemer"), QList<qint64>{2});
    expectIndexConsistent();
}

TEST_F(ReaderStoreTest, TheRollbackAndTheWipeTakeTheTextAlong) {
    QList<Lesson> lessons;
    for (qint64 id = 1; id <= 6; ++id)
        lessons << page(id, "<p>gemeen woord" + QString::number(id) + "</p>");
    store(lessons);
    // The position points at page 5, which the rollback below removes.
    db().saveReadingPosition(7, 5);
    EXPECT_EQ(found("gemeen").size(), 6);

    // syncfilterdate 100 + id: the rollback after 103 removes 4, 5 and 6, two at a time.
    EXPECT_EQ(db().rollbackLessonsAfterFailedSync("103", 2), 2);
    EXPECT_EQ(db().rollbackLessonsAfterFailedSync("103", 2), 1);
    EXPECT_EQ(found("gemeen"), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(found("woord5"), QList<qint64>{});
    // Removing page 5 also clears the reading position that pointed at it.
    EXPECT_EQ(db().getReadingPosition(7, kScope), std::nullopt) << "the page read last is gone";
    expectIndexConsistent();

    // Downloaded again: found again, nothing twice.
    store({page(4, "<p>gemeen woord4</p>")});
    // Page 4 comes back once, so its removed text left no stale entry in the index.
    EXPECT_EQ(found("gemeen"), (QList<qint64>{1, 2, 3, 4}));

    // The wipe empties both lesson_text and reading_position. Storing afterwards must still index,
    // as the lines below check.
    db().nukeAllUserData();
    EXPECT_EQ(found("gemeen"), QList<qint64>{});
    for (const char *table : {"lesson_text", "reading_position"})
        EXPECT_EQ(count(table), 0) << table;
    expectIndexConsistent();
    store({page(9, "<p>gemeen</p>")});
    EXPECT_EQ(found("gemeen"), QList<qint64>{9});
    expectIndexConsistent();
}

TEST_F(ReaderStoreTest, TheIndexIsMergedInStepsDownToOneSegment) {
    // A batch at a time, as a download stores them: each adds a segment.
    for (qint64 id = 1; id <= 12; ++id)
        store({page(id, "<p>gemeen woord" + QString::number(id) + "</p>")});
    EXPECT_GT(segments(), 1);
    int steps = 0;
    // mergeSearchIndex(1) does one small step per call and returns true while more work remains.
    // The cap of 1000 keeps a merge that never finishes from hanging the test.
    while (db().mergeSearchIndex(1) && steps < 1000)
        ++steps;
    EXPECT_GT(steps, 0);
    EXPECT_LT(steps, 1000) << "the merge ends";
    EXPECT_EQ(segments(), 1);
    // Once one segment remains, a call with the default argument reports that there is nothing to
    // do.
    EXPECT_FALSE(db().mergeSearchIndex()) << "nothing left to merge";
    EXPECT_EQ(found("gemeen").size(), 12);
    EXPECT_EQ(found("woord7"), QList<qint64>{7});
    expectIndexConsistent();
    // The index goes on taking batches after it.
    store({page(3, "<p>ander</p>"), page(13, "<p>gemeen</p>")});
    // Still 12 hits: page 3 lost the word and the new page 13 has it, 11 + 1.
    EXPECT_EQ(found("gemeen").size(), 12);
    EXPECT_EQ(found("ander"), QList<qint64>{3});
    expectIndexConsistent();
}

TEST_F(ReaderStoreTest, AnotherSqliteToolCanWriteTheLessons) {
    const QString tool = QStandardPaths::findExecutable("sqlite3");
    // Needs the sqlite3 command-line program on the path; without it the test is skipped, not
    // failed.
    if (tool.isEmpty()) GTEST_SKIP() << "no sqlite3 tool";
    store({page(1, "<p>teller</p>"), page(2, "<p>noemer</p>"), page(3, "<p>deler</p>")});
    const auto run = [&](const QString &sql) {
        QProcess process;
        // -bail makes the tool stop at the first failing statement, so an error raised while the
        // index is kept in step shows as a nonzero exit code.
        process.start(tool, {"-bail", db().path(), sql});
        process.waitForFinished(20000);
        EXPECT_EQ(process.exitCode(), 0) << sql.toStdString() << ": " << process.readAllStandardError().toStdString();
    };
    // Each statement makes a kind of change without the program: an insert, a changed id, a
    // changed page type, changed html, a delete, a replace and another delete.
    run("INSERT INTO lessonslocal (idonserver, pagetype, studentgrade, html) VALUES (4, 'lesson', '6', '<p>x</p>')");
    run("UPDATE lessonslocal SET idonserver = 12 WHERE idonserver = 2");
    run("UPDATE lessonslocal SET pagetype = 'mcq' WHERE idonserver = 3");
    run("UPDATE lessonslocal SET html = '<p>other</p>' WHERE idonserver = 1");
    run("DELETE FROM lessonslocal WHERE idonserver = 4");
    run("INSERT OR REPLACE INTO lessonslocal (idonserver, pagetype, studentgrade) VALUES (1, 'lesson', '6')");
    run("DELETE FROM lessonslocal WHERE idonserver = 1");
    // Page 2's text follows the lesson to its new id 12.
    EXPECT_EQ(found("noemer"), QList<qint64>{12}) << "moved with its lesson";
    EXPECT_EQ(found("deler"), QList<qint64>{});
    EXPECT_EQ(found("teller"), QList<qint64>{});
    expectIndexConsistent();
    // The tool, on its own connection, must also find the index consistent.
    run("INSERT INTO lesson_search (lesson_search) VALUES ('integrity-check')");
    // The program writes on after the tool.
    store({page(2, "<p>noemer weer</p>")});
    EXPECT_EQ(found("weer"), QList<qint64>{2});
    expectIndexConsistent();
}

TEST_F(ReaderStoreTest, AWordInTheHeadingRanksFirst) {
    // Page 1 has the word three times in its body and page 2 once in its heading. Page 2 ranking
    // first shows that the heading weighs more than repetition in the body.
    store({page(1, "<p>Die sel is klein. Die sel deel. Elke sel het 'n kern.</p>", "Biologie", 1, 1),
           page(2, "<h2>Die sel</h2><p>Alles begin hier.</p>", "Biologie", 5, 1),
           page(3, "<p>Een sel en weefsels, weefsels.</p>", "Biologie", 2, 1)});
    Lesson chapter = page(4, "<p>Iets anders oor 'n sel.</p>", "Biologie", 9, 1);
    chapter.chapterName = "Weefsels";
    store({chapter});
    const QList<qint64> ids = found("sel");
    ASSERT_EQ(ids.size(), 4);
    EXPECT_EQ(ids.first(), 2);
    // The chapter name counts as heading too.
    EXPECT_EQ(found("weefsels"), (QList<qint64>{4, 3}));
}

TEST_F(ReaderStoreTest, AWordOnVeryManyPagesRanksThePagesWithItInTheirHeading) {
    // 1100 pages with the word in the body; some of them have it in their chapter name too.
    const auto storeWith = [&](int headed) {
        // Clears the earlier run's pages so each call starts from the same 1100 pages, with day =
        // id.
        exec("DELETE FROM lessonslocal");
        QList<Lesson> lessons;
        for (qint64 id = 1; id <= 1100; ++id) {
            // One headed page has only a longer word in its body, found through the prefix.
            Lesson l = page(id, id == 100 ? "<p>Een twee gemeenskap drie.</p>" : "<p>Een twee gemeen drie.</p>",
                            "Wiskunde", id, 1);
            // Every 50th page, up to `headed` of them, gets the word in its chapter name.
            // storeWith(3) heads 50, 100 and 150.
            if (id % 50 == 0 && id / 50 <= headed) l.chapterName = "Gemeen hoofstuk";
            lessons << l;
        }
        store(lessons);
    };
    storeWith(22);
    const auto hits = db().searchLessonPages(kScope, "gemeen");
    // Twenty hits come back although 22 pages are headed: 50, 100, … 1000, in day order.
    ASSERT_EQ(hits.size(), 20);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(hits[i].entry.idOnServer, 50 * (i + 1)) << "headed pages first, by day";
        // Page 100 is found only through the prefix in "gemeenskap", and its body snippet still
        // marks the matched start.
        EXPECT_TRUE(hits[i].snippet.contains(QString(DatabaseHelper::kSnippetMarkOpen) + "gemeen"))
            << "the body's snippet is marked: " << hits[i].snippet.toStdString();
    }
    // Too few such pages to fill the list: every page is ranked.
    storeWith(3);
    QList<qint64> ids;
    for (const auto &hit : db().searchLessonPages(kScope, "gemeen", 5))
        ids << hit.entry.idOnServer;
    // After the three headed pages, the unheaded ones follow by day, 1 and 2, until the limit of 5
    // is reached.
    EXPECT_EQ(ids, (QList<qint64>{50, 100, 150, 1, 2}));
}

TEST_F(ReaderStoreTest, EqualRanksGoByDayThenPart) {
    store({page(1, "<p>woord</p>", "Wiskunde", 3, 1), page(2, "<p>woord</p>", "Wiskunde", 1, 2),
           page(3, "<p>woord</p>", "Wiskunde", 1, 1), page(4, "<p>woord</p>", "Wiskunde", 2, 1)});
    // All four rank equally, so the order is day, then part: 3 (1,1), 2 (1,2), 4 (2,1), 1 (3,1).
    EXPECT_EQ(found("woord"), (QList<qint64>{3, 2, 4, 1}));
    // The limit cuts after ordering the equals; the pages that came late among them have their
    // snippets too.
    QList<qint64> two;
    for (const auto &hit : db().searchLessonPages(kScope, "woord", 2)) {
        two << hit.entry.idOnServer;
        // The body is the single word, so the snippet is just that word, marked.
        EXPECT_EQ(hit.snippet, QString(DatabaseHelper::kSnippetMarkOpen) + "woord" + DatabaseHelper::kSnippetMarkClose)
            << hit.entry.idOnServer;
    }
    EXPECT_EQ(two, (QList<qint64>{3, 2}));
}

TEST_F(ReaderStoreTest, TheSearchFoldsDiacriticsAndMatchesTheLastWordAsAPrefix) {
    store({page(1, "<p>Die re&euml;le getalle en &eacute;&eacute;n na&iuml;ewe vraag.</p>"),
           page(2, "<p>Getalle is re\u00EBel.</p>")});
    // Typed without the diacritic, the word matches the folded &euml; form.
    EXPECT_EQ(found("reele"), QList<qint64>{1});
    EXPECT_EQ(found("REËLE"), QList<qint64>{1});
    EXPECT_EQ(found("een"), QList<qint64>{1});
    EXPECT_EQ(found("naiewe"), QList<qint64>{1});
    // "ree" is the last typed word with three letters, so it matches both "reële" and "reëel" as a
    // prefix.
    EXPECT_EQ(found("ree").size(), 2) << "the last word as a prefix";
    // Two letters give an exact word with no star, and no page has the word "re".
    EXPECT_EQ(found("re").size(), 0) << "not before its third letter";
    EXPECT_EQ(found("getal").size(), 2);
    // "getal" is not the last word, so it must match exactly, and neither page does.
    EXPECT_EQ(found("getal vraag"), QList<qint64>{}) << "only the last word is a prefix";
    EXPECT_EQ(found("getalle vra"), QList<qint64>{1});
    // Quotes, brackets, the star and the minus are dropped and OR stays a plain word. Every word
    // must then match, and no page has all of them.
    EXPECT_EQ(found("\"getalle\" OR (noemer*) -vraag"), QList<qint64>{}) << "typed syntax is words";
    // Punctuation alone makes an empty query, and the search returns nothing.
    EXPECT_EQ(found("?!"), QList<qint64>{});
}

TEST_F(ReaderStoreTest, TheSnippetMarksTheWordsInTheBody) {
    store({page(1, "<h2>Kop</h2><p>Een twee drie <b>vier</b> vyf ses sewe agt nege tien elf twaalf dertien veertien "
                   "vyftien sestien sewentien agtien negentien twintig</p>")});
    const auto hits = db().searchLessonPages(kScope, "veertien");
    ASSERT_EQ(hits.size(), 1);
    const QString open = DatabaseHelper::kSnippetMarkOpen, close = DatabaseHelper::kSnippetMarkClose;
    EXPECT_TRUE(hits[0].snippet.contains(open + "veertien" + close)) << hits[0].snippet.toStdString();
    // The snippet is taken from the tag-free text, so no markup reaches it.
    EXPECT_FALSE(hits[0].snippet.contains('<'));
    // A passage cut from the 20-word body: at most 14 space-separated pieces, marks included.
    EXPECT_LE(hits[0].snippet.split(' ').size(), 14) << hits[0].snippet.toStdString();
    // The entry's fields are id, subject, day, part, chapter name and section name; this page has
    // neither name.
    EXPECT_EQ(hits[0].entry, (DatabaseHelper::LessonPartEntry{1, "Wiskunde", 1, 1, "", ""}));
}

TEST_F(ReaderStoreTest, APageFoundThroughItsHeadingShowsTheWordMarked) {
    // The page's own headings are part of its body text; its chapter and section names are only in its
    // heading. A page found through them shows them, marked, in place of a passage without the word.
    Lesson chapter = page(1, "<h2>Oefening</h2><p>Een twee drie.</p>");
    chapter.chapterName = "Hoofstuk 3: Meetkunde";
    Lesson section = page(2, "<p>Vier vyf ses meetkunde.</p>");
    section.sectionName = "Driehoeke";
    store({chapter, section});
    const QString open = DatabaseHelper::kSnippetMarkOpen, close = DatabaseHelper::kSnippetMarkClose;
    const struct {
        const char *typed;
        QList<QString> snippets; // of the pages found, best first
    } cases[] = {
        {"oefening", {open + "Oefening" + close + " Een twee drie."}},
        {"driehoeke", {open + "Driehoeke" + close}},
        {"hoofstuk", {"Oefening \u00B7 " + open + "Hoofstuk" + close + " 3: Meetkunde"}},
        {"hoofs", {"Oefening \u00B7 " + open + "Hoofstuk" + close + " 3: Meetkunde"}},
        {"driehoeke ses", {"Vier vyf " + open + "ses" + close + " meetkunde."}},
        // Both pages: the first through its chapter name only, the second through its body.
        {"meetkunde",
         {"Oefening \u00B7 Hoofstuk 3: " + open + "Meetkunde" + close,
          "Vier vyf ses " + open + "meetkunde" + close + "."}},
    };
    // Each case runs its own search over the same two stored pages.
    for (const auto &c : cases) {
        QList<QString> snippets;
        for (const DatabaseHelper::SearchHit &hit : db().searchLessonPages(kScope, c.typed))
            snippets << hit.snippet;
        EXPECT_EQ(snippets, c.snippets) << c.typed;
    }
}

TEST_F(ReaderStoreTest, OnlyTheScopesPagesAreFound) {
    Lesson otherGrade = page(2, "<p>woord</p>");
    otherGrade.studentgrade = "7";
    store({page(1, "<p>woord</p>"), otherGrade, page(3, "<p>woord</p>"), page(4, "<p>woord</p>"),
           page(5, "<p>woord</p>")});
    exec("UPDATE lessonslocal SET preferredlanguage = 'Afrikaans' WHERE idonserver = 3");
    exec("UPDATE lessonslocal SET preferredlanguage = 'English' WHERE idonserver = 4");
    exec("UPDATE lessonslocal SET preferredlanguage = '' WHERE idonserver = 5");
    // English finds page 1, which has no language set, page 4 (English) and page 5 (empty). It
    // does not find page 2, of grade 7, or page 3, Afrikaans.
    EXPECT_EQ(found("woord"), (QList<qint64>{1, 4, 5}));
    EXPECT_EQ(found("woord", Scope{"7", "English"}), QList<qint64>{2});
    // Page 1's unset language and page 5's empty one count for both languages.
    EXPECT_EQ(found("woord", Scope{"6", "Afrikaans"}), (QList<qint64>{1, 3, 5}));
    // A grade with no pages gives an empty list of subjects.
    EXPECT_EQ(db().getReaderSubjects(Scope{"8", "English"}), QStringList{});
}

// Each run of letters, digits or combining marks becomes a double-quoted word and everything else
// is dropped. The last word gets a star only from three characters up: "sel" gets one, but "ge",
// "g" and the "l" of "se\"l" do not.
TEST(ReaderSearchQuery, TypedTextBecomesQuotedWords) {
    const struct {
        QString typed, query;
    } cases[] = {
        {"", ""},
        {"  ?!. -- ", ""},
        {"sel", "\"sel\"*"},
        {"Die  SEL", "\"Die\" \"SEL\"*"},
        {"\"sel\"", "\"sel\"*"},
        {"se\"l", "\"se\" \"l\""},
        {"ge", "\"ge\""},
        {"g", "\"g\""},
        {"sel*", "\"sel\"*"},
        {"-sel +kern", "\"sel\" \"kern\"*"},
        {"a NEAR b", "\"a\" \"NEAR\" \"b\""},
        {"NEAR(a b)", "\"NEAR\" \"a\" \"b\""},
        {"a AND b OR NOT c", "\"a\" \"AND\" \"b\" \"OR\" \"NOT\" \"c\""},
        {"(a OR b)", "\"a\" \"OR\" \"b\""},
        {"heading:sel body: kern", "\"heading\" \"sel\" \"body\" \"kern\"*"},
        {"^sel {heading}", "\"sel\" \"heading\"*"},
        {"re\u00EBle na\u00EFef", "\"re\u00EBle\" \"na\u00EFef\"*"},
        {"x\u0308 2de", "\"x\u0308\" \"2de\"*"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DatabaseHelper::searchQueryFor(c.typed), c.query) << c.typed.toStdString();
}

TEST_F(ReaderStoreTest, ContentsInDayAndPartOrder) {
    Lesson question = page(9, "<p>q</p>", "Wiskunde", 1, 3);
    question.pagetype = "mcq";
    Lesson named = page(5, "<p>b</p>", "Wiskunde", 2, 1);
    named.chapterName = "Hoofstuk 1";
    named.sectionName = "Afdeling 2";
    store({page(4, "<p>a</p>", "Wiskunde", 2, 2), named, page(3, "<p>c</p>", "Wiskunde", 1, 2),
           page(2, "<p>d</p>", "Wiskunde", 1, 1), question, page(8, "<p>e</p>", "Afrikaans", 1, 1)});
    // Subjects come sorted, and the Afrikaans page counts as a subject of its own.
    EXPECT_EQ(db().getReaderSubjects(kScope), (QStringList{"Afrikaans", "Wiskunde"}));
    QList<qint64> ids;
    for (const auto &entry : db().getReaderContents(kScope, "Wiskunde"))
        ids << entry.idOnServer;
    // The question page and the other subject are left out. The rest go by day, then part: 2
    // (1,1), 3 (1,2), 5 (2,1), 4 (2,2).
    EXPECT_EQ(ids, (QList<qint64>{2, 3, 5, 4}));
    EXPECT_EQ(db().getFirstLessonPart(kScope, "Wiskunde")->idOnServer, 2);
    // A subject with no pages gives no first part.
    EXPECT_EQ(db().getFirstLessonPart(kScope, "Geskiedenis"), std::nullopt);
    const auto stored = db().getLessonPage(5);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->entry, (DatabaseHelper::LessonPartEntry{5, "Wiskunde", 2, 1, "Hoofstuk 1", "Afdeling 2"}));
    EXPECT_EQ(stored->html, "<p>b</p>");
    // getLessonPage returns nothing for a stored question or for an unknown id.
    EXPECT_EQ(db().getLessonPage(9), std::nullopt) << "a question is no lesson page";
    EXPECT_EQ(db().getLessonPage(99), std::nullopt);
}

TEST_F(ReaderStoreTest, TheReadingPositionIsKeptPerUser) {
    store({page(1, "<p>a</p>"), page(2, "<p>b</p>")});
    EXPECT_EQ(db().getReadingPosition(7, kScope), std::nullopt);
    db().saveReadingPosition(7, 1);
    // The clock moves on so the second save has a later time than the first.
    m_ctx.clock().advance(std::chrono::minutes(1));
    db().saveReadingPosition(7, 2);
    db().saveReadingPosition(8, 1);
    // The second save replaces the first for user 7; user 8 has a row of their own.
    EXPECT_EQ(db().getReadingPosition(7, kScope)->idOnServer, 2);
    EXPECT_EQ(db().getReadingPosition(8, kScope)->idOnServer, 1);
    // The saved page is of grade 6, so a grade 7 scope sees no position.
    EXPECT_EQ(db().getReadingPosition(7, Scope{"7", "English"}), std::nullopt) << "another grade";
    EXPECT_EQ(count("reading_position"), 2);
    // updated_at is the fixture clock's time at the last save, after the advance.
    EXPECT_EQ(rows("SELECT updated_at FROM reading_position WHERE user_id = 7").value(0).value("updated_at"),
              m_ctx.clock().nowIsoString());
}

TEST_F(ReaderStoreTest, SavedPages) {
    store({page(1, "<p>a</p>")});
    // savePage returns the id of the saved row.
    const qint64 first = db().savePage(7, "6", "Wiskunde", 1, "<p>a</p>");
    const QString createdAt = m_ctx.clock().nowIsoString();
    m_ctx.clock().advance(std::chrono::minutes(1));
    // Page 77 was never stored, so this saved page has no entry to link to.
    const qint64 other = db().savePage(7, "6", "Wiskunde", 77, "<p>gone</p>");
    m_ctx.clock().advance(std::chrono::minutes(1));
    // Same user, grade, subject and page: the row keeps its id and created_at, and its html and
    // updated_at change.
    EXPECT_EQ(db().savePage(7, "6", "Wiskunde", 1, "<p>a2</p>"), first) << "saved again: the same row";
    db().savePage(8, "6", "Wiskunde", 1, "<p>of another user</p>");
    EXPECT_EQ(db().findSavedPage(7, "6", "Wiskunde", 1), first);
    EXPECT_EQ(db().findSavedPage(7, "6", "Wiskunde", 2), std::nullopt);

    const auto pages = db().getSavedPages(7, "6");
    ASSERT_EQ(pages.size(), 2);
    // Page 1 was saved again at +2 minutes and page 77 at +1, so page 1 is the most recent.
    EXPECT_EQ(pages[0].id, first) << "the most recently saved first";
    EXPECT_EQ(pages[0].html, "<p>a2</p>");
    EXPECT_EQ(pages[0].createdAt, createdAt);
    EXPECT_EQ(pages[0].updatedAt, m_ctx.clock().nowIsoString());
    ASSERT_TRUE(pages[0].entry);
    EXPECT_EQ(pages[0].entry->idOnServer, 1);
    EXPECT_EQ(pages[1].id, other);
    EXPECT_EQ(pages[1].entry, std::nullopt) << "its lesson page is not stored";
    EXPECT_EQ(db().getSavedPages(7, "7").size(), 0);

    EXPECT_EQ(db().getSavedPage(8, first), std::nullopt) << "another user's id";
    // The user must match the row, so user 8 can neither read nor delete user 7's row.
    EXPECT_FALSE(db().deleteSavedPage(8, first));
    EXPECT_TRUE(db().deleteSavedPage(7, first));
    // A second delete of the same row finds nothing and returns false.
    EXPECT_FALSE(db().deleteSavedPage(7, first));
    // Deleting one page leaves the user's others in place.
    EXPECT_EQ(db().getSavedPage(7, other)->html, "<p>gone</p>");
}

} // namespace
