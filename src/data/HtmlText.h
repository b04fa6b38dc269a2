#pragma once

#include <QString>
#include <QStringView>
#include <initializer_list>

// The plain text of a lesson page's html, as the full-text search indexes it. Tags are removed;
// comments, and the elements the reader's display drops with their content (script, style, frames,
// forms, media, svg, ...: htmlelements::kDropped, read as the display reads them), are dropped with
// what they hold, so the search finds only words the reader shows; an image's alt text, which the
// reader shows in its place, is read as words of its own; character entities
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

// The heading the search indexes for a lesson page (where a word counts most): the page's own heading,
// then each of the row's names (chapter, sub-chapter, section, subsection) that is not empty and not
// already part of it, separated by " · ".
QString lessonSearchHeading(const QString &pageHeading, std::initializer_list<QStringView> names);
