// The lesson readings: one lesson page's answer as the download reads it (simdjson's form, each
// object read into a Lesson without a map), the same answer as the reference reader gives it, and
// each item read through the map readings too. Both readers must give the same values and the same
// rows; any difference aborts, as a crash would.

#include "FuzzSupport.h"

#include "data/ApiJson.h"
#include "data/Lesson.h"
#include "net/FastJson.h"

#include <QVariantList>
#include <QVariantMap>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The same value of the same type all the way down (QVariant's == takes 42 and 42.0 as equal).
bool same(const QVariant &a, const QVariant &b) {
    if (a.typeId() != b.typeId() || a.isNull() != b.isNull()) return false;
    switch (a.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap(), y = b.toMap();
        if (x.size() != y.size()) return false;
        for (auto i = x.cbegin(), j = y.cbegin(); i != x.cend(); ++i, ++j)
            if (i.key() != j.key() || !same(i.value(), j.value())) return false;
        return true;
    }
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size()) return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!same(x[i], y[i])) return false;
        return true;
    }
    case QMetaType::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        return x == y && std::signbit(x) == std::signbit(y);
    }
    default: return a == b;
    }
}

void check(bool ok, const char *what) {
    if (ok) return;
    std::fprintf(stderr, "lesson_json: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzing::quietApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView json(reinterpret_cast<const char *>(data), qsizetype(size));
    constexpr qint64 userId = 7;

    // The download's reading. The page goes before the whole-value reading below, so that reading
    // reuses its parser as the download's next page would (a new parser per input costs a fifth of the time).
    QVariantList items;
    {
        const fastjson::Feed feed = fastjson::Feed::read(json);
        items = feed.page.toList();
        check(items.size() == feed.page.size(), "the page's list and its size differ");
        for (qsizetype i = 0; i < feed.page.size(); ++i) {
            check(feed.page.isObject(i) == (items[i].typeId() == QMetaType::QVariantMap), "an item's kind differs");
            if (!feed.page.isObject(i)) continue;
            const Lesson fast = Lesson::fromSource(feed.page.item(i), userId);
            const Lesson slow = Lesson::fromApiMap(items[i], userId);
            check(same(fast.toRowMap(), slow.toRowMap()), "the source and the map readings give other rows");
            (void)fast.rowValues();
            (void)fast.toString();
        }
    }

    // The reference reader and the fast one agree on every text, also where the feed's shape is not a page.
    bool slowFailed = false, fastFailed = false;
    QVariant slow, fast;
    try {
        slow = apijson::read(json);
    } catch (const apijson::ParseError &) {
        slowFailed = true;
    }
    try {
        fast = fastjson::read(json);
    } catch (const apijson::ParseError &) {
        fastFailed = true;
    }
    check(slowFailed == fastFailed, "one reader refuses what the other reads");
    check(same(slow, fast), "the readers give other values");
    if (!slowFailed && QString::fromUtf8(json).toUtf8() == json) {
        const QVariant list =
            slow.typeId() == QMetaType::QVariantMap ? slow.toMap().value(QStringLiteral("data")) : slow;
        if (list.typeId() == QMetaType::QVariantList)
            check(same(list, QVariant(items)), "the page and the reader differ");
    }
    return 0;
}
