#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class AppContext;
class ApiService;
class Page;

// The sign-in form's state and the sign-in itself: checks the inputs and the connection, protects
// the data of a previous user of this device, signs in with up to three attempts, caches the
// profile and its day tracker, fills the session and reports one result map to the screen.
class LoginData : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(bool isPasswordVisible READ isPasswordVisible NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)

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
    bool isLoading() const { return m_isLoading; }

    // Stores the text trimmed; does not notify.
    Q_INVOKABLE void setUsername(const QString &text);
    // Stores the text as typed; does not notify.
    Q_INVOKABLE void setPassword(const QString &text);
    Q_INVOKABLE void togglePasswordVisibility();
    Q_INVOKABLE void clearErrors();
    Q_INVOKABLE void validateAllFields();

    // Signs in. Nothing when the inputs are invalid or a sign-in is already running; otherwise
    // {"success": true, "zuvUserDetails", "role"} or {"success": false, "message", "technicalDetails"}.
    // screen: the sign-in screen; dialogs and the session are touched only while it is shown.
    QCoro::Task<std::optional<QVariantMap>> login(std::shared_ptr<Page> screen);

    // Deletes "auth_token", "user_id" and "username" in that order; a failing store is only logged.
    QCoro::Task<> deleteStoredCredentials();

    // For tests: the client the sign-in uses (made from the context's server address).
    ApiService &apiService() const { return *m_apiService; }

signals:
    void changed();

private:
    struct Attempts;

    bool _validateInputs();
    QCoro::Task<bool> _hasInternetConnection();
    static QString _mapErrorCodeToMessage(const std::optional<QString> &code,
                                          const std::optional<QString> &serverMessage);
    QCoro::Task<std::optional<QVariantMap>> _checkPreviousUser(std::shared_ptr<Page> screen);
    QCoro::Task<> _runProfileStep(Attempts &state, std::shared_ptr<Page> screen, qint64 id, QString token);
    void _clearSession(const std::shared_ptr<Page> &screen);
    void _setLoading(bool loading);
    QVariantMap _failure(const QString &message, const QString &errorCode, const QString &rawMessage) const;

    AppContext &m_context;
    std::unique_ptr<ApiService> m_apiService;
    QString m_username;
    QString m_password;
    std::optional<QString> m_usernameError;
    std::optional<QString> m_passwordError;
    bool m_isPasswordVisible = false;
    bool m_isLoading = false;
};
