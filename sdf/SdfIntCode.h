// The compact unsigned integer code of the signal database file: a first
// byte with the count of following bytes (bits 7-5) and optionally the top
// four value bits (bit 4 set, bits 3-0), then the rest big-endian.
#pragma once

#include <QByteArray>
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

    // Bytes of the code that starts with this byte (1 to 8).
    static int Length(uchar first) { return (first >> 5) + 1; }

    // Reads one code from p, of which avail bytes may be read, into value.
    // Returns the code length; 0 when the code runs past avail; -1 when the
    // value does not fit a field of fieldBytes bytes (a corrupt file).
    static int Decode(const uchar* p, qint64 avail, quint64& value, int fieldBytes = 8);
};
