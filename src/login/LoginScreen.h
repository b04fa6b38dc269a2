#pragma once

#include "foundation/Page.h"

#include <QCoro/QCoroTask>
#include <QVariantMap>

class LoginData;

// The sign-in screen, under "/login". The form's state and the sign-in belong to LoginData; the
// screen adds the support chat link, the reset of the device and the dialogs that end a sign-in.
// A successful sign-in moves on to the home route of the user's role (routes::homeForRole).
class LoginScreen : public Page {
    Q_OBJECT
    Q_PROPERTY(QObject *loginData READ loginDataObject CONSTANT)

public:
    explicit LoginScreen(AppContext &context) : Page(context) {}
    QString viewName() const override { return QStringLiteral("login/LoginScreen.qml"); }
    bool canGoBack() const override { return false; }

    // From the view. The flows start through launch(); a test awaits launch(&LoginScreen::_flow).
    Q_INVOKABLE void attemptLogin() { launch(&LoginScreen::_attemptLogin); }
    Q_INVOKABLE void handleReset() { launch(&LoginScreen::_handleReset); }
    // Enter in the user-name field: check the fields, then the view moves on to the password.
    Q_INVOKABLE void usernameSubmitted();
    // Enter in the password field: check the fields and sign in unless a sign-in is running.
    Q_INVOKABLE void passwordSubmitted();
    Q_INVOKABLE void launchWhatsApp();

    // The flows.
    QCoro::Task<> _attemptLogin();
    QCoro::Task<> _handleReset();
    QCoro::Task<> _showErrorDialog(QString message, QVariantMap technicalDetails);
    // The support chat address: link base, number, and the URL-encoded greeting.
    QString supportChatAddress() const;

signals:
    // The view takes the keyboard focus away from the fields.
    void focusCleared();

private:
    LoginData &loginData() const;
    QObject *loginDataObject() const;
    QCoro::Task<> _showClosedProfileDialog();
    void _showToast(const QString &message, bool isError);
};
