#include "DecimalConverter.h"

#include <cstdlib>
#include <cstring>

DecimalConverter::DecimalConverter()
{
    mpz_init(value);
    mpz_init(half);
    mpz_init(scratch);
}

DecimalConverter::~DecimalConverter()
{
    std::free(digits);
    mpz_clear(value);
    mpz_clear(half);
    mpz_clear(scratch);
}

void DecimalConverter::ReadValue(const void* bytes, quint32 bitLength)
{
    const size_t count = (size_t(bitLength) + 7) / 8;
    if (count == 0 || !bytes) {
        mpz_set_ui(value, 0);
        return;
    }
    mpz_import(value, count, -1, 1, 0, 0, bytes);
    // Bits above the width are not part of the sample.
    mpz_fdiv_r_2exp(value, value, bitLength);
}

void DecimalConverter::WriteValue(quint32 bitLength, void* target)
{
    const size_t count = (size_t(bitLength) + 7) / 8;
    if (count == 0 || !target)
        return;
    std::memset(target, 0, count);
    mpz_fdiv_r_2exp(value, value, bitLength);
    mpz_export(target, nullptr, -1, 1, 0, 0, value);
}

void DecimalConverter::ToUnsigned(const void* bytes, quint32 bitLength, QString& text)
{
    ReadValue(bytes, bitLength);
    ToText(value, text);
}

void DecimalConverter::ToSignedSignBit(const void* bytes, quint32 bitLength, QString& text)
{
    ReadValue(bytes, bitLength);
    if (bitLength > 0) {
        mpz_set_ui(half, 0);
        mpz_setbit(half, bitLength - 1);
        if (mpz_cmp(value, half) >= 0) {
            mpz_sub(value, value, half);
            mpz_neg(value, value);
        }
    }
    ToText(value, text);
}

void DecimalConverter::ToSignedTwosComplement(const void* bytes, quint32 bitLength, QString& text)
{
    ReadValue(bytes, bitLength);
    if (bitLength > 0 && mpz_tstbit(value, bitLength - 1)) {
        mpz_set_ui(scratch, 0);
        mpz_setbit(scratch, bitLength);
        mpz_sub(value, value, scratch);
    }
    ToText(value, text);
}

void DecimalConverter::SignMagnitudeToOffset(const void* source, quint32 bitLength, void* target)
{
    if (bitLength == 0)
        return;
    ReadValue(source, bitLength);
    mpz_set_ui(half, 0);
    mpz_setbit(half, bitLength - 1);
    if (mpz_cmp(value, half) < 0) {
        mpz_add(value, value, half);
    } else {
        mpz_set_ui(scratch, 0);
        mpz_setbit(scratch, bitLength);
        mpz_sub(value, scratch, value);
    }
    WriteValue(bitLength, target);
}

void DecimalConverter::TwosComplementToOffset(const void* source, quint32 bitLength, void* target)
{
    if (bitLength == 0)
        return;
    ReadValue(source, bitLength);
    mpz_combit(value, bitLength - 1);
    WriteValue(bitLength, target);
}

bool DecimalConverter::FromHexText(const QString& hexText, mpz_t out)
{
    mpz_set_ui(out, 0);
    if (hexText.isEmpty())
        return true;
    for (const QChar c : hexText) {
        const ushort u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!hex)
            return false;
    }
    return mpz_set_str(out, hexText.toLatin1().constData(), 16) == 0;
}

void DecimalConverter::ToText(const mpz_t number, QString& text)
{
    const size_t needed = mpz_sizeinbase(number, 10) + 2;
    if (qint64(needed) > qint64(capacity)) {
        char* grown = static_cast<char*>(std::realloc(digits, needed));
        if (!grown) {
            text = QStringLiteral("0");
            return;
        }
        digits = grown;
        capacity = qint32(needed);
    }
    mpz_get_str(digits, 10, number);
    text = QString::fromLatin1(digits);
    if (text.isEmpty())
        text = QStringLiteral("0");
}
