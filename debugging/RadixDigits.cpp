#include "RadixDigits.h"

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
    const int w = qMax(width, 0);
    result = QString(w, QLatin1Char('0'));
    // Empty text and values beyond 64 bits read as 0.
    bool ok = false;
    const quint64 value = text.toULongLong(&ok, 10);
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

int ConvertValueRadix(const RadixDigits& digits, const QString& text, QString& result, int width, int* bitCount)
{
    return digits.DecToBin(text, result, width, bitCount);
}

int ConvertValueRadixSigned(const RadixDigits& digits, const QString& text, QString& result, int width,
                            int* bitCount)
{
    return digits.HexToBin(text, result, width, bitCount);
}
