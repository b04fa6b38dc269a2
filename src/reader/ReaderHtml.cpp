#include "ReaderHtml.h"

#include "data/HtmlElements.h"

#include <QLatin1StringView>
#include <QList>
#include <algorithm>
#include <initializer_list>

// One pass over the text. Every tag that stays is written again from what was read of it (its name
// in lower case, the attributes that are safe, each value in double quotes), so no quoting trick of
// the source reaches Qt's own parser.
namespace {

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isHexLetter(QChar c) { return (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
using htmlelements::isNameChar;
bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

bool oneOf(QStringView name, std::initializer_list<QLatin1StringView> names) {
    return std::any_of(names.begin(), names.end(), [name](QLatin1StringView n) { return name == n; });
}

using htmlelements::Dropped;
using htmlelements::droppedElement;

bool isRawTextDropped(QStringView name) { return droppedElement(name) == Dropped::RawText; }
bool isContainerDropped(QStringView name) { return droppedElement(name) == Dropped::Container; }
bool isVoidDropped(QStringView name) { return droppedElement(name) == Dropped::Empty; }

bool startsWithCaseless(QStringView text, qsizetype at, QLatin1StringView word) {
    return text.size() - at >= word.size() && text.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// A character reference ("&amp;", "&#233;", "&#xE9;") starts at text[at].
bool isEntityAt(QStringView text, qsizetype at) {
    qsizetype i = at + 1;
    const qsizetype end = std::min(text.size(), at + 34);
    if (i < end && text[i] == u'#') {
        ++i;
        const bool hex = i < end && (text[i] == u'x' || text[i] == u'X');
        if (hex) ++i;
        const qsizetype digits = i;
        while (i < end && (isDigit(text[i]) || (hex && isHexLetter(text[i]))))
            ++i;
        return i > digits && i < end && text[i] == u';';
    }
    const qsizetype letters = i;
    while (i < end && (isAsciiLetter(text[i]) || isDigit(text[i])))
        ++i;
    return i > letters && i < end && text[i] == u';';
}

// The text escaped for html: character references stay as written, a bare "&" becomes "&amp;".
void appendEscaped(QString &out, QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'<')
            out += QLatin1StringView("&lt;");
        else if (c == u'>')
            out += QLatin1StringView("&gt;");
        else if (c == u'"')
            out += QLatin1StringView("&quot;");
        else if (c == u'&' && !isEntityAt(text, i))
            out += QLatin1StringView("&amp;");
        else
            out += c;
    }
}

// Whether an attribute may stay. Nothing that runs (on*), nothing that fetches or leads elsewhere
// (href, src, background and their kin), and no style that could name a resource.
bool keepAttribute(QStringView name, QStringView value) {
    if (name.size() >= 2 && name.startsWith(QLatin1StringView("on"))) return false;
    if (oneOf(name, {QLatin1StringView("href"), QLatin1StringView("src"), QLatin1StringView("srcset"),
                     QLatin1StringView("background"), QLatin1StringView("action"), QLatin1StringView("formaction"),
                     QLatin1StringView("data"), QLatin1StringView("poster"), QLatin1StringView("lowsrc"),
                     QLatin1StringView("dynsrc"), QLatin1StringView("xlink:href"), QLatin1StringView("xmlns"),
                     QLatin1StringView("codebase"), QLatin1StringView("cite"), QLatin1StringView("longdesc")}))
        return false;
    if (name == QLatin1StringView("style")) {
        // CSS escapes and character references could spell "url(" in a way a plain look misses.
        return !value.contains(QLatin1StringView("url"), Qt::CaseInsensitive) &&
               !value.contains(QLatin1StringView("image"), Qt::CaseInsensitive) &&
               !value.contains(QLatin1StringView("import"), Qt::CaseInsensitive) && !value.contains(u'\\') &&
               !value.contains(u'&');
    }
    return true;
}

struct Tag {
    QString name; // lower case
    bool end = false;
    bool selfClosing = false;
    QString attributes;    // the kept ones, written again: ` name="value"` each
    QString alt;           // the alt attribute's value as written, for images
    bool complete = false; // false when the text ended inside the tag
};

// Reads a tag whose "<" is at text[at] (followed by a letter, or "/" and a letter); at becomes the
// position after its ">".
Tag readTag(QStringView text, qsizetype &at) {
    Tag tag;
    qsizetype i = at + 1;
    if (text[i] == u'/') {
        tag.end = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < text.size() && isNameChar(text[i]))
        ++i;
    tag.name = text.mid(nameStart, i - nameStart).toString().toLower();
    const bool isImage = tag.name == QLatin1StringView("img");
    while (i < text.size()) {
        while (i < text.size() && (isSpace(text[i]) || text[i] == u'/')) {
            tag.selfClosing = text[i] == u'/';
            ++i;
        }
        if (i >= text.size()) break;
        if (text[i] == u'>') {
            at = i + 1;
            tag.complete = true;
            return tag;
        }
        tag.selfClosing = false;
        const qsizetype attrStart = i;
        ++i; // a name's first character may be anything that is not a separator (even "=")
        while (i < text.size() && !isSpace(text[i]) && text[i] != u'/' && text[i] != u'>' && text[i] != u'=')
            ++i;
        const QString attrName = text.mid(attrStart, i - attrStart).toString().toLower();
        qsizetype j = i;
        while (j < text.size() && isSpace(text[j]))
            ++j;
        QStringView value;
        bool hasValue = false;
        if (j < text.size() && text[j] == u'=') {
            hasValue = true;
            ++j;
            while (j < text.size() && isSpace(text[j]))
                ++j;
            if (j < text.size() && (text[j] == u'"' || text[j] == u'\'')) {
                const QChar quote = text[j];
                const qsizetype valueStart = ++j;
                while (j < text.size() && text[j] != quote)
                    ++j;
                value = text.mid(valueStart, j - valueStart);
                if (j < text.size()) ++j;
            } else {
                const qsizetype valueStart = j;
                while (j < text.size() && !isSpace(text[j]) && text[j] != u'>')
                    ++j;
                value = text.mid(valueStart, j - valueStart);
            }
            i = j;
        }
        if (tag.end) continue;
        if (isImage) {
            if (attrName == QLatin1StringView("alt")) tag.alt = value.toString();
            continue;
        }
        const bool plainName = std::all_of(attrName.cbegin(), attrName.cend(), isNameChar);
        if (!plainName || !keepAttribute(attrName, value)) continue;
        tag.attributes += u' ';
        tag.attributes += attrName;
        if (hasValue) {
            tag.attributes += QLatin1StringView("=\"");
            appendEscaped(tag.attributes, value);
            tag.attributes += u'"';
        }
    }
    at = text.size();
    return tag;
}

// The position after the end tag of a raw-text element named name (any case), or the text's end.
qsizetype afterRawText(QStringView text, qsizetype from, QStringView name) {
    for (qsizetype i = text.indexOf(QLatin1StringView("</"), from); i >= 0;
         i = text.indexOf(QLatin1StringView("</"), i + 2)) {
        const qsizetype nameAt = i + 2;
        if (text.size() - nameAt < name.size()) break;
        if (text.mid(nameAt, name.size()).compare(name, Qt::CaseInsensitive) != 0) continue;
        const qsizetype after = nameAt + name.size();
        if (after < text.size() && isNameChar(text[after])) continue;
        const qsizetype close = text.indexOf(u'>', after);
        return close < 0 ? text.size() : close + 1;
    }
    return text.size();
}

} // namespace

QString ReaderHtml::forDisplay(QStringView html) {
    QString out;
    out.reserve(html.size() + 16);
    // Open elements that are being dropped with their content, innermost last.
    QList<QString> dropping;
    qsizetype i = 0;
    while (i < html.size()) {
        const qsizetype lt = html.indexOf(u'<', i);
        const qsizetype textEnd = lt < 0 ? html.size() : lt;
        if (dropping.isEmpty()) out += html.mid(i, textEnd - i);
        if (lt < 0) break;
        i = lt;
        const QChar next = i + 1 < html.size() ? html[i + 1] : QChar();
        if (startsWithCaseless(html, i, QLatin1StringView("<!--"))) {
            const qsizetype close = html.indexOf(QLatin1StringView("-->"), i + 4);
            i = close < 0 ? html.size() : close + 3;
            continue;
        }
        if (next == u'!' || next == u'?') {
            // A declaration, a CDATA section or a processing instruction: none is shown.
            const qsizetype close = html.indexOf(u'>', i + 2);
            i = close < 0 ? html.size() : close + 1;
            continue;
        }
        const bool isTag = isAsciiLetter(next) || (next == u'/' && i + 2 < html.size() && isAsciiLetter(html[i + 2]));
        if (!isTag) {
            if (dropping.isEmpty()) out += QLatin1StringView("&lt;");
            ++i;
            continue;
        }
        const Tag tag = readTag(html, i);
        if (!tag.complete) break; // the text ended inside a tag: nothing of it is shown
        if (tag.end) {
            if (!dropping.isEmpty()) {
                const qsizetype open = dropping.lastIndexOf(tag.name);
                if (open >= 0) dropping.resize(open);
                continue;
            }
            if (isRawTextDropped(tag.name) || isContainerDropped(tag.name) || isVoidDropped(tag.name) ||
                tag.name == QLatin1StringView("img"))
                continue;
            out += QLatin1StringView("</");
            out += tag.name;
            out += u'>';
            continue;
        }
        if (isRawTextDropped(tag.name)) {
            // Even "<script/>" opens a script in a browser: its text up to the end tag goes too.
            i = afterRawText(html, i, tag.name);
            continue;
        }
        if (isContainerDropped(tag.name)) {
            if (!tag.selfClosing) dropping.append(tag.name);
            continue;
        }
        if (!dropping.isEmpty() || isVoidDropped(tag.name)) continue;
        if (tag.name == QLatin1StringView("img")) {
            appendEscaped(out, tag.alt);
            continue;
        }
        out += u'<';
        out += tag.name;
        out += tag.attributes;
        out += tag.selfClosing ? QLatin1StringView(" />") : QLatin1StringView(">");
    }
    return out;
}
