#include "GigaText.h"

#include <QString>

#include <limits>

quint64 ParseGigaText(const QString& text)
{
    const QString t = text.trimmed();
    const int point = t.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? t : t.left(point);
    QString fraction = point < 0 ? QString() : t.mid(point + 1);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);

    const QString digits = whole + fraction;
    if (digits.isEmpty())
        return 0;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;  // a second ".", a sign, a letter: not a number

    // Dividing by ten per extra fraction digit is the same as cutting those
    // digits off, and cutting first keeps long fractions from overflowing.
    if (fraction.size() > 9)
        fraction.truncate(9);
    const QString kept = whole + fraction;

    constexpr quint64 max = std::numeric_limits<quint64>::max();
    quint64 value = 0;
    for (const QChar c : kept) {
        const quint64 d = quint64(c.unicode() - '0');
        if (value > (max - d) / 10)
            return 0;
        value = value * 10 + d;
    }

    for (int exponent = 9 - fraction.size(); exponent > 0; --exponent) {
        if (value > max / 10)
            return 0;
        value *= 10;
    }
    return value;
}
