/*
 * Runs the multiple-choice review screen. It walks the locally stored question ids for one subject
 * and grade, shows one question at a time, keeps chosen questions for the exam, and lets an admin
 * send a corrected text to the server. _initializeMcqReviewPage and _loadMcqDetails fill _mcqIds,
 * _currentIndex and _currentMcq from DatabaseHelper. Most view properties are computed from those
 * fields, the user provider and the theme, and are refreshed through the changed signal. Keeping a
 * question marks its row as exam content, drops its id from _mcqIds and loads the question now at
 * that index. Flows start through launch() and recheck mounted() after awaits.
 */
#include "McqReviewPage.h"

#include "data/DatabaseHelper.h"
#include "data/RowMaps.h"
#include "foundation/AppContext.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "net/ApiService.h"
#include "session/ThemeProvider.h"
#include "session/UserProvider.h"

#include <QHash>
#include <QJsonValue>
#include <algorithm>
#include <exception>

namespace {

using namespace std::chrono_literals;

// The default when the user has no preferred language, and the only value that switches the texts
// to Afrikaans.
const QString kAfrikaans = QStringLiteral("Afrikaans");
// How long a notification stays before it starts hiding.
constexpr auto kNotificationLife = 3s;

} // namespace

// The two busy flags get callbacks that emit changed, so the view sees them flip. _api is owned by
// the page and talks to the configured server base URL.
McqReviewPage::McqReviewPage(AppContext &context, QString subject)
    : Page(context), m_subject(subject), _selectedSubject(subject), _isKeeping([this] { emit changed(); }),
      _isSaving([this] { emit changed(); }), _api(std::make_unique<ApiService>(context.settings().serverBaseUrl)) {
    // The language, the grade, the subjects and the theme can change under the screen.
    connect(&context.userProvider(), &UserProvider::changed, this, &McqReviewPage::changed);
    connect(&context.themeProvider(), &ThemeProvider::themeChanged, this, &McqReviewPage::changed);
    // A notification does not outlive its screen.
    connect(this, &Page::mountedChanged, this, [this] {
        // Unmounting removes the notification outright, skipping the hiding step.
        if (!mounted()) _removeNotification();
    });
}

McqReviewPage::~McqReviewPage() = default;

// Loading starts only once the page is mounted, since the loaders return early otherwise.
void McqReviewPage::didMount() { launch(&McqReviewPage::_initializeMcqReviewPage); }

// --- Who is reviewing ---

QString McqReviewPage::_subject() const { return _selectedSubject.isNull() ? m_subject : _selectedSubject; }

std::optional<QString> McqReviewPage::_grade() const {
    // nullopt when the user has no studentgrade text; initialization treats that, and an empty
    // grade, as an error.
    return context().userProvider().textOrNull(QStringLiteral("studentgrade"));
}

QString McqReviewPage::_language() const {
    return context().userProvider().textOrNull(QStringLiteral("preferredlanguage")).value_or(kAfrikaans);
}

bool McqReviewPage::_isAfrikaans() const { return _language() == kAfrikaans; }

// --- Properties for the view ---

int McqReviewPage::requiredTotal() const {
    // A missing grade is passed to the required-total lookup as an empty string.
    return _getRequiredTotalForSubject(_subject(), _grade().value_or(QString()), _language());
}

// Complete once the kept count reaches the required total, for example 10 kept of 10 required.
bool McqReviewPage::isComplete() const { return _keptCount >= requiredTotal(); }
bool McqReviewPage::canGoPrevious() const { return _currentIndex >= 1; }
// _currentIndex is -1 before any load, after a subject change, or when the loaded id is not in
// _mcqIds. With 5 ids, Next is allowed for indices 0 to 3.
bool McqReviewPage::canGoNext() const { return _currentIndex != -1 && _currentIndex < _mcqIds.size() - 1; }
bool McqReviewPage::showKeptBadge() const { return _currentIndex >= 0 && !_mcqIds.isEmpty(); }

QString McqReviewPage::keptBadgeText() const {
    const QString kept = QString::number(_keptCount);
    const QString total = QString::number(requiredTotal());
    // For example, 3 kept of 20 in English reads "3 of 20 kept".
    return _isAfrikaans() ? kept + " van " + total + " gehou" : kept + " of " + total + " kept";
}

QStringList McqReviewPage::subjects() const {
    try {
        return context().userProvider().getActiveSubjects();
    } catch (const std::exception &) {
        // A subject slot that is not text: no picker rather than an ended program.
        return {};
    }
}

bool McqReviewPage::afrikaans() const { return _isAfrikaans(); }
bool McqReviewPage::darkMode() const { return context().themeProvider().isDarkMode(); }

QString McqReviewPage::question() const {
    return _currentMcq ? _rowText(*_currentMcq, QStringLiteral("lessonquestion")) : QString();
}

// One box for each non-empty option A to D, read from optiontexta to optiontextd. The correct flag
// compares the stored answer letter case-insensitively. The shade alternates by position among the
// shown boxes, so a skipped empty option does not break the alternation.
QVariantList McqReviewPage::options() const {
    QVariantList boxes;
    if (!_currentMcq) return boxes;
    const QString correct = _rowText(*_currentMcq, QStringLiteral("correctanswer"));
    for (const QString letter : {"A", "B", "C", "D"}) {
        const QString text = _rowText(*_currentMcq, "optiontext" + letter.toLower());
        if (text.isEmpty()) continue;
        boxes << QVariantMap{{"letter", letter},
                             {"text", letter + ". " + text},
                             {"correct", correct.compare(letter, Qt::CaseInsensitive) == 0},
                             {"shade", int(boxes.size() % 2)}};
    }
    return boxes;
}

QString McqReviewPage::correctBadgeText() const {
    const QVariant answer = _currentMcq ? _currentMcq->value(QStringLiteral("correctanswer")) : QVariant();
    // A null answer shows "?"; otherwise the letter is upper-cased, so "b" gives "Correct: B".
    return "Correct: " + (rowmaps::isNull(answer) ? QStringLiteral("?") : answer.toString().toUpper());
}

void McqReviewPage::setCombinedText(const QString &text) {
    // Setting the same text again sends no signal.
    if (m_combinedText == text) return;
    m_combinedText = text;
    emit combinedTextChanged();
}

void McqReviewPage::setTokenFieldText(const QString &text) {
    if (m_tokenFieldText == text) return;
    m_tokenFieldText = text;
    emit tokenFieldTextChanged();
}

// pick chooses the Afrikaans or the English literal by the user's language at the moment the map
// is read.
QVariantMap McqReviewPage::labels() const {
    const bool af = _isAfrikaans();
    auto pick = [af](const char *afrikaans, const char *english) {
        return QString::fromUtf8(af ? afrikaans : english);
    };
    return QVariantMap{
        {"back", pick("Terug", "Back")},
        {"previous", pick("Vorige", "Previous")},
        {"next", pick("Volgende", "Next")},
        {"keep", pick("Hou Vraag", "Keep Question")},
        {"keeping", pick("Besig...", "Keeping...")},
        {"modeAdvanced", pick("Gevorderd", "Advanced")},
        {"modeSimple", pick("Eenvoudig", "Simple")},
        {"keptLabel", pick("Gehou: ", "Kept: ")},
        {"noContent", pick("Geen MCQ inhoud gevond nie.", "No MCQ content found.")},
        {"subjectPicker", pick("Vak", "Subject")},
        // The advanced mode's own texts are English for everyone.
        {"adminToken", QStringLiteral("Admin Token")},
        {"saveToken", QStringLiteral("Save token")},
        {"mcqContent", QStringLiteral("MCQ Content:")},
        {"format", QStringLiteral("Format: QUESTION: <text>\\nA: <text>\\nB: <text>\\nC: <text>\\nD: <text>")},
        {"updateMcq", QStringLiteral("Update MCQ")},
        {"saving", QStringLiteral("Saving...")},
        {"closeNotification", pick("Maak toe", "Close")},
        {"keepRound", pick("Hou Vraag", "Keep Question")},
    };
}

// --- Actions from the view ---

void McqReviewPage::goToNext() {
    // Uses the same test as canGoNext: with no current index, or on the last id, a notice replaces
    // the move.
    if (_currentIndex == -1 || _currentIndex >= _mcqIds.size() - 1) {
        zlog::line(QStringLiteral("Already on the last MCQ."));
        _showCustomNotification(_isAfrikaans() ? QStringLiteral("Hierdie is die laaste MCQ.")
                                               : QStringLiteral("This is the last MCQ."));
        return;
    }
    // Passing the grade the ids were fetched with, rather than the user's current grade, keeps
    // _loadMcqDetails from refetching the list.
    launch(&McqReviewPage::_loadMcqDetails, _loadedGrade.value_or(QString()),
           std::optional<qint64>(_mcqIds.at(_currentIndex + 1)));
}

void McqReviewPage::goToPrevious() {
    if (_currentIndex < 1) {
        zlog::line(QStringLiteral("Already on the first MCQ."));
        _showCustomNotification(_isAfrikaans() ? QStringLiteral("Hierdie is die eerste MCQ.")
                                               : QStringLiteral("This is the first MCQ."));
        return;
    }
    launch(&McqReviewPage::_loadMcqDetails, _loadedGrade.value_or(QString()),
           std::optional<qint64>(_mcqIds.at(_currentIndex - 1)));
}

// Returning the task lets a caller await the flow; the void wrappers below start it and drop the
// task.
QCoro::Task<> McqReviewPage::startKeep() { return launch(_isKeeping, &McqReviewPage::_keepCurrentMcq); }
QCoro::Task<> McqReviewPage::startSave() { return launch(_isSaving, &McqReviewPage::_saveCurrentMcq); }
void McqReviewPage::keepCurrentMcq() { startKeep(); }
void McqReviewPage::saveCurrentMcq() { startSave(); }
void McqReviewPage::changeSubject(const QString &subject) { launch(&McqReviewPage::_onSubjectChanged, subject); }

void McqReviewPage::toggleMode() {
    // Only the flag flips; the combined text is left as it was.
    _isSimpleMode = !_isSimpleMode;
    emit changed();
}

void McqReviewPage::saveToken() {
    // Only the tick takes the token: typing alone changes nothing.
    _adminToken = m_tokenFieldText;
    _showCustomNotification(QStringLiteral("Token saved"));
}

// False when the page is unmounted or when the navigator's back reports false.
bool McqReviewPage::goBack() { return mounted() && context().navigator().back(); }

// --- The notification ---

void McqReviewPage::_showCustomNotification(const QString &message) {
    if (!mounted()) return;
    // The one on screen goes at once, without hiding; its timer then finds a newer serial.
    ++m_notificationSerial;
    m_notificationMessage = message;
    m_notificationVisible = true;
    m_notificationHiding = false;
    emit notificationChanged();
    // The timer is started without being awaited. Its QPointer detects a page destroyed during the
    // sleep, and the serial ties the timer to this one message.
    _hideNotificationLater(QPointer<McqReviewPage>(this), context().clock(), m_notificationSerial);
}

// For example, message 1 shows at serial 4 and message 2 follows 1s later at serial 5. The first
// timer wakes, sees 5 and returns, leaving message 2 its full 3s.
QCoro::Task<> McqReviewPage::_hideNotificationLater(QPointer<McqReviewPage> page, Clock &clock, int serial) {
    co_await clock.sleep(kNotificationLife);
    // Gone, closed or replaced meanwhile: nothing to hide.
    if (!page || !page->mounted() || page->m_notificationSerial != serial) co_return;
    page->closeNotification();
}

void McqReviewPage::closeNotification() {
    // This only enters the hiding phase. The view reports the end through notificationHidden,
    // which removes the notification.
    if (!m_notificationVisible || m_notificationHiding) return;
    m_notificationHiding = true;
    emit notificationChanged();
}

void McqReviewPage::notificationHidden(int serial) {
    // A late report for an older serial is ignored, so it cannot remove a newer message.
    if (serial != m_notificationSerial || !m_notificationVisible) return;
    _removeNotification();
}

void McqReviewPage::_removeNotification() {
    // Nothing is emitted when no notification is present.
    if (!m_notificationVisible && !m_notificationHiding) return;
    m_notificationVisible = false;
    m_notificationHiding = false;
    emit notificationChanged();
}

void McqReviewPage::_notify(const QString &text) {
    if (mounted()) _showCustomNotification(text);
}

// --- Opening and loading ---

void McqReviewPage::_setErrorState(const QString &message) {
    // Sets the message and ends loading in one changed emission.
    _errorMessage = message;
    _isLoading = false;
    emit changed();
}

QCoro::Task<> McqReviewPage::_initializeMcqReviewPage() {
    try {
        // Resets the picked subject to the one the page opened with, and records the grade that
        // later moves compare against.
        _selectedSubject = m_subject;
        const std::optional<QString> grade = _grade();
        _loadedGrade = grade;
        if (!grade || grade->isEmpty()) {
            _setErrorState(_isAfrikaans() ? QStringLiteral("Studentgraad nie beskikbaar nie.")
                                          : QStringLiteral("Student grade not available."));
            co_return;
        }
        co_await _loadMcqDetails(*grade);
    } catch (const std::exception &e) {
        const QString error = errorText(e);
        if (mounted())
            _setErrorState((_isAfrikaans() ? QStringLiteral("Fout met die inisialisering: ")
                                           : QStringLiteral("Error initializing: ")) +
                           error);
        zlog::line("McqReviewPage initialization error: " + error);
    }
}

// Refetches the ids only when the list is empty or the grade or subject differs from the last
// fetch. It then loads recordId, or the first id when none is given.
QCoro::Task<> McqReviewPage::_loadMcqDetails(QString grade, std::optional<qint64> recordId) {
    zlog::line("[LOAD_MCQ] Called for grade='" + grade + "'");
    if (!mounted()) co_return;
    // Where the load was when it failed, for the log.
    QString step = QStringLiteral("McqReviewPage::_loadMcqDetails");
    try {
        _isLoading = true;
        _errorMessage.reset();
        // The old question is cleared before the reads, so the view does not show it alongside the
        // loading state.
        _currentMcq.reset();
        emit changed();

        DatabaseHelper &database = context().database();
        const QString subject = _subject();
        if (_mcqIds.isEmpty() || _loadedGrade != grade || _loadedSubject != subject) {
            step = QStringLiteral("McqReviewPage::_loadMcqDetails > DatabaseHelper::getMcqIdsForSubject");
            const QList<qint64> ids = database.getMcqIdsForSubject(subject, grade);
            // A mounted check follows each read, so a page that closed meanwhile takes no state
            // from this load.
            if (!mounted()) co_return;
            _mcqIds = ids;
            _loadedGrade = grade;
            _loadedSubject = subject;
            zlog::line("[LOAD_MCQ] Fetched " + QString::number(ids.size()) + " MCQ record IDs for subject: " + subject);
            step = QStringLiteral("McqReviewPage::_loadMcqDetails > McqReviewPage::_loadCounts");
            // The counts are reloaded only together with a new id list.
            co_await _loadCounts();
            if (!mounted()) co_return;
        }

        // An empty list is reported as every question kept. This is a normal end state, not the
        // catch path.
        if (_mcqIds.isEmpty()) {
            _setErrorState(_isAfrikaans() ? QStringLiteral("Alle vrae is gehou vir hierdie vak!")
                                          : QStringLiteral("All questions kept for this subject!"));
            co_return;
        }

        // recordId need not be in _mcqIds. If it is not, _currentIndex becomes -1 below, which
        // turns off Next, Previous and the kept badge.
        const qint64 id = recordId.value_or(_mcqIds.first());
        step = QStringLiteral("McqReviewPage::_loadMcqDetails > DatabaseHelper::getLessonDetailsById(") +
               QString::number(id) + u')';
        const std::optional<QVariantMap> row = database.getLessonDetailsById(id);
        if (!mounted()) co_return;
        if (!row) {
            _setErrorState(_isAfrikaans() ? QStringLiteral("Inhoud nie gevond nie.")
                                          : QStringLiteral("Content not found."));
            co_return;
        }

        _currentIndex = int(_mcqIds.indexOf(id));
        _currentMcq = row;
        _isLoading = false;
        emit changed();
        // The combined text is refilled from the new row, replacing any unsaved edit.
        _populateFields();
    } catch (const std::exception &e) {
        const QString error = errorText(e);
        zlog::line("Error in _loadMcqDetails: " + error + "\n    at " + step);
        if (mounted()) _setErrorState((_isAfrikaans() ? QStringLiteral("Fout: ") : QStringLiteral("Error: ")) + error);
    }
}

void McqReviewPage::_populateFields() {
    if (_currentMcq) setCombinedText(combinedMcqText(*_currentMcq));
}

QCoro::Task<> McqReviewPage::_loadCounts() {
    const QString subject = _subject();
    // Needs a subject and a fetched grade; without them the kept count stays as it was.
    if (subject.isNull() || !_loadedGrade) co_return;
    try {
        DatabaseHelper &database = context().database();
        const int kept = database.getKeptCountForSubject(subject, *_loadedGrade);
        // Read as the counter always was; only the kept count is shown.
        database.getMcqCountForSubject(subject, *_loadedGrade);
        if (mounted()) {
            _keptCount = kept;
            emit changed();
        }
    } catch (const std::exception &e) {
        zlog::line("Error loading counts: " + errorText(e));
    }
}

QCoro::Task<> McqReviewPage::_onSubjectChanged(QString newSubject) {
    // Ignored for an empty name or for the subject already shown.
    if (newSubject.isEmpty() || newSubject == _selectedSubject) co_return;
    _selectedSubject = newSubject;
    // Clearing the list forces _loadMcqDetails to refetch, and the index and count reset until the
    // new load.
    _mcqIds.clear();
    _currentIndex = -1;
    _keptCount = 0;
    emit changed();
    const std::optional<QString> grade = _grade();
    // Without a usable grade the list stays empty and no question is loaded.
    if (grade && !grade->isEmpty()) co_await _loadMcqDetails(*grade);
}

// --- Keeping ---

QCoro::Task<> McqReviewPage::_keepCurrentMcq() {
    // A second keep is refused by the claim of _isKeeping (startKeep); it also stays claimed while the
    // exam-complete dialog waits, so a second press cannot queue another one.
    if (!_currentMcq) co_return;
    const bool isAfrikaans = _isAfrikaans();
    const QString subject = _subject();
    // The required total is computed afresh, from the user's current grade and language.
    const int required = _getRequiredTotalForSubject(subject, _grade().value_or(QString()), _language());
    // Already at the total: the dialog appears instead of another keep.
    if (_keptCount >= required) {
        co_await _showExamCompleteDialog(isAfrikaans, subject);
        co_return;
    }

    try {
        const qint64 id = rowmaps::requireInt(*_currentMcq, QStringLiteral("id"));
        // A false return from the database becomes a ClientError, handled by the catch like any
        // other failure.
        if (!context().database().updatePageTypeToExam(id))
            throw ClientError(QStringLiteral("Failed to update record"));

        // The kept id leaves the list, so navigation no longer reaches it.
        if (_currentIndex >= 0 && _currentIndex < _mcqIds.size()) _mcqIds.removeAt(_currentIndex);
        ++_keptCount;
        emit changed();
        _showCustomNotification(isAfrikaans ? QStringLiteral("Vraag gehou!") : QStringLiteral("Question kept!"));

        if (_keptCount >= required) {
            co_await _showExamCompleteDialog(isAfrikaans, subject);
            co_return;
        }
        if (_mcqIds.isEmpty()) {
            const QString kept = QString::number(_keptCount);
            _errorMessage = isAfrikaans ? "Alle vrae hersien! " + kept + " vrae gehou vir eksamen."
                                        : "All questions reviewed! " + kept + " questions kept for exam.";
            _isLoading = false;
            _currentMcq.reset();
            emit changed();
            co_return;
        }
        // The question that followed the kept one now sits at its place; after the last, the new last.
        const qsizetype next = std::clamp<qsizetype>(_currentIndex, 0, _mcqIds.size() - 1);
        // Passing the loaded grade avoids a refetch, so the trimmed list is kept.
        co_await _loadMcqDetails(_loadedGrade.value_or(QString()), _mcqIds.at(next));
    } catch (const std::exception &e) {
        const QString error = errorText(e);
        zlog::line("Error keeping MCQ: " + error);
        _notify("Error: " + error);
    }
}

DialogSpec McqReviewPage::examCompleteDialog(bool isAfrikaans, const QString &subject) {
    DialogSpec spec{
        .title = isAfrikaans ? QStringLiteral("Eksamen Voltooi!") : QStringLiteral("Exam Complete!"),
        .body = isAfrikaans ? "Die totale aantal eksamen vrae is bereik vir " + subject +
                                  ".\n\nMerk asseblief hierdie vak as verwerk en druk Sinkroniseer op die dashboard."
                            : "The total exam questions have been reached for " + subject +
                                  ".\n\nPlease mark this subject as processed and press Synchronize on the dashboard.",
        .buttons = {{QStringLiteral("ok"), QStringLiteral("OK")}},
        .defaultButton = QStringLiteral("ok"),
        // Only its OK closes it: no tap beside it, no Esc, no back action.
        .dismissible = false,
    };
    // The green ticked circle before the title.
    spec.extra.insert(QStringLiteral("titleIcon"), QStringLiteral("success"));
    return spec;
}

QCoro::Task<> McqReviewPage::_showExamCompleteDialog(bool isAfrikaans, QString subject) {
    if (!mounted()) co_return;
    // The navigation follows only an "ok" answer; any other result leaves the page in place.
    const QString answer = co_await showDialog(examCompleteDialog(isAfrikaans, subject));
    // A fresh dashboard and nothing below it.
    if (answer == QLatin1String("ok") && mounted()) context().navigator().replaceAllNamed(routes::kDashboard);
}

// --- Correcting a question on the server ---

QCoro::Task<> McqReviewPage::_saveCurrentMcq() {
    // A second save is refused by the claim of _isSaving (startSave).
    if (_adminToken.isEmpty()) {
        // The token is checked before the row, so the reminder shows even when no question is
        // loaded.
        _showCustomNotification(QStringLiteral("Please enter admin token"));
        co_return;
    }
    if (!_currentMcq) co_return;
    // The row as it was when the save started; the local row itself is never changed by a save.
    const QVariantMap row = *_currentMcq;
    try {
        // A row without a server id cannot be corrected, so it ends in the catch.
        const std::optional<qint64> serverId = rowmaps::optionalInt(row, QStringLiteral("idonserver"));
        if (!serverId) throw ClientError(QStringLiteral("No server ID found for this MCQ"));

        // A malformed combined text is reported as a notification rather than thrown.
        const std::optional<ParsedMcq> parsed = _parseCombinedMcq(m_combinedText);
        if (!parsed) {
            _showCustomNotification(QStringLiteral("Error: Invalid MCQ format. Please check the format."));
            co_return;
        }

        // The body is built from the snapshot row, the parsed fields and the clock's current time.
        ApiService::OrderedFields body = correctionBody(row, *parsed, context().clock().now());
        co_await _api->updateZuvLessonInOrder(std::move(body), *serverId, _adminToken);
        // _notify is used because the page may have closed during the request.
        _notify(QStringLiteral("MCQ updated successfully!"));
    } catch (const std::exception &e) {
        const QString error = errorText(e);
        zlog::line("Error saving MCQ: " + error);
        _notify("Error: " + error);
    }
}
