#pragma once

#include "foundation/Page.h"

// The sync recovery screen that replaces a failed lesson download. errorMessage: what failed.
// Placeholder until the screen is built.
class SyncRollbackPage : public Page {
    Q_OBJECT

public:
    SyncRollbackPage(AppContext &context, QString errorMessage)
        : Page(context), m_errorMessage(std::move(errorMessage)) {}
    QString viewName() const override { return QStringLiteral("sync/SyncRollbackPage.qml"); }
    bool canGoBack() const override { return false; }
    QString errorMessage() const { return m_errorMessage; }

private:
    QString m_errorMessage;
};
