// The small types that the encoder's stages share.
//
// A value slot is an 8-byte little-endian header followed by the value: the
// header holds the timestamp in bits 0 to 55 and the in-use flag in bit 56
// (set: the slot holds a value; clear: it is free or only carries a
// timestamp); bits 57 to 63 carry nothing and are left as they are.
//
// A value has components of the signal's value bytes each ((width + 7) / 8,
// little-endian, the bits above the width zero): one for a raw value; three
// for a folded single-bit value (first, last, changed); four for a folded
// bus value (first, last, minimum, maximum). Views (EncSignalValueBase and
// its subclasses) read, write, compare and fold slots without knowing
// whether a list is raw or folded; value encoders (EncodeSignalValue) give a
// value's bytes in a block; EncodedSignalBuffer collects a block and
// SignalIndices the block index entries of one signal and level.
#pragma once

#include <QtEndian>
#include <QtGlobal>

#include <cstring>

class SdfSignalDefinition;

namespace SdfValueSlot {

constexpr int HeaderBytes = 8;
constexpr quint64 TimestampMask = (Q_UINT64_C(1) << 56) - 1;
constexpr quint64 InUseFlag = Q_UINT64_C(1) << 56;

inline quint64 Timestamp(const uchar* slot)
{
    return qFromLittleEndian<quint64>(slot) & TimestampMask;
}
// Writes the low 56 bits; the flag byte stays.
inline void SetTimestamp(uchar* slot, quint64 timestamp)
{
    for (int i = 0; i < 7; ++i)
        slot[i] = uchar(timestamp >> (8 * i));
}
inline bool InUse(const uchar* slot)
{
    return (slot[7] & 1) != 0;
}
inline void SetInUse(uchar* slot, bool inUse)
{
    slot[7] = inUse ? uchar(slot[7] | 1) : uchar(slot[7] & ~1);
}
// Flag and timestamp from another header; bits 57 to 63 stay.
inline void CopyHeader(uchar* slot, const uchar* from)
{
    constexpr quint64 taken = TimestampMask | (Q_UINT64_C(1) << 56);
    const quint64 kept = qFromLittleEndian<quint64>(slot) & ~taken;
    qToLittleEndian<quint64>(kept | (qFromLittleEndian<quint64>(from) & taken), slot);
}

// Values are mostly a byte or a few: copied and compared in place rather
// than through the library's calls.
inline void CopyBytes(uchar* to, const uchar* from, int n)
{
    if (n == 1)
        *to = *from;
    else
        std::memcpy(to, from, size_t(n));
}

inline bool SameBytes(const uchar* a, const uchar* b, int n)
{
    return n == 1 ? *a == *b : std::memcmp(a, b, size_t(n)) == 0;
}

}  // namespace SdfValueSlot

// A block handed to the writer: its bytes, the signal and level, the
// timestamp of its first entry and its entry count. The writer sets the
// file offset when it writes the block.
struct EncodedBlockInfo
{
    const uchar* data = nullptr;
    qint64 size = 0;
    const SdfSignalDefinition* definition = nullptr;
    quint64 firstTimestamp = 0;
    int count = 0;
    int level = 0;
    qint64 fileOffset = 0;
};

// A view on one slot; no data of its own. An empty view has no slot.
class EncSignalValueBase
{
public:
    enum Kind { Base, Raw, FoldedBit, FoldedBus };

    explicit EncSignalValueBase(int componentLength) : length(componentLength) {}
    virtual ~EncSignalValueBase();

    void Place(uchar* slot) { header = slot; }
    bool IsEmpty() const { return header == nullptr; }
    uchar* Slot() const { return header; }
    uchar* Value() const { return header + SdfValueSlot::HeaderBytes; }
    uchar* Component(int i) const { return Value() + i * length; }
    int ComponentLength() const { return length; }

    quint64 Timestamp() const { return SdfValueSlot::Timestamp(header); }
    void SetTimestamp(quint64 timestamp) { SdfValueSlot::SetTimestamp(header, timestamp); }
    bool InUse() const { return SdfValueSlot::InUse(header); }
    void SetInUse(bool inUse) { SdfValueSlot::SetInUse(header, inUse); }

    virtual Kind ValueKind() const { return Base; }
    // Flag and timestamp from other.
    virtual void CopyTimestamp(const EncSignalValueBase& other);
    virtual void CopyValue(const EncSignalValueBase& other);
    virtual bool Equals(const EncSignalValueBase& other) const;

protected:
    uchar* header = nullptr;
    int length;
};

class EncSignalValueRaw : public EncSignalValueBase
{
public:
    using EncSignalValueBase::EncSignalValueBase;
    Kind ValueKind() const override { return Raw; }
    // Flag, timestamp and value from other; then in use.
    void CopyTimestamp(const EncSignalValueBase& other) override;
    // Value from other; then in use.
    void CopyValue(const EncSignalValueBase& other) override;
    // The value bytes are equal.
    bool Equals(const EncSignalValueBase& other) const override;
};

// A summary cell: first and last value, then what the subclass adds.
class EncSignalValueFolded : public EncSignalValueBase
{
public:
    using EncSignalValueBase::EncSignalValueBase;

    uchar* First() const { return Component(0); }
    uchar* Last() const { return Component(1); }

    // Flag and timestamp from raw; first and last both raw's value.
    void InitFirstLast(const EncSignalValueBase& raw);

    void CopyTimestamp(const EncSignalValueBase& other) override;
    // EqualsRaw against a raw value, else EqualsFolded.
    bool Equals(const EncSignalValueBase& other) const override;

    virtual bool HasTransition() const = 0;
    virtual void InitFromRaw(const EncSignalValueBase& raw) = 0;
    // Flag, timestamp, first and last from other.
    void CopyFirstLast(const EncSignalValueFolded& other);
    virtual void MergeRaw(const EncSignalValueBase& raw) = 0;
    void SetLast(const EncSignalValueFolded& other);
    // First and last both equal raw's value.
    bool EqualsRaw(const EncSignalValueBase& raw) const;
    bool EqualsFirstLast(const EncSignalValueFolded& other) const;
    virtual void InitFromFolded(const EncSignalValueFolded& other) = 0;
    virtual void MergeFolded(const EncSignalValueFolded& other) = 0;
    virtual bool EqualsFolded(const EncSignalValueFolded& other) const = 0;
};

// Components: first, last, changed (1 when the value changed in the span).
class EncSignalValueFoldedBit final : public EncSignalValueFolded
{
public:
    using EncSignalValueFolded::EncSignalValueFolded;
    static constexpr int Components = 3;
    uchar* Changed() const { return Component(2); }

    Kind ValueKind() const override { return FoldedBit; }
    void CopyValue(const EncSignalValueBase& other) override;
    bool HasTransition() const override { return Changed()[0] != 0; }
    void InitFromRaw(const EncSignalValueBase& raw) override;
    void MergeRaw(const EncSignalValueBase& raw) override;
    void InitFromFolded(const EncSignalValueFolded& other) override;
    void MergeFolded(const EncSignalValueFolded& other) override;
    bool EqualsFolded(const EncSignalValueFolded& other) const override;

private:
    void SetChanged(bool changed)
    {
        uchar* c = Changed();
        c[0] = changed ? 1 : 0;
        for (int i = 1; i < length; ++i)
            c[i] = 0;
    }
};

// Components: first, last, minimum, maximum (unsigned).
class EncSignalValueFoldedBus final : public EncSignalValueFolded
{
public:
    using EncSignalValueFolded::EncSignalValueFolded;
    static constexpr int Components = 4;
    uchar* Minimum() const { return Component(2); }
    uchar* Maximum() const { return Component(3); }

    Kind ValueKind() const override { return FoldedBus; }
    void CopyValue(const EncSignalValueBase& other) override;
    bool HasTransition() const override;
    void InitFromRaw(const EncSignalValueBase& raw) override;
    void MergeRaw(const EncSignalValueBase& raw) override;
    void InitFromFolded(const EncSignalValueFolded& other) override;
    void MergeFolded(const EncSignalValueFolded& other) override;
    bool EqualsFolded(const EncSignalValueFolded& other) const override;
};

// Compares two little-endian unsigned numbers of n bytes: the most
// significant differing byte decides. Negative, 0 or positive.
inline int CompareUnsigned(const uchar* a, const uchar* b, int n)
{
    for (int i = n - 1; i >= 0; --i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

// The folding operations run for every value of every level: defined here
// so that the store-and-fold stage can inline them.

inline void EncSignalValueFolded::InitFirstLast(const EncSignalValueBase& raw)
{
    SdfValueSlot::CopyHeader(header, raw.Slot());
    SdfValueSlot::CopyBytes(First(), raw.Value(), length);
    SdfValueSlot::CopyBytes(Last(), raw.Value(), length);
}

inline void EncSignalValueFolded::CopyFirstLast(const EncSignalValueFolded& other)
{
    SdfValueSlot::CopyHeader(header, other.Slot());
    std::memcpy(First(), other.First(), size_t(2 * length));
}

inline void EncSignalValueFolded::SetLast(const EncSignalValueFolded& other)
{
    SdfValueSlot::CopyBytes(Last(), other.Last(), length);
}

inline bool EncSignalValueFolded::EqualsRaw(const EncSignalValueBase& raw) const
{
    return SdfValueSlot::SameBytes(First(), raw.Value(), length) && SdfValueSlot::SameBytes(Last(), raw.Value(), length);
}

inline bool EncSignalValueFolded::EqualsFirstLast(const EncSignalValueFolded& other) const
{
    return std::memcmp(First(), other.First(), size_t(2 * length)) == 0;
}

inline void EncSignalValueFoldedBit::CopyValue(const EncSignalValueBase& other)
{
    std::memcpy(Value(), other.Value(), size_t(Components * length));
}

inline void EncSignalValueFoldedBit::InitFromRaw(const EncSignalValueBase& raw)
{
    InitFirstLast(raw);
    SetChanged(false);
}

inline void EncSignalValueFoldedBit::MergeRaw(const EncSignalValueBase& raw)
{
    if (Last()[0] != raw.Value()[0])
        SetChanged(true);
    SdfValueSlot::CopyBytes(Last(), raw.Value(), length);
}

inline void EncSignalValueFoldedBit::InitFromFolded(const EncSignalValueFolded& other)
{
    CopyFirstLast(other);
    SdfValueSlot::CopyBytes(Changed(), other.Component(2), length);
}

inline void EncSignalValueFoldedBit::MergeFolded(const EncSignalValueFolded& other)
{
    if (Last()[0] != other.First()[0] || other.Component(2)[0] != 0)
        SetChanged(true);
    SetLast(other);
}

inline bool EncSignalValueFoldedBit::EqualsFolded(const EncSignalValueFolded& other) const
{
    return std::memcmp(Value(), other.Value(), size_t(Components * length)) == 0;
}

inline void EncSignalValueFoldedBus::CopyValue(const EncSignalValueBase& other)
{
    std::memcpy(Value(), other.Value(), size_t(Components * length));
}

inline bool EncSignalValueFoldedBus::HasTransition() const
{
    return !SdfValueSlot::SameBytes(Minimum(), Maximum(), length);
}

inline void EncSignalValueFoldedBus::InitFromRaw(const EncSignalValueBase& raw)
{
    InitFirstLast(raw);
    SdfValueSlot::CopyBytes(Minimum(), raw.Value(), length);
    SdfValueSlot::CopyBytes(Maximum(), raw.Value(), length);
}

inline void EncSignalValueFoldedBus::MergeRaw(const EncSignalValueBase& raw)
{
    const uchar* v = raw.Value();
    SdfValueSlot::CopyBytes(Last(), v, length);
    if (CompareUnsigned(v, Minimum(), length) < 0)
        SdfValueSlot::CopyBytes(Minimum(), v, length);
    else if (CompareUnsigned(v, Maximum(), length) > 0)
        SdfValueSlot::CopyBytes(Maximum(), v, length);
}

inline void EncSignalValueFoldedBus::InitFromFolded(const EncSignalValueFolded& other)
{
    CopyFirstLast(other);
    std::memcpy(Minimum(), other.Component(2), size_t(2 * length));
}

inline void EncSignalValueFoldedBus::MergeFolded(const EncSignalValueFolded& other)
{
    SetLast(other);
    if (CompareUnsigned(other.Component(2), Minimum(), length) < 0)
        SdfValueSlot::CopyBytes(Minimum(), other.Component(2), length);
    if (CompareUnsigned(other.Component(3), Maximum(), length) > 0)
        SdfValueSlot::CopyBytes(Maximum(), other.Component(3), length);
}

inline bool EncSignalValueFoldedBus::EqualsFolded(const EncSignalValueFolded& other) const
{
    return std::memcmp(Value(), other.Value(), size_t(Components * length)) == 0;
}

// Writes one value's bytes in a block.
class EncodeSignalValue
{
public:
    virtual ~EncodeSignalValue();
    virtual void Encode(const EncSignalValueBase& value, uchar* out) const = 0;
};

// The value bytes (one component).
class EncodeRaw final : public EncodeSignalValue
{
public:
    void Encode(const EncSignalValueBase& value, uchar* out) const override;
};

// One byte: bit 0 first, bit 1 last, bit 2 changed.
class EncodeFoldedBit final : public EncodeSignalValue
{
public:
    void Encode(const EncSignalValueBase& value, uchar* out) const override;
};

// First, last, minimum and maximum, each of the value bytes.
class EncodeFoldedBus final : public EncodeSignalValue
{
public:
    void Encode(const EncSignalValueBase& value, uchar* out) const override;
};

// A growable byte area: the first allocation has the initial size, each
// growth adds at least the growth, and `margin` bytes stay free before the
// end.
class EncodedSignalMemory
{
public:
    EncodedSignalMemory(qint64 initialSize, qint64 growth, qint64 margin);
    EncodedSignalMemory(const EncodedSignalMemory&) = delete;
    EncodedSignalMemory& operator=(const EncodedSignalMemory&) = delete;
    virtual ~EncodedSignalMemory();

    // Makes room for n more bytes at the write position.
    void EnsureRoom(qint64 n)
    {
        if (writePosition + n >= limit)
            Grow(n);
    }
    virtual qint64 Advance(qint64 n);
    virtual uchar* Reset();
    // Moves the write position on without the bookkeeping of Advance.
    void Skip(qint64 n) { writePosition += n; }

    uchar* WritePosition() const { return writePosition; }
    uchar* Data() const { return start; }
    qint64 UsedSize() const { return writePosition - start; }
    qint64 Capacity() const { return capacity; }

private:
    void Grow(qint64 n);

    qint64 margin;
    qint64 growth;
    qint64 capacity;
    uchar* start;
    uchar* writePosition;
    uchar* limit;
    uchar* end;
};

// The bytes of one block and its entry count.
class EncodedSignalBuffer : public EncodedSignalMemory
{
public:
    // Sized for values of valueBytes bytes: 1024 values a step.
    explicit EncodedSignalBuffer(int valueBytes);
    uchar* Reset() override;
    int count = 0;
};

// The block index entries of one signal at one level, as compact codes,
// until the index section is written.
class SignalIndices : public EncodedSignalMemory
{
public:
    SignalIndices(const SdfSignalDefinition& definition, int level);

    // Four codes: file offset, size, first timestamp, entry count. False
    // when a value does not fit its field.
    bool AddEntry(const EncodedBlockInfo& block);
    // The codes of the signal id, the level and the number of entry codes
    // (four per block), as they precede the entries in the file.
    void Header(const uchar*& data, int& length);

    qint64 Advance(qint64 n) override;
    uchar* Reset() override;

    quint64 Integers() const { return integers; }
    int SignalId() const { return signalId; }
    int Level() const { return level; }

private:
    quint64 integers = 0;
    int signalId;
    int level;
    uchar header[16];
    int headerLength = 0;
};
