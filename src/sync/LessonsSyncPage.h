#pragma once

#include "foundation/Page.h"

// The lesson download, pushed on top of the learner's home under "/lessons-sync".
// Placeholder until the download is built.
class LessonsSyncPage : public Page {
    Q_OBJECT

public:
    explicit LessonsSyncPage(AppContext &context) : Page(context) {}
    QString viewName() const override { return QStringLiteral("sync/LessonsSyncPage.qml"); }
    bool canGoBack() const override { return false; }
};
