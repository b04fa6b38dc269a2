// The text helpers the server clients share.
#include "net/HttpHelpers.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// decodeBody picks the decoding from the charset parameter of the content type. The parameter's
// name may be in any case and its value may be quoted. With no charset, or one that is not known,
// the body is read as UTF-8, so each encoding of the same word must give the word back.
TEST(HttpHelpersTest, DecodesTheBodyByItsDeclaredCharset) {
    // The 'ë' lies outside ASCII, so a wrong decoding shows: it is one byte in Latin-1, two in
    // UTF-8 and one 16-bit unit in UTF-16.
    const QString word = QStringLiteral("Lewensoriëntering");
    struct Case {
        const char *contentType;
        QByteArray body;
    } cases[] = {
        {"", word.toUtf8()},
        {"application/json", word.toUtf8()},
        {"application/json; charset=UTF-8", word.toUtf8()},
        {"application/json; Charset=\"utf-8\"", word.toUtf8()},
        {"text/plain; charset=ISO-8859-1", word.toLatin1()},
        {"text/plain;charset=utf-16le", QByteArray(reinterpret_cast<const char *>(word.utf16()), word.size() * 2)},
        {"application/json; charset=no-such-charset", word.toUtf8()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.contentType);
        EXPECT_EQ(http::decodeBody(c.body, QString::fromLatin1(c.contentType)), word);
    }
}

// An answer whose text was left out is checked on its first bytes; it must say what the decoded
// text says, also where only the decoded text can tell (white space outside ASCII, a byte-order
// mark, another charset, bytes that are no UTF-8).
TEST(HttpHelpersTest, OpeningOfAnUndecodedBodyReadsAsItsDecodedText) {
    // The no-break space U+00A0 is two bytes in UTF-8. The decoded text trims it as white space,
    // so the raw check must treat it the same way.
    const QByteArray nbsp = QString(QChar(0x00A0)).toUtf8();
    // Seven UTF-16 units make fourteen bytes; the literal's terminating zero is left out.
    const QByteArray utf16 = QByteArray(reinterpret_cast<const char *>(u" <html>"), 14);
    const struct Case {
        const char *contentType;
        QByteArray raw;
        bool opens;
    } cases[] = {
        {"", "<html><body>", true},
        {"text/plain", " \t\r\n\v\f<html>", true},
        {"application/json; charset=UTF-8", nbsp + "<html>", true},
        {"application/json", "\xEF\xBB\xBF<html>", true},
        {"application/json; charset=UTF-16LE", utf16, true},
        {"", "\x1F<html>", false},
        {"", "<htm", false},
        {"", "   ", false},
        {"", "", false},
        {"", "\xFF<html>", false},
        {"", "{\"data\":\"<html>\"}", false},
    };
    // Each body is checked three ways: on its raw bytes before decoding, on the trimmed decoded
    // text, and on the raw check again after decodeText. All three must agree. Among the refused
    // bodies, 0x1F is no white space, "<htm" is too short, and 0xFF is no UTF-8.
    for (const Case &c : cases) {
        // The raw bytes are shown in hex, since some of them cannot be printed.
        SCOPED_TRACE(c.raw.toHex().toStdString());
        http::Answer answer;
        answer.contentType = QString::fromLatin1(c.contentType);
        answer.raw = c.raw;
        // Marked as not yet decoded, so bodyStartsWith has only the raw bytes and the content type
        // to go on.
        answer.decoded = false;
        EXPECT_EQ(http::bodyStartsWith(answer, QLatin1String("<html")), c.opens);
        http::decodeText(answer);
        EXPECT_EQ(answer.body.trimmed().startsWith(QLatin1String("<html")), c.opens);
        EXPECT_EQ(http::bodyStartsWith(answer, QLatin1String("<html")), c.opens);
    }
}

// excerpt keeps at most the first 200 characters and appends "..." even when nothing was cut: 300
// characters give 200 a's and "...", and an empty text gives "..." alone.
TEST(HttpHelpersTest, ExcerptKeepsTwoHundredCharactersAndAlwaysEndsInDots) {
    const QString long300 = QString(200, QLatin1Char('a')) + QString(100, QLatin1Char('b'));
    EXPECT_EQ(http::excerpt(long300), QString(200, QLatin1Char('a')) + "...");
    EXPECT_EQ(http::excerpt("oops"), "oops...");
    EXPECT_EQ(http::excerpt(""), "...");
}

// The duration is written as hours:minutes:seconds with six fractional digits. 3723 s is 1 h 2 min
// 3 s, giving "1:02:03.000000", and 250 ms gives "0:00:00.250000".
TEST(HttpHelpersTest, TimeoutTextNamesTheDuration) {
    EXPECT_EQ(http::timeoutText(15s), "TimeoutException after 0:00:15.000000: Future not completed");
    EXPECT_EQ(http::timeoutText(250ms), "TimeoutException after 0:00:00.250000: Future not completed");
    EXPECT_EQ(http::timeoutText(3723s), "TimeoutException after 1:02:03.000000: Future not completed");
}

// parseJson accepts any single JSON value, with white space around it allowed. It throws JsonError
// on empty text, on trailing text or on a second value. tryParseJson gives an undefined QJsonValue
// instead of throwing.
TEST(HttpHelpersTest, ParsesAnyJsonValueAndRejectsTheRest) {
    EXPECT_EQ(http::parseJson(" 250 ").toInteger(), 250);
    EXPECT_EQ(http::parseJson("\"250\"").toString(), "250");
    EXPECT_TRUE(http::parseJson("null").isNull());
    EXPECT_TRUE(http::parseJson("{\"a\":[1]}").isObject());
    for (const char *bad : {"", "oops", "1,2", "{} {}", "[1]]", "<html>"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(http::parseJson(bad), JsonError);
        EXPECT_TRUE(http::tryParseJson(bad).isUndefined());
    }
}

// valueText writes strings without their quotes, numbers and booleans as written, and arrays and
// objects as compact JSON.
TEST(HttpHelpersTest, ValueTextReadsLikeTheServerWroteIt) {
    const struct {
        const char *json;
        const char *text;
    } cases[] = {
        {"null", "null"},           {"\"x y\"", "x y"},         {"250", "250"}, {"2.5", "2.5"}, {"true", "true"},
        {"[1,\"a\"]", "[1,\"a\"]"}, {"{\"k\":1}", "{\"k\":1}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(http::valueText(http::parseJson(c.json)), QString::fromLatin1(c.text));
    }
    // An undefined value reads as "null", as a JSON null does.
    EXPECT_EQ(http::valueText(QJsonValue(QJsonValue::Undefined)), "null");
}

// Keys come out in the order given, not sorted as QJsonObject sorts them. Quotes and backslashes
// are escaped, and a default QJsonValue is written as null.
TEST(HttpHelpersTest, OrderedObjectKeepsTheGivenKeyOrder) {
    EXPECT_EQ(http::orderedObject({{"username", "jan"}, {"password", "p\"w\\"}, {"n", QJsonValue()}}),
              QByteArray(R"({"username":"jan","password":"p\"w\\","n":null})"));
}

} // namespace
