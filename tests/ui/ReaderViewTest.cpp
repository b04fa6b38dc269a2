// The reader offscreen, over lesson pages stored in the learner's database: the contents and the
// keys that move through them and open a part, the lesson's keys, the text size, the search, the
// saved pages, the Tab order and the names of the controls in both languages, the empty contents,
// the layout of a small window, and that a remote image in a lesson never reaches the network.
#include "KeyboardAccess.h"
#include "UiHarness.h"
#include "dashboard/DashboardPage.h"
#include "data/DatabaseHelper.h"
#include "foundation/Routes.h"
#include "platform/LocalOnlyNetworkAccess.h"
#include "reader/ReaderPage.h"
#include "session/ThemeProvider.h"
#include "session/UserProvider.h"
#include "sync/LessonsSyncPage.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QTcpServer>

// Lets GoogleTest print a QString in a failed assertion as quoted readable text. It sits outside
// the anonymous namespace, beside QString, so the printer's overload lookup can find it.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// User id 4 and grade "10" match the userid and studentgrade that store() and savePage() write.
// Only rows for this learner and grade are expected to appear. The language is the one input that
// changes, so the same learner checks both the Afrikaans and the English names.
QVariantMap learner(const QString &language) {
    return {{"user_id", qint64(4)},      {"username", "learner.en10"}, {"first_name", "Thandi"},
            {"role", "um_user"},         {"studentgrade", "10"},       {"preferredlanguage", language},
            {"subject1", "Mathematics"}, {"subject2", "Geography"}};
}

// One stored lesson part. The chapter and section default to empty, so a part can be written with
// five fields: 102 has a chapter but no section, and 901 has neither.
struct Part {
    qint64 id;
    QString subject;
    qint64 day, part;
    QString html;
    QString chapter = {}, section = {};
};

// Mathematics: day 1 parts 1 and 2, day 2 part 1; Geography: day 1 part 1. The contents of
// Mathematics are then: [day 1, 101, 102, day 2, 103].
const QList<Part> kParts = {
    {101, "Mathematics", 1, 1, "<h2>Mathematics</h2><h3>Algebra</h3><p>Equations balance like a scale.</p>", "Algebra",
     "Equations"},
    {102, "Mathematics", 1, 2, "<h2>Mathematics</h2><p>Both sides of an equation change together.</p>", "Algebra"},
    {103, "Mathematics", 2, 1, "<h2>Mathematics</h2><p>A triangle has three sides.</p>", "Geometry"},
    {201, "Geography", 1, 1, "<h2>Geography</h2><p>A volcano erupts when magma rises.</p>", "Landforms"},
};

// Text.StyledText of a QML Text (Qt::TextFormat has no such value).
constexpr int kStyledText = 4;

// Each test stores its parts first, then opens the reader through the dashboard, and then drives
// it by keys and clicks on the window. Controls are looked up by the objectNames that
// focusedName() also reports.
class ReaderView : public ui::Harness {
protected:
    // Shortcut to the application context that holds the database, the user, the theme and the
    // navigator used below.
    AppContext &app() { return context().context(); }

    // Writes the parts as lesson rows for learner 4 in grade 10. The reader builds its contents
    // from these rows, so store() must run before openReader().
    void store(const QList<Part> &parts) {
        QList<QVariantMap> rows;
        for (const Part &p : parts)
            rows << QVariantMap{{"idonserver", p.id},
                                {"lessonsubject", p.subject},
                                {"daynr", p.day},
                                {"lessonpartnr", p.part},
                                {"html", p.html},
                                {"studentgrade", "10"},
                                {"userid", qint64(4)},
                                {"pagetype", "lesson"},
                                {"chapter_name", p.chapter},
                                {"section_name", p.section}};
        // All rows go to the database in one batch call.
        app().database().batchUpsertLessons(rows);
    }

    // The learner's dashboard, then the reader over it (on a part when openOn is its idonserver).
    ReaderPage *openReader(const QString &language = QStringLiteral("English"), const QString &openOn = {}) {
        // A token is set each time the reader opens. The test without lessons sets the user with
        // no token instead of calling this helper.
        app().userProvider().setUser(learner(language), QStringLiteral("token-1"));
        // The dashboard starts only once per window. The Tab test opens the reader twice, and it
        // pops back to the dashboard between rounds so the second push lands on the same window.
        if (!m_window) {
            start("/dashboard");
            EXPECT_TRUE(waitFor([&] { return app().navigator().top<DashboardPage>() && pageItem(); }));
        }
        // The part id travels as the route argument. An empty string opens the contents, and "101"
        // opens that part directly.
        app().navigator().pushNamed(routes::kReader, openOn);
        // Both the page object on top of the navigator and its item named "reader" must exist
        // before the focus wait below means anything.
        EXPECT_TRUE(waitFor([&] { return reader() && shown(); }));
        // The screen places the keyboard once it is laid out: on a part of the contents, or on the lesson.
        EXPECT_TRUE(waitFor(
            [&] { return openOn.isEmpty() ? focusedName().startsWith("readerRow_") : focusedName() == "readerKeys"; }));
        return reader();
    }
    // The helpers below read state from the page object rather than from the drawn items. In
    // particular, mode() and currentId() tell whether the contents or a lesson is showing, and
    // which part is open.
    ReaderPage *reader() { return app().navigator().top<ReaderPage>(); }
    bool shown() { return pageItem() && pageItem()->objectName() == "reader"; }
    // The dashboard is on top and the shown item is no longer the reader, so a reader still fading
    // out does not count.
    bool backOnDashboard() { return app().navigator().top<DashboardPage>() != nullptr && pageItem() && !shown(); }
    bool inLesson(qint64 id) { return reader() && reader()->mode() == "lesson" && reader()->currentId() == id; }
    bool inContents() { return reader() && reader()->mode() == "contents"; }

    QString text(const QString &name) { return item(name)->property("text").toString(); }
    // A missing item counts as not visible. This lets callers check rows that were removed, or
    // placeholders that were never created.
    bool visible(const QString &name) {
        QQuickItem *it = item(name);
        return it && it->isVisible();
    }
    // Returns an empty name when no item in the window has active focus.
    QString focusedName() {
        QQuickItem *it = m_window->activeFocusItem();
        return it ? it->objectName() : QString();
    }
    // The lesson as the reader sees it, without markup.
    QString pageText() {
        // getText() on the QML TextEdit returns the text between two positions without formatting.
        // Taking the range 0 to length checks the words of the lesson rather than its HTML tags.
        QString plain;
        QQuickItem *edit = item("readerPageText");
        const int length = edit->property("length").toInt();
        QMetaObject::invokeMethod(edit, "getText", Q_RETURN_ARG(QString, plain), Q_ARG(int, 0), Q_ARG(int, length));
        return plain;
    }
    // The rendered pixel size is compared directly with ReaderPage::textSize(), so the page's text
    // size is in pixels.
    int pageTextSize() { return item("readerPageText")->property("font").value<QFont>().pixelSize(); }
    // Keys go to the window, so whichever item holds active focus receives them, just as in real
    // use.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(m_window, k, modifiers); }
    // Clicks one key per character, using its Latin-1 code. This is enough for the plain ASCII
    // words searched for here.
    void type(const QString &text) {
        for (QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }
    // Clicks the centre of the item in scene coordinates, so nested items are hit where they are
    // drawn.
    void click(const QString &name) {
        QQuickItem *it = item(name);
        ASSERT_NE(it, nullptr) << name.toStdString();
        QTest::mouseClick(m_window, Qt::LeftButton, {},
                          it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
    }
    // A missing accessible interface yields a marker string instead of an empty name. Failure
    // messages then show that the interface was absent.
    QString accessibleName(QQuickItem *it) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(it);
        return iface ? iface->text(QAccessible::Name) : QString("<no interface>");
    }
    // Expected names come from the page's own text table for the user's language. The check is
    // that each control uses that wording, without repeating the wording here.
    QString label(const char *key) { return reader()->texts().value(key).toString(); }
};

TEST_F(ReaderView, ContentsListTheDaysAndPartsAndTheKeysMoveThroughThemAndOpenOne) {
    store(kParts);
    ReaderPage *page = openReader();
    ASSERT_TRUE(page->hasLessons());
    const QVariantList rows = page->contentsRows();
    // kParts gives Mathematics five rows: headings at 0 and 3, and the parts 101, 102 and 103 at
    // 1, 2 and 4.
    ASSERT_EQ(rows.size(), 5);
    // List delegates are created after layout, so the test waits for the last row before it checks
    // any row.
    ASSERT_TRUE(waitFor([&] { return item("readerRow_4") != nullptr; }));
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const QVariantMap row = rows[i].toMap();
        ASSERT_TRUE(item("readerRow_" + QString::number(i)));
        EXPECT_TRUE(visible("readerRow_" + QString::number(i)));
        // Only part rows carry a label to compare. Plain text format keeps a label from being read
        // as markup.
        if (row["kind"] == "part") {
            EXPECT_EQ(text("readerRowLabel_" + QString::number(i)), row["label"].toString());
            EXPECT_EQ(item("readerRowLabel_" + QString::number(i))->property("textFormat").toInt(), int(Qt::PlainText));
        }
    }
    // Row 1 is part 101, the only Mathematics part with both a chapter and a section.
    EXPECT_EQ(text("readerRowDetail_1"), rows[1].toMap()["detail"].toString());

    // Nothing read yet: the keyboard starts on the first part; Down skips the day's heading.
    EXPECT_EQ(focusedName(), "readerRow_1");
    // Row 2 to row 4 skips row 3, the heading of day 2. Row 4 is the last row, so a further Down
    // stays there.
    key(Qt::Key_Down);
    EXPECT_EQ(focusedName(), "readerRow_2");
    key(Qt::Key_Down);
    EXPECT_EQ(focusedName(), "readerRow_4");
    key(Qt::Key_Down);
    EXPECT_EQ(focusedName(), "readerRow_4") << "the last part stays";
    key(Qt::Key_Up);
    EXPECT_EQ(focusedName(), "readerRow_2");
    // Return on row 2 opens part 102, the row the keyboard is on.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return inLesson(102); }));
    EXPECT_TRUE(visible("readerPageText"));
    EXPECT_FALSE(visible("readerContentsList"));
    EXPECT_TRUE(pageText().contains("Both sides of an equation change together."));
    EXPECT_EQ(text("readerTitle"), page->currentTitle());
    EXPECT_EQ(text("readerDetail"), page->currentDetail());

    // Left and Right, PageDown and PageUp (a short part: they turn the page at once) move across days.
    const struct {
        Qt::Key key;
        qint64 to;
    } moves[] = {{Qt::Key_Right, 103}, {Qt::Key_Right, 103},    {Qt::Key_Left, 102},  {Qt::Key_Left, 101},
                 {Qt::Key_Left, 101},  {Qt::Key_PageDown, 102}, {Qt::Key_PageUp, 101}};
    for (const auto &move : moves) {
        SCOPED_TRACE(move.to);
        key(move.key);
        ASSERT_TRUE(waitFor([&] { return inLesson(move.to); }));
        // After every move, each button is enabled exactly when the page reports a part in that
        // direction.
        EXPECT_EQ(item("readerPreviousButton")->isEnabled(), page->hasPrevious());
        EXPECT_EQ(item("readerNextButton")->isEnabled(), page->hasNext());
    }
    // The moves end on 101, the first part, so there is no previous part.
    EXPECT_FALSE(item("readerPreviousButton")->isEnabled());
    EXPECT_TRUE(pageText().contains("Equations balance like a scale."));

    // The text itself (focused by a click, to select and copy) leaves the keys to the lesson.
    item("readerPageText")->forceActiveFocus();
    // Right still turns the page while the text item itself holds focus, moving from 101 to 102.
    key(Qt::Key_Right);
    ASSERT_TRUE(waitFor([&] { return inLesson(102); }));

    // Esc: back to the contents on the part just read, marked; again: back to the dashboard.
    key(Qt::Key_Escape);
    // Row 2 is the row of part 102, the part left with Esc. The keyboard lands there, not on the
    // first part.
    ASSERT_TRUE(waitFor([&] { return inContents() && focusedName() == "readerRow_2"; }));
    EXPECT_TRUE(item("readerRow_2")->property("isCurrent").toBool());
    EXPECT_FALSE(item("readerRow_1")->property("isCurrent").toBool());
    key(Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return backOnDashboard(); }));
}

TEST_F(ReaderView, CtrlPlusAndCtrlMinusChangeTheTextSizeOnEveryKeyboard) {
    store(kParts);
    // The reader opens on part 101, so the keyboard starts on readerKeys rather than on a row.
    ReaderPage *page = openReader("English", "101");
    ASSERT_TRUE(waitFor([&] { return inLesson(101); }));
    ASSERT_EQ(pageTextSize(), ReaderPage::kDefaultTextSize);
    // Each press moves the size exactly one step from its current value. Three steps up and one
    // down leave the default plus two steps.
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int step;
    } presses[] = {
        {"Ctrl+plus", Qt::Key_Plus, Qt::ControlModifier, 1},
        {"Ctrl+=", Qt::Key_Equal, Qt::ControlModifier, 1},
        {"Ctrl+Shift+=", Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier, 1},
        {"Ctrl+minus", Qt::Key_Minus, Qt::ControlModifier, -1},
    };
    for (const auto &press : presses) {
        SCOPED_TRACE(press.name);
        const int before = page->textSize();
        key(press.key, press.modifiers);
        // The change is read from the page's size, so the keys must reach the page whatever item
        // has focus.
        EXPECT_EQ(page->textSize(), before + press.step * ReaderPage::kTextSizeStep);
        EXPECT_EQ(pageTextSize(), page->textSize());
    }
    // The buttons of the top bar do the same, and the keys work on the contents too.
    const int before = page->textSize();
    click("readerTextLarger");
    EXPECT_EQ(page->textSize(), before + ReaderPage::kTextSizeStep);
    click("readerTextSmaller");
    EXPECT_EQ(page->textSize(), before);
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return inContents(); }));
    key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(page->textSize(), before - ReaderPage::kTextSizeStep);
}

TEST_F(ReaderView, TheSearchFieldShowsTheHitsAndOpensOne) {
    store(kParts);
    ReaderPage *page = openReader();
    click("readerSearchField");
    ASSERT_EQ(focusedName(), "readerSearchField");
    // Only part 201, in Geography, contains "volcano", so exactly one hit is expected.
    type("volcano");
    ASSERT_TRUE(waitFor([&] { return page->searchResults().size() == 1 && visible("readerSearchResult_0"); }));
    EXPECT_FALSE(visible("readerContentsList"));
    const QVariantMap hit = page->searchResults().first().toMap();
    EXPECT_EQ(text("readerSearchTitle_0"), hit["title"].toString());
    // Titles are plain text, so markup in a title is shown as typed.
    EXPECT_EQ(item("readerSearchTitle_0")->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(text("readerSearchSnippet_0"), hit["snippet"].toString());
    EXPECT_TRUE(hit["snippet"].toString().contains("<b>"));
    // The snippet is styled text, so the <b> around the matched word renders as bold.
    EXPECT_EQ(item("readerSearchSnippet_0")->property("textFormat").toInt(), kStyledText);

    // Enter in the field opens the first hit, in its own subject.
    key(Qt::Key_Return);
    // Part 201 belongs to Geography, while the contents showed Mathematics. The hit switches the
    // subject before opening the part.
    ASSERT_TRUE(waitFor([&] { return inLesson(201); }));
    EXPECT_TRUE(pageText().contains("A volcano erupts"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return inContents(); }));

    // A word found nowhere: the field says so. Down from the field reaches a hit, Enter opens it.
    click("readerSearchField");
    // Ctrl+A selects the field's old text, so typing replaces it instead of appending to it.
    key(Qt::Key_A, Qt::ControlModifier);
    type("zebra");
    // Waiting for searchText() to read "zebra" ensures the whole word was applied before the empty
    // placeholder is checked.
    ASSERT_TRUE(waitFor([&] { return page->searchText() == "zebra" && visible("readerNoResults"); }));
    EXPECT_EQ(text("readerNoResults"), label("noResults"));
    key(Qt::Key_A, Qt::ControlModifier);
    type("equation");
    ASSERT_TRUE(waitFor([&] { return page->searchResults().size() == 2 && visible("readerSearchResult_1"); }));
    // The first Down leaves the field for hit 0, and the second reaches hit 1.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(focusedName(), "readerSearchResult_1");
    // The id is read from the page, because the page decides the order of the hits.
    const qint64 second = page->searchResults().at(1).toMap()["id"].toLongLong();
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return inLesson(second); }));

    // Esc in the field empties it (the contents come back), then leaves it, then leaves the screen.
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return inContents(); }));
    click("readerSearchField");
    // The first Esc in the field clears the search. The second only moves focus out of the field,
    // and the page stays mounted. The third leaves the screen.
    key(Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return page->searchText().isEmpty() && visible("readerContentsList"); }));
    EXPECT_EQ(text("readerSearchField"), "");
    key(Qt::Key_Escape);
    EXPECT_NE(focusedName(), "readerSearchField");
    EXPECT_TRUE(page->mounted());
    key(Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return backOnDashboard(); }));
}

TEST_F(ReaderView, SavePageKeepsThePageAndTheSavedListOpensAndRemovesIt) {
    store(kParts);
    // The reader opens on part 102 in Afrikaans, so the save button's label and name are checked
    // in that language.
    ReaderPage *page = openReader("Afrikaans", "102");
    ASSERT_TRUE(waitFor([&] { return inLesson(102); }));
    EXPECT_EQ(text("readerSaveButton"), "Stoor bladsy");
    click("readerSaveButton");
    ASSERT_TRUE(waitFor([&] { return page->currentSaved(); }));
    EXPECT_EQ(text("readerSaveButton"), "Gestoor");
    EXPECT_EQ(accessibleName(item("readerSaveButton")), "Gestoor");
    // Filled once saved: its white text reads on the fill, in the dark theme too, where the accent is light.
    ASSERT_TRUE(app().themeProvider().isDarkMode());
    QQuickItem *save = item("readerSaveButton");
    // 4.5:1 is the WCAG AA minimum contrast for normal text.
    EXPECT_GE(ui::contrastRatio(save->property("foreground").value<QColor>(), save->property("fill").value<QColor>()),
              4.5);

    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return inContents() && visible("readerSavedPage_0"); }));
    EXPECT_FALSE(visible("readerNoSaved"));
    const QVariantMap saved = page->savedPages().first().toMap();
    EXPECT_EQ(text("readerSavedTitle_0"), saved["title"].toString());
    EXPECT_EQ(accessibleName(item("readerSavedPage_0")), saved["title"].toString());
    // The remove button's name joins the remove label to the page title. Each remove button
    // therefore says which page it removes.
    EXPECT_EQ(accessibleName(item("readerRemoveSaved_0")), label("removeSaved") + ": " + saved["title"].toString());

    // A saved page opens the same lesson view as the contents, here on part 102.
    click("readerSavedPage_0");
    ASSERT_TRUE(waitFor([&] { return inLesson(102); }));
    EXPECT_TRUE(pageText().contains("Both sides of an equation change together."));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return inContents() && visible("readerRemoveSaved_0"); }));

    click("readerRemoveSaved_0");
    ASSERT_TRUE(waitFor([&] { return page->savedPages().isEmpty() && visible("readerNoSaved"); }));
    EXPECT_EQ(text("readerNoSaved"), label("noSavedPages"));
    // Once removed, the row no longer exists, so item() finds nothing.
    EXPECT_FALSE(item("readerSavedPage_0"));
    // The keyboard is not lost with the row it was on.
    EXPECT_TRUE(waitFor([&] { return m_window->activeFocusItem() && focusedName().startsWith("readerRow_"); }));
}

TEST_F(ReaderView, TabReachesEveryControlWithAVisibleFocusAndANameInTheUsersLanguage) {
    store(kParts);
    const struct {
        QString language, back, save;
    } languages[] = {{"Afrikaans", "Terug", "Stoor bladsy"}, {"English", "Back", "Save page"}};
    QStringList backNames;
    for (const auto &lang : languages) {
        SCOPED_TRACE(lang.language.toStdString());
        // Each language round saves Geography part 201 for learner 4. The saved panel then has a
        // row, which gives the contents chain its readerSavedPage_0 and readerRemoveSaved_0.
        app().database().savePage(4, "10", "Geography", 201, kParts[3].html);
        ReaderPage *page = openReader(lang.language);
        ASSERT_TRUE(inContents());
        // The contents chain holds only the part rows 1, 2 and 4, and skips the headings. The
        // lesson chain has no previous button: part 101 is the first part, and its previous button
        // is disabled.
        const struct {
            const char *mode;
            QStringList expected;
        } screens[] = {
            {"contents",
             {"readerBackButton", "readerTextSmaller", "readerTextLarger", "readerSearchField", "readerSubjectPicker",
              "readerRow_1", "readerRow_2", "readerRow_4", "readerSavedPage_0", "readerRemoveSaved_0"}},
            {"lesson",
             {"readerBackButton", "readerTextSmaller", "readerTextLarger", "readerSaveButton", "readerPageText",
              "readerNextButton"}},
        };
        for (const auto &screen : screens) {
            SCOPED_TRACE(screen.mode);
            if (QString(screen.mode) == "lesson") {
                // Part 101 is opened through the page object, and the wait confirms the keyboard
                // is on readerKeys before Tab is pressed.
                page->openPart(101);
                ASSERT_TRUE(waitFor([&] { return inLesson(101) && focusedName() == "readerKeys"; }));
            }
            // Round the whole chain once, in order.
            QStringList reached;
            // The loop stops after 40 presses, in case the chain never comes back to the first
            // control it recorded.
            for (int i = 0; i < 40; ++i) {
                key(Qt::Key_Tab);
                QQuickItem *focused = m_window->activeFocusItem();
                ASSERT_NE(focused, nullptr);
                // readerKeys catches the lesson's keys and is not a named control, so it is passed
                // over and not recorded.
                if (focused->objectName() == "readerKeys") continue;
                // The first recorded name coming round again means one full round is complete.
                if (!reached.isEmpty() && focused->objectName() == reached.first()) break;
                reached << focused->objectName();
                SCOPED_TRACE(focused->objectName().toStdString());
                EXPECT_FALSE(accessibleName(focused).isEmpty());
                // Controls draw a ring for the keyboard (visualFocus); the text its own, the field its border.
                if (focused->objectName() == "readerPageText") {
                    EXPECT_TRUE(visible("readerPageTextFocus"));
                } else if (focused->metaObject()->indexOfProperty("visualFocus") >= 0) {
                    EXPECT_TRUE(focused->property("visualFocus").toBool());
                }
            }
            // The chain from the back button on (the contents start inside the list).
            const qsizetype first = reached.indexOf("readerBackButton");
            ASSERT_GE(first, 0) << reached.join(", ").toStdString();
            // The list is rotated so it starts at the back button. In the contents, focus begins
            // on row 1, so Tab records row 2 first. The rotation at the back button's index then
            // gives the expected order.
            reached = reached.mid(first) + reached.mid(0, first);
            EXPECT_EQ(reached, screen.expected);
            EXPECT_EQ(accessibleName(item("readerBackButton")), lang.back);
            if (QString(screen.mode) == "lesson") {
                EXPECT_EQ(accessibleName(item("readerSaveButton")), lang.save);
                EXPECT_EQ(accessibleName(item("readerNextButton")), label("next"));
            } else {
                EXPECT_EQ(accessibleName(item("readerSearchField")), label("searchName"));
                EXPECT_EQ(accessibleName(item("readerSubjectPicker")), label("subjectPicker"));
                EXPECT_EQ(accessibleName(item("readerTextLarger")), label("textLarger"));
                EXPECT_EQ(accessibleName(item("readerTextSmaller")), label("textSmaller"));
            }
        }
        // The back button's name is collected in both languages; the two names must differ.
        backNames << accessibleName(item("readerBackButton"));
        app().navigator().pop();
        ASSERT_TRUE(waitFor([&] { return backOnDashboard(); }));
    }
    EXPECT_NE(backNames[0], backNames[1]);
}

TEST_F(ReaderView, WithNoLessonsTheContentsSayWhyAndOfferTheDownload) {
    // The user has no token and no lessons are stored. openReader() is not used because its focus
    // wait expects a row or readerKeys, but here the keyboard goes to the download button.
    app().userProvider().setUser(learner("Afrikaans"), std::nullopt);
    start("/dashboard");
    ASSERT_TRUE(waitFor([&] { return app().navigator().top<DashboardPage>() && pageItem(); }));
    app().navigator().pushNamed(routes::kReader, QString());
    ASSERT_TRUE(waitFor([&] { return reader() && shown() && visible("readerDownloadButton"); }));
    EXPECT_FALSE(reader()->hasLessons());
    EXPECT_TRUE(visible("readerNoLessons"));
    EXPECT_EQ(text("readerNoLessons"), label("noLessons"));
    EXPECT_FALSE(text("readerNoLessons").isEmpty());
    EXPECT_FALSE(visible("readerSearchField"));
    EXPECT_FALSE(visible("readerContentsList"));
    EXPECT_EQ(accessibleName(item("readerDownloadButton")), label("download"));
    // The button has the keyboard: Enter opens the download.
    ASSERT_TRUE(waitFor([&] { return focusedName() == "readerDownloadButton"; }));
    key(Qt::Key_Return);
    // Enter on the download button pushes the lessons sync page.
    EXPECT_TRUE(waitFor([&] { return app().navigator().top<LessonsSyncPage>() != nullptr; }));
}

TEST_F(ReaderView, ASmallWindowLaysOutTheBarsWithoutOverlap) {
    // The long chapter and section names on 101 stress the title, and the saved page gives the
    // saved panel a row to place.
    store({{101, "Mathematics", 1, 1, "<p>x</p>", "A chapter with a rather long name for its size",
            "and a section with a long name as well"},
           {102, "Mathematics", 1, 2, "<p>y</p>"}});
    app().database().savePage(4, "10", "Mathematics", 102, "<p>y</p>");
    ReaderPage *page = openReader("Afrikaans");
    // The window is laid out once wide, at 1024 pixels, and once narrow, at 480 pixels, with the
    // same height.
    for (const QSize size : {QSize(1024, 600), QSize(480, 600)}) {
        SCOPED_TRACE(size.width());
        m_window->resize(size);
        // The window is measured only after the page item has taken the new width.
        ASSERT_TRUE(waitFor([&] { return qFuzzyCompare(pageItem()->width(), size.width()); }));
        // Contents: the saved pages beside or below the list, never over it.
        page->showContents();
        ASSERT_TRUE(waitFor([&] { return inContents(); }));
        // Rectangles are compared in scene coordinates, because the list and the panel have
        // different parents.
        const QRectF list = item("readerContentsList")->mapRectToScene(item("readerContentsList")->boundingRect());
        const QRectF saved = item("readerSavedPanel")->mapRectToScene(item("readerSavedPanel")->boundingRect());
        EXPECT_FALSE(list.intersects(saved));
        EXPECT_LE(saved.right(), size.width());
        EXPECT_LE(saved.bottom(), size.height());
        // A lesson: the title between the back button and the text size buttons, the save button inside.
        page->openPart(101);
        ASSERT_TRUE(waitFor([&] { return inLesson(101); }));
        // One pass of the event loop lets the bars finish laying out after the switch to the
        // lesson.
        QTest::qWait(0);
        auto sceneRect = [&](const char *name) { return item(name)->mapRectToScene(item(name)->boundingRect()); };
        // Left to right, the checks require this order: back button, title, text size buttons,
        // then the save button within the window.
        EXPECT_LE(sceneRect("readerBackButton").right(), sceneRect("readerTitle").left());
        EXPECT_LE(sceneRect("readerTitle").right(), sceneRect("readerTextSmaller").left());
        EXPECT_LE(sceneRect("readerTextLarger").right(), sceneRect("readerSaveButton").left());
        EXPECT_LE(sceneRect("readerSaveButton").right(), size.width());
        EXPECT_FALSE(sceneRect("readerPreviousButton").intersects(sceneRect("readerNextButton")));
        EXPECT_LE(sceneRect("readerNextButton").right(), size.width());
        EXPECT_LE(sceneRect("readerPageText").right(), size.width());
    }
}

TEST_F(ReaderView, ARemoteImageInALessonNeverReachesTheNetwork) {
    // A local server stands in as the image's host. Any attempt to fetch the image would show up
    // as a connection to it.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString remote = QStringLiteral("http://127.0.0.1:%1/x.png").arg(server.serverPort());
    store({{101, "Mathematics", 1, 1, "<p>Look at the picture.</p><img src=\"" + remote + "\" alt=\"Diagram\">"}});
    openReader("English", "101");
    ASSERT_TRUE(waitFor([&] { return inLesson(101) && pageText().contains("Look at the picture."); }));

    // The same image straight in rich text, past the page's sanitising: the engine refuses it.
    const int refusedBefore = LocalOnlyNetworkAccessManager::refusedCount();
    // The raw TextEdit is built on the harness's engine, so its image load goes through the
    // network access that engine was given.
    QQmlComponent component(&engine());
    component.setData(("import QtQuick\nTextEdit { textFormat: TextEdit.RichText; width: 400; height: 300; "
                       "text: '<p>Raw</p><img src=\"" +
                       remote + "\" alt=\"Diagram\" width=\"40\" height=\"40\">' }")
                          .toUtf8(),
                      QUrl());
    // unique_ptr deletes the item when the test ends.
    std::unique_ptr<QObject> raw(component.create());
    ASSERT_NE(raw, nullptr) << component.errorString().toStdString();
    // The item is parented into the window's content, so it is laid out and tries to load its
    // image.
    qobject_cast<QQuickItem *>(raw.get())->setParentItem(m_window->contentItem());
    EXPECT_TRUE(waitFor([&] { return LocalOnlyNetworkAccessManager::refusedCount() > refusedBefore; }));
    // A few turns of the event loop give any outgoing connection time to arrive before the server
    // is checked.
    for (int turn = 0; turn < 5; ++turn)
        QTest::qWait(0);
    EXPECT_FALSE(server.hasPendingConnections());
    // With a timeout of 0, this checks for a connection without blocking.
    EXPECT_FALSE(server.waitForNewConnection(0));
}

TEST_F(ReaderView, ASubjectNameWithMarkupShowsAsTyped) {
    // Subject names come from the server: one that looks like markup is shown as it is written.
    const QString name = QStringLiteral("<b>x</b>");
    // Part 101 comes first, so the subjects list Mathematics before the markup name.
    store({kParts[0], {901, name, 1, 1, "<p>Markup in a name.</p>"}});
    ReaderPage *page = openReader();
    ASSERT_EQ(page->subjects(), (QStringList{"Mathematics", name}));
    // Index 1 selects the subject whose name is markup.
    page->selectSubject(1);
    QQuickItem *picker = item("readerSubjectPicker");
    ASSERT_TRUE(waitFor([&] { return picker->property("displayText").toString() == name; }));
    ui::expectComboShowsLiterally(picker, name);
    // The picker's accessible name stays its own label, not the name of the selected subject.
    EXPECT_EQ(accessibleName(picker), "Subject") << "the picker keeps its name";
}

} // namespace
