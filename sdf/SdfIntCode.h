// The compact unsigned integer code of the signal database file: a first
// byte with the count of following bytes (bits 7-5) and optionally the top
// four value bits (bit 4 set, bits 3-0), then the rest big-endian.
#pragma once

#include <QByteArray>
#include <QtAlgorithms>
#include <QtEndian>
#include <QtGlobal>

class SdfIntCode
{
public:
    // The largest value the code can carry: 2^60 - 1.
    static constexpr quint64 MaxValue = Q_UINT64_C(0x0FFFFFFFFFFFFFFF);
    static constexpr int MaxLength = 8;

    // Writes the shortest code of the value, taken as a field of fieldBytes
    // bytes (1, 4 or 8), to out (room for MaxLength bytes). Returns the bytes
    // written, 0 when the value cannot be coded (above MaxValue or wider than
    // its field).
    static int Encode(quint64 value, int fieldBytes, uchar* out);
    static QByteArray Encode(quint64 value, int fieldBytes = 8);
    // The shortest code of a value not above MaxValue, unchecked, for the
    // encoder's inner loops: writes up to 9 bytes at out (one more than the
    // code may take) and returns the code's length.
    static int EncodeShortest(quint64 value, uchar* out)
    {
        // n following bytes carry 8n bits; the first byte 4 more.
        const int bits = value ? 64 - int(qCountLeadingZeroBits(value)) : 0;
        const int n = bits <= 4 ? 0 : (bits + 3) / 8;
        const quint64 top = value >> (8 * n);
        out[0] = uchar((n << 5) | ((top != 0 || n == 0) ? 0x10 | top : 0));
        if (n > 0)
            qToBigEndian<quint64>(value << (64 - 8 * n), out + 1);
        return n + 1;
    }
    // Bytes of the code that starts with this byte (1 to 8).
    static int Length(uchar first) { return (first >> 5) + 1; }

    // Reads the code at p into value as Decode does, without a bound to
    // check, for the readers' inner loops: MaxLength + 1 bytes from p must
    // be readable. Returns the code's length.
    static int DecodeWhole(const uchar* p, quint64& value)
    {
        const int n = p[0] >> 5;
        const quint64 following = qFromBigEndian<quint64>(p + 1);
        quint64 v = n ? following >> (64 - 8 * n) : 0;
        if (p[0] & 0x10)
            v |= quint64(p[0] & 0x0F) << (8 * n);
        value = v;
        return n + 1;
    }
    // Reads one code from p, of which avail bytes may be read, into value.
    // Returns the code length; 0 when the code runs past avail; -1 when the
    // value does not fit a field of fieldBytes bytes (a corrupt file).
    static int Decode(const uchar* p, qint64 avail, quint64& value, int fieldBytes = 8);
};
