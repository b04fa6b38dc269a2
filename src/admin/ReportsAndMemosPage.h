#pragma once

#include "foundation/Page.h"

// Reports and Memos, under "/admin/reports": for now only a notice that the feature is coming.
class ReportsAndMemosPage : public Page {
    Q_OBJECT

public:
    explicit ReportsAndMemosPage(AppContext &context) : Page(context) {}
    QString viewName() const override { return QStringLiteral("admin/ReportsAndMemosPage.qml"); }

    // The header bar's back button: returns to the screen below.
    Q_INVOKABLE void goBack();
};
