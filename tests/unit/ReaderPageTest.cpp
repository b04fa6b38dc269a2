// The offline reader's controller over a real database file: the contents and the order of parts
// across days, where it opens, previous and next, the reading position, saved pages, the search,
// the text size, both languages, and a database that cannot be read.
#include "reader/ReaderPage.h"
#include "LogCapture.h"
#include "StoreFixture.h"
#include "data/Lesson.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "foundation/ToastService.h"
#include "session/ReadingPlace.h"
#include "session/UserProvider.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <memory>
#include <optional>

namespace {

// The id the learner signs in with and the userid stored with every part. The reader lists only
// this user's parts.
constexpr qint64 kUser = 7;

// One stored lesson part. An empty day or part leaves daynr or lessonpartnr null, which the
// contents list under "Ander". Grade "6" is the learner's grade, and "lesson" is the only page
// type the reader lists.
struct Part {
    qint64 id;
    QString subject;
    std::optional<qint64> day;
    std::optional<qint64> part;
    QString chapter = {};
    QString section = {};
    QString html = {};
    QString grade = QStringLiteral("6");
    QString pageType = QStringLiteral("lesson");
};

class ReaderPageTest : public StoreFixture {
protected:
    // The navigator is cleared first so the reader is unmounted before the fixture drops it.
    // Processing events afterwards lets deferred deletions and queued work finish before the store
    // goes away.
    void TearDown() override {
        m_ctx->navigator().clear();
        page.reset();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    // language empty: none stored (the reader is in Afrikaans then).
    void signIn(const QString &language = QString()) {
        // Grade 6 with the subjects Wiskunde and Tegnologie; the contents list subjects in this
        // order.
        QVariantMap user{{"user_id", kUser},    {"username", "leerder"},  {"role", "um_user"},
                         {"studentgrade", "6"}, {"subject1", "Wiskunde"}, {"subject2", "Tegnologie"}};
        if (!language.isEmpty()) user.insert("preferredlanguage", language);
        m_ctx->userProvider().setUser(user, QStringLiteral("token"));
    }

    // Stores the parts as the download does.
    void store(const QList<Part> &parts) {
        QList<QVariantMap> rows;
        for (const Part &p : parts) {
            QVariantMap row;
            // Every column from Lesson::rowKeys starts as a null value, so each row passed to
            // batchUpsertLessons carries the full set of keys.
            for (const QString &key : Lesson::rowKeys())
                row.insert(key, QVariant());
            row["idonserver"] = p.id;
            row["userid"] = kUser;
            row["studentgrade"] = p.grade;
            row["lessonsubject"] = p.subject;
            if (p.day) row["daynr"] = *p.day;
            if (p.part) row["lessonpartnr"] = *p.part;
            if (!p.chapter.isEmpty()) row["chapter_name"] = p.chapter;
            if (!p.section.isEmpty()) row["section_name"] = p.section;
            row["pagetype"] = p.pageType;
            // The default html reads "<h2>subject</h2><p>Part id</p>". The tests compare it
            // exactly and search it for "Part".
            row["html"] =
                p.html.isEmpty() ? QStringLiteral("<h2>%1</h2><p>Part %2</p>").arg(p.subject).arg(p.id) : p.html;
            row["syncfilterdate"] = qint64(100);
            rows << row;
        }
        db().batchUpsertLessons(rows);
    }

    // Two subjects of the learner's grade, stored out of order; and pages the reader never lists.
    void storeTwoSubjects() {
        // Fields follow Part's order: id, subject, day, part, chapter, section, html, grade, page
        // type. Part 41 belongs to grade 7 and part 42 is an "mcq" page, so neither is ever listed
        // or opened.
        store({
            {21, "Wiskunde", 2, 1, "Meetkunde"},
            {12, "Wiskunde", 1, 2, "Breuke", "Halwes"},
            {11, "Wiskunde", 1, 1, "Breuke"},
            {22, "Wiskunde", 2, 2},
            {31, "Tegnologie", 1, 1, "Strukture"},
            {32, "Tegnologie", 1, 2},
            {41, "Wiskunde", 1, 3, {}, {}, {}, "7"},
            {42, "Wiskunde", 1, 4, {}, {}, {}, "6", "mcq"},
        });
    }

    // The reader on top of the learner's home.
    ReaderPage &open(const QString &openOn = QString()) {
        // The dashboard sits under the reader, so going back from the contents has a page to
        // return to.
        m_ctx->navigator().pushNamed(routes::kDashboard);
        page = makePage<ReaderPage>(m_ctx.context(), openOn);
        m_ctx->navigator().push(page);
        return *page;
    }

    // The contents as "label|detail|*" lines (the star marks the current part).
    QStringList contentsLines() const {
        // A day row becomes its label. A part row becomes "  id label|detail", with "|*" added for
        // the current part.
        QStringList lines;
        for (const QVariant &row : page->contentsRows()) {
            const QVariantMap map = row.toMap();
            if (map["kind"] == "day")
                lines << map["label"].toString();
            else
                lines << QStringLiteral("  %1 %2|%3%4")
                             .arg(map["id"].toLongLong())
                             .arg(map["label"].toString(), map["detail"].toString(),
                                  map["current"].toBool() ? "|*" : "");
        }
        return lines;
    }
    QString toast() { return m_ctx->toasts().message(); }

    std::shared_ptr<ReaderPage> page;
};

// --- Contents and moving between parts ---

TEST_F(ReaderPageTest, ContentsListTheDaysInOrderWithTheirPartsAndTheChapterNames) {
    signIn();
    storeTwoSubjects();
    // A Wiskunde part without a day, which the contents place under "Ander".
    store({{51, "Wiskunde", std::nullopt, 1}});
    open();

    EXPECT_EQ(page->mode(), "contents");
    EXPECT_TRUE(page->hasLessons());
    // Subjects come in the learner's order, not the order in which they were stored.
    EXPECT_EQ(page->subjects(), (QStringList{"Wiskunde", "Tegnologie"}));
    EXPECT_EQ(page->subjectIndex(), 0);
    const QStringList lines = contentsLines();
    // A page without a day is listed under "Ander", wherever the store sorts it.
    QStringList dated = lines;
    // Removing the "Ander" heading and part 51 lets the dated rows be compared whatever place the
    // store gives the undated group.
    dated.removeAll("Ander");
    dated.removeAll("  51 Deel 1|");
    EXPECT_EQ(dated, (QStringList{"Dag 1", "  11 Deel 1|Breuke", "  12 Deel 2|Breuke · Halwes", "Dag 2",
                                  "  21 Deel 1|Meetkunde", "  22 Deel 2|"}));
    // The undated part comes right after its "Ander" heading.
    EXPECT_EQ(lines.indexOf("  51 Deel 1|"), lines.indexOf("Ander") + 1) << lines.join('\n').toStdString();

    page->selectSubject(1);
    EXPECT_EQ(contentsLines(), (QStringList{"Dag 1", "  31 Deel 1|Strukture", "  32 Deel 2|"}));
}

TEST_F(ReaderPageTest, NextAndPreviousGoAcrossTheDaysOfTheSubjectAndStopAtItsEnds) {
    signIn();
    storeTwoSubjects();
    open("11");

    struct Step {
        const char *name;
        void (ReaderPage::*move)();
        qint64 id;
        const char *title;
        bool hasPrevious, hasNext;
    };
    // Next skips parts 41 and 42, even though they are stored on day 1, and goes from 12 to 21. At
    // either end the move does nothing, and hasPrevious or hasNext turns false there.
    const Step steps[] = {
        {"opened on the first", nullptr, 11, "Wiskunde · Dag 1 · Deel 1", false, true},
        {"next", &ReaderPage::openNext, 12, "Wiskunde · Dag 1 · Deel 2", true, true},
        {"next, into the next day", &ReaderPage::openNext, 21, "Wiskunde · Dag 2 · Deel 1", true, true},
        {"next, the last", &ReaderPage::openNext, 22, "Wiskunde · Dag 2 · Deel 2", true, false},
        {"next at the end stays", &ReaderPage::openNext, 22, "Wiskunde · Dag 2 · Deel 2", true, false},
        {"previous, back a day", &ReaderPage::openPrevious, 21, "Wiskunde · Dag 2 · Deel 1", true, true},
        {"previous", &ReaderPage::openPrevious, 12, "Wiskunde · Dag 1 · Deel 2", true, true},
        {"previous, the first", &ReaderPage::openPrevious, 11, "Wiskunde · Dag 1 · Deel 1", false, true},
        {"previous at the start stays", &ReaderPage::openPrevious, 11, "Wiskunde · Dag 1 · Deel 1", false, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // A null move checks the state just after opening; otherwise the member function is called
        // on the page.
        if (step.move) (page.get()->*step.move)();
        EXPECT_EQ(page->mode(), "lesson");
        EXPECT_EQ(page->currentId(), step.id);
        EXPECT_EQ(page->currentTitle(), step.title);
        EXPECT_EQ(page->hasPrevious(), step.hasPrevious);
        EXPECT_EQ(page->hasNext(), step.hasNext);
    }
    // Part 11 has a chapter but no section, so its detail is the chapter alone.
    EXPECT_EQ(page->currentDetail(), "Breuke");
    EXPECT_EQ(page->currentHtml(), "<h2>Wiskunde</h2><p>Part 11</p>");
}

TEST_F(ReaderPageTest, OpensOnAStoredLessonPartOfTheLearnerAndOtherwiseOnTheContents) {
    struct Case {
        const char *openOn;
        const char *mode;
        qint64 currentId;
        int subjectIndex;
    };
    // A trimmed whole number opens its part and picks that part's subject (32 gives index 1).
    // Trailing letters, unknown ids, another grade's page, a page that is not a lesson and
    // negative ids all open on the contents.
    const Case cases[] = {
        {"", "contents", 0, 0},      {"32", "lesson", 32, 1},   {" 12 ", "lesson", 12, 0}, {"abc", "contents", 0, 0},
        {"12abc", "contents", 0, 0}, {"999", "contents", 0, 0}, {"41", "contents", 0, 0}, // another grade's page
        {"42", "contents", 0, 0},                                                         // not a lesson page
        {"-1", "contents", 0, 0},
    };
    signIn();
    storeTwoSubjects();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.openOn);
        LogCapture log;
        open(c.openOn);
        EXPECT_EQ(page->mode(), c.mode);
        EXPECT_EQ(page->currentId(), c.currentId);
        EXPECT_EQ(page->subjectIndex(), c.subjectIndex);
        // The "Opened lesson part" line is logged only when a part actually opened.
        EXPECT_EQ(log.contains("ReaderPage: Opened lesson part " + QString::number(c.currentId)), c.currentId != 0)
            << log.joined().toStdString();
        m_ctx->navigator().clear();
    }
}

TEST_F(ReaderPageTest, BackLeavesTheLessonForTheContentsAndTheContentsForTheDashboard) {
    signIn();
    storeTwoSubjects();
    open("31");
    // The search is set before going back, to check that the search text survives.
    page->search("Part");
    const int depth = m_ctx->navigator().depth();

    // The first goBack stays on the navigator and shows the contents of the open part's subject,
    // clearing the html.
    page->goBack();
    EXPECT_EQ(page->mode(), "contents");
    EXPECT_EQ(page->subjectIndex(), 1);
    EXPECT_EQ(page->searchText(), "Part");
    EXPECT_EQ(page->currentHtml(), "");
    EXPECT_EQ(m_ctx->navigator().depth(), depth);

    // The second goBack, from the contents, pops the reader off the stack.
    page->goBack();
    EXPECT_EQ(m_ctx->navigator().depth(), depth - 1);
}

TEST_F(ReaderPageTest, WithoutLessonsOrWithoutAUserTheContentsAreEmptyAndOfferTheDownloadThenShowWhatItStored) {
    for (const bool signedIn : {true, false}) {
        SCOPED_TRACE(signedIn ? "no lessons" : "no user");
        if (signedIn)
            signIn();
        else
            m_ctx->userProvider().clearUser();
        open();
        EXPECT_FALSE(page->hasLessons());
        EXPECT_TRUE(page->contentsRows().isEmpty());
        EXPECT_EQ(page->subjectIndex(), -1);
        // With nothing stored, opening or saving a part does nothing, and the reader stays on the
        // contents.
        page->openPart(11);
        page->saveCurrentPage();
        EXPECT_EQ(page->mode(), "contents");

        page->openDownload();
        EXPECT_EQ(m_ctx->navigator().currentPage()->viewName(), "sync/LessonsSyncPage.qml");
        // Back from the download, the contents show what it stored.
        storeTwoSubjects();
        m_ctx->navigator().pop();
        EXPECT_EQ(page->hasLessons(), signedIn);
        EXPECT_EQ(page->contentsRows().isEmpty(), !signedIn);
        m_ctx->navigator().clear();
        // Emptying the table lets the second round start with no lessons again.
        exec("DELETE FROM lessonslocal");
    }
}

// --- The reading position ---

TEST_F(ReaderPageTest, EveryPartOpenedBecomesTheReadingPositionAndTheNextOpeningStartsThere) {
    signIn();
    storeTwoSubjects();
    open();
    EXPECT_EQ(page->subjectIndex(), 0);
    EXPECT_FALSE(contentsLines().join('\n').contains("*"));

    page->selectSubject(1);
    page->openPart(31);
    page->openNext();
    // openNext also moves the reading position, not only openPart, so the position ends on 32.
    EXPECT_EQ(reading::continueEntry(db(), m_ctx->userProvider())->idOnServer, 32);
    page->goBack();
    EXPECT_EQ(contentsLines(), (QStringList{"Dag 1", "  31 Deel 1|Strukture", "  32 Deel 2||*"}));

    // A new visit chooses the subject of the position and marks it.
    m_ctx->navigator().clear();
    open();
    // A new visit opens on the contents rather than on the position, but it chooses the position's
    // subject.
    EXPECT_EQ(page->mode(), "contents");
    EXPECT_EQ(page->subjectIndex(), 1);
    EXPECT_EQ(contentsLines(), (QStringList{"Dag 1", "  31 Deel 1|Strukture", "  32 Deel 2||*"}));
    page->selectSubject(0);
    // The star appears only in the subject that holds the reading position.
    EXPECT_FALSE(contentsLines().join('\n').contains("*"));
}

// --- Saved pages ---

TEST_F(ReaderPageTest, SavingKeepsThePageOnceAndTheListOpensAndRemovesIt) {
    signIn();
    storeTwoSubjects();
    open("12");
    EXPECT_FALSE(page->currentSaved());
    EXPECT_TRUE(page->savedPages().isEmpty());

    LogCapture log;
    page->saveCurrentPage();
    EXPECT_TRUE(page->currentSaved());
    EXPECT_EQ(toast(), "Bladsy gestoor");
    EXPECT_TRUE(log.contains("ReaderPage: Saved page 12")) << log.joined().toStdString();
    // Saving the same page again adds no row; the count stays at one.
    page->saveCurrentPage();
    ASSERT_EQ(page->savedPages().size(), 1);
    EXPECT_EQ(count("saved_pages"), 1);
    const QVariantMap saved = page->savedPages().first().toMap();
    EXPECT_EQ(saved["title"], "Wiskunde · Dag 1 · Deel 2");
    EXPECT_EQ(saved["detail"], "2026-06-01 10:00");
    const auto row = rows("SELECT user_id, student_grade, subject, page_number, html_content FROM saved_pages");
    EXPECT_EQ(row.first(), (QVariantMap{{"user_id", kUser},
                                        {"student_grade", "6"},
                                        {"subject", "Wiskunde"},
                                        {"page_number", qint64(12)},
                                        {"html_content", "<h2>Wiskunde</h2><p>Part 12</p>"}}));

    // Opened from the list: the lesson itself, so reading goes on from it.
    page->openPart(31);
    EXPECT_FALSE(page->currentSaved());
    // openSavedPage takes the id of the saved row, not the lesson id. It reopens lesson 12 in its
    // own subject, so next is available again.
    page->openSavedPage(saved["id"].toLongLong());
    EXPECT_EQ(page->currentId(), 12);
    EXPECT_EQ(page->subjectIndex(), 0);
    EXPECT_TRUE(page->currentSaved());
    EXPECT_TRUE(page->hasNext());

    page->removeSavedPage(saved["id"].toLongLong());
    EXPECT_EQ(toast(), "Bladsy verwyder");
    EXPECT_TRUE(page->savedPages().isEmpty());
    EXPECT_FALSE(page->currentSaved());
    // Removing the saved copy leaves the lesson it was opened from on screen.
    EXPECT_EQ(page->currentId(), 12);
}

TEST_F(ReaderPageTest, ASavedPageWhoseLessonIsGoneShowsWhatWasKeptAlone) {
    signIn();
    storeTwoSubjects();
    // Part 61 carries an event attribute and a remote image, which the saved copy keeps as raw
    // html.
    store({{61, "Wiskunde", 3, 1, {}, {}, "<p onclick='x()'>Kept <img src='http://x/y.png' alt='map'></p>"}});
    open("61");
    page->saveCurrentPage();
    // With the lesson deleted, only the saved copy can show this page.
    exec("DELETE FROM lessonslocal WHERE idonserver = 61");
    m_ctx->navigator().clear();

    open();
    ASSERT_EQ(page->savedPages().size(), 1);
    const QVariantMap saved = page->savedPages().first().toMap();
    // Without its lesson, the saved page's title is the subject alone.
    EXPECT_EQ(saved["title"], "Wiskunde");
    page->openSavedPage(saved["id"].toLongLong());
    EXPECT_EQ(page->mode(), "lesson");
    EXPECT_EQ(page->currentTitle(), "Wiskunde");
    // The kept html is shown filtered as lessons are: the onclick goes, and the image becomes its
    // alt text.
    EXPECT_EQ(page->currentHtml(), "<p>Kept map</p>");
    EXPECT_TRUE(page->currentSaved());
    EXPECT_FALSE(page->hasPrevious());
    // A saved page shown alone has no neighbours, so openNext leaves it in place.
    EXPECT_FALSE(page->hasNext());
    page->openNext();
    EXPECT_EQ(page->currentTitle(), "Wiskunde");

    page->removeSavedPage(saved["id"].toLongLong());
    EXPECT_FALSE(page->currentSaved());
    EXPECT_TRUE(page->savedPages().isEmpty());
    page->goBack();
    EXPECT_EQ(page->mode(), "contents");
}

// --- Search ---

TEST_F(ReaderPageTest, SearchFindsTheLearnersPagesMarksTheWordsAndOpensAHitInItsSubject) {
    signIn();
    storeTwoSubjects();
    // Part 71 holds the word inside escaped angle brackets, part 72 does not contain it, and part
    // 73 is another grade's page.
    store({
        {71, "Tegnologie", 4, 1, {}, {}, "<h2>Hefbome</h2><p>A lever &lt;hefboom&gt; lifts.</p>"},
        {72, "Wiskunde", 4, 1, {}, {}, "<p>No word here.</p>"},
        {73, "Tegnologie", 4, 2, {}, {}, "<p>Another hefboom.</p>", "7"},
    });
    open();
    QSignalSpy changes(page.get(), &ReaderPage::searchChanged);

    page->search("hefboom");
    // Only the learner's grade: 73 is another grade's.
    ASSERT_EQ(page->searchResults().size(), 1);
    const QVariantMap hit = page->searchResults().first().toMap();
    EXPECT_EQ(hit["title"], "Tegnologie · Dag 4 · Deel 1");
    // The snippet keeps the html escaping around the match and wraps only the word in <b>.
    EXPECT_TRUE(hit["snippet"].toString().contains("&lt;<b>hefboom</b>&gt;"))
        << hit["snippet"].toString().toStdString();
    EXPECT_EQ(changes.size(), 1);
    // Searching the same text again emits no searchChanged.
    page->search("hefboom");
    EXPECT_EQ(changes.size(), 1);

    EXPECT_EQ(hit["id"], qint64(71));
    page->openPart(hit["id"].toLongLong());
    EXPECT_EQ(page->mode(), "lesson");
    // Opening a hit switches the subject index to the hit's subject.
    EXPECT_EQ(page->subjectIndex(), 1);
    EXPECT_EQ(page->currentId(), 71);
    page->goBack();
    // Going back to the contents keeps the search results.
    EXPECT_EQ(page->searchResults().size(), 1);

    // Empty text, blank text, bare punctuation and a word with no match all give no results.
    for (const QString text : {"", "   ", "\"*(", "nothingmatches"}) {
        page->search(text);
        EXPECT_TRUE(page->searchResults().isEmpty()) << text.toStdString();
    }
}

// --- Text size ---

TEST_F(ReaderPageTest, TextSizeStartsFromThePreferenceAndStaysWithinItsLimits) {
    struct Case {
        const char *stored; // nullptr: none
        int size;
    };
    // The size is kept between 12 and 40 and defaults to 18 when nothing readable is stored: 100
    // becomes 40, while 4 and -3 become 12. The cases run in order, and the first one depends on
    // no value having been stored yet.
    const Case cases[] = {{nullptr, 18}, {"abc", 18}, {"", 18}, {"30", 30}, {"100", 40}, {"4", 12}, {"-3", 12}};
    signIn();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        if (c.stored) m_ctx.preferences().setValue(ReaderPage::kTextSizeKey, c.stored);
        open();
        EXPECT_EQ(page->textSize(), c.size);
        m_ctx->navigator().clear();
    }

    m_ctx.preferences().setValue(ReaderPage::kTextSizeKey, "36");
    open();
    QSignalSpy changes(page.get(), &ReaderPage::textSizeChanged);
    // Steps are two: 36 goes to 38 and then 40. The third call is clamped, changes nothing, and
    // emits no signal.
    page->increaseTextSize();
    EXPECT_EQ(page->textSize(), 38);
    page->increaseTextSize();
    page->increaseTextSize();
    EXPECT_EQ(page->textSize(), 40);
    EXPECT_EQ(changes.size(), 2);
    // Every change is written back to the preference as text.
    EXPECT_EQ(m_ctx.preferences().value(ReaderPage::kTextSizeKey), "40");
    for (int i = 0; i < 20; ++i)
        page->decreaseTextSize();
    EXPECT_EQ(page->textSize(), 12);
    EXPECT_EQ(m_ctx.preferences().value(ReaderPage::kTextSizeKey), "12");
    m_ctx->navigator().clear();
    // A new reader starts from the stored 12.
    open();
    EXPECT_EQ(page->textSize(), 12);
}

// --- Languages ---

TEST_F(ReaderPageTest, TextsFollowTheLearnersLanguage) {
    struct Case {
        const char *language;
        bool afrikaans;
        const char *savePage, *noResults, *searchName, *title, *saved;
    };
    // An empty language reads as Afrikaans. With English, subject names stay as stored but "Dag"
    // becomes "Day".
    const Case cases[] = {
        {"", true, "Stoor bladsy", "Niks gevind nie", "Soek in lesse", "Wiskunde · Dag 1 · Deel 2", "Bladsy gestoor"},
        {"Afrikaans", true, "Stoor bladsy", "Niks gevind nie", "Soek in lesse", "Wiskunde · Dag 1 · Deel 2",
         "Bladsy gestoor"},
        {"English", false, "Save page", "Nothing found", "Search the lessons", "Wiskunde · Day 1 · Part 2",
         "Page saved"},
    };
    storeTwoSubjects();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        signIn(c.language);
        open("12");
        EXPECT_EQ(page->afrikaans(), c.afrikaans);
        EXPECT_EQ(page->texts()["savePage"], c.savePage);
        EXPECT_EQ(page->texts()["noResults"], c.noResults);
        EXPECT_EQ(page->texts()["searchName"], c.searchName);
        EXPECT_EQ(page->currentTitle(), c.title);
        // Each language has eighteen texts.
        EXPECT_EQ(page->texts().size(), 18);
        page->saveCurrentPage();
        EXPECT_EQ(toast(), c.saved);
        m_ctx->navigator().clear();
    }
    // The fixture still holds the last reader, in English. Going back shows that the contents
    // labels follow the language too.
    page->goBack();
    EXPECT_EQ(contentsLines().first(), "Day 1");
}

// --- A database that cannot be read ---

TEST_F(ReaderPageTest, ADatabaseThatCannotBeReadLeavesTheContentsEmptyAndNothingEscapes) {
    {
        // Filling the database file with 8192 'x' bytes before anything opens it makes every read
        // fail.
        QFile file(m_ctx.dataDir() + "/your_app_database.db");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    }
    signIn();
    LogCapture log;
    open("12");
    EXPECT_EQ(page->mode(), "contents");
    EXPECT_FALSE(page->hasLessons());
    EXPECT_EQ(toast(), "Die lesse kon nie gelees word nie");
    EXPECT_FALSE(log.matching("ReaderPage: Could not read the lessons: ").isEmpty()) << log.joined().toStdString();

    // Every action after the failed read returns without throwing, leaves the reader on the
    // contents and keeps the lists empty.
    page->selectSubject(0);
    page->openPart(12);
    page->openNext();
    page->openPrevious();
    page->saveCurrentPage();
    page->openSavedPage(1);
    page->removeSavedPage(1);
    page->search("breuke");
    page->increaseTextSize();
    page->showContents();
    EXPECT_EQ(page->mode(), "contents");
    EXPECT_TRUE(page->searchResults().isEmpty());
    EXPECT_TRUE(page->savedPages().isEmpty());
}

} // namespace
