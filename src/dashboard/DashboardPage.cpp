#include "DashboardPage.h"

QString DashboardPage::greeting() const {
    return QStringLiteral("Welkom");
}
