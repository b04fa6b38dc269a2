#pragma once

#include "foundation/BusyFlag.h"
#include "foundation/StillShown.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class AppContext;
class ApiService;

// The sign-in form's state and the sign-in itself: checks the inputs and the connection, protects
// the data of a previous user of this device, signs in with up to three attempts, caches the
// profile and its day tracker, fills the session and reports one result map to the screen.
//
// It lives as long as the program, so it holds the form: the sign-in fields show username and
// password and write every edit back (setUsername, setPassword). A failed sign-in keeps them for
// correcting; a successful one clears them, and so does every sign-out (clearForm), so the password
// does not stay in memory and a later sign-in screen never signs the previous person in.
class LoginData : public QObject {
    Q_OBJECT
    // The form's values, as the fields show them; notified only when the form is cleared (the
    // fields themselves are the source of every edit).
    Q_PROPERTY(QString username READ username NOTIFY formChanged)
    Q_PROPERTY(QString password READ password NOTIFY formChanged)
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(bool isPasswordVisible READ isPasswordVisible NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    // True for the whole sign-in, also while a dialog waits for the user and isLoading is lowered:
    // the fields and the reset link stay locked, and no second sign-in or reset starts.
    Q_PROPERTY(bool isSigningIn READ isSigningIn NOTIFY changed)

public:
    static inline const QString kServerOffline = QStringLiteral(
        "Dit lyk of die ZUV server aflyn is. Gee dit so 5 minute en probeer weer. Kontak asseblief vir ZUV as die "
        "probleem nie oor 5 minute opgelos is nie.");

    explicit LoginData(AppContext &context);
    ~LoginData() override;

    QString username() const { return m_username; }
    QString password() const { return m_password; }
    QString usernameError() const { return m_usernameError.value_or(QString()); }
    QString passwordError() const { return m_passwordError.value_or(QString()); }
    bool hasUsernameError() const { return m_usernameError.has_value(); }
    bool hasPasswordError() const { return m_passwordError.has_value(); }
    bool isPasswordVisible() const { return m_isPasswordVisible; }
    bool isLoading() const { return m_isLoading.isSet(); }
    bool isSigningIn() const { return m_isSigningIn.isSet(); }

    // Stores the text trimmed; does not notify.
    Q_INVOKABLE void setUsername(const QString &text);
    // Stores the text as typed; does not notify.
    Q_INVOKABLE void setPassword(const QString &text);
    Q_INVOKABLE void togglePasswordVisibility();
    Q_INVOKABLE void clearErrors();
    Q_INVOKABLE void validateAllFields();
    // Empties both fields, their errors and the password's visibility; notifies. A successful
    // sign-in calls it, and so does every sign-out.
    Q_INVOKABLE void clearForm();

    // Signs in with the name and password the form holds when it starts. Nothing when the inputs
    // are invalid or a sign-in is already running; otherwise {"success": true, "zuvUserDetails",
    // "role"} or {"success": false, "message", "technicalDetails"}. isLoading is set while it runs
    // (lowered while a dialog waits for the user) and is false on every exit; isSigningIn stays set
    // from start to end. screen: the sign-in
    // screen; its dialogs belong to it, and the session is touched only while it is shown.
    QCoro::Task<std::optional<QVariantMap>> login(StillShown screen);

    // Deletes "auth_token", "user_id" and "username" in that order; a failing store is only logged.
    QCoro::Task<> deleteStoredCredentials();

    // For tests: the client the sign-in uses (made from the context's server address).
    ApiService &apiService() const { return *m_apiService; }

signals:
    void changed();
    void formChanged();

private:
    struct Attempts;

    bool _validateInputs();
    QCoro::Task<bool> _hasInternetConnection();
    static QString _mapErrorCodeToMessage(const std::optional<QString> &code,
                                          const std::optional<QString> &serverMessage);
    QCoro::Task<std::optional<QVariantMap>> _checkPreviousUser(StillShown screen, QString username);
    QCoro::Task<> _runProfileStep(Attempts &state, StillShown screen, qint64 id, QString token);
    void _clearSession(const StillShown &screen);
    QVariantMap _failure(const QString &message, const QString &errorCode, const QString &rawMessage) const;

    AppContext &m_context;
    std::unique_ptr<ApiService> m_apiService;
    QString m_username;
    QString m_password;
    std::optional<QString> m_usernameError;
    std::optional<QString> m_passwordError;
    bool m_isPasswordVisible = false;
    BusyFlag m_isLoading{[this] { emit changed(); }};
    BusyFlag m_isSigningIn{[this] { emit changed(); }};
};
