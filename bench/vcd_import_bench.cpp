// VCD import speed: writes a synthetic value change dump (40 1-bit signals
// and 8 32-bit buses, about 30 % of them changing at each of some hundred
// thousand time steps; about 50 MB unless given), imports it into a signal
// database with the viewer's VCD reader, then converts the same file with
// vcd2fst (gtkwave's converter, when installed), and prints the wall-clock
// seconds, MB/s and output sizes of both. The files are written to a
// temporary folder and removed afterwards. With --runs N both run N times,
// taking turns so that both meet the same load, and the best time of each
// counts; the load average is printed with it.
//
// Usage: vcd_import_bench [--runs N] [MB] [FOLDER]
//        vcd_import_bench [--runs N] --vcd FILE      (an existing dump instead)

#include "viewer/VcdReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

struct Random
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

QByteArray Code(int index)
{
    QByteArray code;
    do {
        code += char(33 + index % 94);
        index /= 94;
    } while (index > 0);
    return code;
}

bool WriteVcd(const QString& path, qint64 targetBytes, quint64& steps)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    constexpr int Bits = 40;
    constexpr int Buses = 8;
    QByteArray text = "$date\n  today\n$end\n$version\n  vcd_import_bench\n$end\n$timescale 1ns $end\n"
                      "$scope module top $end\n";
    for (int i = 0; i < Bits; ++i)
        text += "$var wire 1 " + Code(i) + " bit" + QByteArray::number(i) + " $end\n";
    text += "$scope module core $end\n";
    for (int i = 0; i < Buses; ++i)
        text += "$var wire 32 " + Code(Bits + i) + " bus" + QByteArray::number(i) + " [31:0] $end\n";
    text += "$upscope $end\n$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
    for (int i = 0; i < Bits; ++i)
        text += "0" + Code(i) + "\n";
    for (int i = 0; i < Buses; ++i)
        text += "b0 " + Code(Bits + i) + "\n";
    text += "$end\n";

    // As simulators dump: a line only where the value changes.
    Random random;
    bool bit[Bits] = {};
    qint64 written = 0;
    steps = 0;
    quint64 time = 0;
    while (written + text.size() < targetBytes) {
        time += 1 + random.Next() % 4;
        ++steps;
        text += '#' + QByteArray::number(time) + '\n';
        for (int i = 0; i < Bits; ++i) {
            if (random.Next() % 100 < 30) {
                bit[i] = !bit[i];
                text += (bit[i] ? '1' : '0') + Code(i) + '\n';
            }
        }
        for (int i = 0; i < Buses; ++i) {
            if (random.Next() % 100 < 30)
                text += 'b' + QByteArray::number(random.Next(), 2) + ' ' + Code(Bits + i) + '\n';
        }
        if (text.size() > (1 << 20)) {
            if (file.write(text) != text.size())
                return false;
            written += text.size();
            text.clear();
        }
    }
    return file.write(text) == text.size();
}

double Mb(qint64 bytes)
{
    return double(bytes) / 1e6;
}

QString LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    int runs = 1;
    const int runsAt = args.indexOf(QStringLiteral("--runs"));
    if (runsAt > 0) {
        runs = runsAt + 1 < args.size() ? args[runsAt + 1].toInt() : 0;
        args.erase(args.begin() + runsAt, args.begin() + std::min(int(args.size()), runsAt + 2));
    }
    if (runs <= 0) {
        std::fprintf(stderr, "usage: vcd_import_bench [--runs N] [MB] [FOLDER] | [--runs N] --vcd FILE\n");
        return 2;
    }
    const bool given = args.size() > 2 && args[1] == QLatin1String("--vcd");
    const qint64 megabytes = args.size() > 1 && !given ? args[1].toLongLong() : 50;
    QTemporaryDir tmp(args.size() > 2 && !given ? args[2] + QStringLiteral("/vcdbench-XXXXXX") : QString());
    if (!tmp.isValid() || megabytes <= 0) {
        std::fprintf(stderr, "usage: vcd_import_bench [--runs N] [MB] [FOLDER] | [--runs N] --vcd FILE\n");
        return 2;
    }
    const QString vcd = given ? args[2] : tmp.filePath(QStringLiteral("synthetic.vcd"));
    const QString sdf = tmp.filePath(QStringLiteral("synthetic.sdf"));
    const QString fst = tmp.filePath(QStringLiteral("synthetic.fst"));
    if (!given) {
        quint64 steps = 0;
        if (!WriteVcd(vcd, megabytes * 1000000, steps)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(vcd));
            return 1;
        }
        std::printf("input: %.1f MB, 48 signals (40 x 1 bit, 8 x 32 bits), %llu time steps\n",
                    Mb(QFileInfo(vcd).size()), static_cast<unsigned long long>(steps));
    }
    const qint64 vcdBytes = QFileInfo(vcd).size();

    // Read once so that both converters find the file in the page cache.
    {
        QFile warm(vcd);
        if (warm.open(QIODevice::ReadOnly)) {
            while (!warm.read(1 << 20).isEmpty()) {
            }
        }
    }

    const QString vcd2fst = QStandardPaths::findExecutable(QStringLiteral("vcd2fst"));
    double bestImport = 0;
    double bestFst = 0;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(sdf);
        QElapsedTimer timer;
        timer.start();
        VcdReader reader;
        reader.SetFileNames(vcd, sdf);
        const int result = reader.Run();
        const double importSeconds = double(timer.nsecsElapsed()) / 1e9;
        if (result != 0) {
            std::fprintf(stderr, "import failed: %s\n", qPrintable(reader.ErrorText()));
            return 1;
        }
        bestImport = run == 0 ? importSeconds : std::min(bestImport, importSeconds);
        std::printf("VCD import: %.2f s, %.1f MB/s, SDF %.1f MB\n", importSeconds, Mb(vcdBytes) / importSeconds,
                    Mb(QFileInfo(sdf).size()));
        if (vcd2fst.isEmpty())
            continue;
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        timer.restart();
        process.start(vcd2fst, {vcd, fst});
        const bool finished = process.waitForFinished(-1);
        const double fstSeconds = double(timer.nsecsElapsed()) / 1e9;
        if (!finished || process.exitCode() != 0) {
            std::fprintf(stderr, "vcd2fst failed\n");
            return 1;
        }
        bestFst = run == 0 ? fstSeconds : std::min(bestFst, fstSeconds);
        std::printf("vcd2fst:    %.2f s, %.1f MB/s, FST %.1f MB\n", fstSeconds, Mb(vcdBytes) / fstSeconds,
                    Mb(QFileInfo(fst).size()));
        std::printf("import speed / vcd2fst speed: %.2f\n", fstSeconds / importSeconds);
    }
    if (vcd2fst.isEmpty()) {
        std::printf("vcd2fst: not installed (Debian package gtkwave)\n");
        return 0;
    }
    if (runs > 1)
        std::printf("best of %d: import %.2f s, vcd2fst %.2f s, import speed / vcd2fst speed: %.2f (load %s)\n", runs,
                    bestImport, bestFst, bestFst / bestImport, qPrintable(LoadAverage()));
    return 0;
}
