#include "Zuv1App.h"

#include "app/AppRoutes.h"
#include "app/ArcSpinnerItem.h"
#include "app/HiddenTextAccessible.h"
#include "app/LocalOnlyNetworkFactory.h"
#include "foundation/AppContext.h"
#include "foundation/DialogService.h"
#include "foundation/Logging.h"
#include "foundation/Navigator.h"
#include "foundation/ToastService.h"
#include "session/ThemeProvider.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Zuv1Plugin)

Zuv1App::Zuv1App(AppContext &context) : m_context(&context) {
    // The style, item types and accessible interfaces are fixed per process, before the first view loads.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        ArcSpinnerItem::registerType();
        installHiddenTextAccessibility();
        return true;
    }();
    Q_UNUSED(styled);
    registerAppRoutes(*m_context);
    m_engine = std::make_unique<QQmlApplicationEngine>();
    // No view reaches the network: lesson pages are read offline, and a remote image in one stays unloaded.
    refuseRemoteNetworkAccess(*m_engine);
    // Qt 6.4 places the module Zuv1 at qrc:/Zuv1.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_engine->rootContext()->setContextProperty(QStringLiteral("app"), this);
}

Zuv1App::~Zuv1App() {
    // Views go first, then the pages they show, then everything else.
    m_engine.reset();
    m_context->navigator().clear();
}

QUrl Zuv1App::mainUrl() { return QUrl(QStringLiteral("qrc:/Zuv1/ui/Main.qml")); }

bool Zuv1App::start(const QString &initialRoute) {
    m_engine->load(mainUrl());
    if (m_engine->rootObjects().isEmpty()) return false;
    if (auto *window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst())) announceFrames(window);
    m_context->navigator().pushNamed(initialRoute);
    return true;
}

void Zuv1App::announceFrames(QQuickWindow *window) {
    // The view loads synchronously when the top page changes, so the next frame synchronised after a change shows
    // it. Synchronising and swapping may run on the render thread; the line is written on this one.
    connect(&m_context->navigator(), &Navigator::currentPageChanged, this, [this] { ++m_pageChanges; });
    connect(
        window, &QQuickWindow::beforeSynchronizing, this, [this] { m_syncedPageChanges = m_pageChanges.load(); },
        Qt::DirectConnection);
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            const int shown = m_syncedPageChanges.load();
            QMetaObject::invokeMethod(
                this, [this, shown] { reportFrame(shown); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

void Zuv1App::reportFrame(int shownPageChanges) {
    if (!m_windowReady) {
        m_windowReady = true;
        zlog::line(QStringLiteral("zuv1: window ready"));
    }
    // A frame that shows an older page than the current one is not reported; the current page's own frame follows.
    if (shownPageChanges <= m_reportedPageChanges || shownPageChanges != m_pageChanges.load()) return;
    m_reportedPageChanges = shownPageChanges;
    if (Page *page = m_context->navigator().currentPage())
        zlog::line(QStringLiteral("zuv1: showing ") + page->viewName());
}

QObject *Zuv1App::navigator() const { return &m_context->navigator(); }
QObject *Zuv1App::dialogs() const { return &m_context->dialogs(); }
QObject *Zuv1App::toasts() const { return &m_context->toasts(); }
QObject *Zuv1App::theme() const { return &m_context->themeProvider(); }
