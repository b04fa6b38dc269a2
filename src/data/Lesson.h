#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// One lesson page as the server sends it, with clean types. Made only by fromApiMap, which holds the
// one set of readings of the server's values: a faster parser may feed it, never copy its rules.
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
    // Throws std::invalid_argument only when json is not a map.
    static Lesson fromApiMap(const QVariant &json, qint64 userId);

    // The 40 keys the download writes into lessonslocal, in column order; nulls as null QVariants,
    // integers as qint64.
    QVariantMap toRowMap() const;
    // The 40 column names of toRowMap, in order.
    static const QStringList &rowKeys();

    QString toString() const;
};
