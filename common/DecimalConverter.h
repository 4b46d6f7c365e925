// Decimal text of sample values of any bit width, and their offset-binary
// form for analog drawing. The value of (bytes, n) is the low n bits of the
// first (n + 7) / 8 bytes, least significant byte first.
//
// One converter serves many conversions and keeps its big integers and digit
// buffer between them, so wide signals allocate only when a longer number
// comes. A converter belongs to one thread.
#pragma once

#include <QString>

#include <gmp.h>

class DecimalConverter
{
public:
    DecimalConverter();
    ~DecimalConverter();
    DecimalConverter(const DecimalConverter&) = delete;
    DecimalConverter& operator=(const DecimalConverter&) = delete;

    void ToUnsigned(const void* bytes, quint32 bitLength, QString& text);
    // The top bit is the sign, the other bits the magnitude.
    void ToSignedSignBit(const void* bytes, quint32 bitLength, QString& text);
    void ToSignedTwosComplement(const void* bytes, quint32 bitLength, QString& text);

    // Offset binary orders signed samples as unsigned numbers from the most
    // negative to the most positive. Both write (n + 7) / 8 target bytes.
    void SignMagnitudeToOffset(const void* source, quint32 bitLength, void* target);
    void TwosComplementToOffset(const void* source, quint32 bitLength, void* target);

    // Reads hexadecimal digits (an odd count gets a zero in front); false,
    // with value 0, when the text holds anything else.
    bool FromHexText(const QString& hexText, mpz_t value);
    // Decimal digits, with "-" in front of a negative value; never empty.
    void ToText(const mpz_t value, QString& text);

private:
    void ReadValue(const void* bytes, quint32 bitLength);
    void WriteValue(quint32 bitLength, void* target);

    mpz_t value;   // the sample being converted
    mpz_t half;    // 2^(n-1)
    mpz_t scratch;
    char* digits = nullptr;
    qint32 capacity = 0;
};
