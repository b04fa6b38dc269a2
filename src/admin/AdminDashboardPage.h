#pragma once

#include "foundation/Page.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QVariantList>

// The administrator's home screen, under "/admin": a greeting with the light/dark switch and a grid
// of four cards (create a profile, manage profiles, reports and memos, sign out). English only.
//
// It follows the signed-in user and the theme: every change of either notifies the view. Without a
// user it shows a spinner and, after that frame, replaces the whole stack with the sign-in screen.
// The sign-out asks for a connection and a confirmation, then forgets the session and the stored
// credentials and opens an empty sign-in screen.
class AdminDashboardPage : public Page {
    Q_OBJECT
    Q_PROPERTY(bool isLoggingOut READ isLoggingOut NOTIFY changed)
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed)
    Q_PROPERTY(bool darkMode READ darkMode NOTIFY changed)
    Q_PROPERTY(QVariantList items READ itemsForView CONSTANT)

public:
    // One card of the grid.
    struct AdminDashboardItem {
        QString imagePath;
        QString title;
        void (AdminDashboardPage::*onTap)();
    };

    explicit AdminDashboardPage(AppContext &context);
    QString viewName() const override { return QStringLiteral("admin/AdminDashboardPage.qml"); }
    bool canGoBack() const override { return false; }

    // The four cards in grid order (left to right, then top to bottom).
    static const QList<AdminDashboardItem> &items();

    // Set once a confirmed sign-out starts, and never cleared: the screen leaves when it ends.
    bool isLoggingOut() const { return m_isLoggingOut; }
    // A user map that is present and not empty.
    bool hasUser() const;
    // first_name when it is a non-empty text, else username, else "User".
    QString displayName() const;
    // "Welcome, " and the display name.
    QString greeting() const;
    bool darkMode() const;

    // From the view: a card was tapped (its index in items()), the theme switch was pressed.
    Q_INVOKABLE void tapItem(int index);
    Q_INVOKABLE void toggleTheme();

    // The cards' actions.
    void openCreateProfile();
    void openUsersList();
    void openReportsAndMemos();
    void logoutUser() { launch(&AdminDashboardPage::_logoutUser); }

    // The administrator's sign-out; a test awaits launch(&AdminDashboardPage::_logoutUser).
    QCoro::Task<> _logoutUser();

    // The layout, from the height H available to the page and the width of the grid: compact below
    // 650 units; 4 columns above 600 units of width, else 2; the card height
    // max(0, H - 140 compact, H - 180 otherwise) / 2 - 16, at least 120.
    Q_INVOKABLE static bool isCompact(qreal availableHeight);
    Q_INVOKABLE static int columnCount(qreal gridWidth);
    Q_INVOKABLE static qreal cardHeight(qreal availableHeight);

signals:
    void changed();

protected:
    void didMount() override;

private:
    QVariantList itemsForView() const;
    void _onHoldersChanged();
    void _redirectIfNoUser();

    bool m_isLoggingOut = false;
};
