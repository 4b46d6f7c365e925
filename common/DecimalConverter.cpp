#include "DecimalConverter.h"

#include <gmp.h>

#include <cstdlib>

struct DecimalConverter::Numbers
{
    Numbers()
    {
        mpz_init(value);
        mpz_init(limit);
    }
    ~Numbers()
    {
        mpz_clear(value);
        mpz_clear(limit);
    }
    mpz_t value;
    mpz_t limit;  // 2^(n-1) or 2^n while converting
};

DecimalConverter::DecimalConverter() : numbers(new Numbers) {}

DecimalConverter::~DecimalConverter()
{
    std::free(digits);
}

void DecimalConverter::Load(const uchar* bytes, int bitLength)
{
    const int count = bitLength > 0 ? (bitLength + 7) / 8 : 0;
    if (!bytes || count == 0)
        mpz_set_ui(numbers->value, 0);
    else
        mpz_import(numbers->value, size_t(count), -1, 1, 0, 0, bytes);
}

void DecimalConverter::ToText(QString& text)
{
    const size_t needed = mpz_sizeinbase(numbers->value, 10) + 2;
    if (qint64(needed) > capacity) {
        char* grown = static_cast<char*>(std::realloc(digits, needed));
        if (!grown) {
            text = QStringLiteral("0");
            return;
        }
        digits = grown;
        capacity = qint32(needed);
    }
    mpz_get_str(digits, 10, numbers->value);
    text = QString::fromLatin1(digits);
    if (text.isEmpty())
        text = QStringLiteral("0");
}

void DecimalConverter::ToUnsigned(const uchar* bytes, const int& bitLength, QString& text)
{
    Load(bytes, bitLength);
    ToText(text);
}

void DecimalConverter::ToSignedTwosComplement(const uchar* bytes, const int& bitLength, QString& text)
{
    Load(bytes, bitLength);
    if (bitLength > 0) {
        mpz_set_ui(numbers->limit, 0);
        mpz_setbit(numbers->limit, mp_bitcnt_t(bitLength - 1));
        if (mpz_cmp(numbers->value, numbers->limit) >= 0) {
            mpz_mul_2exp(numbers->limit, numbers->limit, 1);
            mpz_sub(numbers->value, numbers->value, numbers->limit);
        }
    }
    ToText(text);
}

void DecimalConverter::ToSignedSignBit(const uchar* bytes, const int& bitLength, QString& text)
{
    Load(bytes, bitLength);
    if (bitLength > 0) {
        mpz_set_ui(numbers->limit, 0);
        mpz_setbit(numbers->limit, mp_bitcnt_t(bitLength - 1));
        if (mpz_cmp(numbers->value, numbers->limit) >= 0) {
            mpz_sub(numbers->value, numbers->value, numbers->limit);
            mpz_neg(numbers->value, numbers->value);
        }
    }
    ToText(text);
}
