#pragma once

#include <memory>

class QAccessibleEvent;

// A text field that hides what it holds (a password, a token) gives screen readers, and any other
// program on the accessibility bus, the text as it draws it (dots) and never the text itself, as
// Qt's own widgets do: what a client asks of the field, and what the field announces when its text
// is set. Qt Quick 6.4 gives them the plain text both ways. Installed once per process, before the
// first view is made.
void installHiddenTextAccessibility();

// The event as it may leave the program: for a text change of a field that hides its text, a copy
// that carries dots in the place of the text; nullptr for any other event, which goes out as it is.
std::unique_ptr<QAccessibleEvent> withHiddenTextMasked(QAccessibleEvent *event);
