#include "StartupLoadingPage.h"

#include "foundation/AppContext.h"
#include "foundation/Navigator.h"
#include "foundation/Routes.h"

void StartupLoadingPage::didMount() {
    // Until the state restore exists, every start goes to the sign-in screen.
    context().navigator().replaceNamed(routes::kLogin);
}
