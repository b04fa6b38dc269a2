#pragma once

// A text field that hides what it holds (a password, a token) answers screen readers, and any other
// program that asks the accessibility interface, with the text as it draws it (dots) and never with
// the text itself, as Qt's own widgets do. Qt Quick 6.4 gives them the plain text. Installed once per
// process, before the first view is made.
void installHiddenTextAccessibility();
