/*
 * Pops the placeholder only while it is the top page of the stack.
 */
#include "AdminPlaceholderPage.h"

#include "foundation/AppContext.h"
#include "foundation/Navigator.h"

void AdminPlaceholderPage::goBack() {
    Navigator &navigator = context().navigator();
    if (navigator.currentPage() == this) navigator.pop();
}
