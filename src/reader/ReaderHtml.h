#pragma once

#include <QString>
#include <QStringView>

// A lesson page's html made safe for Qt's rich text, which the reader shows it with: script, style,
// object, embed, iframe, form and similar elements are dropped with their content (the list the
// search's text follows too, htmlelements::kDropped), event attributes
// and links' targets are removed, and every image is replaced by its alt text (HTML-escaped), or by
// nothing (the lessons carry no local images). What remains is shown, never run or fetched.
namespace ReaderHtml {
QString forDisplay(QStringView html);
}
