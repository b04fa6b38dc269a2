#include "AdminDashboardPage.h"

#include "foundation/AppContext.h"
#include "session/UserProvider.h"

QString AdminDashboardPage::greeting() const {
    const UserProvider &users = context().userProvider();
    return "Welcome, " + users.firstName().value_or(users.username().value_or(QString()));
}
