// Lesson::fromApiMap: the readings of the server's values, the lesson row and the text form.
#include "data/Lesson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

namespace {

// An invalid QVariant: objectWith leaves the key out, so the reader sees a missing key, not a
// null.
const QVariant kAbsent; // the key is left out of the object
// A JSON null: a valid QVariant holding nullptr, so objectWith keeps the key with a null value.
const QVariant kNull = QVariant::fromValue(nullptr);

// One server object with a single key set (or left out when the value is kAbsent).
QVariantMap objectWith(const QString &key, const QVariant &value) {
    QVariantMap json;
    // Only an invalid value is skipped; kNull, empty strings and zeros are all inserted.
    if (value.isValid()) json.insert(key, value);
    return json;
}

// The type name goes with the text because 42 and 42.0 can print alike; this keeps failure
// messages apart.
QString show(const QVariant &value) {
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(value.typeName()), value.toString());
}

// A value to put under an integer key, and the integer the reader must make of it, or nullopt
// where it must refuse.
struct IntegerCase {
    QVariant value;
    std::optional<qint64> expected;
};

// The integer reading takes integer variants and strings of ASCII digits with an optional sign,
// leading zeros allowed, over the whole qint64 range. One past the maximum, 9223372036854775808,
// is refused. So are fractions (even 42.0), booleans, lists, maps, blanks around the digits,
// hexadecimal and digits of other scripts.
TEST(LessonRecordTest, IntegerReading) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    const IntegerCase cases[] = {
        {kAbsent, std::nullopt},
        {kNull, std::nullopt},
        {QVariant::fromValue<qint64>(42), 42},
        {QVariant(42), 42},
        {QVariant::fromValue<qint64>(-3), -3},
        {"42", 42},
        {"-7", -7},
        {"+7", 7},
        {"007", 7},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"9223372036854775808", std::nullopt},
        {"12a", std::nullopt},
        {"3.5", std::nullopt},
        {"42.0", std::nullopt},
        {" 42", std::nullopt},
        {"42 ", std::nullopt},
        {"0x1A", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"٤٢", std::nullopt},           // digits of another script
        {QVariant(42.0), std::nullopt}, // a fraction, even a whole one
        {QVariant(3.5), std::nullopt},
        {QVariant(true), std::nullopt},
        {QVariantList{1}, std::nullopt},
        {QVariantMap{{"a", 1}}, std::nullopt},
    };
    for (const IntegerCase &c : cases) {
        // The user id 7 plays no part in the reading; any number would do.
        const Lesson lesson = Lesson::fromApiMap(objectWith("id", c.value), 7);
        EXPECT_EQ(lesson.idonserver, c.expected) << show(c.value).toStdString();
        // Every integer field reads the same way.
        EXPECT_EQ(Lesson::fromApiMap(objectWith("sub_chapter_number", c.value), 7).subChapterNumber, c.expected)
            << show(c.value).toStdString();
    }
}

struct TextCase {
    QVariant value;
    std::optional<QString> expected;
};

// Strings are kept as they are, including the empty one. Numbers and booleans become their text,
// and a list becomes its items joined by ", " in brackets, with null written as "null". Absent and
// null give nullopt.
TEST(LessonRecordTest, TextReading) {
    const TextCase cases[] = {
        {kAbsent, std::nullopt},
        {kNull, std::nullopt},
        {"Wiskunde", "Wiskunde"},
        {"", ""},
        {QVariant::fromValue<qint64>(5), "5"},
        {QVariant(3.5), "3.5"},
        {QVariant(true), "true"},
        {QVariant(false), "false"},
        {QVariantList{1, "a", kNull}, "[1, a, null]"},
    };
    for (const TextCase &c : cases) {
        EXPECT_EQ(Lesson::fromApiMap(objectWith("lessonsubject", c.value), 7).lessonsubject, c.expected)
            << show(c.value).toStdString();
        EXPECT_EQ(Lesson::fromApiMap(objectWith("subsection_name", c.value), 7).subsectionName, c.expected)
            << show(c.value).toStdString();
    }
}

// Flags become 0 or 1. Booleans map directly; any non-zero integer (2, -1) gives 1. The strings
// "1"/"0", yes/no and true/false are read in any case. Any other string, including the empty one
// or one with a leading blank, is refused, as are the double 1.0, lists, null and an absent key.
TEST(LessonRecordTest, FlagReading) {
    const IntegerCase cases[] = {
        {QVariant(true), 1},
        {QVariant::fromValue<qint64>(1), 1},
        {"YES", 1},
        {"0", 0},
        {"maybe", std::nullopt},
        {QVariant::fromValue<qint64>(2), 1},
        {QVariant(false), 0},
        {QVariant::fromValue<qint64>(0), 0},
        {QVariant::fromValue<qint64>(-1), 1},
        {"True", 1},
        {"1", 1},
        {"yes", 1},
        {"FALSE", 0},
        {"No", 0},
        {"", std::nullopt},
        {" yes", std::nullopt},
        {QVariant(1.0), std::nullopt},
        {QVariantList{1}, std::nullopt},
        {kNull, std::nullopt},
        {kAbsent, std::nullopt},
    };
    // Flags reuse IntegerCase, since a flag is read into an optional integer.
    for (const IntegerCase &c : cases)
        EXPECT_EQ(Lesson::fromApiMap(objectWith("user_can_print", c.value), 7).userCanPrint, c.expected)
            << show(c.value).toStdString();
}

// The two keys that can give the sync date; kAbsent leaves either out.
struct SyncDateCase {
    QVariant syncfilterdate;
    QVariant modifiedGmt;
    std::optional<qint64> expected;
};

// syncfilterdate is read by the integer rules. When it gives nothing (absent, null, not a number,
// or the fraction 9.5), modified_gmt is read by the same rules. A date text is no integer, so it
// gives nullopt. When syncfilterdate holds an integer, modified_gmt is ignored (1700000000 wins
// over 5).
TEST(LessonRecordTest, SyncFilterDateFallsBackToModifiedGmt) {
    const SyncDateCase cases[] = {
        {QVariant::fromValue<qint64>(1700000000), QVariant::fromValue<qint64>(5), 1700000000},
        {kAbsent, "1700000001", 1700000001},
        {kAbsent, "2024-01-02 03:04:05", std::nullopt},
        {kNull, QVariant::fromValue<qint64>(6), 6},
        {"not a number", QVariant::fromValue<qint64>(8), 8},
        {QVariant(9.5), "9", 9},
        {kAbsent, kAbsent, std::nullopt},
    };
    for (const SyncDateCase &c : cases) {
        QVariantMap json = objectWith("syncfilterdate", c.syncfilterdate);
        // The two maps hold different keys, so merging them keeps both values.
        json.insert(objectWith("modified_gmt", c.modifiedGmt));
        EXPECT_EQ(Lesson::fromApiMap(json, 7).syncfilterdate, c.expected)
            << show(c.syncfilterdate).toStdString() << ' ' << show(c.modifiedGmt).toStdString();
    }
}

struct TimestampCase {
    QVariantMap json;
    std::optional<QString> expected;
};

// The keys are tried in the order updated_at, modified_gmt, modified, server_timestamp. The first
// that is present and not null wins, even an empty string ("" over "m"). An integer comes out as
// its text ("17"), and all-null or all-absent keys give nullopt.
TEST(LessonRecordTest, ServerTimestampTakesTheFirstKeyThatHoldsAValue) {
    const TimestampCase cases[] = {
        {{{"modified", "m"}, {"server_timestamp", "s"}}, "m"},
        {{{"updated_at", "u"}, {"modified_gmt", "g"}, {"modified", "m"}, {"server_timestamp", "s"}}, "u"},
        {{{"updated_at", kNull}, {"modified_gmt", "g"}, {"modified", "m"}}, "g"},
        {{{"updated_at", ""}, {"modified", "m"}}, ""},
        {{{"server_timestamp", QVariant::fromValue<qint64>(17)}}, "17"},
        {{{"updated_at", kNull}, {"server_timestamp", kNull}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const TimestampCase &c : cases)
        EXPECT_EQ(Lesson::fromApiMap(c.json, 7).serverTimestamp, c.expected);
}

// Only map-like values count as a lesson: QVariantMap, QVariantHash and QJsonObject. Anything else
// throws std::invalid_argument, including the string "{}", since the text of an object is not an
// object.
TEST(LessonRecordTest, OnlyAnObjectIsALesson) {
    for (const QVariant &notAnObject : {QVariant(), kNull, QVariant("{}"), QVariant(QVariantList{}), QVariant(5)})
        EXPECT_THROW(Lesson::fromApiMap(notAnObject, 7), std::invalid_argument) << show(notAnObject).toStdString();

    const QVariantHash hash{{"id", QVariant::fromValue<qint64>(3)}};
    EXPECT_EQ(Lesson::fromApiMap(QVariant(hash), 7).idonserver, 3);
    EXPECT_EQ(Lesson::fromApiMap(QVariant(QJsonObject{{"id", 4}}), 7).idonserver, 4);
}

// A server object as Qt's JSON reader delivers it. Qt keeps a whole number written with a fraction
// ("5.0") as an integer, so only a reader that keeps the written form can make it a fraction.
const char *const kServerLesson = R"({
  "id": 812, "daynr": "3", "imagefilelocal": null, "startdate": "2026-01-12", "lessonpartnr": 2,
  "enddate": "2026-12-04", "lessonsubject": "Wiskunde", "soundurl": "", "imageurl": "https://x/y.png",
  "soundfile": null, "html": "<p>Breuke</p>", "lessonpartid": "w-3-2", "lessonstatus": "publish",
  "lessonquestion": "Hoeveel?", "optiontexta": "1", "optiontextb": "2", "optiontextc": 3, "optiontextd": null,
  "optiontexte": "", "optiontextf": "", "correctanswer": "b", "selectedoption": null,
  "amountoflessonparts": "4", "studentgrade": "6", "timerequired": 3.5, "imagename": "y.png",
  "soundname": null, "pagetype": "mcq", "modified_gmt": "1767225600", "modified": "2026-01-01T00:00:00",
  "user_can_print": "yes", "pagenr": 5.0, "chapter_number": 1, "chapter_name": "Getalle",
  "sub_chapter_number": "2", "sub_chapter_name": "Breuke", "section_number": null, "section_name": "A",
  "subsection_number": true, "subsection_name": null, "unknown_key": "ignored"
})";

// The same lesson is read through toVariant's map and through the QJsonObject; both paths must
// give the same row.
TEST(LessonRecordTest, AServerLessonBecomesItsRow) {
    const QJsonDocument document = QJsonDocument::fromJson(kServerLesson);
    ASSERT_TRUE(document.isObject());
    const Lesson lesson = Lesson::fromApiMap(document.toVariant(), 41);
    const Lesson fromObject = Lesson::fromApiMap(QVariant(document.object()), 41);
    EXPECT_EQ(lesson.toRowMap(), fromObject.toRowMap());

    const QVariantMap row = lesson.toRowMap();
    // The row has exactly the 40 row keys: unknown_key is dropped and no key is missing.
    EXPECT_EQ(Lesson::rowKeys().size(), 40);
    EXPECT_EQ(QSet<QString>(row.keyBegin(), row.keyEnd()),
              QSet<QString>(Lesson::rowKeys().cbegin(), Lesson::rowKeys().cend()));
    // Expected integers are qint64 so that the type check below holds the reader to that type.
    const auto integer = [](qint64 value) { return QVariant::fromValue<qint64>(value); };
    // Text fields turn numbers into text (optiontextc 3 becomes "3"), and studentgrade stays the
    // text "6". Integer fields read numeric strings, so daynr "3" becomes 3. syncfilterdate falls
    // back to modified_gmt's text, and "yes" becomes the flag 1.
    const QVariantMap expected{
        {"daynr", integer(3)},
        {"imagefilelocal", QVariant()},
        {"startdate", "2026-01-12"},
        {"lessonpartnr", integer(2)},
        {"enddate", "2026-12-04"},
        {"lessonsubject", "Wiskunde"},
        {"soundurl", ""},
        {"imageurl", "https://x/y.png"},
        {"soundfile", QVariant()},
        {"html", "<p>Breuke</p>"},
        {"lessonpartid", "w-3-2"},
        {"lessonstatus", "publish"},
        {"lessonquestion", "Hoeveel?"},
        {"optiontexta", "1"},
        {"optiontextb", "2"},
        {"optiontextc", "3"},
        {"optiontextd", QVariant()},
        {"optiontexte", ""},
        {"optiontextf", ""},
        {"correctanswer", "b"},
        {"selectedoption", QVariant()},
        {"amountoflessonparts", integer(4)},
        {"studentgrade", "6"},
        {"timerequired", QVariant()}, // 3.5 is a fraction
        {"imagename", "y.png"},
        {"soundname", QVariant()},
        {"idonserver", integer(812)},
        {"userid", integer(41)},
        {"pagetype", "mcq"},
        {"syncfilterdate", integer(1767225600)},
        {"user_can_print", integer(1)},
        {"pagenr", integer(5)}, // Qt's reader gives 5.0 as the integer 5
        {"chapter_number", integer(1)},
        {"chapter_name", "Getalle"},
        {"sub_chapter_number", integer(2)},
        {"sub_chapter_name", "Breuke"},
        {"section_number", QVariant()},
        {"section_name", "A"},
        {"subsection_number", QVariant()}, // a boolean is no integer
        {"subsection_name", QVariant()},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        EXPECT_EQ(row.value(it.key()), it.value()) << it.key().toStdString();
        // The type is also compared, because QVariant equality can count numbers of different
        // types, or a number and its text, as equal. An invalid value has no type to compare.
        if (it.value().isValid()) {
            EXPECT_EQ(row.value(it.key()).typeId(), it.value().typeId()) << it.key().toStdString();
        }
    }
    // The server's id fills idonserver; id stays unset.
    EXPECT_EQ(lesson.id, std::nullopt);
    // updated_at is absent, so modified_gmt comes before modified.
    EXPECT_EQ(lesson.serverTimestamp, "1767225600");

    // rowValues gives the same values in the order of rowKeys.
    const QVariantList values = lesson.rowValues();
    ASSERT_EQ(values.size(), 40);
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], row.value(Lesson::rowKeys()[i])) << Lesson::rowKeys()[i].toStdString();

    // toString shows a fixed set of fields and writes each missing one as null.
    EXPECT_EQ(lesson.toString(), "Lesson{id: null, idonserver: 812, lessonsubject: Wiskunde, studentgrade: 6, "
                                 "userid: 41, lessonpartnr: 2, chapterNumber: 1, chapterName: Getalle, "
                                 "serverTimestamp: 1767225600}");
}

// An empty object still reads as a lesson: every row field is null except userid, which comes from
// the second argument.
TEST(LessonRecordTest, AnEmptyObjectGivesAnAllNullRowButTheUser) {
    const Lesson lesson = Lesson::fromApiMap(QVariantMap(), 9);
    const QVariantMap row = lesson.toRowMap();
    // All 40 keys are still there, each holding an invalid QVariant.
    EXPECT_EQ(row.size(), 40);
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        if (it.key() != "userid") {
            EXPECT_FALSE(it.value().isValid()) << it.key().toStdString();
        }
    EXPECT_EQ(row.value("userid"), QVariant::fromValue<qint64>(9));
    EXPECT_EQ(lesson.toString(), "Lesson{id: null, idonserver: null, lessonsubject: null, studentgrade: null, "
                                 "userid: 9, lessonpartnr: null, chapterNumber: null, chapterName: null, "
                                 "serverTimestamp: null}");
}

} // namespace
