// Frequencies and line rates are unsigned 64-bit counts of Hz and bit/s.
// People, project files and the transceiver limits write them as decimal
// text in giga units (6.25 Gb/s) or mega units (156.25 MHz); these helpers
// turn such text into exact counts, and counts back into short texts or
// doubles. ParseGigaText (common/GigaText.h) is the giga-unit parser; every parser
// here accepts and refuses the same texts as it does.
#pragma once

#include <QtGlobal>

class QString;

// A decimal text split into its digits and the number of fraction digits
// that matter: "6.250" gives 625 and 2, "10." and "10" give 10 and 0.
struct DecimalDigits
{
    quint64 value = 0;
    quint32 decimals = 0;
};

// Digits with at most one ".", blanks around allowed. Anything else, or
// digits that do not fit in 64 bits, gives value 0 and decimals 0.
DecimalDigits ParseDecimalDigits(const QString& text);

// "156.25" -> 156250000, "660" -> 660000000. Fraction digits beyond the
// sixth are cut off; text that is not a number, or a value from
// 18446744073.709551615 MHz on, gives 0.
quint64 ParseMegaText(const QString& text);
// The same text as a double count of Hz, keeping fractions of a hertz
// ("156.2500001" -> 156250000.1). 0 for text that is not a number.
double ParseMegaTextToDouble(const QString& text);

// Counts shown in giga or mega units with at most 12 significant digits and
// no trailing zeros: FormatGiga(6250000000) is "6.25", FormatMega(1) "1e-06".
QString FormatGiga(quint64 value);
QString FormatMega(quint64 value);
QString FormatMegaDouble(double value);
QString FormatNumber(double value);

double ToGiga(quint64 value);
double ToMega(quint64 value);
// value x 10^9 (x 10^6), truncated toward zero. Negative values and NaN give
// 0; values beyond the 64-bit range give the largest count.
quint64 FromGiga(double giga);
quint64 FromMega(double mega);
