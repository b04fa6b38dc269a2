#pragma once

#include <QObject>
#include <QString>
#include <memory>

class AppContext;

// Base of every screen controller. A page is "mounted" while it is on the navigation stack; a flow
// checks mounted() after every await before it touches its screen, opens a dialog or navigates.
// Pages are owned through shared pointers: the navigator holds one while the page is on the stack
// and every running flow holds one (keepAlive()), so a page closed mid-flow stays valid until the
// flow ends. The last owner lets go through deleteLater(), which is safe from inside a coroutine.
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
    std::shared_ptr<Page> keepAlive() { return shared_from_this(); }

signals:
    void mountedChanged();

protected:
    // Runs once, on the event loop turn after the page first reaches the stack (after its first frame).
    virtual void didMount() {}

private:
    friend class Navigator;
    void setMounted(bool mounted);

    AppContext &m_context;
    bool m_mounted = false;
    bool m_didMount = false;
};

template <typename T, typename... Args> std::shared_ptr<T> makePage(Args &&...args) {
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T *page) { page->deleteLater(); });
}
