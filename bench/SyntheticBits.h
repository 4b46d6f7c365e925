// The random bits of the synthetic captures that the encoder's benchmark
// and the encoder's layout test feed (tests/sdf/tst_sdfencoderlayout.cpp
// keeps digests of what they gave, so the sequence must not change):
// xorshift64, and words whose bits are each set with a probability of 2^-k.
#pragma once

#include <QtGlobal>

struct SyntheticBits
{
    explicit SyntheticBits(quint64 seed) : state(seed) {}

    quint64 Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Each bit set with probability 2^-k; k = 0: all.
    quint64 Bits(int k)
    {
        quint64 v = ~quint64(0);
        for (int i = 0; i < k; ++i)
            v &= Next();
        return v;
    }

    quint64 state;
};
