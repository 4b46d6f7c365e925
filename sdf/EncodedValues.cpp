#include "EncodedValues.h"

#include "SdfIntCode.h"
#include "SdfSignalDefinition.h"

#include <algorithm>
#include <cstdlib>
#include <new>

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
    std::memcpy(Value(), other.Value(), size_t(length));
    SetInUse(true);
}

void EncSignalValueRaw::CopyValue(const EncSignalValueBase& other)
{
    std::memcpy(Value(), other.Value(), size_t(length));
    SetInUse(true);
}

bool EncSignalValueRaw::Equals(const EncSignalValueBase& other) const
{
    return std::memcmp(Value(), other.Value(), size_t(length)) == 0;
}

// ---------------------------------------------------------------------------

void EncSignalValueFolded::InitFirstLast(const EncSignalValueBase& raw)
{
    SdfValueSlot::CopyHeader(header, raw.Slot());
    std::memcpy(First(), raw.Value(), size_t(length));
    std::memcpy(Last(), raw.Value(), size_t(length));
}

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

void EncSignalValueFolded::CopyFirstLast(const EncSignalValueFolded& other)
{
    SdfValueSlot::CopyHeader(header, other.Slot());
    std::memcpy(First(), other.First(), size_t(2 * length));
}

void EncSignalValueFolded::SetLast(const EncSignalValueFolded& other)
{
    std::memcpy(Last(), other.Last(), size_t(length));
}

bool EncSignalValueFolded::EqualsRaw(const EncSignalValueBase& raw) const
{
    return std::memcmp(First(), raw.Value(), size_t(length)) == 0 &&
           std::memcmp(Last(), raw.Value(), size_t(length)) == 0;
}

bool EncSignalValueFolded::EqualsFirstLast(const EncSignalValueFolded& other) const
{
    return std::memcmp(First(), other.First(), size_t(2 * length)) == 0;
}

// ---------------------------------------------------------------------------

void EncSignalValueFoldedBit::SetChanged(bool changed)
{
    std::memset(Changed(), 0, size_t(length));
    Changed()[0] = changed ? 1 : 0;
}

void EncSignalValueFoldedBit::CopyValue(const EncSignalValueBase& other)
{
    std::memcpy(Value(), other.Value(), size_t(Components * length));
}

void EncSignalValueFoldedBit::InitFromRaw(const EncSignalValueBase& raw)
{
    InitFirstLast(raw);
    SetChanged(false);
}

void EncSignalValueFoldedBit::MergeRaw(const EncSignalValueBase& raw)
{
    if (Last()[0] != raw.Value()[0])
        SetChanged(true);
    std::memcpy(Last(), raw.Value(), size_t(length));
}

void EncSignalValueFoldedBit::InitFromFolded(const EncSignalValueFolded& other)
{
    CopyFirstLast(other);
    std::memcpy(Changed(), other.Component(2), size_t(length));
}

void EncSignalValueFoldedBit::MergeFolded(const EncSignalValueFolded& other)
{
    if (Last()[0] != other.First()[0] || other.Component(2)[0] != 0)
        SetChanged(true);
    SetLast(other);
}

bool EncSignalValueFoldedBit::EqualsFolded(const EncSignalValueFolded& other) const
{
    return std::memcmp(Value(), other.Value(), size_t(Components * length)) == 0;
}

// ---------------------------------------------------------------------------

int CompareUnsigned(const uchar* a, const uchar* b, int n)
{
    for (int i = n - 1; i >= 0; --i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

void EncSignalValueFoldedBus::CopyValue(const EncSignalValueBase& other)
{
    std::memcpy(Value(), other.Value(), size_t(Components * length));
}

bool EncSignalValueFoldedBus::HasTransition() const
{
    return std::memcmp(Minimum(), Maximum(), size_t(length)) != 0;
}

void EncSignalValueFoldedBus::InitFromRaw(const EncSignalValueBase& raw)
{
    InitFirstLast(raw);
    std::memcpy(Minimum(), raw.Value(), size_t(length));
    std::memcpy(Maximum(), raw.Value(), size_t(length));
}

void EncSignalValueFoldedBus::MergeRaw(const EncSignalValueBase& raw)
{
    const uchar* v = raw.Value();
    std::memcpy(Last(), v, size_t(length));
    if (CompareUnsigned(v, Minimum(), length) < 0)
        std::memcpy(Minimum(), v, size_t(length));
    else if (CompareUnsigned(v, Maximum(), length) > 0)
        std::memcpy(Maximum(), v, size_t(length));
}

void EncSignalValueFoldedBus::InitFromFolded(const EncSignalValueFolded& other)
{
    CopyFirstLast(other);
    std::memcpy(Minimum(), other.Component(2), size_t(2 * length));
}

void EncSignalValueFoldedBus::MergeFolded(const EncSignalValueFolded& other)
{
    SetLast(other);
    if (CompareUnsigned(other.Component(2), Minimum(), length) < 0)
        std::memcpy(Minimum(), other.Component(2), size_t(length));
    if (CompareUnsigned(other.Component(3), Maximum(), length) > 0)
        std::memcpy(Maximum(), other.Component(3), size_t(length));
}

bool EncSignalValueFoldedBus::EqualsFolded(const EncSignalValueFolded& other) const
{
    return std::memcmp(Value(), other.Value(), size_t(Components * length)) == 0;
}

// ---------------------------------------------------------------------------

EncodeSignalValue::~EncodeSignalValue() = default;

void EncodeRaw::Encode(const EncSignalValueBase& value, uchar* out) const
{
    std::memcpy(out, value.Value(), size_t(value.ComponentLength()));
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
    std::memcpy(out, value.Value(), size_t(4 * value.ComponentLength()));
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

SignalIndices::SignalIndices(const SdfSignalDefinition& definition, int level)
    : EncodedSignalMemory(qint64(definition.ValueBytes()) * 1024, qint64(definition.ValueBytes()) * 1024,
                          definition.ValueBytes() + 8),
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
