#include "HiddenTextAccessible.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuick/private/qquicktextinput_p.h>

namespace {

QQuickTextInput *hidingInput(QObject *object) {
    auto *input = qobject_cast<QQuickTextInput *>(object);
    return input && input->echoMode() != QQuickTextInput::Normal ? input : nullptr;
}

// Qt Quick's own interface of a text input, with what it says of the text taken from what the input
// shows while it hides its text. Every other way to the text (the text at an offset, the character
// count) goes through these two.
class HiddenTextInputAccessible final : public QAccessibleQuickItem {
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QString text(QAccessible::Text type) const override {
        // Read on every question: a field may show or hide its text as the user asks.
        if (type == QAccessible::Value)
            if (QQuickTextInput *input = hidingInput(object())) return input->displayText();
        return QAccessibleQuickItem::text(type);
    }

    QString text(int startOffset, int endOffset) const override {
        if (QQuickTextInput *input = hidingInput(object()))
            return input->displayText().mid(startOffset, endOffset - startOffset);
        return QAccessibleQuickItem::text(startOffset, endOffset);
    }
};

QAccessibleInterface *hiddenTextInputFactory(const QString &className, QObject *object) {
    // Qt asks the factories for each class of the object from the most derived on, so this answers
    // at QQuickTextInput, before Qt Quick's own factory answers at QQuickItem.
    if (className != QLatin1String("QQuickTextInput")) return nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    // As Qt Quick's factory: an item a view leaves out for screen readers has no interface.
    if (!item || !QQuickItemPrivate::get(item)->isAccessible) return nullptr;
    return new HiddenTextInputAccessible(item);
}

// The characters as the field draws them: one mask character each, none when it shows nothing.
QString masked(const QQuickTextInput *input, const QString &text) {
    if (input->echoMode() == QQuickTextInput::NoEcho) return {};
    return input->passwordCharacter().repeated(text.size());
}

std::function<void(QAccessibleEvent *)> &eventListener() {
    static std::function<void(QAccessibleEvent *)> listener;
    return listener;
}

// The change again on the field, its texts masked and the caret where the change left it.
template <typename Event, typename... Texts>
std::unique_ptr<QAccessibleEvent> maskedCopy(QQuickTextInput *input, const Event *event, int position,
                                             const Texts &...texts) {
    auto copy = std::make_unique<Event>(input, position, masked(input, texts)...);
    copy->setCursorPosition(event->cursorPosition());
    return copy;
}

// For a text change of a field that hides its text, a copy with mask characters in the place of the
// text; nullptr for any other event, which goes out as it is.
std::unique_ptr<QAccessibleEvent> withHiddenTextMasked(QAccessibleEvent *event) {
    QQuickTextInput *input = hidingInput(event->object());
    if (!input) return nullptr;
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
        return maskedCopy(input, inserted, inserted->changePosition(), inserted->textInserted());
    }
    case QAccessible::TextRemoved: {
        const auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
        return maskedCopy(input, removed, removed->changePosition(), removed->textRemoved());
    }
    case QAccessible::TextUpdated: {
        const auto *updated = static_cast<QAccessibleTextUpdateEvent *>(event);
        return maskedCopy(input, updated, updated->changePosition(), updated->textRemoved(), updated->textInserted());
    }
    default: return nullptr;
    }
}

// Takes the place of Qt's own delivery to the platform's screen reader bridge, which sends a text
// change's characters along with the event.
void deliverMasked(QAccessibleEvent *event) {
    const std::unique_ptr<QAccessibleEvent> copy = withHiddenTextMasked(event);
    QAccessibleEvent *out = copy ? copy.get() : event;
    if (eventListener()) return eventListener()(out);
    if (QPlatformIntegration *platform = QGuiApplicationPrivate::platformIntegration())
        if (QPlatformAccessibility *bridge = platform->accessibility()) bridge->notifyAccessibilityUpdate(out);
}

} // namespace

void installHiddenTextAccessibility() {
    QAccessible::installFactory(hiddenTextInputFactory);
    QAccessible::installUpdateHandler(deliverMasked);
}

void setAccessibilityEventListener(std::function<void(QAccessibleEvent *)> listener) {
    eventListener() = std::move(listener);
}
