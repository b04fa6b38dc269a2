#pragma once

#include "foundation/BusyFlag.h"
#include "foundation/Page.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class UserManagerApi;
struct DialogSpec;

// One user's profile as the administrator sees it, with the lock/unlock action and the way to the
// update form. Made with one server user record; the screen keeps its own copy (_currentUser), whose
// role changes only after the server accepted a lock or unlock. English only.
//
// The users list reloads when this screen is gone: it connects to closed(), which is emitted once,
// when the screen has left the navigation stack (by any means) and its lock flow, if one runs, has
// ended, so the reload sees the server after the write.
class ManageUserProfilePage : public Page {
    Q_OBJECT
    Q_PROPERTY(QVariantMap currentUser READ currentUser NOTIFY currentUserChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isTogglingLock READ isTogglingLock NOTIFY isTogglingLockChanged)
    Q_PROPERTY(bool isProfileLocked READ isProfileLocked NOTIFY currentUserChanged)
    Q_PROPERTY(QString username READ username NOTIFY currentUserChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY currentUserChanged)
    Q_PROPERTY(QString firstName READ firstName NOTIFY currentUserChanged)
    Q_PROPERTY(bool hasMiddleName READ hasMiddleName NOTIFY currentUserChanged)
    Q_PROPERTY(QString middleName READ middleName NOTIFY currentUserChanged)
    Q_PROPERTY(QString lastName READ lastName NOTIFY currentUserChanged)
    Q_PROPERTY(QString grade READ grade NOTIFY currentUserChanged)
    Q_PROPERTY(QString language READ language NOTIFY currentUserChanged)
    Q_PROPERTY(QStringList subjects READ subjects NOTIFY currentUserChanged)
    Q_PROPERTY(QString lockButtonText READ lockButtonText NOTIFY currentUserChanged)

public:
    ManageUserProfilePage(AppContext &context, QVariantMap userRecord);
    ~ManageUserProfilePage() override;
    QString viewName() const override { return QStringLiteral("admin/ManageUserProfilePage.qml"); }

    // The property readers; none of them throws.
    const QVariantMap &currentUser() const { return _currentUser; }
    bool isLoading() const { return _isLoading; }
    bool isTogglingLock() const { return _isTogglingLock.isSet(); }
    bool isProfileLocked() const { return _isProfileLocked(); }
    QString username() const;
    QString statusText() const;
    QString firstName() const;
    bool hasMiddleName() const;
    QString middleName() const;
    QString lastName() const;
    QString grade() const;
    QString language() const;
    QStringList subjects() const { return _getSubjects(); }
    QString lockButtonText() const;

    // Whether the two action buttons stand side by side in the width available to them.
    Q_INVOKABLE static bool buttonsSideBySide(qreal availableWidth) { return availableWidth > 600; }

    // From the view. A test awaits launch(_isTogglingLock, &ManageUserProfilePage::_toggleLockStatus).
    Q_INVOKABLE void toggleLockStatus() { launch(_isTogglingLock, &ManageUserProfilePage::_toggleLockStatus); }
    Q_INVOKABLE void openUpdateForm();
    Q_INVOKABLE void close();

    QCoro::Task<> _toggleLockStatus();
    QCoro::Task<> _showErrorDialog(QString message);
    QStringList _getSubjects() const;
    bool _isProfileLocked() const;

    BusyFlag _isTogglingLock{[this] {
        emit isTogglingLockChanged();
        signalClosedWhenDone();
    }};

signals:
    void currentUserChanged();
    void isLoadingChanged();
    void isTogglingLockChanged();
    // The update button was pressed; carries the screen's copy of the record.
    void updateFormRequested(const QVariantMap &user);
    // The screen has left the stack and its lock flow has ended (see the class comment).
    void closed();

private:
    static DialogSpec confirmationDialog(bool unlocking);
    void setLoading(bool loading);
    void signalClosedWhenDone();

    QVariantMap _currentUser;
    bool _isLoading = false;
    bool m_wasShown = false;
    bool m_closedSignalled = false;
    std::unique_ptr<UserManagerApi> m_api;
};
