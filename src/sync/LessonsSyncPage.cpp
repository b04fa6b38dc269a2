#include "LessonsSyncPage.h"

#include "data/DatabaseHelper.h"
#include "data/Lesson.h"
#include "data/RowMaps.h"
#include "data/SyncTrack.h"
#include "foundation/AppContext.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "net/ApiService.h"
#include "platform/WakeLock.h"
#include "session/SyncInfoProvider.h"
#include "session/UserProvider.h"
#include "sync/SyncRollbackPage.h"

#include <QCoroTimer>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

namespace {

void log(const QString &text) { zlog::line("LessonsSyncPage: " + text); }
void logLessons(const QString &text) { zlog::line("LessonsSyncPage (Lessons): " + text); }

// SQLite's own text for a full disk (SQLITE_FULL).
const QString kDiskFull = QStringLiteral("database or disk is full");

// The recovery screen recognises a full disk by "device storage" in the message; SQLite's own text
// does not say so, so it is added.
QString notingFullStorage(const QString &message) {
    if (!message.contains(kDiskFull, Qt::CaseInsensitive)) return message;
    return message + QStringLiteral(" (the device storage is full)");
}

// A whole decimal number, or nothing.
std::optional<qint64> decimal(const QString &text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The change time of one server item: its "updated" in text form ("0" when absent or null) as a
// decimal integer, 0 when it is not one.
qint64 updatedOf(const LessonSource &item) {
    const QVariant value = item.value(QLatin1String("updated"));
    const QString text = rowmaps::isNull(value) ? QStringLiteral("0") : rowmaps::text(value);
    return decimal(text).value_or(0);
}

// How many lessons of a page are read in one step.
constexpr qsizetype kItemsPerStep = 25;

// One turn of the event loop: what is waiting (a frame, input) runs before the next step.
QCoro::Task<> nextTurn() { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }

} // namespace

LessonsSyncPage::LessonsSyncPage(AppContext &context)
    : Page(context), _isSyncing([this] { emit changed(); }),
      _api(std::make_unique<ApiService>(context.settings().serverBaseUrl)) {
    // The page lets the display sleep again when it leaves the stack, however it leaves.
    connect(this, &Page::mountedChanged, this, [this] {
        if (!mounted()) _disableWakelock();
    });
}

LessonsSyncPage::~LessonsSyncPage() = default;

void LessonsSyncPage::didMount() {
    // After the first frame, so the screen is drawn once before the run starts.
    synchronize();
}

bool LessonsSyncPage::_isAfrikaans() const {
    const std::optional<QString> language = context().userProvider().textOrNull(QStringLiteral("preferredlanguage"));
    return !language || *language == QLatin1String("Afrikaans");
}

QString LessonsSyncPage::percentageText() const { return QString::number(qRound(_percentage)) + u'%'; }

void LessonsSyncPage::_setStatusMessage(const QString &message) {
    if (_statusMessage == message) return;
    _statusMessage = message;
    emit changed();
}

void LessonsSyncPage::_updatePercentage(double fraction) {
    if (!mounted()) return;
    _percentage = fraction * 100;
    // The value is set for every lesson; the view is told once per turn of the event loop, so a page
    // of lessons read in one step costs one redraw, not one binding update per lesson.
    if (m_percentageNoticePending) return;
    m_percentageNoticePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_percentageNoticePending = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

double LessonsSyncPage::progressFraction(qint64 processed, qint64 total) {
    const double fraction = double(processed) / double(total) * 0.9 + 0.01;
    return std::clamp(fraction, 0.05, 0.95);
}

void LessonsSyncPage::_enableWakelock() {
    try {
        context().wakeLock().enable();
        log("Wakelock ENABLED.");
    } catch (const std::exception &e) {
        log("Failed to enable wakelock: " + errorText(e));
    }
}

void LessonsSyncPage::_disableWakelock() {
    try {
        WakeLock &wakeLock = context().wakeLock();
        if (!wakeLock.isEnabled()) return;
        wakeLock.disable();
        log("Wakelock DISABLED.");
    } catch (const std::exception &e) {
        log("Failed to disable wakelock: " + errorText(e));
    }
}

QString LessonsSyncPage::sessionExpiredMessage(bool isAfrikaans) {
    return isAfrikaans ? QStringLiteral("Dit lyk of jou sessie verval het. Teken asseblief in om te sinkroniseer. "
                                        "(token/graad/ID ontbreek).")
                       : QStringLiteral("It looks like your session expired. Please sign in to synchronise.");
}

QString LessonsSyncPage::failureMessage(const QString &kind, const QString &error) {
    return notingFullStorage(kind + QStringLiteral(": ") + error);
}

DialogSpec LessonsSyncPage::completionDialog(bool isAfrikaans) {
    return DialogSpec{.title = isAfrikaans ? QStringLiteral("Sinkronisering Voltooi") : QStringLiteral("Sync Complete"),
                      .body = isAfrikaans ? QStringLiteral("Alle vrae is afgelaai.")
                                          : QStringLiteral("All questions downloaded."),
                      .buttons = {{QStringLiteral("ok"), QStringLiteral("OK")}},
                      .defaultButton = QStringLiteral("ok"),
                      .dismissible = false};
}

void LessonsSyncPage::returnToDashboard() {
    if (mounted()) context().navigator().replaceAllNamed(routes::kDashboard);
}

bool LessonsSyncPage::goBack() { return mounted() && context().navigator().back(); }

QCoro::Task<std::optional<QString>> LessonsSyncPage::_getLessonsLastSyncTimestamp() {
    SyncInfoProvider &provider = context().syncInfoProvider();
    std::optional<QString> value = provider.getLastSyncDate();
    if (!value) {
        logLessons("Timestamp for '" + SyncInfoProvider::kLessonsSync + "' not in provider, fetching from DB.");
        const std::optional<SyncTrack> track = context().database().getSyncTrack(SyncInfoProvider::kLessonsSync);
        if (track && track->lastSyncDate) {
            value = track->lastSyncDate;
            if (mounted()) provider.upsertSyncTrack(*track);
        }
    } else {
        logLessons("Timestamp for '" + SyncInfoProvider::kLessonsSync + "' found in provider: " + *value);
    }
    co_return value;
}

QCoro::Task<std::optional<QString>> LessonsSyncPage::_setLessonsLastSyncTimestamp(QString value) {
    if (!mounted()) co_return std::nullopt;
    std::optional<QString> error =
        context().syncInfoProvider().upsertSyncTrack(SyncTrack{SyncInfoProvider::kLessonsSync, value});
    if (!error)
        logLessons("Lessons last sync timestamp updated to " + value + " for key '" + SyncInfoProvider::kLessonsSync +
                   "'");
    co_return error;
}

QCoro::Task<> LessonsSyncPage::_showCompletionDialog(bool isAfrikaans) {
    if (!mounted()) co_return;
    const QString answer = co_await showDialog(completionDialog(isAfrikaans));
    if (answer == QLatin1String("ok") && mounted()) context().navigator().replaceAllNamed(routes::kDashboard);
}

void LessonsSyncPage::_handOverToRecovery(const QString &message) {
    if (!mounted()) return;
    context().navigator().replace(makePage<SyncRollbackPage>(context(), message));
}

QCoro::Task<> LessonsSyncPage::_synchronizeLessons() {
    // A second start is refused by the claim of _isSyncing that launch() holds.
    if (!mounted()) co_return;
    AppContext &app = context();
    DatabaseHelper &database = app.database();
    UserProvider &user = app.userProvider();

    _enableWakelock();
    const bool isAfrikaans = _isAfrikaans();
    _isSyncing.set(true);
    _setStatusMessage(QString());

    // The session: the typed getters throw on a value of another type, which counts as missing.
    const std::optional<QString> token = user.token();
    const std::optional<QString> studentGrade = user.textOrNull(QStringLiteral("studentgrade"));
    const QString preferredlanguage = user.textOrNull(QStringLiteral("preferredlanguage")).value_or(QString());
    std::optional<qint64> userId;
    try {
        userId = user.userId();
    } catch (const std::exception &) {
    }
    if (!token || token->isEmpty() || !studentGrade || studentGrade->isEmpty() || !userId) {
        _setStatusMessage(sessionExpiredMessage(isAfrikaans));
        m_sessionExpired = true;
        _isSyncing.set(false);
        emit changed();
        _disableWakelock();
        co_return;
    }

    qint64 cursor = 0;
    bool failed = false;
    // The first error of the run, for the recovery screen.
    QString failure;
    // Where a throw that is not handled below came from, for the log.
    QString step = QStringLiteral("reading the subjects");
    std::exception_ptr catastrophic;
    try {
        const QStringList subjectList = user.getActiveSubjects();
        const QSet<QString> subjects(subjectList.cbegin(), subjectList.cend());

        step = QStringLiteral("writing the recovery marker");
        database.upsertSyncRecovery(kLessonsSyncPage);
        log("Sync recovery record created");

        step = QStringLiteral("reading the cursor");
        const std::optional<QString> stored = co_await _getLessonsLastSyncTimestamp();
        cursor = stored ? decimal(*stored).value_or(0) : 0;
        log("Starting sync with cursor: " + QString::number(cursor));

        if (subjects.isEmpty()) {
            log("No subjects found for user");
        } else {
            step = QStringLiteral("asking for the total");
            const qint64 total =
                co_await _api->getZuvLessonsTotalCount(preferredlanguage, *studentGrade, *token, cursor);
            log("Total lessons to process: " + QString::number(total));
            step = QStringLiteral("the page loop");
            qint64 processed = 0;
            qint64 pagesDone = 0;

            while (!failed && mounted()) {
                fastjson::LessonPage page;
                try {
                    page = co_await _api->getZuvLessonsPage(preferredlanguage, *studentGrade, *token, cursor);
                } catch (const std::exception &e) {
                    const QString error = errorText(e);
                    if (mounted())
                        _setStatusMessage((isAfrikaans ? QStringLiteral("Fout met lesmateriaal: ")
                                                       : QStringLiteral("Error fetching lessons: ")) +
                                          error);
                    failure = failureMessage(QStringLiteral("Fetch error"), error);
                    failed = true;
                    break;
                }
                log("Fetched " + QString::number(page.size()) + " lessons with cursor " + QString::number(cursor));
                if (page.isEmpty()) {
                    log("No more lessons to fetch");
                    break;
                }
                if (!mounted()) break;

                qint64 pageMax = cursor;
                QList<Lesson> toSave;
                toSave.reserve(page.size());
                for (qsizetype index = 0; index < page.size(); ++index) {
                    // A page is read a slice at a time, in steps of its own, and written in another:
                    // reading, writing and indexing a whole page in one step would hold the window
                    // longer than a frame may wait.
                    if (index > 0 && index % kItemsPerStep == 0) co_await nextTurn();
                    if (!mounted()) {
                        failure = failureMessage(QStringLiteral("Fetch error"),
                                                 QStringLiteral("the download was left in the middle of a page"));
                        failed = true;
                        break;
                    }
                    ++processed;
                    if (page.isObject(index)) {
                        try {
                            const fastjson::LessonPage::Item item = page.item(index);
                            Lesson lesson = Lesson::fromSource(item, *userId);
                            const qint64 updated = updatedOf(item);
                            if (updated > pageMax) pageMax = updated;
                            // Another subject: not stored, and no redraw for it.
                            if (!lesson.lessonsubject || !subjects.contains(*lesson.lessonsubject)) continue;
                            toSave.append(std::move(lesson));
                        } catch (const std::exception &e) {
                            zlog::line("Error processing lesson: " + errorText(e));
                        }
                    }
                    if (total > 0) _updatePercentage(progressFraction(processed, total));
                }
                if (failed) break;

                if (!toSave.isEmpty()) {
                    co_await nextTurn();
                    try {
                        database.batchUpsertLessons(toSave);
                        log("Saved " + QString::number(toSave.size()) + " lessons to database");
                    } catch (const std::exception &e) {
                        const QString error = errorText(e);
                        zlog::line("Database error: " + error);
                        failure = failureMessage(QStringLiteral("Database error"), error);
                        failed = true;
                        break;
                    }
                }

                ++pagesDone;
                if (pagesDone % 3 == 0) {
                    co_await nextTurn();
                    // A checkpoint that was not saved is a failed write like a failed batch: the
                    // pages since the last saved one are fetched again after the recovery.
                    if (const std::optional<QString> error =
                            co_await _setLessonsLastSyncTimestamp(QString::number(pageMax))) {
                        zlog::line("Database error: " + *error);
                        failure = failureMessage(QStringLiteral("Database error"), *error);
                        failed = true;
                        break;
                    }
                    log("Checkpoint saved at cursor " + QString::number(pageMax));
                }
                cursor = pageMax;
            }
        }

        // Without its final cursor the run has not completed: it is not reported as one.
        if (!failed) {
            if (const std::optional<QString> error = co_await _setLessonsLastSyncTimestamp(QString::number(cursor))) {
                zlog::line("Database error: " + *error);
                failure = failureMessage(QStringLiteral("Database error"), *error);
                failed = true;
            }
        }
        if (!failed) {
            // When the last download completed, for the dashboard; the cursor keeps its own track.
            if (mounted())
                app.syncInfoProvider().upsertSyncTrack(
                    SyncTrack{SyncInfoProvider::kLessonsSyncCompletedAt, app.clock().nowIsoString()});
            if (mounted()) {
                _setStatusMessage(QString());
                _isSyncing.set(false);
                co_await _showCompletionDialog(isAfrikaans);
            }
        }
    } catch (...) {
        catastrophic = std::current_exception();
    }

    if (catastrophic) {
        const QString error = errorText(catastrophic);
        logLessons("Catastrophic error: " + error + ", Stack: " + step);
        _disableWakelock();
        // Without the client error's "Exception: " (not the one inside "SocketException: ").
        const QLatin1String clientError("Exception: ");
        const QString detail = error.startsWith(clientError) ? error.mid(clientError.size()) : error;
        _handOverToRecovery(notingFullStorage((isAfrikaans ? QStringLiteral("Leermateriaal sinkronisering het misluk: ")
                                                           : QStringLiteral("Lessons sync failed: ")) +
                                              detail));
    } else if (failed) {
        _disableWakelock();
        _handOverToRecovery(failure);
    }

    if (mounted() && _isSyncing.isSet()) _isSyncing.set(false);
}
