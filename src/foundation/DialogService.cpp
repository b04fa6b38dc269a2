/*
 * Shows queued dialog requests one at a time as m_current and resumes each awaiting flow with its
 * answer. show() records the spec, lets a scripted answerer reply at once, and otherwise queues a
 * DialogRequest that is tied to its owner page's unmount and destruction, then awaits the
 * request's finished signal. finish() hands the answer to the current request and shows the next
 * one. closeFor() moves the requests of a gone page into m_closed, and resumeClosed() fires their
 * finished signals on a later event loop turn.
 */
#include "DialogService.h"

#include <QCoroSignal>
#include <QTimer>
#include <algorithm>

// One shown or queued dialog, with its owner and the signal its flow awaits.
class DialogRequest : public QObject {
    Q_OBJECT
public:
    DialogSpec spec;
    QPointer<Page> owner;
    QString answer;
    // Set before finished is emitted, so show() does not wait on a signal that already fired, as
    // when the view answers synchronously inside the currentChanged emitted for this dialog.
    bool done = false;
signals:
    void finished();
};

DialogService::~DialogService() {
    // A flow still waiting when the application goes away gets the empty answer.
    auto queue = std::move(m_queue);
    // The queue was moved out first, so this finish() finds it empty and shows nothing further;
    // the queued flows then resume with the empty answer.
    if (m_current) finish({});
    for (auto &pending : queue)
        m_closed.push_back(pending);
    resumeClosed();
}

QCoro::Task<QString> DialogService::show(StillShown owner, DialogSpec spec) {
    // An owner that is not shown gets the empty answer at once, and the spec does not enter the
    // history.
    if (!owner()) co_return QString();
    m_history.append(spec);
    // Scripted answers are recorded in the history but never become the current dialog.
    if (m_answerer) co_return m_answerer(spec);

    auto pending = std::make_shared<DialogRequest>();
    pending->spec = std::move(spec);
    pending->owner = owner.page();
    Page *page = owner.page();
    const auto closeIfGone = [this, page] {
        if (!page->mounted()) closeFor(page);
    };
    // The request is the context object of both connections, so they drop when the request is
    // destroyed.
    connect(page, &Page::mountedChanged, pending.get(), closeIfGone);
    connect(page, &QObject::destroyed, pending.get(), [this, page] { closeFor(page); });
    m_queue.push_back(pending);
    if (!m_current) showNext();
    // The coroutine frame holds pending, which keeps the request alive until its answer is read.
    if (!pending->done) co_await qCoro(pending.get(), &DialogRequest::finished);
    co_return pending->answer;
}

void DialogService::showNext() {
    if (m_queue.empty()) return;
    m_current = m_queue.front();
    ++m_serial;
    m_queue.pop_front();
    emit currentChanged();
}

void DialogService::finish(const QString &answer) {
    // m_current is cleared before finished is emitted; the check after it leaves alone any dialog
    // that a finished handler already put up.
    auto pending = std::move(m_current);
    m_current.reset();
    pending->answer = answer;
    pending->done = true;
    emit currentChanged();
    emit pending->finished();
    if (!m_current) showNext();
}

void DialogService::closeFor(const Page *owner) {
    const auto owned = [owner](const std::shared_ptr<DialogRequest> &request) {
        // A request whose owner is already null counts too, so requests of pages that were
        // destroyed are swept along.
        return request->owner == owner || request->owner.isNull();
    };
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (owned(*it)) {
            m_closed.push_back(*it);
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    if (m_current && owned(m_current)) {
        m_closed.push_back(std::move(m_current));
        m_current.reset();
        emit currentChanged();
        showNext();
    }
    // Marking the requests done now keeps a show() that has not reached its await from waiting;
    // the zero-delay timer resumes the flows outside the navigation call.
    for (auto &request : m_closed)
        request->done = true;
    if (!m_closed.empty()) QTimer::singleShot(0, this, &DialogService::resumeClosed);
}

void DialogService::resumeClosed() {
    // Requests closed while these flows run go into the fresh list, which the timer set by that
    // close will handle.
    auto closed = std::move(m_closed);
    m_closed.clear();
    for (auto &request : closed)
        emit request->finished();
}

void DialogService::answer(const QString &buttonId) {
    if (!m_current) return;
    // An id that is not one of the current dialog's buttons is ignored, and the dialog stays open.
    for (const auto &button : m_current->spec.buttons)
        if (button.id == buttonId) return finish(buttonId);
}

void DialogService::dismiss() {
    // A dialog that is not dismissible ignores taps outside and Esc.
    if (m_current && m_current->spec.dismissible) finish({});
}

QString DialogService::title() const { return m_current ? m_current->spec.title : QString(); }
QString DialogService::body() const { return m_current ? m_current->spec.body : QString(); }
QString DialogService::defaultButton() const { return m_current ? m_current->spec.defaultButton : QString(); }
bool DialogService::dismissible() const { return m_current && m_current->spec.dismissible; }
QString DialogService::variant() const { return m_current ? m_current->spec.variant : QString(); }
QVariantMap DialogService::extra() const { return m_current ? m_current->spec.extra : QVariantMap(); }

QVariantList DialogService::buttons() const {
    QVariantList list;
    if (!m_current) return list;
    for (const auto &button : m_current->spec.buttons)
        list << QVariantMap{{"id", button.id}, {"text", button.text}, {"style", button.style}};
    return list;
}

#include "DialogService.moc"
