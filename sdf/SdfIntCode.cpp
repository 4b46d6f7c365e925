#include "SdfIntCode.h"

#include <cstring>

int SdfIntCode::Encode(quint64 value, int fieldBytes, uchar* out)
{
    if (value > MaxValue || fieldBytes < 1 || fieldBytes > 8)
        return 0;
    if (fieldBytes < 8 && (value >> (8 * fieldBytes)) != 0)
        return 0;
    uchar code[MaxLength + 1];
    const int n = EncodeShortest(value, code);
    std::memcpy(out, code, size_t(n));
    return n;
}

QByteArray SdfIntCode::Encode(quint64 value, int fieldBytes)
{
    uchar buffer[MaxLength];
    const int n = Encode(value, fieldBytes, buffer);
    return QByteArray(reinterpret_cast<const char*>(buffer), n);
}

int SdfIntCode::Decode(const uchar* p, qint64 avail, quint64& value, int fieldBytes)
{
    if (avail < 1 || !p)
        return 0;
    const int n = p[0] >> 5;
    if (avail < n + 1)
        return 0;
    quint64 v = (p[0] & 0x10) ? quint64(p[0] & 0x0F) : 0;
    for (int i = 1; i <= n; ++i)
        v = (v << 8) | p[i];
    if (fieldBytes < 8 && (v >> (8 * fieldBytes)) != 0)
        return -1;
    value = v;
    return n + 1;
}
