#include "DashboardPage.h"

#include "foundation/AppContext.h"
#include "session/UserProvider.h"

QString DashboardPage::greeting() const {
    const UserProvider &users = context().userProvider();
    const QString name = users.firstName().value_or(users.username().value_or(QString()));
    const std::optional<QString> language = users.preferredlanguage();
    const bool afrikaans = !language || *language == QLatin1String("Afrikaans");
    return (afrikaans ? QStringLiteral("Welkom, ") : QStringLiteral("Welcome, ")) + name;
}
