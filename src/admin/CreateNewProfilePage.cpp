/*
 * Implements the new-profile form. Text setters store edits, and the ZUV ID and password setters
 * re-run their validator only while that field already shows a message. Create Profile runs
 * _showConfirmationDialog, which checks the form, the two field validators and subject
 * completeness in that order, then asks for confirmation. A "create" answer runs _createProfile
 * under the saving flag: it sends createAccount, then writeNewProfile with the returned user id.
 * Success shows a summary whose OK empties the form through _clearForm; a failure shows an error
 * dialog and leaves the form as typed.
 */
#include "CreateNewProfilePage.h"

#include "admin/ProfileFormDialogs.h"
#include "admin/SubjectCatalogue.h"
#include "admin/SubjectChoices.h"
#include "foundation/AppContext.h"
#include "foundation/DialogService.h"
#include "foundation/Errors.h"
#include "foundation/Navigator.h"
#include "foundation/ToastService.h"
#include "net/UserManagerApi.h"
#include "session/UserProvider.h"

#include <QRegularExpression>
#include <optional>

namespace {

const QString kRequired = QStringLiteral("Required");
const QString kNoToken = QStringLiteral("Authentication token not found. Please log in again.");
const QString kIncomplete = QStringLiteral("Please select all required subjects");

} // namespace

CreateNewProfilePage::CreateNewProfilePage(AppContext &context)
    : Page(context), m_subjects(new SubjectChoices(subjects::FormKind::Create, this)),
      m_api(std::make_unique<UserManagerApi>(context.settings().serverBaseUrl)) {}

CreateNewProfilePage::~CreateNewProfilePage() = default;

QObject *CreateNewProfilePage::subjectsObject() const { return m_subjects; }

// Reports whether the value really changed, so setZuvId and setPassword re-validate only on a real
// edit; setting the same text emits nothing.
bool CreateNewProfilePage::setText(QString &field, const QString &text) {
    if (field == text) return false;
    field = text;
    emit formChanged();
    return true;
}

void CreateNewProfilePage::setMessage(QString &message, const QString &text) {
    if (message == text) return;
    message = text;
    emit formChanged();
}

void CreateNewProfilePage::setZuvId(const QString &text) {
    // Example: after Create showed "can only contain" for "ab!", typing "ab" turns it into the
    // 3-character message and "abc" clears it. A field that shows no message is not checked while
    // typing.
    if (setText(m_zuvId, text) && !m_zuvIdMessage.isEmpty()) _validateZuvId(text.trimmed());
}

void CreateNewProfilePage::setPassword(const QString &text) {
    if (setText(m_password, text) && !m_passwordMessage.isEmpty()) _validatePassword(text);
}

void CreateNewProfilePage::setFirstName(const QString &text) { setText(m_firstName, text); }
void CreateNewProfilePage::setMiddleName(const QString &text) { setText(m_middleName, text); }
void CreateNewProfilePage::setSurname(const QString &text) { setText(m_surname, text); }
void CreateNewProfilePage::setNickname(const QString &text) { setText(m_nickname, text); }

void CreateNewProfilePage::togglePasswordShown() {
    m_passwordShown = !m_passwordShown;
    emit formChanged();
}

void CreateNewProfilePage::close() {
    Navigator &navigator = context().navigator();
    // Pops only when this page is the top of the stack; if another page covers it, or it has
    // already left, nothing happens.
    if (navigator.currentPage() == this) navigator.pop();
}

bool CreateNewProfilePage::_validateZuvId(const QString &text) {
    // The whole text: "$" alone would also accept a line feed at the end.
    static const QRegularExpression allowed(QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9_-]+")));
    QString message;
    // The first failing rule gives the message: "a!" gets the length message, not the
    // character-set one, though it breaks both.
    if (text.isEmpty())
        message = QStringLiteral("ZUV ID is required");
    else if (text.size() < 3)
        message = QStringLiteral("ZUV ID must be at least 3 characters");
    else if (!allowed.match(text).hasMatch())
        message = QStringLiteral("ZUV ID can only contain letters, numbers, _ and -");
    // setMessage emits only when the text differs, and an empty message clears the one shown.
    setMessage(m_zuvIdMessage, message);
    return message.isEmpty();
}

bool CreateNewProfilePage::_validatePassword(const QString &text) {
    // Only emptiness and length are checked; size() counts UTF-16 units, not user-visible
    // characters.
    QString message;
    if (text.isEmpty())
        message = QStringLiteral("Password is required");
    else if (text.size() < 8)
        message = QStringLiteral("Password must be at least 8 characters");
    setMessage(m_passwordMessage, message);
    return message.isEmpty();
}

bool CreateNewProfilePage::_validateForm() {
    QVariantMap errors;
    // A failing field gets its key mapped to "Required"; a passing field has no key, so an empty
    // map means every field passed.
    const auto require = [&errors](const char *field, bool filled) {
        if (!filled) errors.insert(QLatin1String(field), kRequired);
    };
    require("zuvId", !m_zuvId.trimmed().isEmpty());
    require("password", !m_password.isEmpty()); // a password of blanks passes here
    require("firstName", !m_firstName.trimmed().isEmpty());
    require("surname", !m_surname.trimmed().isEmpty());
    const subjects::Choices &choices = m_subjects->choices();
    require("language", !choices.language.isEmpty());
    require("grade", !choices.grade.isEmpty());
    // The subject dropdowns exist only for the grades built from choices.
    if (!choices.language.isEmpty() && !choices.grade.isEmpty() && !subjects::usesCatalogueList(choices.grade)) {
        require("mathematics", !choices.mathematics.isEmpty());
        require("elective1", !choices.electives[0].isEmpty());
        require("elective2", !choices.electives[1].isEmpty());
        require("elective3", !choices.electives[2].isEmpty());
    }
    // Emits on the first check even when nothing failed, so formChecked becomes true; a later
    // check with the same result emits nothing.
    if (errors != m_fieldErrors || !m_formChecked) {
        m_fieldErrors = errors;
        m_formChecked = true;
        emit formChanged();
    }
    return errors.isEmpty();
}

void CreateNewProfilePage::_clearForm() {
    // One change notification for the text fields and messages, one for the choices.
    QSignalBlocker block(this);
    m_zuvId.clear();
    m_password.clear();
    m_firstName.clear();
    m_middleName.clear();
    m_surname.clear();
    m_nickname.clear();
    m_zuvIdMessage.clear();
    m_passwordMessage.clear();
    m_fieldErrors.clear();
    m_formChecked = false;
    m_subjects->setChoices(subjects::Choices{});
    // Unblocked before the emit, or this single formChanged would be swallowed as well.
    block.unblock();
    emit formChanged();
}

QCoro::Task<> CreateNewProfilePage::_showConfirmationDialog() {
    // Because the form check comes first, the ZUV ID and password messages appear only once every
    // required field is filled. A failing step ends the flow with no dialog.
    if (!_validateForm()) co_return;
    if (!_validateZuvId(m_zuvId.trimmed())) co_return;
    if (!_validatePassword(m_password)) co_return;
    // A subject set the dropdown checks accept can still be incomplete by SubjectChoices' own
    // rule; that case gets a toast instead of field marks.
    if (!m_subjects->isComplete()) {
        context().toasts().show(kIncomplete, QStringLiteral("info"), 4000);
        co_return;
    }

    const subjects::Choices &choices = m_subjects->choices();
    profile_dialogs::Details details{.usernameLabel = QStringLiteral("ZUV ID:"),
                                     .username = m_zuvId.trimmed(),
                                     .firstName = m_firstName.trimmed(),
                                     .middleName = m_middleName.trimmed(),
                                     .surname = m_surname.trimmed(),
                                     .nickname = m_nickname.trimmed(),
                                     .language = choices.language,
                                     .grade = choices.grade,
                                     .subjects = subjects::finalSubjects(choices)};
    // The confirmation shows the trimmed nickname even when it is empty, while _createProfile
    // sends the first name in its place.
    const QString answer = co_await showDialog(profile_dialogs::confirmation(
        QStringLiteral("Verify Details"), details, {QStringLiteral("change"), QStringLiteral("Change")},
        {QStringLiteral("create"), QStringLiteral("Create")}));
    // Change, a tap beside the dialog, or the screen gone: the form stays as it is.
    if (answer != QLatin1String("create") || !mounted()) co_return;
    // Awaited, so the confirmation flag stays held through the save and its result dialog, and
    // another Create press is refused until both end.
    co_await launch(_isSaving, &CreateNewProfilePage::_createProfile);
}

QCoro::Task<> CreateNewProfilePage::_createProfile() {
    // The saving flag is set (launch claimed it): the spinner shows.
    const std::optional<QString> token = context().userProvider().token();
    // A missing or empty token stops before any request. The flag is cleared first, so the spinner
    // is gone while the error dialog shows.
    if (!token || token->isEmpty()) {
        _isSaving.set(false);
        co_await _showErrorDialog(kNoToken);
        co_return;
    }

    // What is sent and shown is read once, before the first request.
    const subjects::Choices choices = m_subjects->choices();
    UserManagerApi::NewProfile profile;
    profile.username = m_zuvId.trimmed();
    profile.password = m_password; // exactly as typed
    profile.firstName = m_firstName.trimmed();
    profile.middleName = m_middleName.trimmed();
    profile.lastName = m_surname.trimmed();
    // Example: first name " Ann " with nickname "  " sends nickname "Ann".
    profile.nickname = m_nickname.trimmed().isEmpty() ? profile.firstName : m_nickname.trimmed();
    // The server gets the grade through gradeForServer, while the success dialog shows
    // choices.grade as chosen.
    profile.studentgrade = subjects::gradeForServer(choices.grade);
    profile.preferredlanguage = choices.language;
    profile.subjects = subjects::finalSubjects(choices);
    const QString emailDomain = context().settings().profileEmailDomain;

    std::optional<QString> failure;
    try {
        // If createAccount throws, writeNewProfile is never sent. If writeNewProfile throws, the
        // account created by the first call remains on the server.
        const qint64 userId = co_await m_api->createAccount(*token, profile, emailDomain);
        co_await m_api->writeNewProfile(*token, userId, profile, emailDomain);
    } catch (const std::exception &e) {
        // co_await is not allowed in a catch handler, so the text is kept here and the dialog is
        // shown after the try.
        failure = errorText(e);
    }

    // Cleared on both outcomes before any dialog, so the spinner never stays under a result.
    _isSaving.set(false);
    // Closed meanwhile: what the server did stands, nothing is shown.
    if (!mounted()) co_return;
    if (failure) {
        co_await _showErrorDialog(QStringLiteral("Error: ") + *failure);
        co_return;
    }
    // The subject count is the length of the finalSubjects list that was sent.
    co_await _showSuccessDialog(profile.username, profile.password, profile.firstName, profile.lastName, choices.grade,
                                int(profile.subjects.size()));
}

QCoro::Task<> CreateNewProfilePage::_showSuccessDialog(QString username, QString password, QString firstName,
                                                       QString surname, QString grade, int subjectCount) {
    // Not dismissible, so the only answer is "ok"; the form then empties, unless the page has left
    // meanwhile.
    DialogSpec success{
        .title = QStringLiteral("✅ Profile Created"),
        .buttons = {{QStringLiteral("ok"), QStringLiteral("OK"), QStringLiteral("filled")}},
        .defaultButton = QStringLiteral("ok"),
        .dismissible = false,
        .variant = QStringLiteral("admin"),
        .extra = {{QStringLiteral("rows"),
                   QVariantList{dialogRow(QStringLiteral("Username:"), username),
                                // The password itself is never shown: one dot per character.
                                dialogRow(QStringLiteral("Password:"), QString(password.size(), QChar(0x2022))),
                                dialogRow(QStringLiteral("Name:"), firstName + QLatin1Char(' ') + surname),
                                dialogRow(QStringLiteral("Grade:"), grade),
                                dialogRow(QStringLiteral("Subjects:"), QString::number(subjectCount))}},
                  {QStringLiteral("rowSpacing"), 4},
                  {QStringLiteral("rowsBox"), QStringLiteral("success")}}};
    const QString answer = co_await showDialog(success);
    if (answer == QLatin1String("ok") && mounted()) _clearForm();
}

QCoro::Task<> CreateNewProfilePage::_showErrorDialog(QString message) {
    co_await showDialog(profile_dialogs::error(message));
}
