#include "WaveAnalogScale.h"

#include "viewer/model/CfgObject.h"

#include <algorithm>

AnalogScaleBase::AnalogScaleBase(const WaveCfg* wave, qint32, qint32)
    : wave(wave), widthBits(int(wave->Width())), widthBytes(int(wave->WidthBytes()))
{
}

AnalogScaleBase::~AnalogScaleBase() = default;

qint32 AnalogScaleBase::PixelsOf(qint32 marginTop, qint32 marginLow) const
{
    // A row lower than its margins draws everything on the baseline.
    return std::max<qint32>(qint32(wave->Height()) - marginTop - marginLow - 1, 0);
}

AnalogScaleBase* AnalogScaleBase::Make(const WaveCfg* wave, qint32 marginTop, qint32 marginLow)
{
    if (wave->Width() <= 64)
        return new AnalogScaleUInt64(wave, marginTop, marginLow);
    return new AnalogScaleLargeUInt(wave, marginTop, marginLow);
}

AnalogScaleUInt64::AnalogScaleUInt64(const WaveCfg* wave, qint32 marginTop, qint32 marginLow)
    : AnalogScaleBase(wave, marginTop, marginLow)
{
    AnalogScaleUInt64::Update(marginTop, marginLow);
}

void AnalogScaleUInt64::Update(qint32 marginTop, qint32 marginLow)
{
    pixels = PixelsOf(marginTop, marginLow);
    minimum = wave->AnalogSettings().rangeMinimum;
    maximum = wave->AnalogSettings().rangeMaximum;
    span = maximum >= minimum ? maximum - minimum : 0;
}

qint32 AnalogScaleUInt64::Map(const uchar* value)
{
    if (span == 0)
        return 0;
    quint64 v = 0;
    const int bytes = std::min(widthBytes, 8);
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | value[i];
    v = std::min(std::max(v, minimum), maximum);
    return qint32(double(v - minimum) * double(pixels) / double(span));
}

AnalogScaleLargeUInt::AnalogScaleLargeUInt(const WaveCfg* wave, qint32 marginTop, qint32 marginLow)
    : AnalogScaleBase(wave, marginTop, marginLow)
{
    mpz_init2(minimum, mp_bitcnt_t(widthBits));
    mpz_init2(maximum, mp_bitcnt_t(widthBits));
    mpz_init2(span, mp_bitcnt_t(widthBits));
    mpz_init2(scratch, mp_bitcnt_t(widthBits + 32));
    AnalogScaleLargeUInt::Update(marginTop, marginLow);
}

AnalogScaleLargeUInt::~AnalogScaleLargeUInt()
{
    mpz_clear(minimum);
    mpz_clear(maximum);
    mpz_clear(span);
    mpz_clear(scratch);
}

namespace {

void SetUInt64(mpz_t target, quint64 value)
{
    mpz_import(target, 1, -1, sizeof value, 0, 0, &value);
}

}  // namespace

void AnalogScaleLargeUInt::Update(qint32 marginTop, qint32 marginLow)
{
    pixels = PixelsOf(marginTop, marginLow);
    SetUInt64(minimum, wave->AnalogSettings().rangeMinimum);
    SetUInt64(maximum, wave->AnalogSettings().rangeMaximum);
    if (mpz_cmp(maximum, minimum) >= 0)
        mpz_sub(span, maximum, minimum);
    else
        mpz_set_ui(span, 0);
}

qint32 AnalogScaleLargeUInt::Map(const uchar* value)
{
    if (mpz_sgn(span) == 0)
        return 0;
    // Bytes least significant first: order -1, one byte a word.
    mpz_import(scratch, size_t(widthBytes), -1, 1, 0, 0, value);
    if (mpz_cmp(scratch, minimum) < 0)
        mpz_set(scratch, minimum);
    else if (mpz_cmp(scratch, maximum) > 0)
        mpz_set(scratch, maximum);
    mpz_sub(scratch, scratch, minimum);
    mpz_mul_ui(scratch, scratch, static_cast<unsigned long>(pixels));
    mpz_tdiv_q(scratch, scratch, span);
    return qint32(mpz_get_ui(scratch));
}
