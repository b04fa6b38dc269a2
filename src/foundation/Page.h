#pragma once

#include "foundation/BusyFlag.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class AppContext;
struct DialogSpec;

// Base of every screen controller. A page is "mounted" while it is on the navigation stack; a flow
// checks mounted() after every await before it touches its screen, opens a dialog or navigates.
//
// Starting a flow. A view action starts its flow in one way, through launch():
//
//     Q_INVOKABLE void handleReset() { launch(&LoginScreen::_handleReset); }
//     Q_INVOKABLE void synchronize() { launch(_isSyncing, &LessonsSyncPage::_synchronizeLessons); }
//
// launch() keeps the page alive until the flow ends (it holds a shared pointer to it, so a page
// closed mid-flow never leaves a dangling `this`), logs anything the flow lets escape as
// "<page class>: Flow failed: <error>", and, given a BusyFlag of the page, refuses a second start
// while the flag is set and clears the flag on every exit. The flow itself is a coroutine member
// taking its arguments by value. The task launch() returns ends after all that and never throws;
// a view drops it, a test awaits it.
//
// Runners that are not pages take a StillShown handle made from the page (foundation/StillShown.h),
// never the page itself. Dialogs belong to the page that opens them (showDialog()).
//
// Ownership: pages are held through shared pointers (makePage) whose deleter calls deleteLater(), so
// the last owner may let go from inside a resumed coroutine safely: the navigator holds one while the
// page is on the stack and every launched flow holds one.
class Page : public QObject, public std::enable_shared_from_this<Page> {
    Q_OBJECT
    Q_PROPERTY(bool mounted READ mounted NOTIFY mountedChanged)
    Q_PROPERTY(QString viewName READ viewName CONSTANT)

public:
    explicit Page(AppContext &context);

    // The QML view of this page, relative to the module root (e.g. "login/LoginScreen.qml").
    virtual QString viewName() const = 0;
    // Whether the system's back navigation may pop this page.
    virtual bool canGoBack() const { return true; }

    bool mounted() const { return m_mounted; }
    AppContext &context() const { return m_context; }

    // Starts flow(args...) on this page (see above).
    template <typename P, typename... Params, typename... Args>
    QCoro::Task<> launch(QCoro::Task<> (P::*flow)(Params...), Args &&...args) {
        return run(std::nullopt, bind(flow, std::forward<Args>(args)...));
    }
    // The same, guarded by busy: nothing happens while it is set.
    template <typename P, typename... Params, typename... Args>
    QCoro::Task<> launch(BusyFlag &busy, QCoro::Task<> (P::*flow)(Params...), Args &&...args) {
        std::optional<BusyFlag::Claim> claim = busy.claim();
        if (!claim) return done();
        return run(std::move(claim), bind(flow, std::forward<Args>(args)...));
    }

    // Shows a dialog that belongs to this page and awaits its answer (DialogService::show): the id of
    // the pressed button, or empty when none was pressed, which includes "not shown" (this page was
    // not, or no longer, on the stack).
    QCoro::Task<QString> showDialog(DialogSpec spec);

signals:
    void mountedChanged();

protected:
    // Runs once, on the event loop turn after the page first reaches the stack (after its first frame).
    virtual void didMount() {}

private:
    friend class Navigator;
    void setMounted(bool mounted);

    template <typename P, typename... Params, typename... Args>
    std::function<QCoro::Task<>()> bind(QCoro::Task<> (P::*flow)(Params...), Args &&...args) {
        P *self = static_cast<P *>(this);
        return [self, flow, ... args = std::decay_t<Params>(std::forward<Args>(args))]() {
            return (self->*flow)(args...);
        };
    }
    QCoro::Task<> run(std::optional<BusyFlag::Claim> claim, std::function<QCoro::Task<>()> start);
    static QCoro::Task<> done();

    AppContext &m_context;
    bool m_mounted = false;
    bool m_didMount = false;
};

template <typename T, typename... Args> std::shared_ptr<T> makePage(Args &&...args) {
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T *page) { page->deleteLater(); });
}
