#include "DashboardPage.h"

#include "foundation/AppContext.h"
#include "session/UserProvider.h"

QString DashboardPage::greeting() const {
    // A READ accessor: only readers that never throw.
    const UserProvider &users = context().userProvider();
    const std::optional<QString> language = users.textOrNull(QStringLiteral("preferredlanguage"));
    const bool afrikaans = !language || *language == QLatin1String("Afrikaans");
    return afrikaans ? "Welkom, " + users.displayName(QStringLiteral("Gebruiker"))
                     : "Welcome, " + users.displayName(QStringLiteral("User"));
}
