#include "HiddenTextAccessible.h"

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>

namespace {

// Qt Quick's own interface of a text input, with what it says of the text taken from what the input
// shows while it hides its text. Every other way to the text (the text at an offset, the character
// count) goes through these two.
class HiddenTextInputAccessible final : public QAccessibleQuickItem {
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value && hidesText()) return shownText();
        return QAccessibleQuickItem::text(type);
    }

    QString text(int startOffset, int endOffset) const override {
        if (hidesText()) return shownText().mid(startOffset, endOffset - startOffset);
        return QAccessibleQuickItem::text(startOffset, endOffset);
    }

private:
    // Read on every question: a field may show or hide its text as the user asks.
    bool hidesText() const { return item()->property("echoMode").toInt() != 0; } // 0: TextInput.Normal
    QString shownText() const { return item()->property("displayText").toString(); }
};

QAccessibleInterface *hiddenTextInputFactory(const QString &className, QObject *object) {
    // Asked before Qt Quick's own factory, which answers for the base class QQuickItem.
    if (className != QLatin1String("QQuickTextInput")) return nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    // As Qt Quick's factory: an item a view leaves out for screen readers has no interface.
    if (!item || !QQuickItemPrivate::get(item)->isAccessible) return nullptr;
    return new HiddenTextInputAccessible(item);
}

} // namespace

void installHiddenTextAccessibility() { QAccessible::installFactory(hiddenTextInputFactory); }
