// The numbers of an analog wave's range as the settings dialog shows and
// stores them. A range is stored as unsigned sample codes of the wave's
// width n: for an unsigned radix the number itself, for a signed radix its
// offset-binary form (the number reduced to n bits with the sign bit
// inverted), so that code 0 stands for the most negative value. Field texts
// are read as signed 64-bit numbers, or as unsigned ones beyond the signed
// range; a text that is no number reads as 0.
#pragma once

#include <QString>

namespace AnalogRange {

// 2^n - 1 (all 64 bits for n = 64); n from 1 to 64.
quint64 Mask(int bits);
// 2^(n-1).
quint64 SignBit(int bits);

// The limits shown for the width: -2^(n-1) and 2^(n-1) - 1 when signed,
// else 0 and 2^n - 1, in decimal.
QString MinimumText(int bits, bool isSigned);
QString MaximumText(int bits, bool isSigned);

// A field's number moved to the other signedness at the same place on the
// scale: for 8 bits, 0..255 becomes -128..127 and back.
QString ConvertText(const QString& text, int bits, bool toSigned);
// The code stored for a field's number.
quint64 CodeOf(const QString& text, int bits, bool isSigned);
// The number shown for a stored code.
QString TextOf(quint64 code, int bits, bool isSigned);
// Whether a field's text is a number between the shown limits.
bool WithinLimits(const QString& text, int bits, bool isSigned);

}  // namespace AnalogRange
