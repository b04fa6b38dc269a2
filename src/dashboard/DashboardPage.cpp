#include "DashboardPage.h"

#include "data/RowMaps.h"
#include "foundation/AppContext.h"
#include "session/UserProvider.h"

QString DashboardPage::greeting() const {
    // A READ accessor: only readers that never throw.
    const UserProvider &users = context().userProvider();
    // Afrikaans when the language is absent or "Afrikaans", English for any other value, of any type.
    const QVariant language =
        users.userData() ? users.userData()->value(QStringLiteral("preferredlanguage")) : QVariant();
    const bool afrikaans = rowmaps::isNull(language) || language.toString() == QLatin1String("Afrikaans");
    return afrikaans ? "Welkom, " + users.displayName(QStringLiteral("Gebruiker"))
                     : "Welcome, " + users.displayName(QStringLiteral("User"));
}
