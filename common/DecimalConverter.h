// Decimal text of sample values of any bit width (GMP big integers), for
// value texts, exports and analog drawing. One converter serves many
// conversions on one thread; it keeps its big integers and digit buffer.
#pragma once

#include <QString>

#include <memory>

class DecimalConverter
{
public:
    DecimalConverter();
    ~DecimalConverter();
    DecimalConverter(const DecimalConverter&) = delete;
    DecimalConverter& operator=(const DecimalConverter&) = delete;

    // The value is the first (bitLength + 7) / 8 bytes, least significant
    // first. An empty result gives "0".
    void ToUnsigned(const uchar* bytes, const int& bitLength, QString& text);
    void ToSignedTwosComplement(const uchar* bytes, const int& bitLength, QString& text);
    // The top bit of the width is the sign, the others the magnitude.
    void ToSignedSignBit(const uchar* bytes, const int& bitLength, QString& text);

private:
    struct Numbers;
    void Load(const uchar* bytes, int bitLength);
    void ToText(QString& text);

    std::unique_ptr<Numbers> numbers;
    char* digits = nullptr;
    qint32 capacity = 0;
};
