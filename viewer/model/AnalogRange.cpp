#include "AnalogRange.h"

namespace {

struct FieldNumber
{
    bool negative = false;
    quint64 bits = 0;  // the two's-complement bits of a negative number
    bool read = false;
};

FieldNumber ReadField(const QString& text)
{
    FieldNumber number;
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    if (ok) {
        number.negative = value < 0;
        number.bits = quint64(value);
        number.read = true;
        return number;
    }
    number.bits = trimmed.toULongLong(&ok);
    number.read = ok;
    if (!ok)
        number.bits = 0;
    return number;
}

// The n-bit pattern read as a two's-complement number.
qint64 SignedOf(quint64 pattern, int bits)
{
    if (bits >= 64)
        return qint64(pattern);
    if (pattern & AnalogRange::SignBit(bits))
        return qint64(pattern) - qint64(quint64(1) << bits);
    return qint64(pattern);
}

}  // namespace

namespace AnalogRange {

quint64 Mask(int bits)
{
    return bits >= 64 ? ~quint64(0) : (quint64(1) << bits) - 1;
}

quint64 SignBit(int bits)
{
    return quint64(1) << (qBound(1, bits, 64) - 1);
}

QString MinimumText(int bits, bool isSigned)
{
    return isSigned ? QString::number(SignedOf(SignBit(bits), bits)) : QStringLiteral("0");
}

QString MaximumText(int bits, bool isSigned)
{
    return isSigned ? QString::number(qint64(SignBit(bits) - 1)) : QString::number(Mask(bits));
}

QString ConvertText(const QString& text, int bits, bool toSigned)
{
    const quint64 flipped = (ReadField(text).bits & Mask(bits)) ^ SignBit(bits);
    return toSigned ? QString::number(SignedOf(flipped, bits)) : QString::number(flipped);
}

quint64 CodeOf(const QString& text, int bits, bool isSigned)
{
    const quint64 number = ReadField(text).bits;
    return isSigned ? (number & Mask(bits)) ^ SignBit(bits) : number;
}

QString TextOf(quint64 code, int bits, bool isSigned)
{
    return isSigned ? QString::number(SignedOf((code & Mask(bits)) ^ SignBit(bits), bits)) : QString::number(code);
}

bool WithinLimits(const QString& text, int bits, bool isSigned)
{
    const FieldNumber number = ReadField(text);
    if (isSigned) {
        const qint64 value = qint64(number.bits);
        if (!number.negative && number.bits > quint64(INT64_MAX))
            return false;
        return value >= SignedOf(SignBit(bits), bits) && value <= qint64(SignBit(bits) - 1);
    }
    return !number.negative && number.bits <= Mask(bits);
}

}  // namespace AnalogRange
