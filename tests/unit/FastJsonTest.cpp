// The download's simdjson reader gives exactly the values of apijson::read, the reader the lesson
// readings were written for: the same types (42 an integer, 42.0 a fraction) and the same refusals.
#include "net/FastJson.h"
#include "data/ApiJson.h"
#include "data/Lesson.h"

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

// An empty body arrives as a null QByteArray, whose view has no data at all (a null pointer, which
// simdjson must not be handed): refused as apijson refuses it, and no page.
TEST(FastJson, EmptyBodyIsRefusedAsApiJsonRefusesIt) {
    const QByteArray empty;
    EXPECT_EQ(outcome(&fastjson::read, empty), outcome(&apijson::read, empty));
    EXPECT_EQ(fastjson::Feed::read(empty).shape, fastjson::Feed::Shape::Other);
}

// Deeper than apijson allows is refused alike; just within its limit is read alike.
TEST(FastJson, NestingLimitIsApiJsons) {
    for (int depth : {256, 257}) {
        const QByteArray text = QByteArray(depth, '[') + QByteArray(depth, ']');
        EXPECT_EQ(outcome(&fastjson::read, text), outcome(&apijson::read, text)) << depth;
    }
}

// The download reads its lessons straight from simdjson's parse through the lesson readings'
// source interface; a lesson must come out as the same row, and the page as the same items, as when
// apijson's map of the same text is read.
TEST(FastJsonLessonPage, ReadsEveryLessonAsItsApiJsonMapReads) {
    using Shape = fastjson::Feed::Shape;
    struct Case {
        QByteArray text;
        Shape shape;
        const char *dataTypeName = "";
    };
    // Values of every kind under the readings' keys: 42 and 42.0, numeric texts, flags of each form,
    // lists and objects where text belongs, nulls, repeated keys (the last wins) and missing keys.
    const QByteArray lesson =
        R"({"id":42,"daynr":42.0,"lessonpartnr":"7","amountoflessonparts":"7.5","timerequired":9223372036854775808,)"
        R"("pagenr":-3,"chapter_number":true,"section_number":null,"subsection_number":"+12",)"
        R"("html":"<p>\u00e9\ud83d\ude00 \"q\"</p>","lessonsubject":"Wiskunde","studentgrade":10,"imagename":2.5,)"
        R"("soundname":[1,{"a":null}],"chapter_name":{"x":[true]},"sub_chapter_name":null,"pagetype":"",)"
        R"("user_can_print":"Yes","modified_gmt":1767225600,"updated_at":null,"modified":"2026-01-01",)"
        R"("updated":"1767225700","section_name":"a","section_name":"b"})";
    const std::vector<Case> cases{
        {R"({"data":[)" + lesson + R"(,7,{"user_can_print":0,"syncfilterdate":"12","updated":12.5},{},"x",null]})",
         Shape::DataList},
        {"[" + lesson + "]", Shape::List},
        // A negative zero: simdjson cannot say how it was written, so apijson's values are used.
        {R"({"data":[{"id":-0,"daynr":-0.0,"lessonsubject":"Wiskunde","user_can_print":false}]})", Shape::DataList},
        // Text that is not valid UTF-8 reads as the decoded body reads.
        {"{\"data\":[{\"html\":\"a\xff\xfe b\",\"id\":1}]}", Shape::DataList},
        {R"({"data":{"id":1}})", Shape::DataOther, "Map"},
        {R"({"data":3.0})", Shape::DataOther, "double"},
        {R"({"data":3})", Shape::DataOther, "int"},
        {R"({"data":null})", Shape::DataOther, "Null"},
        {R"({"data":[],"data":"late"})", Shape::DataOther, "String"},
        {R"({"items":[]})", Shape::Other},
        {R"("text")", Shape::Other},
        {"<html>", Shape::Other},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.constData());
        const fastjson::Feed feed = fastjson::Feed::read(c.text);
        ASSERT_EQ(feed.shape, c.shape);
        EXPECT_EQ(feed.dataTypeName, QString::fromLatin1(c.dataTypeName));
        if (c.shape != Shape::DataList && c.shape != Shape::List) continue;

        QVariant expected = apijson::read(QString::fromUtf8(c.text).toUtf8());
        if (c.shape == Shape::DataList) expected = expected.toMap().value(QStringLiteral("data"));
        const QVariantList items = expected.toList();
        EXPECT_EQ(shape(feed.page.toList()), shape(items));
        ASSERT_EQ(feed.page.size(), items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const bool isObject = items[i].typeId() == QMetaType::QVariantMap;
            ASSERT_EQ(feed.page.isObject(i), isObject) << i;
            if (!isObject) continue;
            const fastjson::LessonPage::Item item = feed.page.item(i);
            const Lesson fromPage = Lesson::fromSource(item, 5);
            const Lesson fromMap = Lesson::fromApiMap(items[i], 5);
            EXPECT_EQ(shape(fromPage.rowValues()), shape(fromMap.rowValues())) << i;
            EXPECT_EQ(fromPage.serverTimestamp, fromMap.serverTimestamp) << i;
            EXPECT_EQ(shape(item.value(QLatin1String("updated"))),
                      shape(items[i].toMap().value(QStringLiteral("updated"))))
                << i;
            EXPECT_FALSE(item.value(QLatin1String("absent")).isValid());
        }
    }
}

} // namespace
