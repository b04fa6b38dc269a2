#include "AdminDashboardPage.h"

QString AdminDashboardPage::greeting() const {
    return QStringLiteral("Welcome");
}
