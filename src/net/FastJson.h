#pragma once

#include <QByteArrayView>
#include <QVariant>

// The lesson feed's JSON reader for the download's hot path: the same values as apijson::read
// (data/ApiJson.h), an integer token as qint64 and any other number as double, so the one set of
// lesson readings (Lesson::fromApiMap) sees 42 and 42.0 apart, at simdjson's speed. Anything simdjson
// refuses or cannot say exactly (invalid text, nesting deeper than 256, a negative zero) is read by
// apijson::read instead, which gives the value or throws its apijson::ParseError.
namespace fastjson {

QVariant read(QByteArrayView json);

} // namespace fastjson
