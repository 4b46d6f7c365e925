// Where an analog wave draws a value: its pixel offset above the row's
// baseline, proportional to where the value lies between the minimum and
// the maximum of the wave's analog range. Values arrive as unsigned bytes,
// least significant first (signed radixes are already in offset binary).
// Waves of up to 64 bits are mapped in 64-bit integers and double; wider
// ones in GMP integers.
#pragma once

#include <QtGlobal>

#include <gmp.h>

class WaveCfg;

class AnalogScaleBase
{
public:
    // marginTop and marginLow: the row's spacing above and below the wave.
    AnalogScaleBase(const WaveCfg* wave, qint32 marginTop, qint32 marginLow);
    virtual ~AnalogScaleBase();
    AnalogScaleBase(const AnalogScaleBase&) = delete;
    AnalogScaleBase& operator=(const AnalogScaleBase&) = delete;

    // Reads the wave's height and range again.
    virtual void Update(qint32 marginTop, qint32 marginLow) = 0;
    // 0 at or below the minimum, PixelRange() at or above the maximum; 0 for
    // every value when the range is empty.
    virtual qint32 Map(const uchar* value) = 0;

    int WidthBits() const { return widthBits; }
    // The row height less both margins and one pixel; at least 0.
    qint32 PixelRange() const { return pixels; }

    // The scale for the wave's width: 64-bit up to 64 bits, GMP above.
    static AnalogScaleBase* Make(const WaveCfg* wave, qint32 marginTop, qint32 marginLow);

protected:
    qint32 PixelsOf(qint32 marginTop, qint32 marginLow) const;

    const WaveCfg* wave;
    int widthBits;
    int widthBytes;
    qint32 pixels = 0;
};

class AnalogScaleUInt64 : public AnalogScaleBase
{
public:
    AnalogScaleUInt64(const WaveCfg* wave, qint32 marginTop, qint32 marginLow);
    void Update(qint32 marginTop, qint32 marginLow) override;
    qint32 Map(const uchar* value) override;

private:
    quint64 minimum = 0;
    quint64 maximum = 0;
    quint64 span = 0;
};

class AnalogScaleLargeUInt : public AnalogScaleBase
{
public:
    AnalogScaleLargeUInt(const WaveCfg* wave, qint32 marginTop, qint32 marginLow);
    ~AnalogScaleLargeUInt() override;
    void Update(qint32 marginTop, qint32 marginLow) override;
    qint32 Map(const uchar* value) override;

private:
    mpz_t minimum;
    mpz_t maximum;
    mpz_t span;
    mpz_t scratch;
};
