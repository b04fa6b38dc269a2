/*
 * Holds the page stack and builds pages from named routes through registered factories. Each
 * change takes the leaving pages off the stack before unmounting them, marks the new top as
 * mounted, and then emits currentPageChanged once. Handlers of a page's unmount, such as the
 * dialog service closing that page's dialogs, therefore already see the new stack.
 */
#include "Navigator.h"

#include <stdexcept>

// Registering a name again replaces its factory; routes with and without an argument live in
// separate tables.
void Navigator::registerRoute(const QString &name, PageFactory factory) { m_routes.insert(name, std::move(factory)); }

void Navigator::registerRoute(const QString &name, PageFactoryWithArgument factory) {
    m_routesWithArgument.insert(name, std::move(factory));
}

std::shared_ptr<Page> Navigator::make(const QString &route, const QString &argument) const {
    auto it = m_routesWithArgument.constFind(route);
    // A name missing from this table throws, even one registered in the other table; the stack
    // stays unchanged because make runs before any stack change.
    if (it == m_routesWithArgument.constEnd()) throw std::invalid_argument("Unknown route: " + route.toStdString());
    return (*it)(argument);
}

std::shared_ptr<Page> Navigator::make(const QString &route) const {
    auto it = m_routes.constFind(route);
    if (it == m_routes.constEnd()) throw std::invalid_argument("Unknown route: " + route.toStdString());
    return (*it)();
}

void Navigator::unmount(const std::shared_ptr<Page> &page) { page->setMounted(false); }

void Navigator::push(std::shared_ptr<Page> page) {
    // The page below is not unmounted: pushed-over pages stay mounted.
    m_stack.push_back(page);
    page->setMounted(true);
    emit currentPageChanged();
}

void Navigator::pop() {
    if (m_stack.empty()) return;
    auto page = std::move(m_stack.back());
    m_stack.pop_back();
    unmount(page);
    emit currentPageChanged();
}

void Navigator::replace(std::shared_ptr<Page> page) {
    std::shared_ptr<Page> old;
    // On an empty stack, replace acts like push.
    if (!m_stack.empty()) {
        old = std::move(m_stack.back());
        m_stack.pop_back();
    }
    m_stack.push_back(page);
    if (old) unmount(old);
    page->setMounted(true);
    emit currentPageChanged();
}

void Navigator::replaceAll(std::shared_ptr<Page> page) {
    // The old pages are unmounted from bottom to top.
    auto old = std::move(m_stack);
    m_stack.clear();
    m_stack.push_back(page);
    for (auto &p : old)
        unmount(p);
    page->setMounted(true);
    emit currentPageChanged();
}

void Navigator::pushNamed(const QString &route) { push(make(route)); }
void Navigator::pushNamed(const QString &route, const QString &argument) { push(make(route, argument)); }
void Navigator::replaceNamed(const QString &route) { replace(make(route)); }
void Navigator::replaceAllNamed(const QString &route) { replaceAll(make(route)); }

bool Navigator::back() {
    // Only back() refuses; pop() itself removes even the last page and ignores canGoBack.
    if (m_stack.size() < 2 || !m_stack.back()->canGoBack()) return false;
    pop();
    return true;
}

void Navigator::clear() {
    // Afterwards the stack is empty and currentPage() returns null.
    auto old = std::move(m_stack);
    m_stack.clear();
    for (auto &p : old)
        unmount(p);
    emit currentPageChanged();
}
