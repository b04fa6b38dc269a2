#include "Zuv1App.h"

#include "foundation/AppContext.h"
#include "foundation/DialogService.h"
#include "foundation/Navigator.h"
#include "foundation/ToastService.h"
#include "session/ThemeProvider.h"
#include "startup/AppRoutes.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Zuv1Plugin)

Zuv1App::Zuv1App(AppContext &context) : m_context(&context) {
    // The style is fixed per process, before the first view loads.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return true;
    }();
    Q_UNUSED(styled);
    registerAppRoutes(*m_context);
    m_engine = std::make_unique<QQmlApplicationEngine>();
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
    m_context->navigator().pushNamed(initialRoute);
    return true;
}

QObject *Zuv1App::navigator() const { return &m_context->navigator(); }
QObject *Zuv1App::dialogs() const { return &m_context->dialogs(); }
QObject *Zuv1App::toasts() const { return &m_context->toasts(); }
QObject *Zuv1App::theme() const { return &m_context->themeProvider(); }
