#pragma once

#include "foundation/Page.h"

// Stands under the route of an administrator's screen that is not built yet: the header bar with
// the screen's title and its back button, and an empty body.
class AdminPlaceholderPage : public Page {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    AdminPlaceholderPage(AppContext &context, QString title) : Page(context), m_title(std::move(title)) {}
    QString viewName() const override { return QStringLiteral("admin/AdminPlaceholderPage.qml"); }
    QString title() const { return m_title; }

    // The header bar's back button: returns to the screen below.
    Q_INVOKABLE void goBack();

private:
    QString m_title;
};
