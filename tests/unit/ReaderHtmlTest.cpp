// The lesson html as the reader shows it: what may run, fetch or lead elsewhere is gone, the
// lesson's own text and formatting stay. Each case gives the input and the exact output.
#include "reader/ReaderHtml.h"
#include "data/HtmlText.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A label for SCOPED_TRACE, the input html, and the exact output expected from forDisplay.
struct Case {
    const char *name;
    const char *html;
    const char *shown;
};

// The output quotes every attribute with double quotes and lowercases tag and attribute names,
// writes "<br/>" as "<br />", and escapes a stray "<" in text while leaving ">" alone. An unclosed
// dropped element removes everything after it. A self-closed script still starts a block that runs
// to "</script>", and "</scripts>" does not end one. Nested svg is counted, so the text between
// the two closing tags goes too. A style that names url(), even through CSS escapes or character
// references, loses the whole style attribute.
const Case kCases[] = {
    // What a lesson carries stays as it is.
    {"lesson markup", "<h2>Wiskunde</h2><h3>Breuke</h3><p>Een <b>half</b> &amp; &eacute;&#233;n<br/>kwart</p>",
     "<h2>Wiskunde</h2><h3>Breuke</h3><p>Een <b>half</b> &amp; &eacute;&#233;n<br />kwart</p>"},
    {"table with layout attributes",
     "<table border=1 cellpadding='2'><tr><td colspan=2 align=center>x</td></tr></table>",
     "<table border=\"1\" cellpadding=\"2\"><tr><td colspan=\"2\" align=\"center\">x</td></tr></table>"},
    {"plain style kept", "<p style=\"color: red; font-weight: bold\">a</p>",
     "<p style=\"color: red; font-weight: bold\">a</p>"},
    {"stray less-than in text", "3 < 4 and 5 > 2", "3 &lt; 4 and 5 > 2"},
    {"empty", "", ""},

    // Dropped with their content.
    {"script", "a<script>alert('<p>x</p>')</script>b", "ab"},
    {"uppercase script", "a<SCRIPT type=text/javascript>x()</ScRiPt >b", "ab"},
    {"unclosed script drops the rest", "<p>a</p><script>document.write('<p>b</p>')", "<p>a</p>"},
    {"self-closed script still opens one", "a<script src=x.js />b</script>c", "ac"},
    {"script end inside a longer name", "a<script>x</scripts>y</script>b", "ab"},
    {"style", "<style>p { background: url(http://x/y.png) }</style><p>a</p>", "<p>a</p>"},
    {"iframe", "a<iframe src=\"http://x\">fallback</iframe>b", "ab"},
    {"noscript and textarea", "<noscript><img src=x></noscript><textarea>t</textarea>c", "c"},
    {"form and its controls", "a<form action=\"http://x\"><p>in</p><input name=q><button>go</button></form>b", "ab"},
    {"nested svg", "a<svg><svg><a href=x>in</a></svg>more</svg>b", "ab"},
    {"object with an embed", "a<object data=x.swf><embed src=x.swf>alt</object>b", "ab"},
    {"video and audio", "a<video src=v.mp4><source src=v.webm>no video</video><audio controls>no audio</audio>b", "ab"},
    {"math", "a<math><mi>x</mi></math>b", "ab"},
    {"unclosed object drops the rest", "a<object>b<p>c</p>", "a"},
    {"unclosed form drops the rest", "<div>a<form><select><option>o</div>b", "<div>a"},

    // Dropped alone.
    {"head elements",
     "<head><meta http-equiv=refresh content=\"0;url=http://x\"><link rel=stylesheet href=s.css>"
     "<base href=http://x/></head><p>a</p>",
     "<head></head><p>a</p>"},
    {"comments", "a<!-- <script>x()</script> -->b<!-- unclosed", "ab"},
    {"doctype and processing instruction", "<!DOCTYPE html><?xml version=\"1.0\"?><p>a</p>", "<p>a</p>"},
    {"cdata", "a<![CDATA[x]]>b", "ab"},

    // Attributes.
    {"event attributes", "<p onclick=\"x()\" ONMOUSEOVER='y()' class=k>a</p>", "<p class=\"k\">a</p>"},
    {"link keeps its text, loses its target", "<a href=\"http://example.org/\" title=t>read</a>",
     "<a title=\"t\">read</a>"},
    {"script link", "<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
    {"greater-than inside quotes", "<p title=\"a>b\" onclick='c>d'>text</p>", "<p title=\"a&gt;b\">text</p>"},
    {"quote inside the other quotes", "<p title='say \"hi\"'>x</p>", "<p title=\"say &quot;hi&quot;\">x</p>"},
    {"style naming a resource", "<p style=\"background-image: URL(http://x/y.png)\">a</p>", "<p>a</p>"},
    {"style with escapes", "<p style=\"background: u\\72l(http://x)\">a</p>", "<p>a</p>"},
    {"style with a character reference", "<p style=\"background: u&#114;l(http://x)\">a</p>", "<p>a</p>"},
    {"background attribute", "<table background=\"http://x/bg.png\"><tr><td background=y.png>a</td></tr></table>",
     "<table><tr><td>a</td></tr></table>"},
    {"attribute without a value", "<td nowrap>a</td>", "<td nowrap>a</td>"},
    {"attribute name with odd characters", "<p a\"b=1 c=2>x</p>", "<p c=\"2\">x</p>"},
    {"uppercase tags and attributes", "<P ALIGN=RIGHT>a</P>", "<p align=\"RIGHT\">a</p>"},
    {"text ends inside a tag", "<p>a</p><p class=\"x", "<p>a</p>"},

    // Images are never fetched: their alt text or nothing.
    {"remote image with alt text", "a<img src=\"http://x/y.png\" alt=\"A map\">b", "aA mapb"},
    {"remote image without alt text", "a<IMG SRC=\"https://x/y.png\" width=10/>b", "ab"},
    {"alt text is escaped", "<img src=x alt='<b>bold</b> & more &amp; less'>",
     "&lt;b&gt;bold&lt;/b&gt; &amp; more &amp; less"},
    {"image end tag", "a<img alt=x></img>b", "axb"},
};

// Comparing as std::string makes a failure print both strings, and the trace names the case.
TEST(ReaderHtmlTest, ShowsWhatIsSafeAndDropsTheRest) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReaderHtml::forDisplay(QString::fromUtf8(c.html)).toStdString(), std::string(c.shown));
    }
}

// The search indexes a page's own html (lessonPageText): it must find the words the reader shows
// and no other. Both read the same characters: what the display keeps, read again as the search
// reads it, has the same text (white space aside: blocks and images separate words in the search).
TEST(ReaderHtmlTest, TheSearchReadsTheWordsTheReaderShows) {
    // Removes all white space, because the search separates blocks and images with spaces where
    // the display has none.
    const auto squeezed = [](const QString &text) {
        QString out;
        for (const QChar c : text)
            if (!c.isSpace()) out += c;
        return out;
    };
    // Element kinds that kCases lacks: frames, applets, nested forms, svg holding style, xmp and
    // plaintext, and malformed attribute names.
    const char *const extra[] = {
        "<h2>Titel</h2><noframes>n</noframes><frameset><frame src=x>f</frameset><p>a&nbsp;b</p>",
        "<p>x<applet code=a>y</applet>z<keygen>w<param name=p>v</p>",
        "<div>a<form><p>b<form>c</form>d</p></form>e</div><svg><style>s</style></svg>f",
        "<p title=\"a>b\">c</p><p a'b>d</p><p =e>f</p><p x=\"y\"/>g",
        "<title>t</title><xmp><b>x</b></xmp><plaintext>rest",
    };
    QStringList pages;
    for (const Case &c : kCases)
        pages << QString::fromUtf8(c.html);
    for (const char *html : extra)
        pages << QString::fromUtf8(html);
    // The text the search takes from the raw html must equal the text it takes from the html as
    // shown. So the search neither finds words the reader dropped nor misses words it shows.
    for (const QString &html : pages) {
        SCOPED_TRACE(html.toStdString());
        const QString shown = ReaderHtml::forDisplay(html);
        EXPECT_EQ(squeezed(lessonPageText(html).body).toStdString(), squeezed(lessonPageText(shown).body).toStdString())
            << "shown: " << shown.toStdString();
    }
}

// Characters beyond Latin-1, including an emoji that QString stores as a surrogate pair, pass
// through unchanged rather than as character references.
TEST(ReaderHtmlTest, KeepsTextOutsideLatin1) {
    const QString html = QString::fromUtf8("<p>Ek lê in die sôn — 😀</p>");
    EXPECT_EQ(ReaderHtml::forDisplay(html), html);
}

} // namespace
