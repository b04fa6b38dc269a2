// The baseline of the start-up bench: the least a Qt Quick program with the program's style shows,
// one Material window of the program's size holding one label, loaded as the program loads its
// window.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nimport QtQuick.Controls\n"
                    "ApplicationWindow { width: 1100; height: 760; visible: true\n"
                    "  Label { anchors.centerIn: parent; text: 'zuv1' } }");
    if (engine.rootObjects().isEmpty()) return 1;
    return app.exec();
}
