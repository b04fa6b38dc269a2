// The JSON reader that keeps the written form of numbers, and the lesson readings fed from it.
#include "data/ApiJson.h"
#include "data/Lesson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A JSON text and the QVariant it must read as, type included.
struct ValueCase {
    const char *json;
    QVariant expected;
};

TEST(ApiJsonTest, NumbersKeepTheirWrittenForm) {
    const auto integer = [](qint64 value) { return QVariant::fromValue<qint64>(value); };
    // A number written without a point or exponent reads as a qint64. One with a point or exponent
    // reads as a double, so "42.0" stays a double. One past the qint64 maximum becomes a double,
    // and exponents out of range give infinity or 0.0.
    const ValueCase cases[] = {
        {"42", integer(42)},
        {"-7", integer(-7)},
        {"0", integer(0)},
        {"-0", integer(0)},
        {"9223372036854775807", integer(std::numeric_limits<qint64>::max())},
        {"-9223372036854775808", integer(std::numeric_limits<qint64>::min())},
        {"42.0", QVariant(42.0)},
        {"4.2e1", QVariant(42.0)},
        {"1E2", QVariant(100.0)},
        {"3.5", QVariant(3.5)},
        {"-0.25", QVariant(-0.25)},
        {"9223372036854775808", QVariant(9223372036854775808.0)},
        {"1e999", QVariant(std::numeric_limits<double>::infinity())},
        {"-1e999", QVariant(-std::numeric_limits<double>::infinity())},
        {"1e-999", QVariant(0.0)},
    };
    for (const ValueCase &c : cases) {
        const QVariant value = apijson::read(c.json);
        // The type is checked separately, so a double 42.0 cannot pass for the integer 42.
        EXPECT_EQ(value.typeId(), c.expected.typeId()) << c.json;
        EXPECT_EQ(value, c.expected) << c.json;
    }
}

TEST(ApiJsonTest, OtherValuesReadAsQtReadsThem) {
    const char *const documents[] = {
        R"({"a": "t\u00e9xt \"q\" \\ \/ \b\f\n\r\t", "b": true, "c": false, "d": null, "e": [1, "x", [], {}],
            "f": {"g": {"h": "Wiskunde ✓ 😀 \ud83d\ude00"}}, "a": "the last one wins"})",
        "[]",
        "  \"only text\"\r\n",
        "null",
    };
    for (const char *json : documents) {
        const QVariant ours = apijson::read(json);
        // Each text is wrapped in an array, so Qt reads bare scalars and surrounding whitespace as
        // that array's first element.
        const QJsonDocument theirs = QJsonDocument::fromJson(QByteArray("[") + json + "]");
        ASSERT_FALSE(theirs.isNull()) << json;
        EXPECT_EQ(ours, theirs.array().at(0).toVariant()) << json;
        EXPECT_EQ(ours.typeId(), theirs.array().at(0).toVariant().typeId()) << json;
    }
    // null reads as a null QVariant.
    EXPECT_TRUE(apijson::read("null").isNull());
}

TEST(ApiJsonTest, TextThatIsNoJsonValueIsRefused) {
    // Each is refused: a bare sign, leading zeros, unfinished numbers, trailing commas, unquoted
    // keys, single quotes, a raw tab inside a string, text after the value, and NaN.
    const char *const broken[] = {
        "",           " ",
        "{",          "[1,]",
        "[1 2]",      "{\"a\" 1}",
        "{\"a\":1,}", "{a:1}",
        "01",         "1.",
        ".5",         "1e",
        "+1",         "-",
        "tru",        "nul",
        "\"open",     "\"bad \\x escape\"",
        "\"\\u12\"",  "\"tab\tinside\"",
        "[1] 2",      "NaN",
        "'x'",
    };
    for (const char *json : broken)
        EXPECT_THROW(apijson::read(json), apijson::ParseError) << json;

    // 256 nested arrays read without error, and 257 throw ParseError.
    EXPECT_NO_THROW(apijson::read(QByteArray(256, '[') + QByteArray(256, ']')));
    EXPECT_THROW(apijson::read(QByteArray(257, '[') + QByteArray(257, ']')), apijson::ParseError);
}

TEST(ApiJsonTest, AServerIdWrittenAsAFractionIsNoIdAtAll) {
    // A page number written as the string "5" still reads as 5.
    const Lesson whole = Lesson::fromApiMap(apijson::read(R"({"id": 42, "pagenr": "5"})"), 7);
    EXPECT_EQ(whole.idonserver, 42);
    EXPECT_EQ(whole.pagenr, 5);
    // A number written with a point is neither an id nor a page number, even when it is whole.
    // html given as 2.50 becomes the text "2.5".
    const Lesson fraction = Lesson::fromApiMap(apijson::read(R"({"id": 42.0, "pagenr": 5.0, "html": 2.50})"), 7);
    EXPECT_EQ(fraction.idonserver, std::nullopt);
    EXPECT_EQ(fraction.pagenr, std::nullopt);
    EXPECT_EQ(fraction.html, "2.5");
}

} // namespace
