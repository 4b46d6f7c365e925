#include "WaveEvent.h"

#include "CfgObject.h"

#include "sdf/SdfSignal.h"
#include "sdf/SignalValue.h"

#include <cstring>

WaveEvent::~WaveEvent() = default;

void WaveEvent::SetFrom(SignalValue* value)
{
    timestamp = value->Timestamp();
    valid = true;
}

void WaveEventBitRaw::SetFrom(SignalValue* from)
{
    WaveEvent::SetFrom(from);
    const uchar* data = from->Data(SignalValue::Value);
    value = data ? data[0] & 1 : 0;
}

void WaveEventBitFolded::SetFrom(SignalValue* from)
{
    WaveEvent::SetFrom(from);
    const uchar* first = from->Data(SignalValue::First);
    const uchar* last = from->Data(SignalValue::Last);
    value = first ? first[0] & 1 : 0;
    lastValue = last ? last[0] & 1 : 0;
}

namespace {

quint16 ValueBytes(const WaveCfg* wave)
{
    // At least one byte, so that a row without a width still has a buffer.
    return quint16(qBound<quint32>(1, wave ? wave->WidthBytes() : 1, 0xFFFF));
}

}  // namespace

WaveEventBusRaw::WaveEventBusRaw(const WaveCfg* wave)
    : wave(wave), length(ValueBytes(wave)), value(new uchar[length]())
{
}

void WaveEventBusRaw::Copy(SignalValue* from, int which, uchar* to, quint16 length)
{
    // A row whose width disagrees with its signal copies no more than the
    // signal's value holds.
    const uchar* data = from->Data(which);
    const SdfSignal* signal = from->Signal();
    const int available = signal ? qMin<int>(length, signal->valueBytes) : length;
    std::memset(to, 0, length);
    if (data && available > 0)
        std::memcpy(to, data, size_t(available));
}

void WaveEventBusRaw::SetFrom(SignalValue* from)
{
    WaveEvent::SetFrom(from);
    Copy(from, SignalValue::Value, value.get(), length);
}

WaveEventBusFolded::WaveEventBusFolded(const WaveCfg* wave) : WaveEventBusRaw(wave), lastValue(new uchar[length]()) {}

void WaveEventBusFolded::SetFrom(SignalValue* from)
{
    WaveEvent::SetFrom(from);
    Copy(from, SignalValue::First, value.get(), length);
    Copy(from, SignalValue::Last, lastValue.get(), length);
}

WaveEventAnalogFolded::WaveEventAnalogFolded(const WaveCfg* wave)
    : WaveEventAnalogRaw(wave), minValue(new uchar[length]()), maxValue(new uchar[length]()),
      lastValue(new uchar[length]())
{
}

void WaveEventAnalogFolded::SetFrom(SignalValue* from)
{
    WaveEvent::SetFrom(from);
    Copy(from, SignalValue::First, value.get(), length);
    Copy(from, SignalValue::Smallest, minValue.get(), length);
    Copy(from, SignalValue::Largest, maxValue.get(), length);
    Copy(from, SignalValue::Last, lastValue.get(), length);
}
