// The keyboard and screen-reader check shared by the view tests: walks the Tab chain of what the
// window shows from its current focus until it comes round again, and checks that
//  - every visible, enabled control on show is reached (buttons, fields, boxes, switches, delegates,
//    items that take the focus by Tab, and items that answer a tap through a MouseArea or TapHandler);
//  - each item reached shows that it has the focus: the pixels round it change, by at least a
//    one-pixel ring's worth at a contrast of 3:1 or more against how it looks unfocused, and the
//    change moves or resizes nothing;
//  - each item reached has a name for screen readers and a role;
//  - every item on show keeps its name, role and checked state when a screen reader connects late.
// Failures are recorded as test failures; the walk returns what it reached so a caller can compare
// the names of one screen across its languages.
#pragma once

#include "app/HiddenTextAccessible.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace ui {

// WCAG 2 relative luminance of an sRGB colour, and the contrast ratio of two colours.
inline double relativeLuminance(const QColor &colour) {
    auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}
inline double contrastRatio(const QColor &a, const QColor &b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A readable path of an item: its objectName, else its type, with the named ancestors above it.
inline QString itemPath(const QQuickItem *item) {
    QStringList parts;
    for (const QQuickItem *it = item; it && parts.size() < 4; it = it->parentItem()) {
        if (!it->objectName().isEmpty())
            parts.prepend(it->objectName());
        else if (it == item)
            parts.prepend(QString::fromLatin1(it->metaObject()->className()).section('_', 0, 0));
    }
    return parts.join('/');
}

inline QString accessibleName(QQuickItem *item) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    return iface ? iface->text(QAccessible::Name) : QString();
}
inline QAccessible::Role accessibleRole(QQuickItem *item) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    return iface ? iface->role() : QAccessible::NoRole;
}

// Shown to the user: visible, not transparent, with a size, and at least partly inside the window
// or inside a scrolling area that Tab moves.
inline bool onShow(const QQuickItem *item) {
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0) return false;
    for (const QQuickItem *it = item; it; it = it->parentItem())
        if (it->opacity() <= 0.01) return false;
    return true;
}

// Whether anything listens to the signal (a QML handler such as onClicked counts).
inline bool signalConnected(const QObject *object, const char *signature) {
    struct Peek : QObject {
        using QObject::isSignalConnected;
    };
    constexpr auto connected = &Peek::isSignalConnected; // a member of QObject, no cast needed
    const int index = object->metaObject()->indexOfSignal(signature);
    return index >= 0 && (object->*connected)(object->metaObject()->method(index));
}

// Whether the item is something a person operates: a control, a focusable item, or an item that
// answers taps.
inline bool isControl(QQuickItem *item) {
    if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox") || item->inherits("QQuickSlider") ||
        item->inherits("QQuickSpinBox"))
        return true;
    if ((item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) && !item->property("readOnly").toBool())
        return true;
    if (item->activeFocusOnTab()) return true;
    if (item->inherits("QQuickMouseArea"))
        return signalConnected(item, "clicked(QQuickMouseEvent*)") ||
               signalConnected(item, "pressed(QQuickMouseEvent*)") ||
               signalConnected(item, "released(QQuickMouseEvent*)");
    for (QObject *child : item->children())
        if (child->inherits("QQuickTapHandler") && child->property("enabled").toBool() &&
            (signalConnected(child, "tapped(QEventPoint,Qt::MouseButton)") ||
             signalConnected(child, "singleTapped(QEventPoint,Qt::MouseButton)")))
            return true;
    return false;
}

// The visible, enabled controls under root (not looking inside a control: its parts are its own).
inline void collectControls(QQuickItem *root, QList<QQuickItem *> &found) {
    if (!root || !root->isEnabled() || !onShow(root)) return;
    if (isControl(root)) {
        found << root;
        if (!root->inherits("QQuickMouseArea")) return;
    }
    for (QQuickItem *child : root->childItems())
        collectControls(child, found);
}

struct TabStop {
    QPointer<QQuickItem> item; // a list may let go of a delegate the walk passed
    QString path;
    QString name;
};

struct WalkOptions {
    // Controls on show that Tab need not reach, by objectName, each with its reason in the caller.
    QStringList unreached;
    // The largest number of Tab presses before the walk gives up on coming round.
    int limit = 120;
};

namespace detail {

// A frame of the window once nothing moves any more (transitions of a focus ring end).
inline QImage settledFrame(QQuickWindow *window) {
    QImage last = window->grabWindow();
    for (int i = 0; i < 40; ++i) {
        QTest::qWait(25);
        QImage next = window->grabWindow();
        if (next == last) return next;
        last = next;
    }
    return last;
}

// The scene rectangle of every visible text, image and control under root, to see that showing the
// focus moves none of them (the focus indicator itself, a ring or a line, may change as it likes).
inline void geometry(QQuickItem *root, QHash<QQuickItem *, QRectF> &rects) {
    if (!root || !root->isVisible()) return;
    if (root->inherits("QQuickText") || root->inherits("QQuickTextInput") || root->inherits("QQuickTextEdit") ||
        root->inherits("QQuickImageBase") || root->inherits("QQuickControl") || root->activeFocusOnTab())
        if (const QRectF rect = root->mapRectToScene(QRectF(0, 0, root->width(), root->height()));
            root->window() && rect.intersects(QRectF(QPointF(), root->window()->size())))
            rects.insert(root, rect); // on show: a list may still place rows out of sight
    for (QQuickItem *child : root->childItems())
        geometry(child, rects);
}

// Pixels of the item's area, with a margin for rings drawn round it, that differ between the two
// frames by a contrast of at least 3:1.
inline int strongChanges(const QImage &focused, const QImage &unfocused, const QRect &area) {
    int count = 0;
    const QRect clipped = area.intersected(focused.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QRgb a = focused.pixel(x, y), b = unfocused.pixel(x, y);
            if (a != b && contrastRatio(QColor(a), QColor(b)) >= 3.0) ++count;
        }
    return count;
}

} // namespace detail

// Screen readers ask the controls for their names and roles only while accessibility is active, as
// it is while one runs; a test turns it on before the window is made.
inline void activateAccessibility() { QAccessible::setActive(true); }

// What a screen reader hears of an item: its name, its role and the states a control keeps itself.
struct Heard {
    QString name;
    QAccessible::Role role = QAccessible::NoRole;
    bool checkable = false;
    bool checked = false;
};
inline Heard heard(QQuickItem *item) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    if (!iface) return {};
    const QAccessible::State state = iface->state();
    return {iface->text(QAccessible::Name), iface->role(), bool(state.checkable), bool(state.checked)};
}
inline QString describe(const Heard &h) {
    return QStringLiteral("\"%1\", role %2%3")
        .arg(h.name)
        .arg(int(h.role))
        .arg(h.checkable ? (h.checked ? QStringLiteral(", checked") : QStringLiteral(", not checked")) : QString());
}

// A screen reader usually turns accessibility on when it first asks the window, after the controls
// on show were made; each control then sets its type's own role and states again. Turns accessibility
// off and on as such a reader does and checks that every item on show under root says the same as
// before.
inline void expectSameForALateScreenReader(QQuickItem *root) {
    QList<QPair<QPointer<QQuickItem>, Heard>> before;
    std::function<void(QQuickItem *)> record = [&](QQuickItem *item) {
        if (!onShow(item)) return;
        before << qMakePair(QPointer<QQuickItem>(item), heard(item));
        for (QQuickItem *child : item->childItems())
            record(child);
    };
    record(root);
    QAccessible::setActive(false);
    QAccessible::setActive(true);
    for (const auto &[item, was] : before) {
        if (!item) continue;
        // A control without a role, a name or a check state of its own may get its type's ones: the
        // reader hears more, not less.
        const Heard now = heard(item);
        if ((was.role != QAccessible::NoRole && now.role != was.role) ||
            (!was.name.isEmpty() && now.name != was.name) ||
            (was.checkable && (!now.checkable || now.checked != was.checked)))
            ADD_FAILURE() << itemPath(item).toStdString() << " says " << describe(was).toStdString() << " but "
                          << describe(now).toStdString() << " to a screen reader that connects late";
    }
}

// What a field that hides its text announces when the program sets its text (a form emptied after
// use): the events the program sends on carry one mask character per character, at the same places
// and with the caret where the change left it. A field that shows its text announces it as it is.
inline void expectTextChangesAnnouncedMasked(QQuickItem *field, const QString &secret) {
    const QString path = itemPath(field);
    const QString dots = field->property("passwordCharacter").toString().repeated(secret.size());
    struct Sent {
        QAccessible::Event type;
        int position, cursor;
        QStringList texts;
    };
    auto sent = [](QAccessibleEvent *event) -> Sent {
        const auto *cursor = static_cast<QAccessibleTextCursorEvent *>(event);
        switch (event->type()) {
        case QAccessible::TextInserted: {
            auto *e = static_cast<QAccessibleTextInsertEvent *>(event);
            return {e->type(), e->changePosition(), cursor->cursorPosition(), {e->textInserted()}};
        }
        case QAccessible::TextRemoved: {
            auto *e = static_cast<QAccessibleTextRemoveEvent *>(event);
            return {e->type(), e->changePosition(), cursor->cursorPosition(), {e->textRemoved()}};
        }
        default: {
            auto *e = static_cast<QAccessibleTextUpdateEvent *>(event);
            return {e->type(), e->changePosition(), cursor->cursorPosition(), {e->textRemoved(), e->textInserted()}};
        }
        }
    };
    // Qt hands events to the installed handler only while a screen reader is connected, which an
    // offscreen test cannot be: the handler gets them straight.
    const QAccessible::UpdateHandler handler = QAccessible::installUpdateHandler(nullptr);
    QAccessible::installUpdateHandler(handler);
    ASSERT_NE(handler, nullptr) << "accessibility events leave the program unmasked";
    QList<Sent> delivered;
    setAccessibilityEventListener([&](QAccessibleEvent *event) {
        if (event->object() == field) delivered << sent(event);
    });
    QAccessibleTextUpdateEvent update(field, 0, secret, secret);
    QAccessibleTextInsertEvent insert(field, 2, secret);
    QAccessibleTextRemoveEvent remove(field, 2, secret);
    remove.setCursorPosition(5);
    const QList<QAccessibleEvent *> events = {&update, &insert, &remove};
    for (QAccessibleEvent *event : events)
        handler(event);
    // Shown as it is.
    const QVariant echo = field->property("echoMode");
    field->setProperty("echoMode", 0); // TextInput.Normal
    handler(&insert);
    field->setProperty("echoMode", echo);
    setAccessibilityEventListener({});

    ASSERT_EQ(delivered.size(), events.size() + 1) << path.toStdString() << ": every event goes on";
    for (int i = 0; i < events.size(); ++i) {
        const Sent original = sent(events[i]), out = delivered[i];
        EXPECT_EQ(out.type, original.type);
        EXPECT_EQ(out.position, original.position) << "the change's place";
        EXPECT_EQ(out.cursor, original.cursor) << "the caret";
        for (const QString &text : out.texts)
            EXPECT_EQ(text, dots) << path.toStdString() << " announces its hidden text as \"" << text.toStdString()
                                  << "\"";
    }
    EXPECT_EQ(delivered.last().texts, QStringList{secret}) << path.toStdString() << " while it shows its text";
}

// A field that hides its text (a password, a token) gives a screen reader, and any other program that
// asks, the dots it draws and never the text, whether the reader connected before the field was made
// or after. Puts a secret in each such field on show under root, asks for it every way a client can
// and puts the field's text back.
inline void expectHiddenTextStaysHidden(QQuickItem *root) {
    const QString secret = QStringLiteral("Geheim-7319");
    QList<QQuickItem *> fields;
    std::function<void(QQuickItem *)> find = [&](QQuickItem *item) {
        if (!onShow(item)) return;
        if (item->inherits("QQuickTextInput") && item->property("echoMode").toInt() != 0) fields << item; // 0: Normal
        for (QQuickItem *child : item->childItems())
            find(child);
    };
    find(root);
    for (QQuickItem *field : fields) {
        const QString path = itemPath(field);
        const QVariant text = field->property("text");
        field->setProperty("text", secret);
        for (const bool late : {false, true}) {
            SCOPED_TRACE(late ? "a screen reader that connects late" : "a screen reader that was on");
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(field);
            ASSERT_NE(iface, nullptr) << path.toStdString();
            EXPECT_TRUE(iface->state().passwordEdit) << path.toStdString();
            EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty()) << path.toStdString();
            EXPECT_EQ(iface->text(QAccessible::Value), field->property("displayText").toString()) << path.toStdString();
            QStringList said = {iface->text(QAccessible::Name), iface->text(QAccessible::Description),
                                iface->text(QAccessible::Value)};
            if (QAccessibleTextInterface *textIface = iface->textInterface()) {
                int start = 0, end = 0;
                said << textIface->text(0, textIface->characterCount())
                     << textIface->textAtOffset(0, QAccessible::LineBoundary, &start, &end)
                     << textIface->textAtOffset(0, QAccessible::CharBoundary, &start, &end);
            }
            for (const QString &text : said)
                EXPECT_FALSE(text.contains(QLatin1String("Geheim")) || text.contains(QLatin1String("7319")))
                    << path.toStdString() << " gives its hidden text to accessibility clients: \"" << text.toStdString()
                    << "\"";
            if (!late) {
                QAccessible::setActive(false);
                QAccessible::setActive(true);
            }
        }
        expectTextChangesAnnouncedMasked(field, secret);
        field->setProperty("text", text);
    }
}

// Whether the item shows its focus: compares the window with the item focused, as Tab left it, and
// with the focus moved off it, nothing else changed; then gives it the focus back.
inline void expectVisibleFocus(QQuickWindow *window, QQuickItem *item, QQuickItem *root, const QString &path,
                               QQuickItem *sink) {
    QGuiApplication::styleHints()->setCursorFlashTime(0); // a text cursor that does not blink
    const QImage focused = detail::settledFrame(window);
    QHash<QQuickItem *, QRectF> focusedGeometry;
    detail::geometry(root, focusedGeometry);
    const QRectF itemRect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));

    // Off the item onto an item of the window's own that draws nothing.
    sink->forceActiveFocus(Qt::OtherFocusReason);
    const QImage unfocused = detail::settledFrame(window);
    QHash<QQuickItem *, QRectF> unfocusedGeometry;
    detail::geometry(root, unfocusedGeometry);

    // Back, as Tab gives it (a list that puts the focus on its current row is passed by Tab).
    item->forceActiveFocus(Qt::TabFocusReason);
    for (int i = 0; i < 60 && window->activeFocusItem() != item; ++i)
        QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_EQ(window->activeFocusItem(), item) << path.toStdString() << " cannot get the focus back";

    const qreal dpr = focused.devicePixelRatio();
    const QRect area =
        QRectF(itemRect.topLeft() * dpr, itemRect.size() * dpr).toAlignedRect().adjusted(-16, -16, 16, 16);
    const int changed = detail::strongChanges(focused, unfocused, area);
    // A ring one pixel wide round the item.
    const int wanted = int(2 * (itemRect.width() + itemRect.height()) * dpr);
    EXPECT_GE(changed, wanted) << path.toStdString() << ": the focus shows too faintly (" << changed
                               << " pixels change by 3:1 or more, a one-pixel ring has " << wanted << ")";
    // Items shown in both states stay where they are (a ring that shows or hides moves nothing).
    for (auto it = focusedGeometry.cbegin(); it != focusedGeometry.cend(); ++it)
        if (unfocusedGeometry.contains(it.key()) && unfocusedGeometry.value(it.key()) != it.value()) {
            ADD_FAILURE() << path.toStdString() << ": showing the focus moves or resizes "
                          << itemPath(it.key()).toStdString();
            break;
        }
}

// Walks the Tab chain from the window's focus (the screen's first focus) round to it again, checking
// each stop, then checks that every control on show under root was reached. root: the screen's
// view, or the open dialog's content.
inline QList<TabStop> walkTabChain(QQuickWindow *window, QQuickItem *root, const WalkOptions &options = {}) {
    QList<TabStop> stops;
    QList<QQuickItem *> controls;
    collectControls(root, controls);
    auto isStop = [&](QQuickItem *it) {
        return it && (controls.contains(it) || (root->isAncestorOf(it) && isControl(it)));
    };
    detail::settledFrame(window); // the screen laid out and still
    // The stops are checked below as a screen reader that connected late hears them.
    expectSameForALateScreenReader(root);
    expectHiddenTextStaysHidden(root);
    // The first stop as Tab reaches it (the screen may have put the focus there another way, or on an
    // item that only holds its keys, which Tab passes).
    QTest::keyClick(window, Qt::Key_Tab);
    for (int i = 0; i < 2 && !isStop(window->activeFocusItem()); ++i)
        QTest::keyClick(window, Qt::Key_Tab);
    QTest::keyClick(window, Qt::Key_Backtab);
    if (!isStop(window->activeFocusItem())) QTest::keyClick(window, Qt::Key_Tab);
    // Takes the focus off a stop to see how it looks without it.
    QQuickItem sink;
    sink.setParentItem(window->contentItem());
    // A lone control keeps the focus it had through Tab; given again as Tab gives it.
    if (QQuickItem *at = window->activeFocusItem(); isStop(at)) {
        sink.forceActiveFocus(Qt::OtherFocusReason);
        at->forceActiveFocus(Qt::TabFocusReason);
    }
    QQuickItem *first = window->activeFocusItem();
    if (!isStop(first)) {
        if (!controls.isEmpty())
            ADD_FAILURE() << "Tab reaches none of the controls on show, only "
                          << (first ? itemPath(first).toStdString() : "nothing");
        return stops;
    }
    for (QQuickItem *at = first;;) {
        const QString path = itemPath(at);
        stops << TabStop{at, path, accessibleName(at)};
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(stops.back().name.trimmed().isEmpty()) << path.toStdString() << " has no name for screen readers";
        const QAccessible::Role role = accessibleRole(at);
        EXPECT_TRUE(role != QAccessible::NoRole && role != QAccessible::Client && role != QAccessible::Pane)
            << path.toStdString() << " has no role that says what it is (role " << int(role) << ")";
        expectVisibleFocus(window, at, root, path, &sink);

        QTest::keyClick(window, Qt::Key_Tab);
        // An item that only holds the screen's keys, between the last control and the first.
        if (!isStop(window->activeFocusItem()) && root->isAncestorOf(window->activeFocusItem()))
            QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem *next = window->activeFocusItem();
        if (std::any_of(stops.begin(), stops.end(), [&](const TabStop &stop) { return stop.item == next; })) {
            EXPECT_EQ(next, first) << "Tab comes round to " << itemPath(next).toStdString()
                                   << ", not to the first stop";
            break;
        }
        if (!isStop(next)) {
            ADD_FAILURE() << "Tab goes from " << path.toStdString() << " to "
                          << (next ? itemPath(next).toStdString() : "nothing") << ", not a control of the screen";
            break;
        }
        if (stops.size() >= options.limit) {
            ADD_FAILURE() << "the Tab chain never comes round";
            break;
        }
        at = next;
    }

    collectControls(root, controls = {});
    for (QQuickItem *control : controls) {
        const bool reached = std::any_of(stops.begin(), stops.end(), [&](const TabStop &stop) {
            return stop.item &&
                   (stop.item == control || control->isAncestorOf(stop.item) || stop.item->isAncestorOf(control));
        });
        if (!reached && !options.unreached.contains(control->objectName()))
            ADD_FAILURE() << itemPath(control).toStdString() << " is on show but Tab never reaches it";
    }
    return stops;
}

} // namespace ui
