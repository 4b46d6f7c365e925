#include "EncodedValues.h"

#include "SdfIntCode.h"
#include "SdfSignalDefinition.h"

#include <algorithm>
#include <cstdlib>
#include <new>

using SdfValueSlot::CopyBytes;
using SdfValueSlot::SameBytes;

EncSignalValueBase::~EncSignalValueBase() = default;

void EncSignalValueBase::CopyTimestamp(const EncSignalValueBase& other)
{
    SdfValueSlot::CopyHeader(header, other.header);
}

void EncSignalValueBase::CopyValue(const EncSignalValueBase&) {}

bool EncSignalValueBase::Equals(const EncSignalValueBase&) const
{
    return false;
}

void EncSignalValueRaw::CopyTimestamp(const EncSignalValueBase& other)
{
    SdfValueSlot::CopyHeader(header, other.Slot());
    CopyBytes(Value(), other.Value(), length);
    SetInUse(true);
}

void EncSignalValueRaw::CopyValue(const EncSignalValueBase& other)
{
    CopyBytes(Value(), other.Value(), length);
    SetInUse(true);
}

bool EncSignalValueRaw::Equals(const EncSignalValueBase& other) const
{
    return SameBytes(Value(), other.Value(), length);
}

// ---------------------------------------------------------------------------

void EncSignalValueFolded::CopyTimestamp(const EncSignalValueBase& other)
{
    SdfValueSlot::CopyHeader(header, other.Slot());
}

bool EncSignalValueFolded::Equals(const EncSignalValueBase& other) const
{
    if (other.ValueKind() == Raw)
        return EqualsRaw(other);
    if (other.ValueKind() != ValueKind())
        return false;
    return EqualsFolded(static_cast<const EncSignalValueFolded&>(other));
}

// ---------------------------------------------------------------------------

EncodeSignalValue::~EncodeSignalValue() = default;

void EncodeRaw::Encode(const EncSignalValueBase& value, uchar* out) const
{
    CopyBytes(out, value.Value(), value.ComponentLength());
}

void EncodeFoldedBit::Encode(const EncSignalValueBase& value, uchar* out) const
{
    const uchar first = value.Component(0)[0] & 1;
    const uchar last = value.Component(1)[0] & 1;
    const uchar changed = value.Component(2)[0] & 1;
    *out = uchar((changed << 2) | (last << 1) | first);
}

void EncodeFoldedBus::Encode(const EncSignalValueBase& value, uchar* out) const
{
    CopyBytes(out, value.Value(), 4 * value.ComponentLength());
}

// ---------------------------------------------------------------------------

EncodedSignalMemory::EncodedSignalMemory(qint64 initialSize, qint64 growth, qint64 margin)
    : margin(margin), growth(std::max<qint64>(growth, 1)), capacity(std::max(initialSize, margin + 1))
{
    start = static_cast<uchar*>(std::malloc(size_t(capacity)));
    if (!start)
        throw std::bad_alloc();
    writePosition = start;
    end = start + capacity;
    limit = end - margin;
}

EncodedSignalMemory::~EncodedSignalMemory()
{
    std::free(start);
}

void EncodedSignalMemory::Grow(qint64 n)
{
    const qint64 used = UsedSize();
    const qint64 needed = used + n + margin + 1;
    const qint64 newCapacity = capacity + std::max(growth, needed - capacity);
    auto* bigger = static_cast<uchar*>(std::realloc(start, size_t(newCapacity)));
    if (!bigger)
        throw std::bad_alloc();
    start = bigger;
    capacity = newCapacity;
    writePosition = start + used;
    end = start + capacity;
    limit = end - margin;
}

qint64 EncodedSignalMemory::Advance(qint64 n)
{
    writePosition += n;
    return n;
}

uchar* EncodedSignalMemory::Reset()
{
    writePosition = start;
    return start;
}

EncodedSignalBuffer::EncodedSignalBuffer(int valueBytes)
    : EncodedSignalMemory(qint64(valueBytes) * 1024, qint64(valueBytes) * 1024, valueBytes + 8)
{
}

uchar* EncodedSignalBuffer::Reset()
{
    count = 0;
    return EncodedSignalMemory::Reset();
}

// ---------------------------------------------------------------------------

// An entry takes at most four codes, whatever the signal's width; most
// signals have few blocks, so the entries start small.
SignalIndices::SignalIndices(const SdfSignalDefinition& definition, int level)
    : EncodedSignalMemory(64, 4096, 4 * SdfIntCode::MaxLength),
      signalId(definition.id),
      level(level)
{
}

bool SignalIndices::AddEntry(const EncodedBlockInfo& block)
{
    const quint64 values[4] = {quint64(block.fileOffset), quint64(block.size), block.firstTimestamp,
                               quint64(block.count)};
    const int widths[4] = {8, 4, 8, 4};
    for (int i = 0; i < 4; ++i) {
        EnsureRoom(SdfIntCode::MaxLength);
        const int n = SdfIntCode::Encode(values[i], widths[i], WritePosition());
        if (n == 0)
            return false;
        Advance(n);
    }
    return true;
}

void SignalIndices::Header(const uchar*& data, int& length)
{
    headerLength = SdfIntCode::Encode(quint64(quint32(signalId)), 4, header);
    headerLength += SdfIntCode::Encode(quint64(level), 1, header + headerLength);
    headerLength += SdfIntCode::Encode(integers, 8, header + headerLength);
    data = header;
    length = headerLength;
}

qint64 SignalIndices::Advance(qint64 n)
{
    ++integers;
    return EncodedSignalMemory::Advance(n);
}

uchar* SignalIndices::Reset()
{
    integers = 0;
    return EncodedSignalMemory::Reset();
}
