#pragma once

#include "Page.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

// The stack of page controllers. QML shows the top page's view; tests inspect the stack.
class Navigator : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *currentPage READ currentPageObject NOTIFY currentPageChanged)
    Q_PROPERTY(int depth READ depth NOTIFY currentPageChanged)

public:
    using PageFactory = std::function<std::shared_ptr<Page>()>;
    // A screen that opens on one value (the MCQ review on a subject, the upload with its token).
    using PageFactoryWithArgument = std::function<std::shared_ptr<Page>(const QString &argument)>;

    void registerRoute(const QString &name, PageFactory factory);
    void registerRoute(const QString &name, PageFactoryWithArgument factory);
    bool hasRoute(const QString &name) const { return m_routes.contains(name) || m_routesWithArgument.contains(name); }

    void push(std::shared_ptr<Page> page);
    void pop();
    void replace(std::shared_ptr<Page> page);
    void replaceAll(std::shared_ptr<Page> page);
    void pushNamed(const QString &route);
    void pushNamed(const QString &route, const QString &argument);
    void replaceNamed(const QString &route);
    void replaceAllNamed(const QString &route);

    // The system's back action: pops the top page unless it refuses or it is the last one.
    Q_INVOKABLE bool back();

    const std::vector<std::shared_ptr<Page>> &stack() const { return m_stack; }
    Page *currentPage() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }
    QObject *currentPageObject() const { return currentPage(); }
    int depth() const { return int(m_stack.size()); }
    template <typename T> T *top() const { return dynamic_cast<T *>(currentPage()); }

    // Unmounts every page; used when the application goes away.
    void clear();

signals:
    void currentPageChanged();

private:
    std::shared_ptr<Page> make(const QString &route) const;
    std::shared_ptr<Page> make(const QString &route, const QString &argument) const;
    void unmount(const std::shared_ptr<Page> &page);

    std::vector<std::shared_ptr<Page>> m_stack;
    QHash<QString, PageFactory> m_routes;
    QHash<QString, PageFactoryWithArgument> m_routesWithArgument;
};
