#pragma once

#include "admin/UsersListModel.h"
#include "foundation/Page.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class UserManagerApi;

// The administrator's list of every user profile, behind Manage Profiles. It loads the records with
// the token of UserProvider, narrows them with the search field (UsersListModel), and opens a
// profile on top of itself; when that profile screen closes, by any means, the list loads again.
//
// States: loading (at the start and during every load), loaded (the list or the empty view) and
// failed (the error view). After a load the whole list shows until the search text next changes,
// even when a search text is still entered.
class UsersListPage : public Page {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY searchTextChanged)
    Q_PROPERTY(QObject *users READ usersObject CONSTANT)

public:
    // Where the records come from: the server (through UserManagerApi) unless a test sets another.
    using Source = std::function<QCoro::Task<QList<QVariantMap>>(QString token)>;

    explicit UsersListPage(AppContext &context);
    ~UsersListPage() override;
    QString viewName() const override { return QStringLiteral("admin/UsersListPage.qml"); }

    bool loading() const { return m_loading; }
    bool failed() const { return !m_loading && m_errorMessage.has_value(); }
    // The error message, or "An error occurred" when there is none.
    QString errorText() const;
    QString searchText() const { return m_searchText; }
    // Every change runs the search.
    void setSearchText(const QString &text);
    // What the empty view says: whether a search text is entered decides.
    QString emptyText() const;
    UsersListModel &users() { return m_users; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // From the view: the refresh button and Retry load again; a card opens its record's profile.
    Q_INVOKABLE void refresh() { launch(&UsersListPage::_fetchUsers); }
    Q_INVOKABLE void openUser(int row);
    Q_INVOKABLE void close();

    // The flows.
    QCoro::Task<> _fetchUsers();
    void _filterUsers();

    void setSource(Source source) { m_source = std::move(source); }

signals:
    void stateChanged();
    void searchTextChanged();

protected:
    void didMount() override { refresh(); }

private:
    QObject *usersObject() { return &m_users; }

    std::unique_ptr<UserManagerApi> m_api;
    Source m_source;
    UsersListModel m_users;
    QString m_searchText;
    bool m_loading = true;
    std::optional<QString> m_errorMessage;
    // Each load takes the next number; only the newest load may change the screen.
    quint64 m_loadSerial = 0;
};
