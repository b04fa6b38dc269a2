#include "StartupLoadingPage.h"

#include "foundation/AppContext.h"
#include "foundation/Navigator.h"

void StartupLoadingPage::didMount() {
    // Until the state restore exists, every start goes to the sign-in screen.
    context().navigator().replaceNamed(QStringLiteral("/login"));
}
