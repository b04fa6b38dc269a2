#include "Page.h"

#include "foundation/AppContext.h"
#include "foundation/DialogService.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "foundation/StillShown.h"

#include <QTimer>

namespace {

// The launched flow: holds the page and the claim of its busy flag until the flow has ended.
QCoro::Task<> launched(std::shared_ptr<Page> page, std::optional<BusyFlag::Claim> claim,
                       std::function<QCoro::Task<>()> start) {
    std::exception_ptr escaped;
    try {
        co_await start();
    } catch (...) {
        escaped = std::current_exception();
    }
    if (escaped)
        zlog::line(QString::fromLatin1(page->metaObject()->className()) + ": Flow failed: " + errorText(escaped));
    claim.reset();
}

} // namespace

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

QCoro::Task<> Page::run(std::optional<BusyFlag::Claim> claim, std::function<QCoro::Task<>()> start) {
    return launched(shared_from_this(), std::move(claim), std::move(start));
}

QCoro::Task<> Page::done() { co_return; }

QCoro::Task<QString> Page::showDialog(DialogSpec spec) { return m_context.dialogs().show(*this, std::move(spec)); }
