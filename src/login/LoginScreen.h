#pragma once

#include "foundation/Page.h"

// The sign-in screen, under "/login".
class LoginScreen : public Page {
    Q_OBJECT

public:
    explicit LoginScreen(AppContext &context) : Page(context) {}
    QString viewName() const override { return QStringLiteral("login/LoginScreen.qml"); }
    bool canGoBack() const override { return false; }
};
