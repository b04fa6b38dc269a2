#pragma once

#include "foundation/Page.h"

#include <QPointer>
#include <concepts>
#include <memory>

// "Is the screen that started this still shown?": a tiny copyable handle that a runner which is not
// a page (LoginData::login, the recovery pipeline run from start-up and from a screen) takes instead
// of the page itself. It does not keep the page alive (the page's own launch does that); it only
// watches it. Dialogs opened through it belong to that page (DialogService::show). A handle made
// without a page is never shown: a runner started from no screen touches no screen.
class StillShown {
public:
    StillShown() = default;
    StillShown(Page &page) : m_page(&page) {}
    // For callers that hold their page by shared pointer (tests, the navigator).
    template <std::derived_from<Page> P> StillShown(const std::shared_ptr<P> &page) : m_page(page.get()) {}

    // True while the page exists and is on the navigation stack.
    bool operator()() const { return m_page && m_page->mounted(); }
    // The page, or nullptr once it is gone.
    Page *page() const { return m_page.data(); }

private:
    QPointer<Page> m_page;
};
