// The value changes a wave row keeps for the visible range: copies of what
// the signal database returned, raw (one value) or folded (a cell's first
// and last value, and for analog rows its smallest and largest), so that
// the paint threads never touch the database. Events are reused from pass
// to pass (WaveEventPool); their value buffers keep the size they were made
// with.
#pragma once

#include <QtGlobal>

#include <memory>

class SignalValue;
class WaveCfg;

class WaveEvent
{
public:
    WaveEvent() = default;
    virtual ~WaveEvent();
    WaveEvent(const WaveEvent&) = delete;
    WaveEvent& operator=(const WaveEvent&) = delete;

    // A new, empty (invalid) event of the same class for the same wave.
    virtual WaveEvent* Clone() const = 0;
    // Takes the value's timestamp and bytes and becomes valid.
    virtual void SetFrom(SignalValue* value);

    quint64 timestamp = 0;
    bool valid = false;
};

// A one-bit value: the byte whose bit 0 is the level.
class WaveEventBitRaw : public WaveEvent
{
public:
    WaveEvent* Clone() const override { return new WaveEventBitRaw; }
    void SetFrom(SignalValue* value) override;

    uchar value = 0;
};

// A folded one-bit cell: value is its first level.
class WaveEventBitFolded : public WaveEventBitRaw
{
public:
    WaveEvent* Clone() const override { return new WaveEventBitFolded; }
    void SetFrom(SignalValue* value) override;

    uchar& firstValue() { return value; }
    uchar lastValue = 0;
};

// A multi-bit value of the wave's byte size.
class WaveEventBusRaw : public WaveEvent
{
public:
    explicit WaveEventBusRaw(const WaveCfg* wave);
    WaveEvent* Clone() const override { return new WaveEventBusRaw(wave); }
    void SetFrom(SignalValue* value) override;

    const uchar* Value() const { return value.get(); }

    const WaveCfg* wave;
    quint16 length;

protected:
    static void Copy(SignalValue* from, int which, uchar* to, quint16 length);

    std::unique_ptr<uchar[]> value;
};

class WaveEventBusFolded : public WaveEventBusRaw
{
public:
    explicit WaveEventBusFolded(const WaveCfg* wave);
    WaveEvent* Clone() const override { return new WaveEventBusFolded(wave); }
    void SetFrom(SignalValue* value) override;

    const uchar* FirstValue() const { return value.get(); }
    const uchar* LastValue() const { return lastValue.get(); }

private:
    std::unique_ptr<uchar[]> lastValue;
};

class WaveEventAnalogRaw : public WaveEventBusRaw
{
public:
    using WaveEventBusRaw::WaveEventBusRaw;
    WaveEvent* Clone() const override { return new WaveEventAnalogRaw(wave); }
};

class WaveEventAnalogFolded : public WaveEventAnalogRaw
{
public:
    explicit WaveEventAnalogFolded(const WaveCfg* wave);
    WaveEvent* Clone() const override { return new WaveEventAnalogFolded(wave); }
    void SetFrom(SignalValue* value) override;

    const uchar* FirstValue() const { return value.get(); }
    const uchar* MinValue() const { return minValue.get(); }
    const uchar* MaxValue() const { return maxValue.get(); }
    const uchar* LastValue() const { return lastValue.get(); }

private:
    std::unique_ptr<uchar[]> minValue;
    std::unique_ptr<uchar[]> maxValue;
    std::unique_ptr<uchar[]> lastValue;
};
