/*
 * Backs the offline reader screen. A private State holds everything the view binds to, and each
 * public action wraps its database step in State::guarded, so a failure is logged and toasted
 * while the page stays up. load resets all state, then reads the user, the ordered subjects, the
 * reading position and the saved pages, and either opens the requested part or chooses a subject.
 * chooseSubject fills contents and its id index, and the row list is built lazily by ensureRows
 * only when contentsRows is first read. The lesson getters return empty values unless mode is
 * "lesson", so switching mode is enough to hide a shown page.
 */
#include "ReaderPage.h"

#include "ReaderHtml.h"
#include "foundation/AppContext.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "foundation/ToastService.h"
#include "platform/Preferences.h"
#include "session/ReadingPlace.h"
#include "session/UserProvider.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <exception>

namespace {

using Entry = DatabaseHelper::LessonPartEntry;

// The two values mode takes; the getters compare against these, and the view receives them as the
// mode property.
const QString kContentsMode = QStringLiteral("contents");
const QString kLessonMode = QStringLiteral("lesson");

// The search's passage as rich text: the text escaped, each marked word in <b>.
QString snippetHtml(const QString &passage) {
    // Marks are paired through the bold flag: a repeated open mark or a stray close mark adds
    // nothing, and an open mark left unclosed is closed after the loop, so the <b> tags always
    // balance. Example: with open mark O and close mark C, "aOx<yC" becomes "a<b>x&lt;y</b>".
    QString out;
    out.reserve(passage.size() + 32);
    bool bold = false;
    for (const QChar c : passage) {
        if (c == DatabaseHelper::kSnippetMarkOpen) {
            if (!bold) out += QLatin1StringView("<b>");
            bold = true;
        } else if (c == DatabaseHelper::kSnippetMarkClose) {
            if (bold) out += QLatin1StringView("</b>");
            bold = false;
        } else if (c == u'&') {
            out += QLatin1StringView("&amp;");
        } else if (c == u'<') {
            out += QLatin1StringView("&lt;");
        } else if (c == u'>') {
            out += QLatin1StringView("&gt;");
        } else if (c == u'"') {
            out += QLatin1StringView("&quot;");
        } else {
            out += c;
        }
    }
    if (bold) out += QLatin1StringView("</b>");
    return out;
}

// The chapter and section names a page carries, joined (as the dashboard's card shows them).
QString detailOf(const Entry &entry) { return reading::placeDetail(entry); }

// When a page was saved, in local time; the stored text as it is when it does not read as a time.
QString savedWhen(const DatabaseHelper::SavedPage &page) {
    // updatedAt is preferred, and createdAt is used only while updatedAt is empty.
    const QString stored = page.updatedAt.isEmpty() ? page.createdAt : page.updatedAt;
    QDateTime when = QDateTime::fromString(stored, Qt::ISODateWithMs);
    // A second parse handles a date and time separated by a space with no zone; only when both
    // parses fail is the raw text shown.
    if (!when.isValid()) when = QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid()) return stored;
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

// All of the page's data lives here behind the d pointer, so the const getters (contentsRows) can
// still build rows lazily.
struct ReaderPage::State {
    explicit State(AppContext &context) : context(context) {}

    AppContext &context;

    bool afrikaans = true;
    QVariantMap texts;
    std::optional<qint64> userId;
    DatabaseHelper::ReaderScope scope;
    QString mode = kContentsMode;
    int textSize = kDefaultTextSize;

    // Contents: the chosen subject's parts, and the rows built from them once per subject, when the
    // contents are first read.
    QStringList subjects;
    // -1 means no subject is chosen, as after clearContents or when the user has no subjects.
    int subjectIndex = -1;
    QList<Entry> contents;
    QHash<qint64, int> contentsIndex; // idonserver -> index in contents
    QVariantList rows;                // made by ensureRows
    // Starts true so that an empty, never-chosen contents counts as built. chooseSubject sets it
    // false, and the next contentsRows read builds the rows.
    bool rowsBuilt = true;
    QHash<qint64, int> rowIndex; // idonserver -> index in rows
    // The idonserver of the user's reading position; the row with this id carries current true.
    std::optional<qint64> positionId;
    QVariantList savedPages;
    QString searchText;
    QVariantList searchResults;

    // Lesson: the part shown (currentIndex in contents), or a saved page alone (currentIndex -1).
    int currentIndex = -1;
    // The shown part's idonserver, or the saved page's pageNumber when a saved page is shown
    // alone.
    qint64 currentId = 0;
    QString currentSubject;
    QString currentTitle;
    QString currentDetail;
    QString currentHtml;
    QString currentStoredHtml; // as stored: what "Save page" keeps
    // The saved row id of the shown page, if it is among the saved pages; currentSaved reads only
    // its presence.
    std::optional<qint64> currentSavedId;

    // The download was opened from here: the contents are read again when the reader is on top again.
    bool reloadOnReturn = false;

    // Both texts are UTF-8 literals; the user's language picks one.
    QString pick(const char *af, const char *en) const { return QString::fromUtf8(afrikaans ? af : en); }

    void log(const QString &text) const { zlog::line(QStringLiteral("ReaderPage: ") + text); }

    void toast(const QString &message, const QString &kind) const { context.toasts().show(message, kind); }

    // Runs one step of an action; a failure is logged (no user text, only the error) and shown at
    // the bottom, and never leaves the page.
    template <typename F> bool guarded(const QString &what, const QString &message, F &&step) {
        try {
            step();
            return true;
        } catch (const std::exception &e) {
            log(what + ": " + errorText(e));
        } catch (...) {
            log(what + ": unknown error");
        }
        if (!message.isEmpty()) toast(message, QStringLiteral("error"));
        return false;
    }
    QString readError() const { return pick("Die lesse kon nie gelees word nie", "The lessons could not be read"); }

    // The names the dashboard's card uses too (reading::placeLabel).
    QString dayLabel(qint64 day) const { return reading::dayLabel(day, afrikaans); }
    QString partLabel(qint64 part) const { return reading::partLabel(part, afrikaans); }
    QString titleOf(const Entry &entry) const { return reading::placeLabel(entry, afrikaans); }

    void buildTexts() {
        // These keys are the ones the texts property documents, and the view looks labels up by
        // them.
        texts = QVariantMap{
            {"title", pick("Lesse", "Lessons")},
            {"contents", pick("Lesse", "Lessons")},
            {"savedPages", pick("Gestoorde bladsye", "Saved pages")},
            {"noSavedPages", pick("Nog geen gestoorde bladsye nie", "No saved pages yet")},
            {"removeSaved", pick("Verwyder", "Remove")},
            {"savePage", pick("Stoor bladsy", "Save page")},
            {"pageSaved", pick("Gestoor", "Saved")},
            {"previous", pick("Vorige", "Previous")},
            {"next", pick("Volgende", "Next")},
            {"back", pick("Terug", "Back")},
            {"searchPlaceholder", pick("Soek in lesse", "Search the lessons")},
            {"searchName", pick("Soek in lesse", "Search the lessons")},
            {"noResults", pick("Niks gevind nie", "Nothing found")},
            {"noLessons", pick("Nog geen lesse afgelaai nie", "No lessons downloaded yet")},
            {"download", pick("Laai lesse af", "Download lessons")},
            {"textLarger", pick("Groter teks", "Larger text")},
            {"textSmaller", pick("Kleiner teks", "Smaller text")},
            {"subjectPicker", pick("Vak", "Subject")},
        };
    }

    void loadTextSize() {
        bool ok = false;
        // A missing or non-numeric preference gives the default 18. A stored number is clamped, so
        // "50" gives 40 and "10" gives 12.
        const int stored = context.preferences().value(kTextSizeKey).value_or(QString()).trimmed().toInt(&ok);
        textSize = ok ? std::clamp(stored, kSmallestTextSize, kLargestTextSize) : kDefaultTextSize;
    }

    // The chosen subject's parts; the contents are shown. Throws.
    void chooseSubject(int index) {
        // The database is read before any state changes, so if the read throws, the previous
        // subject and contents stay as they were.
        QList<Entry> parts = context.database().getReaderContents(scope, subjects.at(index));
        mode = kContentsMode;
        // currentIndex -1 makes hasPrevious and hasNext false until a part is shown again.
        currentIndex = -1;
        subjectIndex = index;
        contents = std::move(parts);
        contentsIndex.clear();
        contentsIndex.reserve(contents.size());
        for (int i = 0; i < contents.size(); ++i)
            contentsIndex.insert(contents.at(i).idOnServer, i);
        rows.clear();
        rowIndex.clear();
        // The rows are dropped rather than rebuilt here; ensureRows makes them on the next
        // contentsRows read.
        rowsBuilt = false;
    }

    // The rows of the contents, made when they are first read: a part opened straight from the
    // dashboard shows without them (a subject may have thousands of parts).
    void ensureRows() {
        if (rowsBuilt) return;
        // The flag is set first, so a read after this call never rebuilds the rows.
        rowsBuilt = true;
        rows.clear();
        rowIndex.clear();
        rowIndex.reserve(contents.size());
        // Room for every part plus an estimate of one day heading per four parts.
        rows.reserve(contents.size() + contents.size() / 4 + 1);
        std::optional<qint64> day;
        int positionInDay = 0;
        for (int i = 0; i < contents.size(); ++i) {
            const Entry &entry = contents.at(i);
            // day starts empty, so the first entry always gets a heading. After that, a heading is
            // added whenever an entry's day differs from the previous entry's, so parts of one day
            // need to be adjacent to share a heading.
            if (day != entry.day) {
                day = entry.day;
                positionInDay = 0;
                rows << QVariantMap{{"kind", "day"}, {"label", dayLabel(entry.day)}};
            }
            ++positionInDay;
            // Records the index the part row is about to take, so setRowCurrent can find and patch
            // it later.
            rowIndex.insert(entry.idOnServer, int(rows.size()));
            rows << QVariantMap{{"kind", "part"},
                                {"id", entry.idOnServer},
                                {"label", partLabel(entry.part > 0 ? entry.part : positionInDay)},
                                {"detail", detailOf(entry)},
                                {"current", positionId == entry.idOnServer}};
        }
    }

    void clearContents() {
        subjectIndex = -1;
        contents.clear();
        contentsIndex.clear();
        rows.clear();
        rowIndex.clear();
        rowsBuilt = true;
    }

    // Does nothing when there is no id, or when the rows are not built; unbuilt rows take
    // positionId into account when they are built. The map is read out, changed and written back
    // because the list holds QVariant copies.
    void setRowCurrent(std::optional<qint64> id, bool current) {
        if (!id || !rowsBuilt) return;
        const auto row = rowIndex.constFind(*id);
        if (row == rowIndex.cend()) return;
        QVariantMap map = rows.at(*row).toMap();
        map.insert(QStringLiteral("current"), current);
        rows[*row] = map;
    }

    // The saved pages list. Throws.
    void loadSavedPages() {
        savedPages.clear();
        // With no user the list stays empty.
        if (!userId) return;
        for (const DatabaseHelper::SavedPage &saved : context.database().getSavedPages(*userId, scope.grade))
            savedPages << QVariantMap{{"id", saved.id},
                                      {"title", saved.entry ? titleOf(*saved.entry) : saved.subject},
                                      {"detail", savedWhen(saved)}};
    }

    // Shows contents[index] and makes it the reading position; false when the page is gone. Throws.
    bool showPart(int index) {
        const Entry entry = contents.at(index);
        const std::optional<DatabaseHelper::LessonPage> stored = context.database().getLessonPage(entry.idOnServer);
        // Returns before any state changes, so the page on screen stays when the part's page is
        // not stored.
        if (!stored) return false;
        std::optional<qint64> savedId;
        if (userId) savedId = context.database().findSavedPage(*userId, scope.grade, entry.subject, entry.idOnServer);
        mode = kLessonMode;
        currentIndex = index;
        currentId = entry.idOnServer;
        currentSubject = entry.subject;
        currentTitle = titleOf(entry);
        currentDetail = detailOf(entry);
        // The raw html is kept for saving, and only the sanitized copy is shown.
        currentStoredHtml = stored->html;
        currentHtml = ReaderHtml::forDisplay(stored->html);
        currentSavedId = savedId;
        log("Opened lesson part " + QString::number(entry.idOnServer));
        // The current flag moves only when the position changes: the old row is cleared and the
        // new row is marked.
        if (positionId != entry.idOnServer) {
            setRowCurrent(positionId, false);
            positionId = entry.idOnServer;
            setRowCurrent(positionId, true);
        }
        // The page is shown even when its place cannot be kept.
        if (userId)
            guarded("Could not keep the reading position", QString(),
                    [&] { context.database().saveReadingPosition(*userId, entry.idOnServer); });
        return true;
    }

    // Opens that lesson page of the scope, choosing its subject; false when it is not stored (or not
    // the user's). Throws.
    bool openPart(qint64 idOnServer) {
        // A part outside the chosen subject is looked up to find its subject. chooseSubject then
        // reloads contents and contentsIndex, so the lookup below can find it.
        if (!contentsIndex.contains(idOnServer)) {
            const std::optional<DatabaseHelper::LessonPage> stored = context.database().getLessonPage(idOnServer);
            if (!stored) return false;
            const int index = int(subjects.indexOf(stored->entry.subject));
            // A subject that is not among the user's subjects refuses the part.
            if (index < 0) return false;
            if (index != subjectIndex) chooseSubject(index);
        }
        const auto found = contentsIndex.constFind(idOnServer);
        // showPart runs only when the id is in the contents of the now chosen subject.
        return found != contentsIndex.cend() && showPart(*found);
    }

    void showSavedAlone(const DatabaseHelper::SavedPage &saved) {
        mode = kLessonMode;
        // With currentIndex -1, previous and next are off, because a saved page alone has no place
        // in contents.
        currentIndex = -1;
        currentId = saved.pageNumber;
        currentSubject = saved.subject;
        currentTitle = saved.subject;
        currentDetail.clear();
        currentStoredHtml = saved.html;
        currentHtml = ReaderHtml::forDisplay(saved.html);
        currentSavedId = saved.id;
        log("Opened saved page " + QString::number(saved.id));
    }

    // Resets and rereads everything; it runs in the constructor and again after a return from the
    // download screen.
    void load(const QString &openOn) {
        loadTextSize();
        const UserProvider &users = context.userProvider();
        // A missing language preference counts as Afrikaans; any other value shows English.
        afrikaans = users.textOrNull(QStringLiteral("preferredlanguage")).value_or(QStringLiteral("Afrikaans")) ==
                    QLatin1StringView("Afrikaans");
        buildTexts();
        // Everything read before is forgotten: a load after a download starts afresh.
        userId.reset();
        subjects.clear();
        positionId.reset();
        savedPages.clear();
        clearContents();
        mode = kContentsMode;
        searchText.clear();
        searchResults.clear();
        // The readError toast is shown if any read inside throws.
        const bool loaded = guarded("Could not read the lessons", readError(), [&] {
            userId = users.userId();
            // With no signed-in user the step still succeeds, leaving empty contents and no
            // lessons.
            if (!userId) {
                log("No user signed in");
                return;
            }
            scope = reading::scopeFor(users);
            DatabaseHelper &database = context.database();
            subjects = reading::orderedSubjects(database.getReaderSubjects(scope), users);
            const std::optional<Entry> position = database.getReadingPosition(*userId, scope);
            if (position) positionId = position->idOnServer;
            loadSavedPages();
            // No subjects means contents mode with no subject chosen, so hasLessons is false.
            if (subjects.isEmpty()) return;

            bool isNumber = false;
            // openOn is parsed after trimming, so " 42 " opens part 42, while "" or text that is
            // not a number falls through to the contents.
            const qint64 id = openOn.trimmed().toLongLong(&isNumber);
            if (isNumber && openPart(id)) return;

            // The reading position's subject is chosen. If there is no position, or its subject is
            // no longer listed (indexOf gives -1), the first subject is used.
            const int index = position ? std::max(0, int(subjects.indexOf(position->subject))) : 0;
            chooseSubject(index);
            log("Opened the contents");
        });
        // After a failure, whatever was read partly is cleared, so the view shows empty contents.
        if (!loaded) {
            subjects.clear();
            savedPages.clear();
            clearContents();
            mode = kContentsMode;
        }
    }
};

ReaderPage::ReaderPage(AppContext &context, QString openOn) : Page(context), d(std::make_unique<State>(context)) {
    d->load(openOn);
    // Back from the download the reader opened: the contents show what it stored.
    connect(&context.navigator(), &Navigator::currentPageChanged, this, [this] {
        if (!d->reloadOnReturn || this->context().navigator().currentPage() != this) return;
        d->reloadOnReturn = false;
        // An empty openOn reopens the contents at the reading position's subject.
        d->load(QString());
        emit changed();
        emit searchChanged();
    });
}

ReaderPage::~ReaderPage() = default;

bool ReaderPage::afrikaans() const { return d->afrikaans; }
QVariantMap ReaderPage::texts() const { return d->texts; }
QString ReaderPage::mode() const { return d->mode; }
bool ReaderPage::hasLessons() const { return !d->subjects.isEmpty(); }
QStringList ReaderPage::subjects() const { return d->subjects; }
int ReaderPage::subjectIndex() const { return d->subjectIndex; }
QVariantList ReaderPage::contentsRows() const {
    // The row list for a subject is built on the first read of this property.
    d->ensureRows();
    return d->rows;
}
QVariantList ReaderPage::savedPages() const { return d->savedPages; }
QString ReaderPage::searchText() const { return d->searchText; }
QVariantList ReaderPage::searchResults() const { return d->searchResults; }
// Each lesson getter is gated by mode, so the contents view never sees a lesson's values.
qint64 ReaderPage::currentId() const { return d->mode == kLessonMode ? d->currentId : 0; }
QString ReaderPage::currentTitle() const { return d->mode == kLessonMode ? d->currentTitle : QString(); }
QString ReaderPage::currentDetail() const { return d->mode == kLessonMode ? d->currentDetail : QString(); }
QString ReaderPage::currentHtml() const { return d->mode == kLessonMode ? d->currentHtml : QString(); }
bool ReaderPage::hasPrevious() const { return d->mode == kLessonMode && d->currentIndex > 0; }
bool ReaderPage::hasNext() const {
    // A saved page shown alone has currentIndex -1, so it has no next part.
    return d->mode == kLessonMode && d->currentIndex >= 0 && d->currentIndex + 1 < d->contents.size();
}
bool ReaderPage::currentSaved() const { return d->mode == kLessonMode && d->currentSavedId.has_value(); }
int ReaderPage::textSize() const { return d->textSize; }

void ReaderPage::selectSubject(int index) {
    // Out-of-range indexes and the subject already chosen are ignored.
    if (index < 0 || index >= d->subjects.size() || index == d->subjectIndex) return;
    if (!d->guarded("Could not read the contents", d->readError(), [&] { d->chooseSubject(index); }))
        d->clearContents();
    emit changed();
}

void ReaderPage::openPart(qint64 idOnServer) {
    bool opened = false;
    if (!d->guarded("Could not open lesson part " + QString::number(idOnServer), d->readError(),
                    [&] { opened = d->openPart(idOnServer); }))
        return;
    // No exception but nothing opened means the page is not stored, which gets an info toast
    // instead of an error toast.
    if (!opened) {
        d->log("Lesson part " + QString::number(idOnServer) + " is not stored");
        d->toast(d->pick("Hierdie les is nie meer afgelaai nie", "This lesson is no longer downloaded"),
                 QStringLiteral("info"));
    }
    emit changed();
}

void ReaderPage::openNext() {
    if (!hasNext()) return;
    // Goes through the public openPart, so the same not-stored and error handling applies.
    openPart(d->contents.at(d->currentIndex + 1).idOnServer);
}

void ReaderPage::openPrevious() {
    if (!hasPrevious()) return;
    openPart(d->contents.at(d->currentIndex - 1).idOnServer);
}

void ReaderPage::showContents() {
    if (d->mode == kContentsMode) return;
    // The lesson fields are kept; the mode-gated getters hide them.
    d->mode = kContentsMode;
    emit changed();
}

void ReaderPage::goBack() {
    if (d->mode == kLessonMode)
        showContents();
    else
        d->guarded(QStringLiteral("Could not leave"), QString(), [&] { context().navigator().pop(); });
}

void ReaderPage::saveCurrentPage() {
    // Saving needs lesson mode and a signed-in user; otherwise it is a silent no-op.
    if (d->mode != kLessonMode || !d->userId) return;
    const bool saved = d->guarded("Could not save page " + QString::number(d->currentId),
                                  d->pick("Die bladsy kon nie gestoor word nie", "The page could not be saved"), [&] {
                                      // The id savePage returns makes currentSaved true for the
                                      // shown page.
                                      d->currentSavedId =
                                          context().database().savePage(*d->userId, d->scope.grade, d->currentSubject,
                                                                        d->currentId, d->currentStoredHtml);
                                  });
    if (!saved) return;
    d->log("Saved page " + QString::number(d->currentId));
    // If the list cannot be reread, that is only logged; the save itself succeeded, so the success
    // toast still shows.
    d->guarded("Could not read the saved pages", QString(), [&] { d->loadSavedPages(); });
    d->toast(d->pick("Bladsy gestoor", "Page saved"), QStringLiteral("success"));
    emit changed();
}

void ReaderPage::openSavedPage(qint64 savedPageId) {
    if (!d->userId) return;
    d->guarded("Could not open saved page " + QString::number(savedPageId), d->readError(), [&] {
        const std::optional<DatabaseHelper::SavedPage> saved =
            context().database().getSavedPage(*d->userId, savedPageId);
        // A saved row that is gone is dropped from the list by rereading the list.
        if (!saved) {
            d->log("Saved page " + QString::number(savedPageId) + " is gone");
            d->loadSavedPages();
            return;
        }
        // The lesson itself while it is stored, so reading goes on from it; else what was kept.
        if (!saved->entry || !d->openPart(saved->entry->idOnServer)) d->showSavedAlone(*saved);
    });
    // Emits even after a failure, so the view shows whatever state resulted.
    emit changed();
}

void ReaderPage::removeSavedPage(qint64 savedPageId) {
    if (!d->userId) return;
    bool removed = false;
    // A throw gets an error toast. removed false without a throw gets no toast, but the list is
    // still reread.
    if (!d->guarded("Could not remove saved page " + QString::number(savedPageId),
                    d->pick("Die bladsy kon nie verwyder word nie", "The page could not be removed"),
                    [&] { removed = context().database().deleteSavedPage(*d->userId, savedPageId); }))
        return;
    if (removed) {
        d->log("Removed saved page " + QString::number(savedPageId));
        // If the removed page is the one shown, its saved mark is cleared.
        if (d->currentSavedId == savedPageId) d->currentSavedId.reset();
        d->toast(d->pick("Bladsy verwyder", "Page removed"), QStringLiteral("success"));
    }
    d->guarded("Could not read the saved pages", QString(), [&] { d->loadSavedPages(); });
    emit changed();
}

void ReaderPage::search(const QString &text) {
    // The same text again does nothing, which avoids a repeat query.
    if (text == d->searchText) return;
    d->searchText = text;
    d->searchResults.clear();
    // Text that is only whitespace leaves the results empty, but searchChanged is still emitted.
    if (d->userId && !text.trimmed().isEmpty()) {
        d->guarded("Could not search the lessons", QString(), [&] {
            // At most 20 hits are asked for.
            for (const DatabaseHelper::SearchHit &hit : context().database().searchLessonPages(d->scope, text, 20))
                d->searchResults << QVariantMap{{"id", hit.entry.idOnServer},
                                                {"title", d->titleOf(hit.entry)},
                                                {"detail", detailOf(hit.entry)},
                                                {"snippet", snippetHtml(hit.snippet)}};
        });
    }
    emit searchChanged();
}

void ReaderPage::increaseTextSize() {
    // Steps by 2 and stops at the top, so 38 goes to 40, and at 40 it returns without writing the
    // preference.
    const int size = std::min(d->textSize + kTextSizeStep, kLargestTextSize);
    if (size == d->textSize) return;
    d->textSize = size;
    context().preferences().setValue(kTextSizeKey, QString::number(size));
    emit textSizeChanged();
}

void ReaderPage::decreaseTextSize() {
    // Steps by 2 and stops at the bottom, so 14 goes to 12, and at 12 nothing changes.
    const int size = std::max(d->textSize - kTextSizeStep, kSmallestTextSize);
    if (size == d->textSize) return;
    d->textSize = size;
    context().preferences().setValue(kTextSizeKey, QString::number(size));
    emit textSizeChanged();
}

void ReaderPage::openDownload() {
    // The flag is set before the push, so the currentPageChanged handler reloads the contents once
    // the reader is on top again.
    d->reloadOnReturn = true;
    d->guarded(QStringLiteral("Could not open the download"), QString(),
               [&] { context().navigator().pushNamed(routes::kLessonsSync); });
}
