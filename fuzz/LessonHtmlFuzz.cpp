// The lesson html readers: the search's plain text and heading of a page, and the reader's display
// form of it. The display form must hold no image element: Qt's rich text would load its source.

#include "FuzzSupport.h"

#include "data/HtmlText.h"
#include "reader/ReaderHtml.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzing::quietApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A page's html arrives in the lesson's JSON as text; any bytes may reach here once decoded.
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const PageText text = lessonPageText(html);
    (void)lessonSearchHeading(text.heading, {QStringView(text.body).left(40), u"", QStringView(text.heading)});

    const QString shown = ReaderHtml::forDisplay(html);
    for (qsizetype at = shown.indexOf(QLatin1String("<img"), 0, Qt::CaseInsensitive); at >= 0;
         at = shown.indexOf(QLatin1String("<img"), at + 1, Qt::CaseInsensitive)) {
        const QChar next = at + 4 < shown.size() ? shown[at + 4] : QChar(u'>');
        if (next.isLetterOrNumber() || next == u'-' || next == u'_' || next == u':' || next == u'.') continue;
        std::fprintf(stderr, "lesson_html: an image element reached the display\n");
        std::abort();
    }
    // What the display keeps reads again as a page.
    (void)lessonPageText(shown);
    return 0;
}
