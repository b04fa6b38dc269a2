/*
 * Opens an address through QDesktopServices, returning its success flag.
 */
#include "DesktopUrlLauncher.h"

#include <QDesktopServices>

bool DesktopUrlLauncher::open(const QUrl &url) { return QDesktopServices::openUrl(url); }
