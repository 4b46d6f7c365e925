#include "RadixDigits.h"

namespace {

quint64 WidthMask(int width)
{
    return width >= 64 ? ~quint64(0) : (quint64(1) << qMax(width, 0)) - 1;
}

// Sign extension from bit width-1.
qint64 SignExtend(quint64 value, int width)
{
    if (width >= 64 || width <= 0)
        return qint64(value);
    if ((value >> (width - 1)) & 1u)
        value |= ~WidthMask(width);
    return qint64(value);
}

// Two's complement in width bits; a value below -2^(width-1) keeps bits
// above the width.
quint64 TwosComplement(qint64 value, int width)
{
    if (value >= 0)
        return quint64(value);
    return quint64(value) ^ ~WidthMask(width);
}

// Empty text, or a value beyond 64 bits, reads as 0.
quint64 ParseUnsigned(const QString& text, int base)
{
    bool ok = false;
    const quint64 value = text.toULongLong(&ok, base);
    return ok ? value : 0;
}

bool ParseSigned(const QString& text, qint64& value)
{
    bool ok = false;
    value = text.toLongLong(&ok, 10);
    return ok;
}

void FillBinary(quint64 value, int width, QString& result, int* bitCount)
{
    const int w = qMax(width, 0);
    result = QString(w, QLatin1Char('0'));
    int significant = 0;
    for (int i = 0; i < 64 && (value >> i) != 0; ++i) {
        if ((value >> i) & 1u) {
            significant = i + 1;
            if (i < w)
                result[w - 1 - i] = QLatin1Char('1');
        }
    }
    if (bitCount)
        *bitCount = significant;
}

void FillHex(quint64 value, int width, QString& result)
{
    const int digits = (qMax(width, 0) + 3) / 4;
    result = QString(digits, QLatin1Char('0'));
    static const char hex[] = "0123456789ABCDEF";
    for (int k = 0; value != 0; ++k, value >>= 4) {
        const int nibble = int(value & 0xF);
        if (nibble != 0 && digits - 1 - k >= 0)
            result[digits - 1 - k] = QLatin1Char(hex[nibble]);
    }
}

}  // namespace

RadixDigits::RadixDigits()
    : sets{QStringLiteral("0123456789"),
           QStringLiteral("-0123456789"),
           QStringLiteral("0123456789ABCDEFXRFBN"),
           QStringLiteral("0123456789ABCDEF"),
           QStringLiteral("01XRFBN"),
           QStringLiteral("01")}
{
}

const QString& RadixDigits::Digits(int set) const
{
    static const QString none;
    if (set < 0 || set >= SetCount)
        return none;
    return sets[set];
}

bool RadixDigits::Accepts(int set, const QString& text) const
{
    const QString& allowed = Digits(set);
    for (QChar c : text)
        if (!allowed.contains(c))
            return false;
    return true;
}

int RadixDigits::DecToBin(const QString& text, QString& result, int width, int* bitCount) const
{
    if (!Accepts(Decimal, text))
        return -1;
    if (width > 64)
        return -2;
    FillBinary(ParseUnsigned(text, 10), width, result, bitCount);
    return 0;
}

int RadixDigits::HexToBin(const QString& text, QString& result, int width, int* bitCount) const
{
    if (!Accepts(HexWithSymbols, text))
        return -1;
    const int w = qMax(width, 0);
    const int digits = (w + 3) / 4;
    // A short text holds the low digits; the high ones it lacks are "X".
    QString padded = text;
    if (padded.size() < digits)
        padded.prepend(QString(digits - padded.size(), QLatin1Char('X')));
    QString out(4 * digits, QLatin1Char('X'));
    for (int j = 0; j < padded.size(); ++j)
        out.replace(4 * j, 4, HexDigitToBinGroup(padded.at(j)));
    if (out.size() > w)
        out.remove(0, out.size() - w);
    result = out;
    if (bitCount)
        *bitCount = 4 * text.size();
    return 0;
}

QString RadixDigits::HexDigitToBinGroup(QChar digit)
{
    const char c = digit.toLatin1();
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    if (value >= 0) {
        QString group(4, QLatin1Char('0'));
        for (int bit = 0; bit < 4; ++bit)
            if (value & (1 << bit))
                group[3 - bit] = QLatin1Char('1');
        return group;
    }
    if (c == 'X' || c == 'R' || c == 'N')
        return QString(4, digit);
    return QString();
}


int RadixDigits::SdecToBin(const QString& text, QString& result, int width, int* bitCount) const
{
    if (!Accepts(SignedDecimal, text))
        return -1;
    if (width > 64)
        return -2;
    qint64 value = 0;
    if (!ParseSigned(text, value)) {
        result = QString(qMax(width, 0), QLatin1Char('0'));
        return -1;
    }
    FillBinary(TwosComplement(value, width), width, result, bitCount);
    return 0;
}

int RadixDigits::DecToHex(const QString& text, QString& result, int width) const
{
    if (!Accepts(Decimal, text))
        return -1;
    if (width > 64)
        return -2;
    FillHex(ParseUnsigned(text, 10), width, result);
    return 0;
}

int RadixDigits::SdecToHex(const QString& text, QString& result, int width) const
{
    if (!Accepts(SignedDecimal, text))
        return -1;
    if (width > 64)
        return -2;
    qint64 value = 0;
    if (!ParseSigned(text, value)) {
        result = QString((qMax(width, 0) + 3) / 4, QLatin1Char('0'));
        return -1;
    }
    FillHex(TwosComplement(value, width), width, result);
    return 0;
}

int RadixDigits::DecToSdec(const QString& text, QString& result, int width) const
{
    if (!Accepts(Decimal, text))
        return -1;
    if (width > 64)
        return -2;
    result = QString::number(SignExtend(ParseUnsigned(text, 10), width));
    return 0;
}

int RadixDigits::SdecToDec(const QString& text, QString& result, int width) const
{
    if (!Accepts(SignedDecimal, text))
        return -1;
    if (width > 64)
        return -2;
    qint64 value = 0;
    if (!ParseSigned(text, value))
        return -1;
    result = QString::number(TwosComplement(value, width));
    return 0;
}

int RadixDigits::ToDecimal(int set, int base, bool sign, const QString& text, QString& result, int width) const
{
    // Symbols have no number: such a text reads as 0.
    const quint64 value = Accepts(set, text) ? ParseUnsigned(text, base) : 0;
    if (width > 64)
        return -2;
    result = sign ? QString::number(SignExtend(value, width)) : QString::number(value);
    return 0;
}

int RadixDigits::BinToDec(const QString& text, QString& result, int width) const
{
    return ToDecimal(Bin, 2, false, text, result, width);
}

int RadixDigits::BinToSdec(const QString& text, QString& result, int width) const
{
    return ToDecimal(Bin, 2, true, text, result, width);
}

int RadixDigits::HexToDec(const QString& text, QString& result, int width) const
{
    return ToDecimal(Hex, 16, false, text, result, width);
}

int RadixDigits::HexToSdec(const QString& text, QString& result, int width) const
{
    return ToDecimal(Hex, 16, true, text, result, width);
}

int RadixDigits::BinToHex(const QString& text, QString& result, int width) const
{
    Q_UNUSED(width);
    if (!Accepts(BinWithSymbols, text))
        return -1;
    QString rest = text;
    QString out;
    while (!rest.isEmpty()) {
        const int take = qMin(4, rest.size());
        QString digit;
        if (BinGroupToHexDigit(rest.right(take), digit) != 0) {
            result = text;
            return -3;
        }
        rest.chop(take);
        out.prepend(digit);
    }
    result = out;
    return 0;
}

int RadixDigits::BinGroupToHexDigit(const QString& group, QString& digit)
{
    digit.clear();
    if (group.isEmpty() || group.size() > 4)
        return -3;
    bool digits = true;
    for (QChar c : group)
        digits = digits && (c == QLatin1Char('0') || c == QLatin1Char('1'));
    if (digits) {
        digit = QString::number(group.toUInt(nullptr, 2), 16).toUpper();
        return 0;
    }
    const QChar symbol = group.at(0);
    // F and B would read back as the digits 15 and 11.
    if (symbol != QLatin1Char('X') && symbol != QLatin1Char('R') && symbol != QLatin1Char('N'))
        return -3;
    for (QChar c : group)
        if (c != symbol)
            return -3;
    digit = QString(symbol);
    return 0;
}

int ConvertValueRadix(const RadixDigits& digits, const QString& text, QString& result, int width, int* bitCount)
{
    return digits.DecToBin(text, result, width, bitCount);
}

int ConvertValueRadixSigned(const RadixDigits& digits, const QString& text, QString& result, int width,
                            int* bitCount)
{
    return digits.HexToBin(text, result, width, bitCount);
}
