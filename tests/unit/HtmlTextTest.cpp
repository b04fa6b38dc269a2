// The plain text of a lesson page's html, as the search indexes it.
#include "data/HtmlText.h"

#include <gtest/gtest.h>

namespace {

// One page to read: its html, the plain body text lessonPageText must give, and the heading line
// it must give; what names the case in a failure message.
struct Case {
    const char *what;
    QString html;
    QString body;
    // Left empty by default, so a case without headings gives only three values and expects no
    // heading text at all.
    QString heading = {};
};

// The cases set the rules. Tags are removed, block elements part words while inline ones join
// them, and white space collapses and is trimmed. Script, style, frames, forms, svg, math, media,
// the title and similar elements are dropped with their content, and an unclosed one drops the
// rest of the page. Entities are decoded after tags are found, so a decoded '<' stays text. A
// malformed entity stays as written, and a reference out of range becomes U+FFFD. Heading texts
// are joined with " · ", and an empty heading adds nothing.
TEST(HtmlText, PlainTextAndHeadingsOfAPage) {
    const Case cases[] = {
        {"empty", "", ""},
        {"plain text stays", "just words", "just words"},
        {"tags removed, blocks separate words", "<p>een</p><p>twee</p><div>drie<br>vier</div>", "een twee drie vier"},
        {"inline elements join", "<p>wo<b>o</b>rd <i>and</i> <span class=\"x\">more</span></p>", "woord and more"},
        {"nested tags", "<ul><li><p><em><strong>a</strong></em></p></li><li>b</li></ul>", "a b"},
        {"white space collapsed and trimmed", "  <p>\n a \t\r\n b  </p>\n\n", "a b"},
        {"script and style dropped with their content",
         "<p>voor</p><script type=\"text/javascript\">var x = '<p>nie</p>'; if (a < b) {}</script>"
         "<STYLE>p { color: red }</STYLE><p>na</p>",
         "voor na"},
        {"a script end tag needs its own name", "<script>a</scripts>b</script >c", "c"},
        {"an unclosed script drops the rest", "a<script>b c", "a"},
        {"comments dropped", "a<!-- <p>nie</p> -->b <!-- open to the end", "ab"},
        {"doctype dropped", "<!DOCTYPE html><html><body>x</body></html>", "x"},
        {"attribute holding '>'", "<p title=\"a > b\" data-x='c>d'>text</p>", "text"},
        {"a tag never closed drops the rest", "text <p class=\"x", "text"},
        {"a lone '<' is text", "3 < 4 and 5 <= 6 <", "3 < 4 and 5 <= 6 <"},
        {"common entities", "&amp; &lt;b&gt; &quot;q&quot; &apos;s&apos;", "& <b> \"q\" 's'"},
        {"no-break space separates", "a&nbsp;b&nbsp;&nbsp;c", "a b c"},
        {"punctuation entities", "a&middot;b &ndash; c &mdash; d&hellip; &laquo;e&raquo; &copy;",
         "a\u00B7b \u2013 c \u2014 d\u2026 \u00ABe\u00BB \u00A9"},
        {"accented letters", "re&euml;l &eacute;&ecirc;n h&ocirc;&uuml; na&iuml;ef &egrave; &acirc;&ucirc; &Eacute;",
         "re\u00EBl \u00E9\u00EAn h\u00F4\u00FC na\u00EFef \u00E8 \u00E2\u00FB \u00C9"},
        {"decimal and hex references", "&#65;&#x42;&#X63; &#235; &#x1F600;", "ABc \u00EB \U0001F600"},
        {"out of range references read as the replacement character", "&#0;&#x110000;&#xD800;", "\uFFFD\uFFFD\uFFFD"},
        {"malformed entities stay as text", "&amp &foo; &#; &#x; &#12a; & x &; &euml",
         "&amp &foo; &#; &#x; &#12a; & x &; &euml"},
        {"an entity's name is case-sensitive", "&AMP; &Euml;", "&AMP; \u00CB"},
        {"decoded '<' is no tag", "&lt;p&gt;x&lt;/p&gt;", "<p>x</p>"},
        {"headings joined", "<h2>Wiskunde</h2><h3>Dag 1, deel <b>2</b></h3><p>body</p><h1>Slot</h1>",
         "Wiskunde Dag 1, deel 2 body Slot", "Wiskunde \u00B7 Dag 1, deel 2 \u00B7 Slot"},
        {"headings with entities, tags and blanks", "<H2 class=\"t\">  Re&euml;ls <i>en</i>\n wette </H2>",
         "Re\u00EBls en wette", "Re\u00EBls en wette"},
        {"an empty heading adds nothing", "<h1></h1><h2> </h2><h3>a</h3>", "a", "a"},
        {"an unclosed heading runs to the end", "<p>x</p><h4>Oop", "x Oop", "Oop"},
        {"a heading's script dropped", "<h2>a<script>b</script>c</h2>", "a c", "a c"},
        // The elements the reader drops with their content are not searched either.
        {"frames", "a<iframe src=\"http://x\">fallback</iframe>b<noframes>c</noframes>d", "a b d"},
        {"forms and their controls",
         "a<form action=x><p>in</p><input name=q><button>go</button><select><option>o</select></form>b "
         "<textarea>t</textarea>c",
         "a b c"},
        {"svg and math, nested", "a<svg><svg><text>in</text></svg>more</svg>b<math><mi>x</mi></math>c", "a b c"},
        {"media and embedded objects",
         "a<video><source src=v.webm>no video</video>b<audio>no audio</audio>c<object>alt<embed src=x></object>d",
         "a b c d"},
        {"canvas, picture, template, noscript",
         "a<canvas>c</canvas>b<picture>p</picture>c<template>t</template>"
         "d<noscript>n</noscript>e",
         "a b c d e"},
        {"the title", "<head><title>Tab name</title></head><p>a</p>", "a"},
        {"a dropped element in a heading", "<h2>a<svg>b</svg>c</h2>", "a c", "a c"},
        {"an unclosed form drops the rest", "<div>a<form><select><option>o</div>b", "a"},
        {"a self-closed svg holds nothing", "a<svg/>b<svg a=\"1\" />c", "a b c"},
        {"an end tag of another element inside", "a<form></p>b</form>c", "a c"},
        {"a name with a dash is another element", "a<form-field>b</form-field>c", "a b c"},
        {"a quote in an attribute's name", "a<p x\"y>b</p>\"c", "a b \"c"},
        // An image shows as its alt text.
        {"an image's alt text", "a<img src=\"http://x/y.png\" alt=\"A map &amp; more\">b<IMG ALT=kaart>c",
         "a A map & more b kaart c"},
        {"an image without alt text", "a<img src=x>b", "a b"},
        {"an image in a dropped element", "a<picture><img alt=x></picture>b", "a b"},
    };
    for (const Case &c : cases) {
        // Each page is read on its own, with no state carried from one case to the next.
        const PageText text = lessonPageText(c.html);
        // Body and heading are both checked for every case, so a change to tag or entity handling
        // must keep the two readings in step.
        EXPECT_EQ(text.body, c.body) << c.what;
        EXPECT_EQ(text.heading, c.heading) << c.what;
    }
}

// lessonSearchHeading puts the subject first and then the row's names, each trimmed (" Afdeling 2
// " becomes "Afdeling 2"), joined with " · ". An empty name is left out, and so is a name that
// repeats the subject ("Wiskunde").
TEST(HtmlText, SearchHeadingAddsTheRowsNames) {
    EXPECT_EQ(lessonSearchHeading("Wiskunde", {u"Hoofstuk 1", u"", u"Wiskunde", u" Afdeling 2 "}),
              "Wiskunde \u00B7 Hoofstuk 1 \u00B7 Afdeling 2");
    // With no subject there is no leading separator: the names alone.
    EXPECT_EQ(lessonSearchHeading("", {u"Hoofstuk 1"}), "Hoofstuk 1");
    // Nothing at all gives an empty text, not a lone separator.
    EXPECT_EQ(lessonSearchHeading("", {}), "");
}

} // namespace
