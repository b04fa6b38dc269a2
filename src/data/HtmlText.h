#pragma once

#include <QString>
#include <QStringView>

// The plain text of a lesson page's html, as the full-text search indexes it. Tags are removed,
// the content of script and style elements (and comments) is dropped with them, character entities
// (named, decimal and hexadecimal) become their characters, and runs of white space become one blank.
// Block elements (p, div, li, br, headings, table cells, ...) separate words, so "a</p><p>b" reads
// "a b". It runs for every lesson of a download, so it is one pass over the text.
struct PageText {
    // The text of the page's h1 to h6 elements, in order, separated by " · "; empty when it has none.
    QString heading;
    // The text of the whole page, headings included.
    QString body;
    bool operator==(const PageText &) const = default;
};

PageText lessonPageText(QStringView html);
