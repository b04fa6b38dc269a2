#pragma once

#include "foundation/Page.h"

// The administrator's home screen.
class AdminDashboardPage : public Page {
    Q_OBJECT
    Q_PROPERTY(QString greeting READ greeting CONSTANT)

public:
    explicit AdminDashboardPage(AppContext &context) : Page(context) {}
    QString viewName() const override { return QStringLiteral("admin/AdminDashboardPage.qml"); }
    bool canGoBack() const override { return false; }
    QString greeting() const;
};
