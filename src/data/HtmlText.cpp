// The plain text of a lesson page: one forward scan over the html, writing into a buffer sized once.
// The text never grows longer than the html (a tag or an entity is at least as long as what it leaves),
// so the body is written in place and cut to its length at the end.
#include "HtmlText.h"

#include "HtmlElements.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Entity {
    const char *name;
    char32_t code;
};

// Named character references, sorted by name (byte order, case counts), for a binary search.
constexpr Entity kEntities[] = {
    {"AElig", 0xC6},    {"Aacute", 0xC1},   {"Acirc", 0xC2},    {"Agrave", 0xC0},   {"Alpha", 0x391},
    {"Aring", 0xC5},    {"Atilde", 0xC3},   {"Auml", 0xC4},     {"Beta", 0x392},    {"Ccedil", 0xC7},
    {"Chi", 0x3A7},     {"Dagger", 0x2021}, {"Delta", 0x394},   {"ETH", 0xD0},      {"Eacute", 0xC9},
    {"Ecirc", 0xCA},    {"Egrave", 0xC8},   {"Epsilon", 0x395}, {"Eta", 0x397},     {"Euml", 0xCB},
    {"Gamma", 0x393},   {"Iacute", 0xCD},   {"Icirc", 0xCE},    {"Igrave", 0xCC},   {"Iota", 0x399},
    {"Iuml", 0xCF},     {"Kappa", 0x39A},   {"Lambda", 0x39B},  {"Mu", 0x39C},      {"Ntilde", 0xD1},
    {"Nu", 0x39D},      {"OElig", 0x152},   {"Oacute", 0xD3},   {"Ocirc", 0xD4},    {"Ograve", 0xD2},
    {"Omega", 0x3A9},   {"Omicron", 0x39F}, {"Oslash", 0xD8},   {"Otilde", 0xD5},   {"Ouml", 0xD6},
    {"Phi", 0x3A6},     {"Pi", 0x3A0},      {"Prime", 0x2033},  {"Psi", 0x3A8},     {"Rho", 0x3A1},
    {"Scaron", 0x160},  {"Sigma", 0x3A3},   {"THORN", 0xDE},    {"Tau", 0x3A4},     {"Theta", 0x398},
    {"Uacute", 0xDA},   {"Ucirc", 0xDB},    {"Ugrave", 0xD9},   {"Upsilon", 0x3A5}, {"Uuml", 0xDC},
    {"Xi", 0x39E},      {"Yacute", 0xDD},   {"Yuml", 0x178},    {"Zeta", 0x396},    {"aacute", 0xE1},
    {"acirc", 0xE2},    {"acute", 0xB4},    {"aelig", 0xE6},    {"agrave", 0xE0},   {"alpha", 0x3B1},
    {"amp", 0x26},      {"apos", 0x27},     {"aring", 0xE5},    {"asymp", 0x2248},  {"atilde", 0xE3},
    {"auml", 0xE4},     {"bdquo", 0x201E},  {"beta", 0x3B2},    {"brvbar", 0xA6},   {"bull", 0x2022},
    {"ccedil", 0xE7},   {"cedil", 0xB8},    {"cent", 0xA2},     {"chi", 0x3C7},     {"circ", 0x2C6},
    {"copy", 0xA9},     {"curren", 0xA4},   {"dagger", 0x2020}, {"darr", 0x2193},   {"deg", 0xB0},
    {"delta", 0x3B4},   {"divide", 0xF7},   {"eacute", 0xE9},   {"ecirc", 0xEA},    {"egrave", 0xE8},
    {"emsp", 0x2003},   {"ensp", 0x2002},   {"epsilon", 0x3B5}, {"eta", 0x3B7},     {"eth", 0xF0},
    {"euml", 0xEB},     {"euro", 0x20AC},   {"frac12", 0xBD},   {"frac14", 0xBC},   {"frac34", 0xBE},
    {"gamma", 0x3B3},   {"ge", 0x2265},     {"gt", 0x3E},       {"harr", 0x2194},   {"hellip", 0x2026},
    {"iacute", 0xED},   {"icirc", 0xEE},    {"iexcl", 0xA1},    {"igrave", 0xEC},   {"infin", 0x221E},
    {"iota", 0x3B9},    {"iquest", 0xBF},   {"iuml", 0xEF},     {"kappa", 0x3BA},   {"lambda", 0x3BB},
    {"laquo", 0xAB},    {"larr", 0x2190},   {"ldquo", 0x201C},  {"le", 0x2264},     {"lrm", 0x200E},
    {"lsaquo", 0x2039}, {"lsquo", 0x2018},  {"lt", 0x3C},       {"macr", 0xAF},     {"mdash", 0x2014},
    {"micro", 0xB5},    {"middot", 0xB7},   {"minus", 0x2212},  {"mu", 0x3BC},      {"nbsp", 0xA0},
    {"ndash", 0x2013},  {"ne", 0x2260},     {"not", 0xAC},      {"ntilde", 0xF1},   {"nu", 0x3BD},
    {"oacute", 0xF3},   {"ocirc", 0xF4},    {"oelig", 0x153},   {"ograve", 0xF2},   {"omega", 0x3C9},
    {"omicron", 0x3BF}, {"ordf", 0xAA},     {"ordm", 0xBA},     {"oslash", 0xF8},   {"otilde", 0xF5},
    {"ouml", 0xF6},     {"para", 0xB6},     {"permil", 0x2030}, {"phi", 0x3C6},     {"pi", 0x3C0},
    {"plusmn", 0xB1},   {"pound", 0xA3},    {"prime", 0x2032},  {"psi", 0x3C8},     {"quot", 0x22},
    {"radic", 0x221A},  {"raquo", 0xBB},    {"rarr", 0x2192},   {"rdquo", 0x201D},  {"reg", 0xAE},
    {"rho", 0x3C1},     {"rlm", 0x200F},    {"rsaquo", 0x203A}, {"rsquo", 0x2019},  {"sbquo", 0x201A},
    {"scaron", 0x161},  {"sect", 0xA7},     {"shy", 0xAD},      {"sigma", 0x3C3},   {"sum", 0x2211},
    {"sup1", 0xB9},     {"sup2", 0xB2},     {"sup3", 0xB3},     {"szlig", 0xDF},    {"tau", 0x3C4},
    {"theta", 0x3B8},   {"thinsp", 0x2009}, {"thorn", 0xFE},    {"tilde", 0x2DC},   {"times", 0xD7},
    {"trade", 0x2122},  {"uacute", 0xFA},   {"uarr", 0x2191},   {"ucirc", 0xFB},    {"ugrave", 0xF9},
    {"uml", 0xA8},      {"upsilon", 0x3C5}, {"uuml", 0xFC},     {"xi", 0x3BE},      {"yacute", 0xFD},
    {"yen", 0xA5},      {"yuml", 0xFF},     {"zeta", 0x3B6},    {"zwj", 0x200D},    {"zwnj", 0x200C},
};
constexpr std::size_t kLongestEntityName = 8;

constexpr bool nameLess(const char *a, const char *b) {
    for (; *a && *a == *b; ++a, ++b) {
    }
    return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);
}
static_assert(std::is_sorted(std::begin(kEntities), std::end(kEntities),
                             [](const Entity &a, const Entity &b) { return nameLess(a.name, b.name); }),
              "the binary search needs the names in byte order");

// The code of a named reference, or 0. name holds ASCII letters and digits only.
char32_t namedEntity(const char *name) {
    const auto it = std::lower_bound(std::begin(kEntities), std::end(kEntities), name,
                                     [](const Entity &e, const char *n) { return std::strcmp(e.name, n) < 0; });
    return it != std::end(kEntities) && std::strcmp(it->name, name) == 0 ? it->code : 0;
}

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
// Between a tag's attributes, as the display reads them.
bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

using htmlelements::Dropped;

// White space as the text collapses it; a no-break space counts, so "a&nbsp;b" reads as two words.
bool isBlank(char16_t c) {
    return c == u' ' || c == u'\n' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v' || c == 0xA0 ||
           (c > 0x7F && QChar::isSpace(c));
}

// Elements that do not break a word: the text inside them runs on ("wo<b>rd</b>" is one word). Every
// other element (p, div, br, li, td, headings, img, ...) separates what stands on either side.
bool isInline(const char *name) {
    static const char *const kInline[] = {"a",   "abbr", "b",    "bdi",   "bdo",  "cite",   "code",   "data",
                                          "del", "dfn",  "em",   "font",  "i",    "ins",    "kbd",    "mark",
                                          "q",   "s",    "samp", "small", "span", "strike", "strong", "sub",
                                          "sup", "time", "tt",   "u",     "var",  "wbr"};
    for (const char *n : kInline)
        if (std::strcmp(n, name) == 0) return true;
    return false;
}

class Scanner {
public:
    explicit Scanner(QStringView html) : m_in(html.utf16()), m_end(html.utf16() + html.size()) {
        m_body.resize(html.size());
        m_out = reinterpret_cast<char16_t *>(m_body.data());
        m_outBegin = m_out;
    }

    PageText run() {
        while (m_in < m_end) {
            const char16_t c = *m_in;
            if (c == u'<')
                tag();
            else if (c == u'&')
                entity(m_end);
            else {
                ++m_in;
                put(c);
            }
        }
        if (m_headingDepth > 0) { // a heading the page never closes runs to its end
            m_headingDepth = 1;
            closeHeading();
        }
        m_body.truncate(m_out - m_outBegin);
        return PageText{std::move(m_heading), std::move(m_body)};
    }

private:
    void put(char16_t c) {
        if (!m_dropping.empty()) return; // inside an element dropped with its content
        if (isBlank(c)) {
            m_blank = true;
            return;
        }
        if (m_blank && m_out != m_outBegin) *m_out++ = u' ';
        m_blank = false;
        *m_out++ = c;
    }
    void putCode(char32_t code) {
        if (code > 0xFFFF) {
            // Two units for "&#x1F600;" and the like, never more than the reference's own length.
            put(QChar::highSurrogate(code));
            if (m_dropping.empty()) *m_out++ = QChar::lowSurrogate(code);
        } else {
            put(char16_t(code));
        }
    }

    bool startsWith(const char16_t *at, const char *ascii) const {
        for (; *ascii; ++ascii, ++at)
            if (at >= m_end || lower(*at) != char16_t(*ascii)) return false;
        return true;
    }

    // At '<': a comment, a declaration, a tag, or a plain '<' of the text. Tags are read as the
    // reader's display reads them (ReaderHtml), so both end a tag at the same '>' and drop the same
    // elements (htmlelements::kDropped) with the same content.
    void tag() {
        const char16_t *at = m_in + 1;
        if (startsWith(at, "!--")) {
            skipPast(at + 3, u"-->");
            return;
        }
        if (at < m_end && (*at == u'!' || *at == u'?')) { // <!DOCTYPE ...>, <![CDATA[...]]>, <?xml ...?>
            skipPast(at + 1, u">");
            return;
        }
        const bool closing = at < m_end && *at == u'/';
        if (closing) ++at;
        if (at >= m_end || !isAsciiLetter(*at)) {
            ++m_in;
            put(u'<');
            return;
        }
        char name[12];
        std::size_t length = 0;
        while (at < m_end && htmlelements::isNameChar(QChar(*at))) {
            if (length < sizeof name - 1) name[length] = char(lower(*at));
            ++length;
            ++at;
        }
        name[std::min(length, sizeof name - 1)] = '\0';
        if (length >= sizeof name) name[0] = '\0'; // no element of interest has so long a name
        const TagEnd end = skipToTagEnd(at);
        if (!end.complete) return; // the text ended inside the tag: nothing of it counts

        const Dropped dropped = htmlelements::droppedElement(std::string_view(name));
        if (dropped == Dropped::RawText) {
            if (!closing) skipRawText(name); // even "<script/>" opens one, as in a browser
            return;
        }
        if (closing && !m_dropping.empty()) {
            for (std::size_t i = m_dropping.size(); i-- > 0;)
                if (m_dropping[i] == name) {
                    m_dropping.resize(i);
                    break;
                }
            m_blank = true;
            return;
        }
        if (dropped == Dropped::Container) {
            if (!closing && !end.selfClosing) m_dropping.emplace_back(name);
            m_blank = true;
            return;
        }
        if (!m_dropping.empty()) return;
        if (name[0] == 'h' && name[1] >= '1' && name[1] <= '6' && name[2] == '\0') {
            if (!closing)
                openHeading();
            else
                closeHeading();
        }
        if (!isInline(name)) m_blank = true;
        // An image shows as its alt text in the reader, so its words are found too.
        if (!closing && std::strcmp(name, "img") == 0 && m_alt.first) {
            putText(m_alt.first, m_alt.second);
            m_blank = true;
        }
    }

    struct TagEnd {
        bool complete = false;    // false when the text ended inside the tag
        bool selfClosing = false; // "<br/>"
    };
    // Past the '>' that ends the tag, reading its attributes as the display does (a '>' inside a
    // quoted value does not end the tag). A tag the text never closes takes the rest of the text, as
    // a browser drops it.
    TagEnd skipToTagEnd(const char16_t *at) {
        bool selfClosing = false;
        m_alt = {};
        while (at < m_end) {
            while (at < m_end && (isSpace(*at) || *at == u'/')) {
                selfClosing = *at == u'/';
                ++at;
            }
            if (at >= m_end) break;
            if (*at == u'>') {
                m_in = at + 1;
                return {true, selfClosing};
            }
            selfClosing = false;
            const char16_t *const attribute = at;
            ++at; // an attribute's name; its first character may be anything that is not a separator
            while (at < m_end && !isSpace(*at) && *at != u'/' && *at != u'>' && *at != u'=')
                ++at;
            const bool isAlt = at - attribute == 3 && lower(attribute[0]) == u'a' && lower(attribute[1]) == u'l' &&
                               lower(attribute[2]) == u't';
            const char16_t *next = at;
            while (next < m_end && isSpace(*next))
                ++next;
            if (next >= m_end || *next != u'=') {
                if (isAlt) m_alt = {at, at}; // an alt without a value: no text
                continue;
            }
            ++next;
            while (next < m_end && isSpace(*next))
                ++next;
            const char16_t *valueBegin, *valueEnd;
            if (next < m_end && (*next == u'"' || *next == u'\'')) {
                const char16_t quote = *next++;
                valueBegin = next;
                while (next < m_end && *next != quote)
                    ++next;
                valueEnd = next;
                if (next < m_end) ++next;
            } else {
                valueBegin = next;
                while (next < m_end && !isSpace(*next) && *next != u'>')
                    ++next;
                valueEnd = next;
            }
            if (isAlt) m_alt = {valueBegin, valueEnd}; // the last one counts, as in the display
            at = next;
        }
        m_in = m_end;
        return {};
    }

    void skipPast(const char16_t *at, const char16_t *terminator) {
        const std::size_t n = std::char_traits<char16_t>::length(terminator);
        for (; at + n <= m_end; ++at)
            if (std::char_traits<char16_t>::compare(at, terminator, n) == 0) {
                m_in = at + n;
                return;
            }
        m_in = m_end;
    }

    // The content of a raw-text element (script, style, ...) up to its end tag, dropped with the end
    // tag: "</" and the name in any case, not followed by another name character, up to the next '>'.
    void skipRawText(const char *name) {
        const std::size_t n = std::strlen(name);
        for (const char16_t *at = m_in; at < m_end; ++at) {
            if (*at != u'<' || at + 1 >= m_end || at[1] != u'/' || !startsWith(at + 2, name)) continue;
            const char16_t *after = at + 2 + n;
            if (after < m_end && htmlelements::isNameChar(QChar(*after))) continue;
            skipPast(after, u">");
            m_blank = true;
            return;
        }
        m_in = m_end;
    }

    // The text from begin to end (an image's alt text), its references decoded; m_in is kept.
    void putText(const char16_t *begin, const char16_t *end) {
        const char16_t *const in = m_in;
        m_in = begin;
        while (m_in < end) {
            if (*m_in == u'&')
                entity(end);
            else
                put(*m_in++);
        }
        m_in = in;
    }

    // At '&': a reference that decodes, or a plain '&' of the text (the rest follows as text).
    void entity(const char16_t *end) {
        const char16_t *at = m_in + 1;
        char32_t code = 0;
        bool ok = false;
        if (at < end && *at == u'#') {
            ++at;
            const bool hex = at < end && (*at == u'x' || *at == u'X');
            if (hex) ++at;
            const char16_t *digits = at;
            char32_t value = 0;
            for (; at < end && at - digits < 8; ++at) {
                const char16_t c = *at;
                int d;
                if (isAsciiDigit(c))
                    d = c - u'0';
                else if (hex && lower(c) >= u'a' && lower(c) <= u'f')
                    d = lower(c) - u'a' + 10;
                else
                    break;
                value = value * (hex ? 16 : 10) + char32_t(d);
            }
            if (at > digits && at < end && *at == u';') {
                ok = true;
                // As a browser reads them: no character, a surrogate or beyond Unicode is the
                // replacement character.
                code =
                    value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) ? char32_t(0xFFFD) : value;
            }
        } else {
            char name[kLongestEntityName + 1];
            std::size_t length = 0;
            while (at < end && length < kLongestEntityName && (isAsciiLetter(*at) || isAsciiDigit(*at)))
                name[length++] = char(*at++);
            name[length] = '\0';
            if (length > 0 && at < end && *at == u';') {
                code = namedEntity(name);
                ok = code != 0;
            }
        }
        if (!ok) {
            ++m_in;
            put(u'&');
            return;
        }
        m_in = at + 1;
        putCode(code);
    }

    void openHeading() {
        if (m_headingDepth++ == 0) m_headingStart = m_out - m_outBegin;
    }
    void closeHeading() {
        if (m_headingDepth == 0 || --m_headingDepth > 0) return;
        QStringView text(m_outBegin + m_headingStart, m_out - m_outBegin - m_headingStart);
        text = text.trimmed();
        if (text.isEmpty()) return;
        if (!m_heading.isEmpty()) m_heading += QStringLiteral(" \u00B7 ");
        m_heading += text;
    }

    const char16_t *m_in;
    const char16_t *const m_end;
    QString m_body, m_heading;
    char16_t *m_out = nullptr;
    char16_t *m_outBegin = nullptr;
    bool m_blank = false;
    int m_headingDepth = 0;
    qsizetype m_headingStart = 0;
    // The alt attribute's value of the tag last read, when it has one.
    std::pair<const char16_t *, const char16_t *> m_alt{};
    // Open elements being dropped with their content (htmlelements::Dropped::Container), innermost last.
    std::vector<std::string> m_dropping;
};

} // namespace

PageText lessonPageText(QStringView html) { return Scanner(html).run(); }

QString lessonSearchHeading(const QString &pageHeading, std::initializer_list<QStringView> names) {
    QString heading = pageHeading;
    for (QStringView name : names) {
        name = name.trimmed();
        if (name.isEmpty() || heading.contains(name)) continue;
        if (!heading.isEmpty()) heading += QStringLiteral(" \u00B7 ");
        heading += name;
    }
    return heading;
}
