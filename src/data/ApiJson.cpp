/*
 * Parses one JSON text into QVariants by recursive descent over its bytes with one cursor.
 * document() reads a single value and then allows only whitespace; value() dispatches on the first
 * byte to the container, text, literal or number readers, and the containers call value() again
 * for each member with a depth that bounds the recursion. Every error throws ParseError with the
 * cursor's byte offset, so no partial result is returned.
 */
#include "ApiJson.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <charconv>
#include <limits>

namespace apijson {

// The offset counts bytes from the start of the text; it is both written into the message and
// kept.
ParseError::ParseError(const QString &message, qsizetype offset)
    : std::runtime_error((message + QStringLiteral(" at offset %1").arg(offset)).toStdString()), m_offset(offset) {}

namespace {

// value(0) hands depth 1 to the outermost container, so 256 nested containers pass and the 257th
// fails.
constexpr int kMaxDepth = 256;

class Reader {
public:
    explicit Reader(QByteArrayView text) : m_begin(text.data()), m_p(text.data()), m_end(text.data() + text.size()) {}

    QVariant document() {
        QVariant result = value(0);
        skipSpace();
        if (m_p != m_end) fail("text after the JSON value");
        return result;
    }

private:
    [[noreturn]] void fail(const char *what) const { throw ParseError(QString::fromLatin1(what), m_p - m_begin); }

    void skipSpace() {
        // Only JSON's four whitespace bytes are skipped; any other byte reaches value() and fails
        // there.
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    void expect(char c, const char *what) {
        skipSpace();
        if (m_p == m_end || *m_p != c) fail(what);
        ++m_p;
    }

    QVariant value(int depth) {
        skipSpace();
        if (m_p == m_end) fail("a value is missing");
        switch (*m_p) {
        case '{': return object(depth + 1);
        case '[': return array(depth + 1);
        case '"': return string();
        case 't': return literal("true", true);
        case 'f': return literal("false", false);
        case 'n': return literal("null", QVariant::fromValue(nullptr));
        // Any byte that starts no container, text or literal goes to number(), which also reports
        // it as no value.
        default: return number();
        }
    }

    QVariant literal(const char *word, const QVariant &result) {
        // The cursor moves with the word, so "tru" or "nul1" fails at the first byte that differs.
        for (const char *w = word; *w; ++w, ++m_p)
            if (m_p == m_end || *m_p != *w) fail("not a JSON value");
        return result;
    }

    QVariant object(int depth) {
        if (depth > kMaxDepth) fail("nested too deeply");
        ++m_p; // '{'
        QVariantMap map;
        skipSpace();
        // An empty object is handled before the loop because the loop demands a key; for the same
        // reason a trailing comma, as in {"a":1,}, fails as a key that is not text.
        if (m_p != m_end && *m_p == '}') {
            ++m_p;
            return map;
        }
        for (;;) {
            skipSpace();
            if (m_p == m_end || *m_p != '"') fail("an object key must be text");
            const QString key = string();
            expect(':', "':' is missing after an object key");
            // insert replaces the value of an earlier identical key, so the last repeat wins.
            map.insert(key, value(depth));
            skipSpace();
            if (m_p == m_end) fail("an object is not closed");
            if (*m_p == '}') {
                ++m_p;
                return map;
            }
            if (*m_p != ',') fail("',' or '}' is missing in an object");
            ++m_p;
        }
    }

    QVariant array(int depth) {
        if (depth > kMaxDepth) fail("nested too deeply");
        ++m_p; // '['
        QVariantList list;
        skipSpace();
        if (m_p != m_end && *m_p == ']') {
            ++m_p;
            return list;
        }
        for (;;) {
            // After a comma value() must find a value, so [1,] fails at the ']' as no value.
            list.append(value(depth));
            skipSpace();
            if (m_p == m_end) fail("an array is not closed");
            if (*m_p == ']') {
                ++m_p;
                return list;
            }
            if (*m_p != ',') fail("',' or ']' is missing in an array");
            ++m_p;
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    QVariant number() {
        const char *start = m_p;
        if (m_p != m_end && *m_p == '-') ++m_p;
        if (m_p == m_end || !isDigit(*m_p)) fail("not a JSON value");
        // A leading 0 stands alone: in "01" the number ends after the 0 and the caller then fails
        // on the 1.
        if (*m_p == '0')
            ++m_p;
        else
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
        bool whole = true;
        if (m_p != m_end && *m_p == '.') {
            whole = false;
            ++m_p;
            if (m_p == m_end || !isDigit(*m_p)) fail("a digit must follow the decimal point");
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            whole = false;
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-')) ++m_p;
            if (m_p == m_end || !isDigit(*m_p)) fail("a digit must follow the exponent");
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
        }
        // Only text without fraction or exponent tries the integer; a value beyond qint64, such as
        // 9223372036854775808, makes from_chars fail and falls through to double.
        if (whole) {
            qint64 integer = 0;
            const auto [end, error] = std::from_chars(start, m_p, integer);
            if (error == std::errc() && end == m_p) return QVariant::fromValue<qint64>(integer);
            // Beyond 64 bits: kept as a number, but not as an integer.
        }
        double real = 0;
        const auto [end, error] = std::from_chars(start, m_p, real);
        if (end != m_p) fail("not a number");
        // Example: "1e400" becomes infinity and "1e-400" zero, each negated after a leading minus;
        // the grammar above guarantees a digit or sign after the 'e', so exponent[1] stays inside
        // the text.
        if (error == std::errc::result_out_of_range) {
            // from_chars leaves the value alone: too large is infinite, too small is zero.
            const char *exponent = std::find_if(start, m_p, [](char c) { return c == 'e' || c == 'E'; });
            const bool tiny = exponent != m_p && exponent[1] == '-';
            real = tiny ? 0.0 : std::numeric_limits<double>::infinity();
            if (*start == '-') real = -real;
        } else if (error != std::errc()) {
            fail("not a number");
        }
        return real;
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    char16_t hex4() {
        // The four bytes are checked before reading, so the loop never passes the end; "00e9"
        // gives 0xE9.
        if (m_end - m_p < 4) fail("a \\u escape needs four hex digits");
        int code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit(*m_p++);
            if (digit < 0) fail("a \\u escape needs four hex digits");
            code = code * 16 + digit;
        }
        return char16_t(code);
    }

    QString string() {
        ++m_p; // '"'
        QString text;
        // Plain bytes are not appended one by one: each run up to the next escape or the closing
        // quote is converted from UTF-8 in one call.
        const char *run = m_p; // raw UTF-8 not yet appended
        for (;;) {
            if (m_p == m_end) fail("text is not closed");
            const char c = *m_p;
            if (c == '"') break;
            // Bytes 0x80 and above stay in the UTF-8 run; only bytes below 0x20 are refused.
            if (static_cast<unsigned char>(c) < 0x20) fail("a control character in text must be escaped");
            if (c != '\\') {
                ++m_p;
                continue;
            }
            text += QString::fromUtf8(run, m_p - run);
            ++m_p;
            if (m_p == m_end) fail("text is not closed");
            switch (*m_p++) {
            case '"': text += u'"'; break;
            case '\\': text += u'\\'; break;
            case '/': text += u'/'; break;
            case 'b': text += u'\b'; break;
            case 'f': text += u'\f'; break;
            case 'n': text += u'\n'; break;
            case 'r': text += u'\r'; break;
            case 't': text += u'\t'; break;
            case 'u': text += QChar(hex4()); break; // surrogate halves pair up in the QString
            // Stepping back makes the error offset point at the unknown escape letter.
            default: --m_p; fail("an unknown escape in text");
            }
            run = m_p;
        }
        text += QString::fromUtf8(run, m_p - run);
        ++m_p; // '"'
        return text;
    }

    const char *m_begin;
    const char *m_p;
    const char *m_end;
};

} // namespace

// Each call builds its own Reader, so separate reads share no state.
QVariant read(QByteArrayView json) { return Reader(json).document(); }

} // namespace apijson
