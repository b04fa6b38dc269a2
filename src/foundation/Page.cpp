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
        // Hold the page until the call has run, even if it is popped before then.
        QTimer::singleShot(0, this, [self = shared_from_this()] {
            if (self->mounted()) self->didMount();
        });
    }
}
