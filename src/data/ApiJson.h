#pragma once

#include <QByteArrayView>
#include <QVariant>
#include <stdexcept>

// A JSON reader that keeps the written form of numbers, for the server's lesson objects.
//
// Qt's reader (QJsonDocument, QJsonValue, QCborValue) keeps every whole number as an integer, so
// 42 and 42.0 come out alike; the lesson readings need them apart (42.0 is a fraction, never an
// integer). Here a number written without a fraction part or exponent is a qint64 (a double only when
// it does not fit in 64 bits); every other number is a double. The rest is as
// QJsonDocument::toVariant gives it: objects as QVariantMap (the last of repeated keys wins), arrays
// as QVariantList, text as QString, true and false as bool, null as a null std::nullptr_t.
namespace apijson {

// Text that is not one complete JSON value (RFC 8259), or nested deeper than 256 levels.
class ParseError : public std::runtime_error {
public:
    ParseError(const QString &message, qsizetype offset);
    qsizetype offset() const { return m_offset; }

private:
    qsizetype m_offset;
};

QVariant read(QByteArrayView json);

} // namespace apijson
