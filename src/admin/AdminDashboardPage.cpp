#include "AdminDashboardPage.h"

#include "foundation/AppContext.h"
#include "session/UserProvider.h"

QString AdminDashboardPage::greeting() const {
    // A READ accessor: only readers that never throw.
    return "Welcome, " + context().userProvider().displayName(QStringLiteral("User"));
}
