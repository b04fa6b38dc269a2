#include "Page.h"

#include <QPointer>
#include <QTimer>

Page::Page(AppContext &context) : m_context(context) {}

void Page::setMounted(bool mounted) {
    if (m_mounted == mounted) return;
    m_mounted = mounted;
    emit mountedChanged();
    if (mounted && !m_didMount) {
        m_didMount = true;
        // The queued call does not own the page: a page popped before then is dropped with its call.
        // An owning call would release the page while Qt tears down the event queue at exit, where
        // the deleteLater() of that release deadlocks.
        QTimer::singleShot(0, this, [this] {
            if (m_mounted) didMount();
        });
    }
}
