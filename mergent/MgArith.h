// Exact integer arithmetic of the fusion tool's time stamps and offsets.
#pragma once

#include <QtGlobal>

namespace MgArith {

// a * b / c, the product taken exactly (128 bits, it cannot overflow) and
// the quotient truncated to its low 64 bits; 0 when c is 0.
inline quint64 MulDiv(quint64 a, quint64 b, quint64 c)
{
    if (c == 0)
        return 0;
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<quint64>(product / c);
}

}  // namespace MgArith
