/*
 * The administrator's form for editing another user's profile. The constructor copies the server
 * record into the text fields and the subject choices, and remembers the page below once the form
 * is mounted. Confirming runs in order: validate the fields, check that the subjects are complete,
 * ask for confirmation, then send the update with its fields in a fixed order. On success it shows
 * a message, waits the message's time, and closes itself together with the profile screen it
 * opened over. The saving flag brackets the request, and every exit path clears it.
 */
#include "AdminUpdateUserProfile.h"

#include "admin/IntegerId.h"
#include "admin/ProfileFormDialogs.h"

#include "foundation/AppContext.h"
#include "foundation/Clock.h"
#include "foundation/DialogService.h"
#include "foundation/Errors.h"
#include "foundation/Navigator.h"
#include "foundation/ToastService.h"
#include "net/UserManagerApi.h"
#include "session/UserProvider.h"

#include <chrono>
#include <optional>

namespace {

const QString kRequired = QStringLiteral("Required");
const QString kIncomplete = QStringLiteral("Please select all required subjects");
const QString kNoToken = QStringLiteral("Authentication token not found. Please log in again.");
const QString kNoUserId = QStringLiteral("User ID not found.");
const QString kUpdateFailed = QStringLiteral("Error updating profile: ");
const QString kUpdated = QStringLiteral("Profile updated successfully");
// How long the short messages of the form stay; the success message's wait before the form closes.
constexpr std::chrono::milliseconds kMessageTime{4000};

// A missing key and a null value read alike: both give the empty text.
QString textOf(const QVariantMap &record, const QString &key) {
    const QVariant value = record.value(key);
    return value.isNull() ? QString() : value.toString();
}

} // namespace

AdminUpdateUserProfile::AdminUpdateUserProfile(AppContext &context, QVariantMap userRecord)
    : Page(context), m_record(std::move(userRecord)),
      m_api(std::make_unique<UserManagerApi>(context.settings().serverBaseUrl)) {
    // A parent keeps QML from taking the choices object over (it is a member of this page).
    m_subjects.setParent(this);
    _populateFormFields();
    // The profile screen under the form is closed with it; remember it when the form arrives.
    connect(this, &Page::mountedChanged, this, [this] {
        // Records only when nothing live is remembered yet, so a later remount keeps the page
        // found first.
        if (!mounted() || !m_below.expired()) return;
        const auto &stack = this->context().navigator().stack();
        // Only when this form is on top of a stack at least two deep: for [dashboard, profile,
        // form], m_below becomes the profile page.
        if (stack.size() >= 2 && stack.back().get() == this) m_below = stack[stack.size() - 2];
    });
}

AdminUpdateUserProfile::~AdminUpdateUserProfile() = default;

void AdminUpdateUserProfile::_populateFormFields() {
    m_username = textOf(m_record, QStringLiteral("username"));
    m_firstName = textOf(m_record, QStringLiteral("first_name"));
    m_middleName = textOf(m_record, QStringLiteral("middle_name"));
    m_lastName = textOf(m_record, QStringLiteral("last_name"));
    m_nickname = textOf(m_record, QStringLiteral("nickname"));

    subjects::Choices choices;
    choices.language = textOf(m_record, QStringLiteral("preferredlanguage"));
    const QString storedGrade = textOf(m_record, QStringLiteral("studentgrade"));
    // An empty stored grade stays empty rather than passing through the form conversion.
    choices.grade = storedGrade.isEmpty() ? QString() : subjects::gradeForForm(storedGrade);
    // Stored subject slots are read only when both language and grade are known; otherwise the
    // choices hold just those two values.
    if (!choices.language.isEmpty() && !choices.grade.isEmpty())
        choices = subjects::parseExistingSubjects(m_record, choices);
    m_subjects.setChoices(choices);
    emit fieldsChanged();
}

// Notifies only on a real change, so a view that writes back the same text causes no extra signal.
void AdminUpdateUserProfile::setText(QString &field, const QString &text) {
    if (field == text) return;
    field = text;
    emit fieldsChanged();
}

void AdminUpdateUserProfile::setUsername(const QString &text) { setText(m_username, text); }
void AdminUpdateUserProfile::setFirstName(const QString &text) { setText(m_firstName, text); }
void AdminUpdateUserProfile::setMiddleName(const QString &text) { setText(m_middleName, text); }
void AdminUpdateUserProfile::setLastName(const QString &text) { setText(m_lastName, text); }
void AdminUpdateUserProfile::setNickname(const QString &text) { setText(m_nickname, text); }

void AdminUpdateUserProfile::setSaving(bool saving) {
    if (_isSaving == saving) return;
    _isSaving = saving;
    emit isSavingChanged();
}

// Builds the error map anew on each call, so a corrected field loses its error. It notifies only
// when the map differs and returns true when no field failed. Middle name and nickname are
// optional.
bool AdminUpdateUserProfile::_validateForm() {
    QVariantMap errors;
    const auto requireText = [&](const char *key, const QString &text) {
        // Text made only of whitespace counts as missing.
        if (text.trimmed().isEmpty()) errors.insert(QLatin1String(key), kRequired);
    };
    const auto requireChoice = [&](const char *key, const QString &choice) {
        if (choice.isEmpty()) errors.insert(QLatin1String(key), kRequired);
    };
    requireText(FieldKey::username, m_username);
    requireText(FieldKey::firstName, m_firstName);
    requireText(FieldKey::lastName, m_lastName);
    const subjects::Choices &choices = m_subjects.choices();
    requireChoice(FieldKey::language, choices.language);
    requireChoice(FieldKey::grade, choices.grade);
    // The mathematics and elective dropdowns are on the form only for the grades built from choices.
    if (m_subjects.section() == QLatin1String("choices")) {
        requireChoice(FieldKey::mathematics, choices.mathematics);
        requireChoice(FieldKey::elective1, choices.electives[0]);
        requireChoice(FieldKey::elective2, choices.electives[1]);
        requireChoice(FieldKey::elective3, choices.electives[2]);
    }
    if (errors != m_fieldErrors) {
        m_fieldErrors = errors;
        emit fieldErrorsChanged();
    }
    return errors.isEmpty();
}

QCoro::Task<> AdminUpdateUserProfile::_showConfirmationDialog() {
    if (!_validateForm()) co_return;
    // Incomplete subjects are reported by a toast, not as a field error.
    if (!m_subjects.isComplete()) {
        context().toasts().show(kIncomplete, QStringLiteral("info"), int(kMessageTime.count()));
        co_return;
    }

    const subjects::Choices &choices = m_subjects.choices();
    // The dialog shows the trimmed values that the update will send.
    const profile_dialogs::Details details{.usernameLabel = QStringLiteral("Username:"),
                                           .username = m_username.trimmed(),
                                           .firstName = m_firstName.trimmed(),
                                           .middleName = m_middleName.trimmed(),
                                           .surname = m_lastName.trimmed(),
                                           .nickname = m_nickname.trimmed(),
                                           .language = choices.language,
                                           .grade = choices.grade,
                                           .subjects = subjects::finalSubjects(choices)};
    const DialogSpec confirm = profile_dialogs::confirmation(QStringLiteral("Confirm Changes"), details,
                                                             {QStringLiteral("cancel"), QStringLiteral("Cancel")},
                                                             {QStringLiteral("update"), QStringLiteral("Update")});
    // Closed with the screen is not an Update either.
    if (co_await showDialog(confirm) != QLatin1String("update") || !mounted()) co_return;
    co_await _updateProfile();
}

QCoro::Task<> AdminUpdateUserProfile::_updateProfile() {
    // Set before the checks, so each early exit below clears it before awaiting its error dialog.
    setSaving(true);
    const std::optional<QString> token = context().userProvider().token();
    if (!token || token->isEmpty()) {
        setSaving(false);
        co_await _showErrorDialog(kNoToken);
        co_return;
    }
    // user_id comes first and id is the fallback. An absent key also reads as null, so a record
    // with neither key ends here.
    QVariant idValue = m_record.value(QStringLiteral("user_id"));
    if (idValue.isNull()) idValue = m_record.value(QStringLiteral("id"));
    if (idValue.isNull()) {
        setSaving(false);
        co_await _showErrorDialog(kNoUserId);
        co_return;
    }

    const subjects::Choices &choices = m_subjects.choices();
    const QString firstName = m_firstName.trimmed();
    // An empty nickname falls back to the first name: nickname "  " with first name "Ann" sends
    // "Ann".
    const QString nickname = m_nickname.trimmed().isEmpty() ? firstName : m_nickname.trimmed();
    QVariantMap slotValues;
    // Any slot key missing from slotValues reads back as the empty text, so the request always
    // carries all fourteen subject keys.
    subjects::fillSubjectSlots(slotValues, subjects::finalSubjects(choices));

    std::optional<QString> failure;
    try {
        // A non-integer id becomes a thrown ClientError, so it takes the same failure path as a
        // failed request. The catch keeps any std::exception's text for the error dialog.
        const std::optional<qint64> userId = admin::integerId(idValue);
        if (!userId) throw ClientError(QStringLiteral("User ID is not an integer"));
        // The fields are sent in the order they are added here.
        UserManagerApi::OrderedFields data;
        data.emplace_back(QStringLiteral("user_id"), *userId);
        data.emplace_back(QStringLiteral("first_name"), firstName);
        data.emplace_back(QStringLiteral("last_name"), m_lastName.trimmed());
        data.emplace_back(QStringLiteral("middle_name"), m_middleName.trimmed());
        data.emplace_back(QStringLiteral("studentgrade"), subjects::gradeForServer(choices.grade));
        for (int slot = 1; slot <= 14; ++slot) {
            const QString key = QStringLiteral("subject%1").arg(slot);
            data.emplace_back(key, slotValues.value(key).toString());
        }
        data.emplace_back(QStringLiteral("nickname"), nickname);
        data.emplace_back(QStringLiteral("preferredlanguage"), choices.language);
        co_await m_api->updateUserInOrder(*token, *userId, std::move(data));
    } catch (const std::exception &e) {
        failure = errorText(e);
    }

    // Cleared on success and on failure alike, before any dialog or message appears.
    setSaving(false);
    if (failure) {
        co_await _showErrorDialog(kUpdateFailed + *failure);
        co_return;
    }
    // Closed meanwhile: the server holds the change, the screens are left alone.
    if (!mounted()) co_return;
    // The same message time is used for the toast and for the wait below, so the form closes as
    // the message ends.
    context().toasts().show(kUpdated, QStringLiteral("admin-success"), int(kMessageTime.count()));
    co_await context().clock().sleep(kMessageTime);
    // Checked again because the user may leave during the wait.
    if (!mounted()) co_return;
    closeWithProfile();
}

QCoro::Task<> AdminUpdateUserProfile::_showErrorDialog(QString message) {
    // Not shown (answered empty at once) when the screen is gone.
    co_await showDialog(profile_dialogs::error(message));
}

// Acts only while this form is on top. After popping it, the remembered profile screen is popped
// too, but only if it is now on top and is not the last page: [dashboard, profile, form] becomes
// [dashboard]. If the profile page is gone, only the form is popped.
void AdminUpdateUserProfile::closeWithProfile() {
    Navigator &navigator = context().navigator();
    if (navigator.currentPage() != this) return;
    navigator.pop();
    const std::shared_ptr<Page> below = m_below.lock();
    if (below && navigator.currentPage() == below.get() && navigator.depth() > 1) navigator.pop();
}
