#pragma once

#include <QChar>
#include <QStringView>
#include <array>
#include <string_view>

// Which elements of a lesson page's html are dropped with what they hold. The reader's display
// (ReaderHtml::forDisplay) and the search's text (lessonPageText) both follow this one list, so the
// search never finds a word the reader does not show. Both read an element's name the same way too:
// the characters of isNameChar, compared in lower case.
namespace htmlelements {

enum class Dropped {
    Kept,
    RawText,   // its content is plain text up to its own end tag, dropped whatever it holds
    Container, // dropped with the markup it contains, nested elements of its kind included
    Empty,     // an element without content, dropped
};

inline bool isNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u':' ||
           u == u'_';
}

struct Element {
    std::string_view name;
    Dropped dropped;
};

// Scripts and styles; frames, forms, embedded objects, media and drawings, whose content a reader
// without them never shows; and the title, which rich text keeps out of the page.
inline constexpr std::array<Element, 33> kDropped = {{
    {"script", Dropped::RawText},   {"style", Dropped::RawText},      {"iframe", Dropped::RawText},
    {"textarea", Dropped::RawText}, {"noscript", Dropped::RawText},   {"xmp", Dropped::RawText},
    {"noembed", Dropped::RawText},  {"noframes", Dropped::RawText},   {"plaintext", Dropped::RawText},
    {"title", Dropped::RawText},    {"object", Dropped::Container},   {"form", Dropped::Container},
    {"button", Dropped::Container}, {"select", Dropped::Container},   {"svg", Dropped::Container},
    {"math", Dropped::Container},   {"video", Dropped::Container},    {"audio", Dropped::Container},
    {"applet", Dropped::Container}, {"frameset", Dropped::Container}, {"template", Dropped::Container},
    {"canvas", Dropped::Container}, {"picture", Dropped::Container},  {"embed", Dropped::Empty},
    {"input", Dropped::Empty},      {"link", Dropped::Empty},         {"meta", Dropped::Empty},
    {"base", Dropped::Empty},       {"source", Dropped::Empty},       {"track", Dropped::Empty},
    {"param", Dropped::Empty},      {"frame", Dropped::Empty},        {"keygen", Dropped::Empty},
}};

inline char16_t unit(QChar c) { return c.unicode(); }
inline char16_t unit(char c) { return char16_t(static_cast<unsigned char>(c)); }

// name: an element's name in lower case (QStringView or std::string_view).
template <typename Name> Dropped droppedElement(const Name &name) {
    const auto size = std::size_t(name.size());
    for (const Element &e : kDropped) {
        if (e.name.size() != size) continue;
        std::size_t i = 0;
        while (i < size && unit(e.name[i]) == unit(name[i]))
            ++i;
        if (i == size) return e.dropped;
    }
    return Dropped::Kept;
}

} // namespace htmlelements
