#include "SignalValue.h"

#include "SdfSignal.h"
#include "common/DecimalConverter.h"

#include <cstring>

SignalValue::~SignalValue() = default;

quint64 SignalValue::Timestamp() const
{
    quint64 t = 0;
    if (timestamp)
        std::memcpy(&t, timestamp, sizeof t);
    return t;
}

void SignalValue::Bind(const uchar* timestampPtr, const uchar* cellPtr)
{
    timestamp = timestampPtr;
    cell = cellPtr;
}

int SignalValue::DataWidth(int) const
{
    return signal ? signal->width : 0;
}

namespace {

inline bool BitAt(const uchar* bytes, int i)
{
    return (bytes[i / 8] >> (i % 8)) & 1;
}

// Texts are made for every value painted or exported; one converter per
// thread keeps its numbers and digit buffer from one text to the next.
DecimalConverter& Converter()
{
    thread_local DecimalConverter converter;
    return converter;
}

}  // namespace

QString SignalValue::ToString(QString& text, const int& which, const int& format)
{
    text.clear();
    const uchar* bytes = Data(which);
    const int width = DataWidth(which);
    if (!bytes || width < 0)
        return text;
    switch (format) {
    case Binary:
        text.resize(width);
        for (int i = 0; i < width; ++i)
            text[width - 1 - i] = BitAt(bytes, i) ? QLatin1Char('1') : QLatin1Char('0');
        break;
    case Hexadecimal: {
        static const char digits[] = "0123456789ABCDEF";
        const int count = (width + 3) / 4;
        text.resize(count);
        for (int d = 0; d < count; ++d) {
            int nibble = 0;
            for (int b = 0; b < 4; ++b) {
                const int i = d * 4 + b;
                if (i < width && BitAt(bytes, i))
                    nibble |= 1 << b;
            }
            text[count - 1 - d] = QLatin1Char(digits[nibble]);
        }
        break;
    }
    case Unsigned:
        Converter().ToUnsigned(bytes, quint32(width), text);
        break;
    case SignedTwosComplement:
        Converter().ToSignedTwosComplement(bytes, quint32(width), text);
        break;
    case SignedSignBit:
        Converter().ToSignedSignBit(bytes, quint32(width), text);
        break;
    default:
        break;
    }
    return text;
}

// ---------------------------------------------------------------------------

const uchar* SignalValueFoldedBit::Data(const int& which)
{
    if (!cell)
        return nullptr;
    switch (which) {
    case Value:
    case Last:
        bytes[1] = (*cell >> 1) & 1;
        return &bytes[1];
    case First:
        bytes[0] = *cell & 1;
        return &bytes[0];
    case Changed:
        bytes[2] = (*cell >> 2) & 1;
        return &bytes[2];
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------

SignalValueFoldedBus::SignalValueFoldedBus(const SdfSignal* signal) : SignalValue(signal)
{
    const int bytes = signal && signal->valueBytes > 0 ? signal->valueBytes : 1;
    changed = new uchar[size_t(bytes)]();
}

SignalValueFoldedBus::~SignalValueFoldedBus()
{
    delete[] changed;
}

const uchar* SignalValueFoldedBus::Data(const int& which)
{
    if (!cell || !signal)
        return nullptr;
    const int b = signal->valueBytes;
    switch (which) {
    case Value:
    case Last:
        return cell + b;
    case First:
        return cell;
    case Smallest:
        return cell + 2 * b;
    case Largest:
        return cell + 3 * b;
    case Changed: {
        const bool same = std::memcmp(cell, cell + b, size_t(b)) == 0 &&
                          std::memcmp(cell, cell + 2 * b, size_t(b)) == 0 &&
                          std::memcmp(cell, cell + 3 * b, size_t(b)) == 0;
        changed[0] = same ? 0 : 1;
        return changed;
    }
    default:
        return nullptr;
    }
}
