#include "FastJson.h"

#include "data/ApiJson.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>
#include <memory>
#include <optional>
#include <simdjson.h>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace fastjson {

namespace {

// apijson::read refuses deeper nesting; such text is left to it.
constexpr int kMaxDepth = 256;

// simdjson could not give the value exactly as apijson::read would: apijson reads the text instead.
struct NotHere {};

QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// simdjson's DOM (its SIMD kernels are chosen at run time) tells integer tokens from the others as
// apijson does: "42" is INT64, "42.0" and "1e2" are DOUBLE. An integer beyond 63 bits (UINT64) is a
// double for apijson. simdjson reads "-0" as the double -0.0, while apijson keeps it an integer; a
// negative zero is therefore left to apijson, which can see how it was written.
QVariant value(simdjson::dom::element element, int depth) {
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::OBJECT: {
        if (depth + 1 > kMaxDepth) throw NotHere{};
        QVariantMap map;
        // The last of repeated keys wins, as with apijson.
        for (const simdjson::dom::key_value_pair field : simdjson::dom::object(element))
            map.insert(text(field.key), value(field.value, depth + 1));
        return map;
    }
    case element_type::ARRAY: {
        if (depth + 1 > kMaxDepth) throw NotHere{};
        QVariantList list;
        for (const simdjson::dom::element child : simdjson::dom::array(element))
            list.append(value(child, depth + 1));
        return list;
    }
    case element_type::STRING: return text(std::string_view(element));
    case element_type::INT64: return QVariant::fromValue<qint64>(int64_t(element));
    case element_type::UINT64: return double(uint64_t(element));
    case element_type::DOUBLE: {
        const double real = double(element);
        if (real == 0 && std::signbit(real)) throw NotHere{};
        return real;
    }
    case element_type::BOOL: return bool(element);
    case element_type::NULL_VALUE: return QVariant::fromValue(nullptr);
    }
    throw NotHere{};
}

// Throws NotHere where value() would: the whole tree is looked at once, so its values can then be
// converted one by one, as a reader asks for them.
void checkExact(simdjson::dom::element element, int depth) {
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::OBJECT:
        if (depth + 1 > kMaxDepth) throw NotHere{};
        for (const simdjson::dom::key_value_pair field : simdjson::dom::object(element))
            checkExact(field.value, depth + 1);
        return;
    case element_type::ARRAY:
        if (depth + 1 > kMaxDepth) throw NotHere{};
        for (const simdjson::dom::element child : simdjson::dom::array(element))
            checkExact(child, depth + 1);
        return;
    case element_type::DOUBLE: {
        const double real = double(element);
        if (real == 0 && std::signbit(real)) throw NotHere{};
        return;
    }
    default: return;
    }
}

// The last of repeated keys, as with apijson.
std::optional<simdjson::dom::element> member(simdjson::dom::object object, std::string_view key) {
    std::optional<simdjson::dom::element> found;
    for (const simdjson::dom::key_value_pair field : object)
        if (field.key == key) found = field.value;
    return found;
}

QString typeName(simdjson::dom::element element) {
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::OBJECT: return QStringLiteral("Map");
    case element_type::ARRAY: return QStringLiteral("List");
    case element_type::STRING: return QStringLiteral("String");
    case element_type::INT64: return QStringLiteral("int");
    case element_type::UINT64:
    case element_type::DOUBLE: return QStringLiteral("double");
    case element_type::BOOL: return QStringLiteral("bool");
    case element_type::NULL_VALUE: break;
    }
    return QStringLiteral("Null");
}

// The same names for the values of read().
QString typeName(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Bool: return QStringLiteral("bool");
    case QMetaType::LongLong: return QStringLiteral("int");
    case QMetaType::Double: return QStringLiteral("double");
    case QMetaType::QString: return QStringLiteral("String");
    case QMetaType::QVariantList: return QStringLiteral("List");
    case QMetaType::QVariantMap: return QStringLiteral("Map");
    default: return QStringLiteral("Null");
    }
}

// One parser is kept between pages: a page's parse then reuses the buffers of the page before it
// instead of allocating and faulting in a few megabytes every time. Only one is kept, and only one
// sized for an ordinary page, so a huge answer does not hold its memory afterwards. The program has
// no worker threads; thread_local keeps this sound all the same.
constexpr std::size_t kKeptParserCapacity = 4 * 1024 * 1024;
thread_local std::unique_ptr<simdjson::dom::parser> t_spareParser;

std::unique_ptr<simdjson::dom::parser> takeParser() {
    if (t_spareParser) return std::move(t_spareParser);
    return std::make_unique<simdjson::dom::parser>();
}

void giveBack(std::unique_ptr<simdjson::dom::parser> parser) {
    if (parser && !t_spareParser && parser->capacity() <= kKeptParserCapacity) t_spareParser = std::move(parser);
}

} // namespace

struct LessonPage::Impl {
    ~Impl() { giveBack(std::move(parser)); }
    // Owns the parsed document the items point into; none until a page is read.
    std::unique_ptr<simdjson::dom::parser> parser;
    bool parsed = false;
    std::vector<simdjson::dom::element> items;
    // read()'s values, when simdjson could not give them exactly.
    QVariantList list;
};

LessonPage::LessonPage() : m_impl(std::make_unique<Impl>()) {}
LessonPage::~LessonPage() = default;
LessonPage::LessonPage(LessonPage &&) noexcept = default;
LessonPage &LessonPage::operator=(LessonPage &&) noexcept = default;

qsizetype LessonPage::size() const { return m_impl->parsed ? qsizetype(m_impl->items.size()) : m_impl->list.size(); }

bool LessonPage::isObject(qsizetype index) const {
    if (m_impl->parsed) return m_impl->items[size_t(index)].type() == simdjson::dom::element_type::OBJECT;
    return m_impl->list.at(index).typeId() == QMetaType::QVariantMap;
}

QVariantList LessonPage::toList() const {
    if (!m_impl->parsed) return m_impl->list;
    QVariantList list;
    list.reserve(qsizetype(m_impl->items.size()));
    for (const simdjson::dom::element item : m_impl->items)
        list.append(value(item, 0));
    return list;
}

QVariant LessonPage::Item::value(QLatin1StringView key) const {
    const Impl &impl = *m_page.m_impl;
    if (!impl.parsed) return impl.list.at(m_index).toMap().value(QString(key));
    const simdjson::dom::element item = impl.items[size_t(m_index)];
    if (item.type() != simdjson::dom::element_type::OBJECT) return QVariant();
    const std::optional<simdjson::dom::element> found =
        member(simdjson::dom::object(item), std::string_view(key.data(), size_t(key.size())));
    // checkExact has seen the whole document, so value() gives every value here.
    return found ? fastjson::value(*found, 0) : QVariant();
}

Feed Feed::read(QByteArrayView json) {
    using simdjson::dom::element_type;
    Feed feed;
    LessonPage::Impl &impl = *feed.page.m_impl;
    simdjson::dom::element root;
    simdjson::error_code error = simdjson::UNINITIALIZED;
    impl.parser = takeParser();
    try {
        // An empty view may hold no data at all, and simdjson copies from its pointer (memcpy of a null
        // pointer): empty text goes to apijson, which refuses it as simdjson would.
        if (!json.isEmpty()) error = impl.parser->parse(json.data(), size_t(json.size())).get(root);
        if (error == simdjson::SUCCESS) {
            checkExact(root, 0);
            impl.parsed = true;
        }
    } catch (const simdjson::simdjson_error &) {
    } catch (const NotHere &) {
    }

    if (impl.parsed) {
        std::optional<simdjson::dom::element> items;
        if (root.type() == element_type::OBJECT) {
            const std::optional<simdjson::dom::element> data = member(simdjson::dom::object(root), "data");
            if (!data) return feed;
            if (data->type() != element_type::ARRAY) {
                feed.shape = Shape::DataOther;
                feed.dataTypeName = typeName(*data);
                return feed;
            }
            feed.shape = Shape::DataList;
            items = data;
        } else if (root.type() == element_type::ARRAY) {
            feed.shape = Shape::List;
            items = root;
        } else {
            return feed;
        }
        for (const simdjson::dom::element item : simdjson::dom::array(*items))
            impl.items.push_back(item);
        return feed;
    }

    // As read() would: apijson reads what simdjson refused or could not say exactly. Text that is no
    // valid UTF-8 is read as the decoded body reads, with its bad bytes replaced.
    QVariant value;
    try {
        value = error == simdjson::UTF8_ERROR ? apijson::read(QString::fromUtf8(json).toUtf8()) : apijson::read(json);
    } catch (const apijson::ParseError &) {
        // Not JSON: no structure.
    }
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap object = value.toMap();
        const auto data = object.constFind(QStringLiteral("data"));
        if (data == object.cend()) return feed;
        if (data->typeId() != QMetaType::QVariantList) {
            feed.shape = Shape::DataOther;
            feed.dataTypeName = typeName(*data);
            return feed;
        }
        feed.shape = Shape::DataList;
        impl.list = data->toList();
    } else if (value.typeId() == QMetaType::QVariantList) {
        feed.shape = Shape::List;
        impl.list = value.toList();
    }
    return feed;
}

QVariant read(QByteArrayView json) {
    // The kept parser, as a page's reading uses it: its values are copied out before it goes back.
    std::unique_ptr<simdjson::dom::parser> parser = takeParser();
    try {
        simdjson::dom::element root;
        if (!json.isEmpty() && parser->parse(json.data(), size_t(json.size())).get(root) == simdjson::SUCCESS) {
            QVariant result = value(root, 0);
            giveBack(std::move(parser));
            return result;
        }
    } catch (const simdjson::simdjson_error &) {
    } catch (const NotHere &) {
    }
    giveBack(std::move(parser));
    return apijson::read(json);
}

} // namespace fastjson
