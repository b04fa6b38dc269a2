/*
 * Handles the Reports and Memos back button, popping only while this page is on top.
 */
#include "ReportsAndMemosPage.h"

#include "foundation/AppContext.h"
#include "foundation/Navigator.h"

void ReportsAndMemosPage::goBack() {
    Navigator &navigator = context().navigator();
    if (navigator.currentPage() == this) navigator.pop();
}
