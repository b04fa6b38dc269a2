#pragma once

#include "foundation/Page.h"

// The first screen, under "/". It shows the logo while the application state is restored, then
// replaces itself by the screen the user belongs on.
class StartupLoadingPage : public Page {
    Q_OBJECT

public:
    explicit StartupLoadingPage(AppContext &context) : Page(context) {}
    QString viewName() const override { return QStringLiteral("startup/StartupLoadingPage.qml"); }

protected:
    void didMount() override;
};
