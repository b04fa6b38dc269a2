/*
 * Turns one server lesson object into a Lesson with typed fields, and turns a Lesson back into the
 * 40 lessonslocal column values. Every reading goes through fromSource: fromApiMap first
 * normalizes a QVariantMap, QVariantHash or QJsonObject into a QVariantMap and wraps it in a
 * MapSource. A value that cannot be read as its field's type becomes null rather than failing the
 * lesson. On the way out, rowKeys and rowValues form two parallel lists: toRowMap, lessonUpsertSql
 * and LessonRowBinder all rely on their shared column order.
 */
#include "Lesson.h"

#include "data/RowMaps.h"

#include <QJsonObject>
#include <limits>
#include <stdexcept>

namespace {

using OptInt = std::optional<qint64>;
using OptText = std::optional<QString>;

// A whole decimal number: an optional sign and digits only, within 64 bits. No spaces, no fraction,
// no exponent, no hexadecimal.
OptInt parseDecimal(const QString &text) {
    int i = 0;
    bool negative = false;
    // A sign is consumed only at the start; a second sign later fails the digit check below.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // An empty text, or a lone "+" or "-", has no digits and reads as null.
    if (i == text.size()) return std::nullopt;
    // Accumulated as a negative number, so the smallest 64-bit value fits too.
    qint64 value = 0;
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c - u'0';
        // Rejects the digit when value * 10 - digit would pass kMin; integer division truncates
        // toward zero, so for these negative operands the bound is rounded up, which is exactly
        // the smallest value that still fits.
        if (value < (kMin + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // "9223372036854775808" accumulates to kMin, whose positive counterpart does not fit in 64
        // bits, so it reads as null; "-9223372036854775808" keeps kMin.
        if (value == kMin) return std::nullopt;
        value = -value;
    }
    return value;
}

bool isText(const QVariant &value) { return value.typeId() == QMetaType::QString; }

OptText readText(const QVariant &value) {
    // A null value stays null instead of becoming an empty text.
    if (rowmaps::isNull(value)) return std::nullopt;
    if (isText(value)) return value.toString();
    // Numbers, booleans, lists and objects by their text form ("5", "true", "[1, 2]").
    return rowmaps::text(value);
}

OptInt readInt(const QVariant &value) {
    if (rowmaps::isNull(value)) return std::nullopt;
    if (rowmaps::isInteger(value)) {
        // An unsigned value above the qint64 maximum would wrap to a negative number in
        // toLongLong, so it reads as null instead.
        if (value.typeId() == QMetaType::ULongLong && value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return value.toLongLong();
    }
    // Texts are read strictly: "42" and "-7" read, but " 42", "42.0" and "0x2A" read as null.
    if (isText(value)) return parseDecimal(value.toString());
    // A fraction, a boolean, a list, an object.
    return std::nullopt;
}

OptInt readFlag(const QVariant &value) {
    if (rowmaps::isNull(value)) return std::nullopt;
    // Flags are stored as 0 or 1; any nonzero integer counts as 1.
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? 1 : 0;
    if (rowmaps::isInteger(value)) return value.toLongLong() == 0 ? 0 : 1;
    if (isText(value)) {
        // Matching ignores case, so "TRUE" and "Yes" read as 1; any other text, such as "y" or "",
        // reads as null.
        const QString text = value.toString().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes")) return 1;
        if (text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no")) return 0;
    }
    return std::nullopt;
}

QVariantMap asMap(const QVariant &json) {
    switch (json.typeId()) {
    case QMetaType::QVariantMap: return json.toMap();
    // A hash's entries are copied into a map, so every source reaches the readings as the same
    // QVariantMap.
    case QMetaType::QVariantHash: {
        const QVariantHash hash = json.toHash();
        QVariantMap map;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    case QMetaType::QJsonObject: return json.toJsonObject().toVariantMap();
    default: {
        // An invalid QVariant has no type name.
        const char *type = json.typeName();
        // The only path that throws: a list, a string, a number or an invalid QVariant is refused
        // as a whole rather than read as an empty lesson.
        throw std::invalid_argument(std::string("a lesson must be a JSON object, not ") + (type ? type : "nothing"));
    }
    }
}

// Holds only a reference to the map, so the map must outlive the MapSource; each fromApiMap
// overload uses it within a single call.
class MapSource final : public LessonSource {
public:
    explicit MapSource(const QVariantMap &map) : m_map(map) {}
    // A missing key gives an invalid QVariant.
    QVariant value(QLatin1StringView key) const override { return m_map.value(QString(key)); }

private:
    const QVariantMap &m_map;
};

} // namespace

// The map returned by asMap lives until this full expression ends, which covers the whole reading.
Lesson Lesson::fromApiMap(const QVariant &json, qint64 userId) { return fromApiMap(asMap(json), userId); }

Lesson Lesson::fromApiMap(const QVariantMap &json, qint64 userId) { return fromSource(MapSource(json), userId); }

Lesson Lesson::fromSource(const LessonSource &json, qint64 userId) {
    // Each lambda looks up one key and applies the reading for its field's type, so each field
    // line names only its key.
    const auto text = [&json](const char *key) { return readText(json.value(QLatin1String(key))); };
    const auto integer = [&json](const char *key) { return readInt(json.value(QLatin1String(key))); };

    Lesson lesson;
    // The server's "id" becomes idonserver; the local id field stays null.
    lesson.idonserver = integer("id");
    lesson.daynr = integer("daynr");
    lesson.imagefilelocal = text("imagefilelocal");
    lesson.startdate = text("startdate");
    lesson.lessonpartnr = integer("lessonpartnr");
    lesson.enddate = text("enddate");
    lesson.lessonsubject = text("lessonsubject");
    lesson.soundurl = text("soundurl");
    lesson.imageurl = text("imageurl");
    lesson.soundfile = text("soundfile");
    lesson.html = text("html");
    lesson.lessonpartid = text("lessonpartid");
    lesson.lessonstatus = text("lessonstatus");
    lesson.lessonquestion = text("lessonquestion");
    lesson.optiontexta = text("optiontexta");
    lesson.optiontextb = text("optiontextb");
    lesson.optiontextc = text("optiontextc");
    lesson.optiontextd = text("optiontextd");
    lesson.optiontexte = text("optiontexte");
    lesson.optiontextf = text("optiontextf");
    lesson.correctanswer = text("correctanswer");
    lesson.selectedoption = text("selectedoption");
    lesson.amountoflessonparts = integer("amountoflessonparts");
    lesson.studentgrade = text("studentgrade");
    lesson.timerequired = integer("timerequired");
    lesson.imagename = text("imagename");
    lesson.soundname = text("soundname");
    // The user comes from the caller, never from the object.
    lesson.userid = userId;
    lesson.pagetype = text("pagetype");
    lesson.syncfilterdate = integer("syncfilterdate");
    // syncfilterdate falls back to modified_gmt when it is absent or not a whole number, so a
    // lesson with neither has a null syncfilterdate.
    if (!lesson.syncfilterdate) lesson.syncfilterdate = integer("modified_gmt");
    // The first of these keys with a non-null value wins, even when a later one also has a value;
    // readText gives a number its text form, so a numeric timestamp is kept as text.
    for (const char *key : {"updated_at", "modified_gmt", "modified", "server_timestamp"}) {
        const QVariant value = json.value(QLatin1String(key));
        if (!rowmaps::isNull(value)) {
            lesson.serverTimestamp = readText(value);
            break;
        }
    }
    lesson.userCanPrint = readFlag(json.value(QLatin1String("user_can_print")));
    lesson.pagenr = integer("pagenr");
    lesson.chapterNumber = integer("chapter_number");
    lesson.chapterName = text("chapter_name");
    lesson.subChapterNumber = integer("sub_chapter_number");
    lesson.subChapterName = text("sub_chapter_name");
    lesson.sectionNumber = integer("section_number");
    lesson.sectionName = text("section_name");
    lesson.subsectionNumber = integer("subsection_number");
    lesson.subsectionName = text("subsection_name");
    return lesson;
}

const QStringList &Lesson::rowKeys() {
    // The order is the column order shared with rowValues, lessonUpsertSql and LessonRowBinder;
    // changing it here means changing all of them. "id" is absent so the database assigns the
    // local row id, and serverTimestamp has no column.
    static const QStringList keys{"daynr",
                                  "imagefilelocal",
                                  "startdate",
                                  "lessonpartnr",
                                  "enddate",
                                  "lessonsubject",
                                  "soundurl",
                                  "imageurl",
                                  "soundfile",
                                  "html",
                                  "lessonpartid",
                                  "lessonstatus",
                                  "lessonquestion",
                                  "optiontexta",
                                  "optiontextb",
                                  "optiontextc",
                                  "optiontextd",
                                  "optiontexte",
                                  "optiontextf",
                                  "correctanswer",
                                  "selectedoption",
                                  "amountoflessonparts",
                                  "studentgrade",
                                  "timerequired",
                                  "imagename",
                                  "soundname",
                                  "idonserver",
                                  "userid",
                                  "pagetype",
                                  "syncfilterdate",
                                  "user_can_print",
                                  "pagenr",
                                  "chapter_number",
                                  "chapter_name",
                                  "sub_chapter_number",
                                  "sub_chapter_name",
                                  "section_number",
                                  "section_name",
                                  "subsection_number",
                                  "subsection_name"};
    return keys;
}

QVariantList Lesson::rowValues() const {
    using rowmaps::fromOptional;
    // One value for each key of rowKeys, in the same order; an absent optional becomes a null
    // QVariant.
    return {fromOptional(daynr),
            fromOptional(imagefilelocal),
            fromOptional(startdate),
            fromOptional(lessonpartnr),
            fromOptional(enddate),
            fromOptional(lessonsubject),
            fromOptional(soundurl),
            fromOptional(imageurl),
            fromOptional(soundfile),
            fromOptional(html),
            fromOptional(lessonpartid),
            fromOptional(lessonstatus),
            fromOptional(lessonquestion),
            fromOptional(optiontexta),
            fromOptional(optiontextb),
            fromOptional(optiontextc),
            fromOptional(optiontextd),
            fromOptional(optiontexte),
            fromOptional(optiontextf),
            fromOptional(correctanswer),
            fromOptional(selectedoption),
            fromOptional(amountoflessonparts),
            fromOptional(studentgrade),
            fromOptional(timerequired),
            fromOptional(imagename),
            fromOptional(soundname),
            fromOptional(idonserver),
            QVariant::fromValue<qint64>(userid),
            fromOptional(pagetype),
            fromOptional(syncfilterdate),
            fromOptional(userCanPrint),
            fromOptional(pagenr),
            fromOptional(chapterNumber),
            fromOptional(chapterName),
            fromOptional(subChapterNumber),
            fromOptional(subChapterName),
            fromOptional(sectionNumber),
            fromOptional(sectionName),
            fromOptional(subsectionNumber),
            fromOptional(subsectionName)};
}

QVariantMap Lesson::toRowMap() const {
    const QStringList &keys = rowKeys();
    const QVariantList values = rowValues();
    QVariantMap row;
    // Relies on rowValues having exactly as many entries as rowKeys; a shorter list would be
    // indexed out of range.
    for (int i = 0; i < keys.size(); ++i)
        row.insert(keys[i], values[i]);
    return row;
}

QString Lesson::toString() const {
    using rowmaps::text;
    // Shows only identifying fields, with nulls in rowmaps::text's form, so the html and the
    // option texts stay out of the log.
    return "Lesson{id: " + text(id) + ", idonserver: " + text(idonserver) + ", lessonsubject: " + text(lessonsubject) +
           ", studentgrade: " + text(studentgrade) + ", userid: " + QString::number(userid) +
           ", lessonpartnr: " + text(lessonpartnr) + ", chapterNumber: " + text(chapterNumber) +
           ", chapterName: " + text(chapterName) + ", serverTimestamp: " + text(serverTimestamp) + "}";
}
