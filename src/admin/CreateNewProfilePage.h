#pragma once

#include "foundation/BusyFlag.h"
#include "foundation/Page.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>
#include <memory>

class SubjectChoices;
class UserManagerApi;

// The administrator's form for a new learner profile, under "/admin/create-profile". The
// administrator types the ZUV ID (the user name), a password and the names, chooses the teaching
// language, the grade and, for grades 10 to 12, the subjects; after the checks and a confirmation the
// account and its profile fields are sent (UserManagerApi::createAccount, then writeNewProfile) and
// what was created is shown. The form then empties, ready for the next profile. English only.
//
// Checks. The form check ("Required" under each failing field) runs only when Create Profile is
// pressed. The ZUV ID and password validators set a message under their field; while a message is
// shown, every edit of that field checks it again, so correcting the text clears it as one types.
class CreateNewProfilePage : public Page {
    Q_OBJECT
    Q_PROPERTY(QString zuvId READ zuvId WRITE setZuvId NOTIFY formChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY formChanged)
    Q_PROPERTY(QString middleName READ middleName WRITE setMiddleName NOTIFY formChanged)
    Q_PROPERTY(QString surname READ surname WRITE setSurname NOTIFY formChanged)
    Q_PROPERTY(QString nickname READ nickname WRITE setNickname NOTIFY formChanged)
    // The choices of the subject catalogue: teaching language, grade, mathematics, electives, K53.
    Q_PROPERTY(QObject *subjects READ subjectsObject CONSTANT)
    Q_PROPERTY(bool passwordShown READ passwordShown NOTIFY formChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    // The live messages under the ZUV ID and the password; empty when none is shown.
    Q_PROPERTY(QString zuvIdMessage READ zuvIdMessage NOTIFY formChanged)
    Q_PROPERTY(QString passwordMessage READ passwordMessage NOTIFY formChanged)
    // "Required" by field name, from the last form check: zuvId, password, firstName, surname,
    // language, grade, mathematics, elective1, elective2, elective3. A field without a key passed.
    Q_PROPERTY(QVariantMap fieldErrors READ fieldErrors NOTIFY formChanged)
    // Whether the form has been checked since it was opened or emptied: the subject dropdowns then
    // say "Required" while empty.
    Q_PROPERTY(bool formChecked READ formChecked NOTIFY formChanged)

public:
    explicit CreateNewProfilePage(AppContext &context);
    ~CreateNewProfilePage() override;
    QString viewName() const override { return QStringLiteral("admin/CreateNewProfilePage.qml"); }

    // The property readers; none of them throws.
    QString zuvId() const { return m_zuvId; }
    QString password() const { return m_password; }
    QString firstName() const { return m_firstName; }
    QString middleName() const { return m_middleName; }
    QString surname() const { return m_surname; }
    QString nickname() const { return m_nickname; }
    SubjectChoices &subjects() const { return *m_subjects; }
    QObject *subjectsObject() const;
    bool passwordShown() const { return m_passwordShown; }
    bool isSaving() const { return _isSaving.isSet(); }
    QString zuvIdMessage() const { return m_zuvIdMessage; }
    QString passwordMessage() const { return m_passwordMessage; }
    QVariantMap fieldErrors() const { return m_fieldErrors; }
    bool formChecked() const { return m_formChecked; }

    // Edits from the view (and tests). The ZUV ID and the password are checked again while their
    // message is shown.
    void setZuvId(const QString &text);
    void setPassword(const QString &text);
    void setFirstName(const QString &text);
    void setMiddleName(const QString &text);
    void setSurname(const QString &text);
    void setNickname(const QString &text);
    Q_INVOKABLE void togglePasswordShown();

    // Whether two fields of a row stand side by side in the width available to them.
    Q_INVOKABLE static bool fieldsSideBySide(qreal availableWidth) { return availableWidth > 600; }

    // The Create Profile button, and Enter in the last field. A test awaits
    // launch(_isConfirming, &CreateNewProfilePage::_showConfirmationDialog).
    Q_INVOKABLE void showConfirmationDialog() { launch(_isConfirming, &CreateNewProfilePage::_showConfirmationDialog); }
    Q_INVOKABLE void close();

    // Checks a trimmed ZUV ID / a password as typed: sets or clears the field's message and answers
    // whether it passed.
    bool _validateZuvId(const QString &text);
    bool _validatePassword(const QString &text);
    // The form check: sets fieldErrors and answers whether every field passed.
    bool _validateForm();

    // The flows.
    QCoro::Task<> _showConfirmationDialog();
    QCoro::Task<> _createProfile();
    QCoro::Task<> _showSuccessDialog(QString username, QString password, QString firstName, QString surname,
                                     QString grade, int subjectCount);
    QCoro::Task<> _showErrorDialog(QString message);
    // Every field, choice, K53 and both messages back to the start, in one change. The password
    // stays shown or hidden as it was.
    void _clearForm();

    // Refuses a second confirmation while one is open; the saving flag shows the spinner.
    BusyFlag _isConfirming;
    BusyFlag _isSaving{[this] { emit isSavingChanged(); }};

signals:
    void formChanged();
    void isSavingChanged();

private:
    // Sets a text field; true when it changed (formChanged emitted).
    bool setText(QString &field, const QString &text);
    void setMessage(QString &message, const QString &text);

    QString m_zuvId, m_password, m_firstName, m_middleName, m_surname, m_nickname;
    QString m_zuvIdMessage, m_passwordMessage;
    QVariantMap m_fieldErrors;
    bool m_passwordShown = false;
    bool m_formChecked = false;
    SubjectChoices *m_subjects;
    std::unique_ptr<UserManagerApi> m_api;
};
