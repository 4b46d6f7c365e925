#include "SdfIntCode.h"

int SdfIntCode::Encode(quint64 value, int fieldBytes, uchar* out)
{
    if (value > MaxValue || fieldBytes < 1 || fieldBytes > 8)
        return 0;
    if (fieldBytes < 8 && (value >> (8 * fieldBytes)) != 0)
        return 0;
    int high = 0;
    for (int i = 7; i > 0; --i) {
        if ((value >> (8 * i)) & 0xFF) {
            high = i;
            break;
        }
    }
    const uchar top = uchar((value >> (8 * high)) & 0xFF);
    int n = 0;
    if (top < 16) {
        out[n++] = uchar((high << 5) | 0x10 | top);
        for (int i = high - 1; i >= 0; --i)
            out[n++] = uchar((value >> (8 * i)) & 0xFF);
    } else {
        out[n++] = uchar((high + 1) << 5);
        for (int i = high; i >= 0; --i)
            out[n++] = uchar((value >> (8 * i)) & 0xFF);
    }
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
