// The synthetic value change dumps that the VCD benchmarks convert: many
// signals in scopes of 100, all set at time 0, then time steps in each of
// which some of them toggle. The import's benchmark and the export's
// benchmark (which imports a dump first and exports the database) write
// the same files from the same arguments.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

// The benchmarks' fixed sequence of numbers (xorshift), the same in every run.
struct VcdBenchRandom
{
    quint64 state = 0x9E3779B97F4A7C15ull;
    quint32 Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return quint32(state >> 16);
    }
};

// The identifier codes simulators write: the index in printable
// characters, the lowest digit first.
inline QByteArray VcdBenchCode(int index)
{
    QByteArray code;
    do {
        code += char(33 + index % 94);
        index /= 94;
    } while (index > 0);
    return code;
}

// A dump of many signals: how many, and over how many time steps each
// toggles with what chance (steps 0: the short shape, ten steps in each of
// which a different tenth toggles), and how wide each is.
struct ManySignals
{
    int count = 0;
    int steps = 0;
    int percent = 0;
    int codeLength = 0;  // 0: the short codes simulators write
    int width = 1;       // a wider signal takes a value of random bits at each toggle

    QString Name() const
    {
        QString name = steps == 0 ? QString::number(count)
                                  : QStringLiteral("%1, %2 steps, %3 % changing").arg(count).arg(steps).arg(percent);
        if (width > 1)
            name += QStringLiteral(", %1 bits each").arg(width);
        return name;
    }
};

// "N" (the short shape), "N:STEPS:PERCENT" or "N:STEPS:PERCENT:WIDTH";
// false when it is none of them.
inline bool ParseManySignals(const QString& text, ManySignals& dump)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 1 && parts.size() != 3 && parts.size() != 4)
        return false;
    bool ok = false;
    dump.count = parts[0].toInt(&ok);
    if (!ok || dump.count <= 0)
        return false;
    if (parts.size() == 1)
        return true;
    bool stepsOk = false;
    bool percentOk = false;
    dump.steps = parts[1].toInt(&stepsOk);
    dump.percent = parts[2].toInt(&percentOk);
    if (parts.size() == 4) {
        bool widthOk = false;
        dump.width = parts[3].toInt(&widthOk);
        if (!widthOk || dump.width < 1 || dump.width > 65536)
            return false;
    }
    return stepsOk && percentOk && dump.steps >= 0 && dump.percent > 0 && dump.percent <= 100;
}

// N 1-bit signals (or WIDTH bits) in scopes of 100, all 0 at time 0, then
// the steps.
inline bool WriteManySignalsVcd(const QString& path, const ManySignals& dump)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const int signalCount = dump.count;
    QByteArray text = "$date\n  today\n$end\n$version\n  vcd_import_bench\n$end\n$timescale 1ns $end\n"
                      "$scope module top $end\n";
    auto flush = [&file, &text](bool always) {
        if (!always && text.size() < (1 << 20))
            return true;
        const bool ok = file.write(text) == text.size();
        text.clear();
        return ok;
    };
    const bool wide = dump.width > 1;
    const QByteArray declared = QByteArray::number(dump.width);
    const QByteArray range = wide ? " [" + QByteArray::number(dump.width - 1) + ":0]" : QByteArray();
    std::vector<QByteArray> codes(static_cast<size_t>(signalCount));
    for (int i = 0; i < signalCount; ++i) {
        if (dump.codeLength > 0) {
            const QByteArray end = '_' + QByteArray::number(i);
            codes[size_t(i)] = QByteArray(std::max(0, dump.codeLength - end.size()), 'q') + end;
        } else {
            codes[size_t(i)] = VcdBenchCode(i);
        }
        if (i % 100 == 0)
            text += "$scope module m" + QByteArray::number(i / 100) + " $end\n";
        text += "$var wire " + declared + ' ' + codes[size_t(i)] + " s" + QByteArray::number(i % 100) + range +
                " $end\n";
        if (i % 100 == 99 || i + 1 == signalCount)
            text += "$upscope $end\n";
        if (!flush(false))
            return false;
    }
    text += "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
    for (int i = 0; i < signalCount; ++i) {
        text += (wide ? "b0 " : "0") + codes[size_t(i)] + "\n";
        if (!flush(false))
            return false;
    }
    text += "$end\n";
    std::vector<bool> bit(static_cast<size_t>(signalCount), false);
    VcdBenchRandom bits;
    QByteArray digits(dump.width, '0');
    auto toggle = [&](int i) {
        if (wide) {
            // A value of random bits, its top bit set so that every digit is written.
            for (int d = 0; d < dump.width; d += 32) {
                const quint32 word = bits.Next();
                for (int k = 0; k < 32 && d + k < dump.width; ++k)
                    digits[d + k] = char('0' + ((word >> k) & 1));
            }
            digits[0] = '1';
            text += 'b' + digits + ' ' + codes[size_t(i)] + '\n';
            return flush(false);
        }
        bit[size_t(i)] = !bit[size_t(i)];
        text += (bit[size_t(i)] ? '1' : '0') + codes[size_t(i)] + '\n';
        return flush(false);
    };
    if (dump.steps == 0) {
        for (int step = 1; step <= 10; ++step) {
            text += '#' + QByteArray::number(step * 10) + '\n';
            for (int i = step % 10; i < signalCount; i += 10) {
                if (!toggle(i))
                    return false;
            }
        }
        return flush(true);
    }
    // Gaps between the signals that toggle of 1 to 2 * 100 / PERCENT - 1,
    // so that PERCENT in a hundred toggle at each step on average.
    VcdBenchRandom random;
    const int widest = std::max(1, 2 * 100 / std::max(1, dump.percent) - 1);
    for (int step = 1; step <= dump.steps; ++step) {
        text += '#' + QByteArray::number(step * 10) + '\n';
        if (dump.percent >= 100) {
            for (int i = 0; i < signalCount; ++i) {
                if (!toggle(i))
                    return false;
            }
            continue;
        }
        for (qint64 i = random.Next() % quint32(widest); i < signalCount; i += 1 + random.Next() % quint32(widest)) {
            if (!toggle(int(i)))
                return false;
        }
    }
    return flush(true);
}
