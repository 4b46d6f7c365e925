// The small design whose probes the stand-in unit samples: a few signals
// that are pure functions of the sample clock count t (t = 0 at the start
// of a run, counting on across the captures of the run) and of a seed, so
// that a test knows every sample the unit stores.
#pragma once

#include <QString>
#include <QVector>

namespace StandinDesign {

struct Signal
{
    const char* name;
    int width;
    // Taken only by a probe of its name, never by one left over.
    bool byNameOnly = false;
};

// In the order in which probes without a matching name take them (all but
// those taken by name only).
inline const QVector<Signal>& Signals()
{
    static const QVector<Signal> list{
        {"bus", 8},        // walks through all 256 values: (seed + 0x25 * t) mod 256
        {"counter", 16},   // t mod 65536
        {"shift", 8},      // the byte 0x01 rotated left by (seed + t) mod 8
        {"fast_en", 1},    // t mod 2
        {"slow_en", 1},    // 1 when t mod 16 == 0
        {"fsm", 2},        // 0 for 5 clocks, 1 for 7, 2 for 3, 3 for 1, again
        {"counter_hi", 16}, // (t / 65536) mod 65536
        {"wide", 64, true}  // (seed + t) * 0x9E3779B97F4A7C15 mod 2^64: every bit moves
    };
    return list;
}

inline quint64 Value(int signal, quint64 t, quint32 seed)
{
    switch (signal) {
    case 0:
        return (seed + 0x25u * t) & 0xFFu;
    case 1:
        return t & 0xFFFFu;
    case 2: {
        return quint64(0x01u) << ((seed + t) % 8);
    }
    case 3:
        return t & 1u;
    case 4:
        return (t % 16) == 0 ? 1 : 0;
    case 5: {
        const quint64 phase = t % 16;
        return phase < 5 ? 0 : (phase < 12 ? 1 : (phase < 15 ? 2 : 3));
    }
    case 6:
        return (t >> 16) & 0xFFFFu;
    case 7:
        return (quint64(seed) + t) * 0x9E3779B97F4A7C15u;
    default:
        return 0;
    }
}

// The design signal of a name, or -1.
inline int Find(const QString& name)
{
    const QVector<Signal>& list = Signals();
    for (int i = 0; i < list.size(); ++i)
        if (name == QLatin1String(list.at(i).name))
            return i;
    return -1;
}

}  // namespace StandinDesign
