// Exact conversion of decimal texts in giga units (line rates typed or listed
// in Gb/s) to integers, so that rates compare without floating-point rounding.
#pragma once

#include <QtGlobal>

class QString;

// "6.6" -> 6600000000, "16.375" -> 16375000000. Digits with at most one ".",
// surrounding blanks allowed; anything else, or a value that does not fit in
// 64 bits, gives 0. Fraction digits beyond the ninth are cut off.
quint64 ParseGigaText(const QString& text);
