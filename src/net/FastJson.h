#pragma once

#include "data/Lesson.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

// The lesson feed's JSON reader for the download's hot path: the same values as apijson::read
// (data/ApiJson.h), an integer token as qint64 and any other number as double, so the one set of
// lesson readings (Lesson::fromApiMap) sees 42 and 42.0 apart, at simdjson's speed. Anything simdjson
// refuses or cannot say exactly (invalid text, nesting deeper than 256, a negative zero) is read by
// apijson::read instead, which gives the value or throws its apijson::ParseError.
namespace fastjson {

QVariant read(QByteArrayView json);

// The items of one lesson page, kept in simdjson's parsed form so that a reader converts only the
// values it asks for (no map per lesson). When simdjson cannot give every value exactly as read()
// would, the page holds read()'s values instead; either way the same values come out.
class LessonPage {
public:
    // One item of the page as the lesson readings' source; valid while its page lives.
    class Item final : public LessonSource {
    public:
        QVariant value(QLatin1StringView key) const override;

    private:
        friend class LessonPage;
        Item(const LessonPage &page, qsizetype index) : m_page(page), m_index(index) {}
        const LessonPage &m_page;
        qsizetype m_index;
    };

    LessonPage();
    ~LessonPage();
    LessonPage(LessonPage &&) noexcept;
    LessonPage &operator=(LessonPage &&) noexcept;

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // Whether the item at index is a JSON object (only objects are lessons).
    bool isObject(qsizetype index) const;
    Item item(qsizetype index) const { return Item(*this, index); }
    // The items as read() gives them.
    QVariantList toList() const;

    struct Impl;

private:
    friend struct Feed;
    std::unique_ptr<Impl> m_impl;
};

// What the lesson feed's answer holds, for the feed's checks: an object with or without "data", a
// list, or anything else (also text that is not JSON).
struct Feed {
    enum class Shape { DataList, DataOther, List, Other };
    Shape shape = Shape::Other;
    // The kind of "data" when it is no list, named as http::typeName names JSON values.
    QString dataTypeName;
    // The lessons of a DataList or List answer.
    LessonPage page;

    static Feed read(QByteArrayView json);
};

} // namespace fastjson
