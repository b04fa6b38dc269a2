// The download's simdjson reader gives exactly the values of apijson::read, the reader the lesson
// readings were written for: the same types (42 an integer, 42.0 a fraction) and the same refusals.
#include "net/FastJson.h"
#include "data/ApiJson.h"

#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

// Type and value, recursively, so an integer 42 never equals a double 42.0.
QString shape(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        QStringList parts;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            parts << it.key() + ':' + shape(it.value());
        return '{' + parts.join(',') + '}';
    }
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant &item : value.toList())
            parts << shape(item);
        return '[' + parts.join(',') + ']';
    }
    case QMetaType::Double: return QStringLiteral("double(%1)").arg(value.toDouble(), 0, 'g', 17);
    default: return QString::fromLatin1(value.typeName() ? value.typeName() : "invalid") + '(' + value.toString() + ')';
    }
}

QString outcome(QVariant (*reader)(QByteArrayView), const QByteArray &text) {
    try {
        return shape(reader(text));
    } catch (const apijson::ParseError &e) {
        return QStringLiteral("ParseError at %1").arg(e.offset());
    }
}

class FastJsonMatchesApiJson : public ::testing::TestWithParam<const char *> {};

TEST_P(FastJsonMatchesApiJson, GivesTheSameValueOrTheSameRefusal) {
    const QByteArray text(GetParam());
    EXPECT_EQ(outcome(&fastjson::read, text), outcome(&apijson::read, text)) << text.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FastJsonMatchesApiJson,
    ::testing::Values(
        R"({"data":[{"id":42,"daynr":42.0,"pagenr":4.2e1,"x":1e2,"y":-7,"z":3.5}]})",
        R"({"id":-0,"a":-0.0,"b":0,"c":0.0})", R"({"big":9223372036854775807,"bigger":9223372036854775808})",
        R"({"huge":123456789012345678901234567890,"neg":-9223372036854775808,"negbig":-9223372036854775809})",
        R"({"t":true,"f":false,"n":null,"s":"\u00e9\ud83d\ude00 \"quoted\" \\ / \n","e":""})", R"({"k":1,"k":2})",
        R"([1,2.0,"3",[{}],{}])", R"("bare text")", "17", "1.5", "null", "  {\"a\" : [ ] }  ",
        R"({"html":"<p>Hallo</p>","lessonsubject":"Wiskunde","updated":"1767225700"})",
        // Refused alike.
        "", "{", R"({"a":1,})", R"({"a":01})", R"({"a":1.})", R"({"a":.5})", R"({"a":1e})", "{} {}", R"({"a":tru})",
        R"({"a":nul})", R"(["\u12"])", "[1] x", R"({"a":"\x"})"));

// Deeper than apijson allows is refused alike; just within its limit is read alike.
TEST(FastJson, NestingLimitIsApiJsons) {
    for (int depth : {256, 257}) {
        const QByteArray text = QByteArray(depth, '[') + QByteArray(depth, ']');
        EXPECT_EQ(outcome(&fastjson::read, text), outcome(&apijson::read, text)) << depth;
    }
}

} // namespace
