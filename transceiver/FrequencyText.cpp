#include "FrequencyText.h"

#include "common/GigaText.h"

#include <QString>

namespace {

// Powers of ten up to 10^22 are exact in a double.
double FrequencyPowerOfTen(quint32 exponent)
{
    double power = 1.0;
    for (quint32 i = 0; i < exponent; ++i)
        power *= 10.0;
    return power;
}

QString FrequencyNumberText(double value)
{
    return QString::number(value, 'g', 12);
}

quint64 FrequencyCount(double count)
{
    if (!(count > 0.0))
        return 0;  // negative, zero or NaN
    // 2^64: the first double that no longer converts to a 64-bit count.
    if (count >= 18446744073709551616.0)
        return Q_UINT64_C(18446744073709551615);
    return quint64(count);
}

}  // namespace

DecimalDigits ParseDecimalDigits(const QString& text)
{
    QString digits = text.trimmed();
    quint32 decimals = 0;
    const int point = digits.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        // Trailing zeros of the fraction carry no value; the point stops
        // the trimming, so "10.0" becomes "10." with no decimals.
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        decimals = quint32(digits.size() - point - 1);
        digits.remove(point, 1);
    }
    if (digits.isEmpty())
        return {};
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};  // a second ".", a sign, a letter: not a number

    bool ok = false;
    const quint64 value = digits.toULongLong(&ok, 10);
    if (!ok)
        return {};  // more than 64 bits
    return {value, decimals};
}

quint64 ParseMegaText(const QString& text)
{
    // The giga parse keeps nine fraction digits; dropping the last three of
    // them cuts the text after its sixth decimal of a megahertz.
    return ParseGigaText(text) / 1000;
}

double ParseMegaTextToDouble(const QString& text)
{
    const DecimalDigits d = ParseDecimalDigits(text);
    if (d.decimals >= 6)
        return double(d.value) / FrequencyPowerOfTen(d.decimals - 6);
    return double(d.value) * FrequencyPowerOfTen(6 - d.decimals);
}

QString FormatGiga(quint64 value)
{
    return FrequencyNumberText(ToGiga(value));
}

QString FormatMega(quint64 value)
{
    return FrequencyNumberText(ToMega(value));
}

QString FormatMegaDouble(double value)
{
    return FrequencyNumberText(value / 1e6);
}

QString FormatNumber(double value)
{
    return FrequencyNumberText(value);
}

double ToGiga(quint64 value)
{
    return double(value) / 1e9;
}

double ToMega(quint64 value)
{
    return double(value) / 1e6;
}

quint64 FromGiga(double giga)
{
    return FrequencyCount(giga * 1e9);
}

quint64 FromMega(double mega)
{
    return FrequencyCount(mega * 1e6);
}
