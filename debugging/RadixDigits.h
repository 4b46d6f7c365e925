// Trigger and qualification values are texts in a radix ("bin", "dec",
// "sdec", "hex"); binary and hexadecimal texts may also hold per-bit symbols:
// X don't care, R rising, F falling, B either edge, N no change. This record
// holds the characters each radix accepts and converts values into the
// binary text (one character per bit, most significant first) that the
// capture unit's trigger logic takes.
//
// Every conversion returns 0 on success, -1 for a character outside the
// checked set (the output is then left as the caller passed it), -2 for a
// numeric conversion asked for more than 64 bits and -3 for binary text that
// no hexadecimal text expresses. The characters are checked before the
// width. Conversions from binary or hexadecimal into a decimal radix read a
// text with a character outside their set as "0" instead of refusing it.
#pragma once

#include <QString>

class RadixDigits
{
public:
    // The allowed-character sets, in this order.
    enum Set {
        Decimal = 0,          // "0123456789"
        SignedDecimal = 1,    // "-0123456789"
        HexWithSymbols = 2,   // "0123456789ABCDEFXRFBN"
        Hex = 3,              // "0123456789ABCDEF"
        BinWithSymbols = 4,   // "01XRFBN"
        Bin = 5,              // "01"
        SetCount = 6
    };

    RadixDigits();

    // The characters of one set; an empty text for an unknown set. Letters
    // are upper case only and matching is case-sensitive.
    const QString& Digits(int set) const;
    // True when every character of the text is in the set (true for "").
    bool Accepts(int set, const QString& text) const;

    // Unsigned decimal to width characters "0"/"1". Bits above the width are
    // dropped; a number beyond 64 bits reads as 0. The bit count (when asked)
    // is the number of significant bits of the value and can exceed width.
    int DecToBin(const QString& text, QString& result, int width, int* bitCount = nullptr) const;

    // Signed decimal to width characters: as DecToBin, a negative value in
    // two's complement (a value below -2^(width-1) keeps its bits above the
    // width, which are dropped). Text that does not parse as a signed 64-bit
    // number gives -1 after the output became width zeros.
    int SdecToBin(const QString& text, QString& result, int width, int* bitCount = nullptr) const;
    // Decimal and signed decimal to (width + 3) / 4 hexadecimal digits;
    // higher digits are dropped, the digits are not limited to width bits.
    int DecToHex(const QString& text, QString& result, int width) const;
    int SdecToHex(const QString& text, QString& result, int width) const;
    // Between the decimal radixes; the value is read in width bits.
    int DecToSdec(const QString& text, QString& result, int width) const;
    int SdecToDec(const QString& text, QString& result, int width) const;
    // Binary and hexadecimal digits (no symbols) to unsigned or signed
    // decimal; a text with any other character reads as 0.
    int BinToDec(const QString& text, QString& result, int width) const;
    int BinToSdec(const QString& text, QString& result, int width) const;
    int HexToDec(const QString& text, QString& result, int width) const;
    int HexToSdec(const QString& text, QString& result, int width) const;
    // Binary (digits and symbols) to hexadecimal, four characters to one
    // digit from the right; no width limit. A group that no single digit
    // expresses gives -3 and hands the binary text back unchanged. Four
    // F or B edge symbols are such a group: the digits F and B would read
    // back as 1111 and 1011, changing the trigger that the unit gets.
    int BinToHex(const QString& text, QString& result, int width = 0) const;
    // Hexadecimal (digits and the symbols X, R, N) to binary: each character
    // gives four, then the excess high characters are dropped so that the
    // result holds width characters. "F" and "B" are always the digits 15
    // and 11. A text shorter than (width + 3) / 4 characters is taken as its
    // low digits, the missing high digits being "X", as the value editor pads
    // them. No width limit. The bit count is 4 x the text length.
    int HexToBin(const QString& text, QString& result, int width, int* bitCount = nullptr) const;

    // The four binary characters of one hexadecimal character ("A" gives
    // "1010", "X" "XXXX"); empty for a character that has none.
    static QString HexDigitToBinGroup(QChar digit);
    // One to four binary characters to one hexadecimal character: digits
    // give their value, one symbol repeated gives that symbol (X, R, N);
    // anything else, the F and B edge symbols among it, gives -3 and an
    // empty character.
    static int BinGroupToHexDigit(const QString& group, QString& digit);

private:
    // Binary or hexadecimal digits (set, base) to unsigned or, with sign,
    // signed decimal.
    int ToDecimal(int set, int base, bool sign, const QString& text, QString& result, int width) const;

    QString sets[SetCount];
};

// The names the project records use for the two conversions into binary.
int ConvertValueRadix(const RadixDigits& digits, const QString& text, QString& result, int width,
                      int* bitCount = nullptr);
int ConvertValueRadixSigned(const RadixDigits& digits, const QString& text, QString& result, int width,
                            int* bitCount = nullptr);
