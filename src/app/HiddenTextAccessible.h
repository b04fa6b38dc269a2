#pragma once

#include <functional>

class QAccessibleEvent;

// A text field that hides what it holds (a password, a token) gives screen readers, and any other
// program on the accessibility bus, the text as it draws it (dots) and never the text itself, as
// Qt's own widgets do: what a client asks of the field, and what the field announces when its text
// is set. Qt Quick 6.4 gives them the plain text both ways. Installed once per process, before the
// first view is made.
void installHiddenTextAccessibility();

// Where accessibility events go once a hidden field's text is masked in them: the platform's bridge
// to screen readers (AT-SPI, UI Automation), or, while a test sets one, the test's listener.
void setAccessibilityEventListener(std::function<void(QAccessibleEvent *)> listener);
