/*
 * Uploads the exam questions kept on the device: didMount starts startUpload once the page is
 * shown, and _startUpload reads the exam rows from the local database, then sends each row that
 * has a server id to the server in turn. Requests go through the page's own ApiService with the
 * token given at construction. Progress, status text and counters live in fields the view reads,
 * and every change to them is announced by changed(). Each end reached while the page is still
 * shown (no rows, a finished loop or a thrown error) pauses briefly and then shows closingDialog,
 * whose OK replaces the stack with the dashboard.
 */
#include "ExamUploadPage.h"

#include "data/DatabaseHelper.h"
#include "data/RowMaps.h"
#include "foundation/AppContext.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"
#include "net/ApiService.h"
#include "session/UserProvider.h"

#include <QJsonValue>
#include <chrono>
#include <exception>
#include <optional>

using namespace std::chrono_literals;

namespace {

// The row's columns sent after "pagetype", in the order the server receives them. Options E and F
// are not part of an exam question.
const char *const kBodyColumns[] = {"lessonquestion", "optiontexta",  "optiontextb",
                                    "optiontextc",    "optiontextd",  "correctanswer",
                                    "lessonsubject",  "studentgrade", "preferredlanguage"};

// The server id of a kept row, or nothing when it has none a request could address.
std::optional<qint64> serverIdOf(const QVariantMap &row) {
    // A null id means there is no server id. An integer variant is used as it is. Any other value
    // is trimmed and parsed as base-10 text, so " 42 " yields 42 and "4a" yields nothing.
    const QVariant value = row.value(QStringLiteral("idonserver"));
    if (rowmaps::isNull(value)) return std::nullopt;
    if (rowmaps::isInteger(value)) return value.toLongLong();
    bool ok = false;
    const qint64 id = value.toString().trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace

// The callback of _isUploading emits changed(), so every set of the flag reaches the view. The
// page owns the ApiService, which is built from the configured server base URL.
ExamUploadPage::ExamUploadPage(AppContext &context, QString token)
    : Page(context), _isUploading([this] { emit changed(); }), m_token(std::move(token)),
      _api(std::make_unique<ApiService>(context.settings().serverBaseUrl)) {}

ExamUploadPage::~ExamUploadPage() = default;

void ExamUploadPage::didMount() {
    // After the first frame, so the screen is drawn once before the run starts.
    if (mounted()) startUpload();
}

// qRound rounds to the nearest integer, so 66.67 is shown as "67%".
QString ExamUploadPage::progressText() const { return QString::number(qRound(_progress)) + u'%'; }

// Back is refused while the page is unmounted or a run holds the flag. Otherwise the result is
// whatever the navigator's back() returns.
bool ExamUploadPage::goBack() { return mounted() && !_isUploading.isSet() && context().navigator().back(); }

// A missing preferred language also counts as Afrikaans.
bool ExamUploadPage::_isAfrikaans() const {
    const std::optional<QString> language = context().userProvider().textOrNull(QStringLiteral("preferredlanguage"));
    return !language || *language == QLatin1String("Afrikaans");
}

// An unchanged message emits nothing, so repeating a status costs no notice.
void ExamUploadPage::_setStatus(const QString &message) {
    if (_statusMessage == message) return;
    _statusMessage = message;
    emit changed();
}

// The body is "pagetype" followed by the nine columns, in kBodyColumns order. A null or missing
// column becomes JSON null; any other value is converted with QJsonValue::fromVariant.
std::vector<std::pair<QString, QJsonValue>> ExamUploadPage::examUploadBody(const QVariantMap &row) {
    std::vector<std::pair<QString, QJsonValue>> body;
    body.reserve(1 + std::size(kBodyColumns));
    body.emplace_back(QStringLiteral("pagetype"), QStringLiteral("exam"));
    for (const char *column : kBodyColumns) {
        const QString key = QString::fromLatin1(column);
        const QVariant value = row.value(key);
        body.emplace_back(key, rowmaps::isNull(value) ? QJsonValue(QJsonValue::Null) : QJsonValue::fromVariant(value));
    }
    return body;
}

// For example, (8, 0, false) gives "8 questions uploaded successfully." and (8, 2, false) gives "8
// questions uploaded successfully, 2 failed."
QString ExamUploadPage::completionText(int uploaded, int failed, bool isAfrikaans) {
    QString text = QString::number(uploaded) + (isAfrikaans ? QStringLiteral(" vrae suksesvol opgelaai")
                                                            : QStringLiteral(" questions uploaded successfully"));
    if (failed >= 1)
        text += QStringLiteral(", ") + QString::number(failed) +
                (isAfrikaans ? QStringLiteral(" misluk") : QStringLiteral(" failed"));
    return text + u'.';
}

DialogSpec ExamUploadPage::closingDialog(const QString &title, const QString &body) {
    return DialogSpec{.title = title,
                      .body = body,
                      .buttons = {{QStringLiteral("ok"), QStringLiteral("OK")}},
                      .defaultButton = QStringLiteral("ok"),
                      .dismissible = false};
}

// mounted() is checked again after the await, because the page may leave the stack while the
// dialog is open.
QCoro::Task<> ExamUploadPage::_showClosingDialog(QString title, QString body) {
    if (!mounted()) co_return;
    const QString answer = co_await showDialog(closingDialog(title, body));
    if (answer == QLatin1String("ok") && mounted()) context().navigator().replaceAllNamed(routes::kDashboard);
}

QCoro::Task<> ExamUploadPage::_startUpload() {
    // A second start is refused by the claim of _isUploading that launch() holds.
    if (!mounted()) co_return;
    AppContext &app = context();
    const bool af = _isAfrikaans();
    // The flag is set before any work. Every exit that is reached while mounted clears it again;
    // the early unmounted returns leave it as it is.
    _isUploading.set(true);

    std::exception_ptr failure;
    try {
        _setStatus(af ? QStringLiteral("Haal rekords op...") : QStringLiteral("Fetching records..."));
        const QList<QVariantMap> rows = app.database().getExamRecords();
        if (!mounted()) co_return;

        if (rows.isEmpty()) {
            _setStatus(af ? QStringLiteral("Geen eksamen vrae gevind nie.")
                          : QStringLiteral("No exam questions found."));
            // The flag is cleared before the pause, so the back action is allowed during the wait
            // and the dialog.
            _isUploading.set(false);
            co_await app.clock().sleep(2s);
            co_await _showClosingDialog(af ? QStringLiteral("Geen Vrae") : QStringLiteral("No Questions"),
                                        af ? QStringLiteral("Daar is geen vrae gemerk vir die eksamen nie.")
                                           : QStringLiteral("There are no questions marked for the exam."));
            co_return;
        }

        const int total = int(rows.size());
        _totalRecords = total;
        _setStatus(QString::number(total) +
                   (af ? QStringLiteral(" vrae gereed om op te laai") : QStringLiteral(" questions ready to upload")));
        co_await app.clock().sleep(1s);

        // The loop also tests mounted() on each pass, so a closed page stops after the row in
        // flight.
        for (int index = 0; index < total && mounted(); ++index) {
            const QVariantMap &row = rows[index];
            const std::optional<qint64> serverId = serverIdOf(row);
            if (!serverId) {
                // Nothing on the server to update: counted as failed, without a request.
                ++_failedCount;
                emit changed();
                continue;
            }
            const int position = index + 1;
            // Progress follows the row's position, not the number of rows sent. With 4 rows where
            // the first two lack an id, the third row jumps progress straight to 75.
            _progress = double(position) / double(total) * 100;
            // Shown before the request goes out (one notice for both values).
            _setStatus(af ? QStringLiteral("Laai op %1 van %2...").arg(position).arg(total)
                          : QStringLiteral("Uploading %1 of %2...").arg(position).arg(total));
            // A failed request is logged and counted, and the loop goes on. Only std::exception is
            // caught here; anything else ends the run through the outer handler.
            try {
                co_await _api->updateZuvLessonInOrder(examUploadBody(row), *serverId, m_token);
                ++_uploadedCount;
            } catch (const std::exception &e) {
                zlog::line("Failed to upload record " + QString::number(*serverId) + ": " + errorText(e));
                ++_failedCount;
            }
            emit changed();
        }

        // Closed mid-run: the rows already sent stay sent, and no dialog follows.
        if (!mounted()) co_return;
        _isUploading.set(false);
        _progress = 100;
        _setStatus(af ? QStringLiteral("Oplaai voltooi!") : QStringLiteral("Upload complete!"));
        co_await app.clock().sleep(1s);
        co_await _showClosingDialog(af ? QStringLiteral("Oplaai Voltooi") : QStringLiteral("Upload Complete"),
                                    completionText(_uploadedCount, _failedCount, af));
    } catch (...) {
        // The exception is stored and handled after the try block, because co_await may not appear
        // inside a catch handler.
        failure = std::current_exception();
    }
    if (!failure) co_return;

    const QString error = errorText(failure);
    zlog::line("Upload error: " + error);
    // A failure after the page has closed is only logged, with no status and no dialog.
    if (!mounted()) co_return;
    _isUploading.set(false);
    _setStatus((af ? QStringLiteral("Fout: ") : QStringLiteral("Error: ")) + error);
    co_await app.clock().sleep(2s);
    co_await _showClosingDialog(af ? QStringLiteral("Fout") : QStringLiteral("Error"), error);
}
