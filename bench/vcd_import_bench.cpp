// VCD import speed and memory beside vcd2fst (gtkwave's converter, when
// installed), both converting the same file, each in a process of its own
// so that its wall-clock time and peak resident memory are its own (the
// peak as GNU time reports it, when installed).
//
// The busy case (the default): a synthetic value change dump of 40 1-bit
// signals and 8 32-bit buses, about 30 % of them changing at each of some
// hundred thousand time steps; about 50 MB unless given. Prints seconds,
// MB/s, peak memory and output sizes of both.
//
// The many-signals case (--signals N,...): for each count a dump declaring
// N 1-bit signals in scopes of 100, all set at time 0, then 10 time steps
// in each of which a tenth of them toggle. N:STEPS:PERCENT gives the dump a
// length: STEPS time steps in each of which each signal toggles with a
// chance of PERCENT in a hundred (100: all of them); N:STEPS:PERCENT:WIDTH
// makes the signals WIDTH bits wide, each toggle a value of random bits
// (bench/VcdDumps.h). Prints the seconds and peak memory of both.
//
// The sibling-scopes case (--scopes N): N scopes side by side, each
// declaring one variable, all of them sharing one identifier code, and a
// few value changes of that code.
//
// The long-codes case (--codes N:LENGTH): the short many-signals dump of N
// signals with identifier codes LENGTH characters long ("qq...q_17"), as a
// generator of names for codes may write them.
//
// The files are written to a temporary folder and removed afterwards. With
// --runs N both converters run N times, taking turns so that both meet the
// same load, and the best time of each counts; the load average is printed
// with it.
//
// Usage: vcd_import_bench [--runs N] [MB] [FOLDER]
//        vcd_import_bench [--runs N] --signals N[:STEPS:PERCENT[:WIDTH]][,...] [FOLDER]
//        vcd_import_bench [--runs N] --scopes N [FOLDER]
//        vcd_import_bench [--runs N] --codes N:LENGTH [FOLDER]
//        vcd_import_bench [--runs N] --vcd FILE      (an existing dump instead)
//        vcd_import_bench --import VCD SDF           (one import, as the cases run it)
//        vcd_import_bench --digest SDF               (the digests of a database's content)
//        vcd_import_bench --write VCD N[:STEPS:PERCENT[:WIDTH]] | --write VCD scopes:N | --write VCD codes:N:LENGTH
//                         | --write VCD busy:MB
//                                                    (only writes that dump, to compare builds on it)
//
// --digest prints the digests of sdf/SdfContentDigest.h: databases that two
// builds of the import made from one dump hold the same values when their
// value digests are equal, however their blocks are cut and ordered.

#include "VcdDumpFile.h"
#include "MeasuredProcess.h"
#include "VcdDumps.h"

#include "common/ProgramStart.h"
#include "common/ZarSaveFile.h"
#include "sdf/SdfContentDigest.h"
#include "viewer/importexport/VcdReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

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
        text += "$var wire 1 " + VcdBenchCode(i) + " bit" + QByteArray::number(i) + " $end\n";
    text += "$scope module core $end\n";
    for (int i = 0; i < Buses; ++i)
        text += "$var wire 32 " + VcdBenchCode(Bits + i) + " bus" + QByteArray::number(i) + " [31:0] $end\n";
    text += "$upscope $end\n$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
    for (int i = 0; i < Bits; ++i)
        text += "0" + VcdBenchCode(i) + "\n";
    for (int i = 0; i < Buses; ++i)
        text += "b0 " + VcdBenchCode(Bits + i) + "\n";
    text += "$end\n";

    // As simulators dump: a line only where the value changes.
    VcdBenchRandom random;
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
                text += (bit[i] ? '1' : '0') + VcdBenchCode(i) + '\n';
            }
        }
        for (int i = 0; i < Buses; ++i) {
            if (random.Next() % 100 < 30)
                text += 'b' + QByteArray::number(random.Next(), 2) + ' ' + VcdBenchCode(Bits + i) + '\n';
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

// "N:LENGTH" of --codes: the short dump with codes of LENGTH characters.
bool ParseLongCodes(const QString& text, ManySignals& dump)
{
    return ParseCountPair(text, dump.count, dump.codeLength);
}

// N scopes side by side, one variable each, all sharing the code "!"; the
// code toggles at a few times.
bool WriteSiblingScopesVcd(const QString& path, int scopeCount)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "$timescale 1ns $end\n$scope module top $end\n";
    for (int i = 0; i < scopeCount; ++i) {
        text += "$scope module s" + QByteArray::number(i) + " $end\n$var wire 1 ! v $end\n$upscope $end\n";
        if (text.size() > (1 << 20)) {
            if (file.write(text) != text.size())
                return false;
            text.clear();
        }
    }
    text += "$upscope $end\n$enddefinitions $end\n#0\n0!\n#10\n1!\n#20\n0!\n#30\n1!\n";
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

ProcessMeasure measure;

Measured RunProcess(const QString& program, const QStringList& arguments)
{
    return measure.Run(program, arguments);
}

int ImportOnly(const QString& vcd, const QString& sdf)
{
    VcdReader reader;
    reader.SetFileNames(vcd, sdf);
    if (reader.Run() != 0) {
        // A refused text says why; else the dump could not be read or the
        // database not be written (a full disk), with the system's reason.
        const QString why = !reader.ErrorText().isEmpty()
                                ? reader.ErrorText()
                                : ZarWithReason(QStringLiteral("File %1 could not be converted into %2.").arg(vcd, sdf),
                                                reader.FailureReason());
        std::fprintf(stderr, "import failed: %s\n", qPrintable(why));
        return 1;
    }
    return 0;
}

int DigestOnly(const QString& sdf)
{
    SdfContentDigest content;
    if (!content.Compute(sdf)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(sdf));
        return 1;
    }
    std::printf("digest: blocks %s values %s size %lld count %d\n", content.blocks.constData(),
                content.values.constData(), static_cast<long long>(content.fileSize), content.blockCount);
    return 0;
}

void WarmUp(const QString& path)
{
    // Read once so that both converters find the file in the page cache.
    QFile warm(path);
    if (warm.open(QIODevice::ReadOnly)) {
        while (!warm.read(1 << 20).isEmpty()) {
        }
    }
}

struct Best
{
    Measured import;
    Measured fst;
};

// Both converters on one file, taking turns; the best time of each (with
// the peak memory of that run). False when one of them failed.
bool Compare(const QString& self, const QString& vcd2fst, const QString& vcd, const QString& sdf,
             const QString& fst, int runs, Best& best, bool printRuns)
{
    const qint64 vcdBytes = QFileInfo(vcd).size();
    for (int run = 0; run < runs; ++run) {
        QFile::remove(sdf);
        const Measured import = RunProcess(self, {QStringLiteral("--import"), vcd, sdf});
        if (!import.ok) {
            std::fprintf(stderr, "import failed\n");
            return false;
        }
        if (run == 0 || import.seconds < best.import.seconds)
            best.import = import;
        if (printRuns)
            std::printf("VCD import: %.2f s, %.1f MB/s, SDF %.1f MB, peak %.1f MiB\n", import.seconds,
                        Mb(vcdBytes) / import.seconds, Mb(QFileInfo(sdf).size()), import.peakMiB);
        if (vcd2fst.isEmpty())
            continue;
        const Measured converted = RunProcess(vcd2fst, {vcd, fst});
        if (!converted.ok) {
            std::fprintf(stderr, "vcd2fst failed\n");
            return false;
        }
        if (run == 0 || converted.seconds < best.fst.seconds)
            best.fst = converted;
        if (printRuns) {
            std::printf("vcd2fst:    %.2f s, %.1f MB/s, FST %.1f MB, peak %.1f MiB\n", converted.seconds,
                        Mb(vcdBytes) / converted.seconds, Mb(QFileInfo(fst).size()), converted.peakMiB);
            std::printf("import speed / vcd2fst speed: %.2f\n", converted.seconds / import.seconds);
        }
    }
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: vcd_import_bench [--runs N] [MB] [FOLDER]"
                         " | [--runs N] --signals N[:STEPS:PERCENT[:WIDTH]][,...] [FOLDER] | [--runs N] --scopes N [FOLDER]"
                         " | [--runs N] --codes N:LENGTH [FOLDER]"
                         " | [--runs N] --vcd FILE | --import VCD SDF | --digest SDF\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // As every program starts: a write beyond the file size limit fails
    // with its reason instead of ending the process without a word.
    SetUpProgramProcess();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--import"))
        return ImportOnly(args[2], args[3]);
    if (args.size() == 3 && args[1] == QLatin1String("--digest"))
        return DigestOnly(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("--write")) {
        const QStringList parts = args[3].split(QLatin1Char(':'));
        if (parts.size() == 2 && parts[0] == QLatin1String("scopes"))
            return WriteSiblingScopesVcd(args[2], parts[1].toInt()) ? 0 : 1;
        ManySignals dump;
        if (parts.size() == 3 && parts[0] == QLatin1String("codes"))
            return ParseLongCodes(args[3].section(QLatin1Char(':'), 1), dump) && WriteManySignalsVcd(args[2], dump)
                       ? 0
                       : 1;
        quint64 steps = 0;
        if (parts.size() == 2 && parts[0] == QLatin1String("busy"))
            return WriteVcd(args[2], parts[1].toLongLong() * 1000000, steps) ? 0 : 1;
        if (!ParseManySignals(args[3], dump))
            return Usage();
        return WriteManySignalsVcd(args[2], dump) ? 0 : 1;
    }

    int runs = 1;
    const int runsAt = args.indexOf(QStringLiteral("--runs"));
    if (runsAt > 0) {
        runs = runsAt + 1 < args.size() ? args[runsAt + 1].toInt() : 0;
        args.erase(args.begin() + runsAt, args.begin() + std::min(int(args.size()), runsAt + 2));
    }
    QList<ManySignals> dumps;
    const int signalsAt = args.indexOf(QStringLiteral("--signals"));
    if (signalsAt > 0) {
        const QStringList entries = signalsAt + 1 < args.size() ? args[signalsAt + 1].split(QLatin1Char(','))
                                                                : QStringList();
        for (const QString& entry : entries) {
            ManySignals dump;
            if (!ParseManySignals(entry, dump))
                return Usage();
            dumps << dump;
        }
        if (dumps.isEmpty())
            return Usage();
        args.erase(args.begin() + signalsAt, args.begin() + std::min(int(args.size()), signalsAt + 2));
    }
    int scopeCount = 0;
    const int scopesAt = args.indexOf(QStringLiteral("--scopes"));
    if (scopesAt > 0) {
        bool ok = false;
        scopeCount = scopesAt + 1 < args.size() ? args[scopesAt + 1].toInt(&ok) : 0;
        if (!ok || scopeCount <= 0)
            return Usage();
        args.erase(args.begin() + scopesAt, args.begin() + std::min(int(args.size()), scopesAt + 2));
    }
    ManySignals longCodes;
    const int codesAt = args.indexOf(QStringLiteral("--codes"));
    if (codesAt > 0) {
        if (codesAt + 1 >= args.size() || !ParseLongCodes(args[codesAt + 1], longCodes))
            return Usage();
        args.erase(args.begin() + codesAt, args.begin() + codesAt + 2);
    }
    if (runs <= 0 || int(!dumps.isEmpty()) + int(scopeCount > 0) + int(longCodes.count > 0) > 1)
        return Usage();
    const bool given = args.size() > 2 && args[1] == QLatin1String("--vcd");
    const bool many = !dumps.isEmpty() || scopeCount > 0 || longCodes.count > 0;
    const qint64 megabytes = args.size() > 1 && !given && !many ? args[1].toLongLong() : 50;
    const QString folderArgument = many ? (args.size() > 1 ? args[1] : QString())
                                        : (args.size() > 2 && !given ? args[2] : QString());
    QTemporaryDir tmp(!folderArgument.isEmpty() ? folderArgument + QStringLiteral("/vcdbench-XXXXXX") : QString());
    if (!tmp.isValid() || megabytes <= 0)
        return Usage();
    const QString self = QCoreApplication::applicationFilePath();
    measure.timeTool = QFileInfo::exists(QStringLiteral("/usr/bin/time")) ? QStringLiteral("/usr/bin/time") : QString();
    measure.peakFile = tmp.filePath(QStringLiteral("peak.txt"));
    const QString vcd2fst = QStandardPaths::findExecutable(QStringLiteral("vcd2fst"));
    const QString sdf = tmp.filePath(QStringLiteral("synthetic.sdf"));
    const QString fst = tmp.filePath(QStringLiteral("synthetic.fst"));

    if (many) {
        // Each dump: its name in the printed line, and how it is written.
        QList<QPair<QString, std::function<bool(const QString&)>>> cases;
        for (const ManySignals& dump : qAsConst(dumps))
            cases.append({QStringLiteral("signals ") + dump.Name(),
                          [dump](const QString& path) { return WriteManySignalsVcd(path, dump); }});
        if (scopeCount > 0)
            cases.append({QStringLiteral("scopes %1").arg(scopeCount),
                          [scopeCount](const QString& path) { return WriteSiblingScopesVcd(path, scopeCount); }});
        if (longCodes.count > 0)
            cases.append({QStringLiteral("codes %1 x %2").arg(longCodes.count).arg(longCodes.codeLength),
                          [longCodes](const QString& path) { return WriteManySignalsVcd(path, longCodes); }});
        for (const auto& one : qAsConst(cases)) {
            const QString vcd = tmp.filePath(QStringLiteral("many.vcd"));
            if (!one.second(vcd)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(vcd));
                return 1;
            }
            WarmUp(vcd);
            Best best;
            if (!Compare(self, vcd2fst, vcd, sdf, fst, runs, best, false))
                return 1;
            std::printf("%s: %.2f MB, import %.3f s, peak %.1f MiB", qPrintable(one.first), Mb(QFileInfo(vcd).size()),
                        best.import.seconds, best.import.peakMiB);
            if (!vcd2fst.isEmpty())
                std::printf("; vcd2fst %.3f s, peak %.1f MiB; vcd2fst time / import time: %.2f", best.fst.seconds,
                            best.fst.peakMiB, best.fst.seconds / best.import.seconds);
            std::printf("\n");
            QFile::remove(vcd);
        }
        if (vcd2fst.isEmpty())
            std::printf("vcd2fst: not installed (Debian package gtkwave)\n");
        else if (runs > 1)
            std::printf("best of %d, taking turns (load %s)\n", runs, qPrintable(LoadAverage()));
        return 0;
    }

    const QString vcd = given ? args[2] : tmp.filePath(QStringLiteral("synthetic.vcd"));
    if (!given) {
        quint64 steps = 0;
        if (!WriteVcd(vcd, megabytes * 1000000, steps)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(vcd));
            return 1;
        }
        std::printf("input: %.1f MB, 48 signals (40 x 1 bit, 8 x 32 bits), %llu time steps\n",
                    Mb(QFileInfo(vcd).size()), static_cast<unsigned long long>(steps));
    }
    WarmUp(vcd);
    Best best;
    if (!Compare(self, vcd2fst, vcd, sdf, fst, runs, best, true))
        return 1;
    if (vcd2fst.isEmpty()) {
        std::printf("vcd2fst: not installed (Debian package gtkwave)\n");
        return 0;
    }
    if (runs > 1)
        std::printf("best of %d: import %.2f s, vcd2fst %.2f s, import speed / vcd2fst speed: %.2f (load %s)\n", runs,
                    best.import.seconds, best.fst.seconds, best.fst.seconds / best.import.seconds,
                    qPrintable(LoadAverage()));
    return 0;
}
