#include "FastJson.h"

#include "data/ApiJson.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>
#include <simdjson.h>
#include <stdexcept>
#include <string_view>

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

} // namespace

QVariant read(QByteArrayView json) {
    try {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(json.data(), size_t(json.size())).get(root) == simdjson::SUCCESS) return value(root, 0);
    } catch (const simdjson::simdjson_error &) {
    } catch (const NotHere &) {
    }
    return apijson::read(json);
}

} // namespace fastjson
