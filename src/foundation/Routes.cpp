/*
 * Maps a profile role to its home route, defaulting to dashboard.
 */
#include "Routes.h"

QString routes::homeForRole(const QString &role) {
    if (role == QLatin1String("um_admin")) return kAdmin;
    if (role == QLatin1String("um_closed")) return kLogin;
    return kDashboard;
}
