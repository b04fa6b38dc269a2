#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// Where the lesson readings take a lesson's values from: the value under a key as the readings expect
// it (an integer token as qint64, any other number as double, texts as QString, JSON null as a null
// QVariant, lists and objects as QVariantList/QVariantMap), an invalid QVariant when the key is absent.
// A map from a JSON reader and a parsed simdjson object both feed the same readings this way.
class LessonSource {
public:
    virtual QVariant value(QLatin1StringView key) const = 0;

protected:
    ~LessonSource() = default;
};

// One lesson page as the server sends it, with clean types. Made only by fromApiMap, which holds the
// one set of readings of the server's values: a faster parser may feed it, never copy its rules.
//
// The readings go by the QVariant's type: an integral type is an integer, a double is a fraction,
// a bool a boolean. Qt 6.4's own JSON reader cannot tell 42 from 42.0: QJsonDocument, QJsonValue
// and QCborValue keep every whole number as an integer, so "42.0", "4.2e1" and "1e2" in the text all
// arrive as qlonglong (and QJsonValue::isDouble() is true for 42 as well). Only numbers with a fraction
// part (3.5) or beyond 64 bits arrive as double. apijson::read (data/ApiJson.h) keeps the written
// form (an integer token as qint64, any other number as double); a faster reader must do the same.
struct Lesson {
    std::optional<qint64> id; // always null: the database gives the local row id
    std::optional<qint64> idonserver;
    std::optional<qint64> daynr;
    std::optional<QString> imagefilelocal;
    std::optional<QString> startdate;
    std::optional<qint64> lessonpartnr;
    std::optional<QString> enddate;
    std::optional<QString> lessonsubject;
    std::optional<QString> soundurl;
    std::optional<QString> imageurl;
    std::optional<QString> soundfile;
    std::optional<QString> html;
    std::optional<QString> lessonpartid;
    std::optional<QString> lessonstatus;
    std::optional<QString> lessonquestion;
    std::optional<QString> optiontexta;
    std::optional<QString> optiontextb;
    std::optional<QString> optiontextc;
    std::optional<QString> optiontextd;
    std::optional<QString> optiontexte;
    std::optional<QString> optiontextf;
    std::optional<QString> correctanswer;
    std::optional<QString> selectedoption;
    std::optional<qint64> amountoflessonparts;
    std::optional<QString> studentgrade;
    std::optional<qint64> timerequired;
    std::optional<QString> imagename;
    std::optional<QString> soundname;
    qint64 userid = 0;
    std::optional<QString> pagetype;
    std::optional<qint64> syncfilterdate;
    std::optional<QString> serverTimestamp;
    std::optional<qint64> userCanPrint;
    std::optional<qint64> pagenr;
    std::optional<qint64> chapterNumber;
    std::optional<QString> chapterName;
    std::optional<qint64> subChapterNumber;
    std::optional<QString> subChapterName;
    std::optional<qint64> sectionNumber;
    std::optional<QString> sectionName;
    std::optional<qint64> subsectionNumber;
    std::optional<QString> subsectionName;

    // Reads one server object; a value that cannot be read as its field's type becomes null.
    // json is a QVariantMap, a QVariantHash or a QJsonObject; throws std::invalid_argument only when
    // it is none of them.
    static Lesson fromApiMap(const QVariant &json, qint64 userId);
    static Lesson fromApiMap(const QVariantMap &json, qint64 userId);
    // The same readings over any source of values.
    static Lesson fromSource(const LessonSource &json, qint64 userId);

    // The 40 keys the download writes into lessonslocal, in column order; nulls as null QVariants,
    // integers as qint64.
    QVariantMap toRowMap() const;
    // The 40 column names of toRowMap, in order (a QVariantMap sorts its keys).
    static const QStringList &rowKeys();
    // The values of toRowMap in the order of rowKeys.
    QVariantList rowValues() const;

    QString toString() const;
};
