#pragma once

#include "foundation/Page.h"

// The learner's home screen, under "/dashboard".
class DashboardPage : public Page {
    Q_OBJECT
    Q_PROPERTY(QString greeting READ greeting CONSTANT)

public:
    explicit DashboardPage(AppContext &context) : Page(context) {}
    QString viewName() const override { return QStringLiteral("dashboard/DashboardPage.qml"); }
    bool canGoBack() const override { return false; }
    QString greeting() const;
};
