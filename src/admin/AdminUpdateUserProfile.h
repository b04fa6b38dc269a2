#pragma once

#include "admin/SubjectChoices.h"
#include "foundation/BusyFlag.h"
#include "foundation/Page.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class UserManagerApi;

// The administrator's form for an existing learner profile, opened from the profile screen with that
// screen's copy of the user record. It changes the names, the teaching language, the grade and the
// subjects; the user name is shown but cannot be changed, and there is no password. English only.
//
// A successful update, and the back button, close this form together with the profile screen that
// was under it when it opened, so the administrator lands on the users list, which loads again.
//
// The form is checked only when Update Profile is pressed; each failing field then shows "Required"
// under itself until the next check (fieldErrors, keyed by the field names of FieldKey).
class AdminUpdateUserProfile : public Page {
    Q_OBJECT
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY fieldsChanged)
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY fieldsChanged)
    Q_PROPERTY(QString middleName READ middleName WRITE setMiddleName NOTIFY fieldsChanged)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY fieldsChanged)
    Q_PROPERTY(QString nickname READ nickname WRITE setNickname NOTIFY fieldsChanged)
    Q_PROPERTY(QObject *subjects READ subjectsObject CONSTANT)
    Q_PROPERTY(QVariantMap fieldErrors READ fieldErrors NOTIFY fieldErrorsChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)

public:
    AdminUpdateUserProfile(AppContext &context, QVariantMap userRecord);
    ~AdminUpdateUserProfile() override;
    QString viewName() const override { return QStringLiteral("admin/AdminUpdateUserProfile.qml"); }
    // The system's back action closes only this form; the header's back button closes both screens.
    bool canGoBack() const override { return !_isSaving; }

    // The names fieldErrors uses.
    struct FieldKey {
        static constexpr const char *username = "username";
        static constexpr const char *firstName = "firstName";
        static constexpr const char *lastName = "lastName";
        static constexpr const char *language = "language";
        static constexpr const char *grade = "grade";
        static constexpr const char *mathematics = "mathematics";
        static constexpr const char *elective1 = "elective1";
        static constexpr const char *elective2 = "elective2";
        static constexpr const char *elective3 = "elective3";
    };

    // The property readers; none of them throws.
    const QVariantMap &record() const { return m_record; }
    QString username() const { return m_username; }
    QString firstName() const { return m_firstName; }
    QString middleName() const { return m_middleName; }
    QString lastName() const { return m_lastName; }
    QString nickname() const { return m_nickname; }
    SubjectChoices &subjects() { return m_subjects; }
    const QVariantMap &fieldErrors() const { return m_fieldErrors; }
    bool isSaving() const { return _isSaving; }
    bool isBusy() const { return _isSubmitting.isSet(); }

    // The user name is read-only on screen; the setter exists for the binding and for tests.
    void setUsername(const QString &text);
    void setFirstName(const QString &text);
    void setMiddleName(const QString &text);
    void setLastName(const QString &text);
    void setNickname(const QString &text);

    // From the view. A test awaits launch(_isSubmitting, &AdminUpdateUserProfile::_showConfirmationDialog).
    Q_INVOKABLE void submit() { launch(_isSubmitting, &AdminUpdateUserProfile::_showConfirmationDialog); }
    // The header's back button: this form and the profile screen under it.
    Q_INVOKABLE void back() { closeWithProfile(); }

    // The steps.
    void _populateFormFields();
    // The field checks; sets fieldErrors and answers whether every field passed.
    bool _validateForm();
    QCoro::Task<> _showConfirmationDialog();
    QCoro::Task<> _updateProfile();
    QCoro::Task<> _showErrorDialog(QString message);

    BusyFlag _isSubmitting{[this] { emit isBusyChanged(); }};

signals:
    void fieldsChanged();
    void fieldErrorsChanged();
    void isSavingChanged();
    void isBusyChanged();

private:
    QObject *subjectsObject() { return &m_subjects; }
    void setSaving(bool saving);
    void setText(QString &field, const QString &text);
    void closeWithProfile();

    QVariantMap m_record;
    QString m_username, m_firstName, m_middleName, m_lastName, m_nickname;
    SubjectChoices m_subjects{subjects::FormKind::Update};
    QVariantMap m_fieldErrors;
    bool _isSaving = false;
    // The screen that was under this form when it reached the stack (the profile screen).
    std::weak_ptr<Page> m_below;
    std::unique_ptr<UserManagerApi> m_api;
};
