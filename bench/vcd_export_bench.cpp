// VCD export time and memory beside gtkwave's fst2vcd (when installed),
// both writing the same waves: for each case a dump is written here and
// imported into a database (and, for the peer, converted by vcd2fst into
// an FST file), then the database is exported whole as VCD through the
// export's writer (ExImSdfWriter, as the viewer's dialog and the unit's
// export run it) and the FST file is written back as VCD by fst2vcd, each
// in a process of its own, so that its wall-clock time and peak resident
// memory are its own (the peak as GNU time reports it, when installed).
//
// Cases:
//   N:STEPS                 N 1-bit signals over STEPS time steps, all 0 at
//                           the first step and one of them toggling at
//                           every step after it
//   N                       the import benchmark's short many-signals dump:
//                           ten steps in each of which a tenth toggle
//   N:STEPS:PERCENT[:WIDTH] N signals (of WIDTH bits) over STEPS steps, each
//                           toggling with a chance of PERCENT in a hundred
//                           at each (bench/VcdDumps.h)
// Prints, for each, the size of our file, the seconds and peak memory of
// the export (the best of the runs, taking turns with the peer) and of
// fst2vcd, and the ratio of their times.
//
// The files are written to a temporary folder and removed afterwards.
//
// Usage: vcd_export_bench [--runs N] [CASE[,...]] [FOLDER]
//        (default 10000:20000,40000:20000)
//        vcd_export_bench --export SDF FOLDER   (one export of the whole
//                                                database, as the cases run
//                                                it: FOLDER/export.vcd)
//        vcd_export_bench --write VCD CASE      (only writes that dump)
//        vcd_export_bench --import VCD SDF      (only imports a dump)
//        vcd_export_bench --open SDF            (only opens a database: its
//                                                seconds and peak memory)
// With VCD_EXPORT_BENCH_PHASES set, --export prints the seconds of the open
// and of the export apart on the error output; VCD_EXPORT_BENCH_BUDGET_MIB
// sets the walk's budget instead of ExImSdfWriter::BudgetFor.

#include "VcdDumpFile.h"
#include "VcdDumps.h"
#include "MeasuredProcess.h"
#include "PeakMemory.h"

#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "viewer/importexport/ExImSdfWriter.h"
#include "viewer/importexport/VcdReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

struct Case
{
    bool oneToggling = false;  // the N:STEPS shape
    int signalCount = 0;
    int steps = 0;
    ManySignals many;

    QString Name() const
    {
        return oneToggling ? QStringLiteral("%1 signals, %2 steps").arg(signalCount).arg(steps)
                           : QStringLiteral("signals ") + many.Name();
    }
};

bool ParseCase(const QString& text, Case& one)
{
    if (text.count(QLatin1Char(':')) == 1) {
        one.oneToggling = true;
        return ParseCountPair(text, one.signalCount, one.steps);
    }
    return ParseManySignals(text, one.many);
}

// N:STEPS: signal 0 toggles at every step, the others stay 0.
bool WriteOneToggling(const QString& path, const Case& one)
{
    VcdDumpFile dump(path);
    bool ok = dump.Add("$timescale 1ns $end\n$scope module top $end\n");
    for (int i = 0; ok && i < one.signalCount; ++i)
        ok = dump.Add("$var wire 1 s" + QByteArray::number(i) + " v" + QByteArray::number(i) + " $end\n");
    ok = ok && dump.Add("$upscope $end\n$enddefinitions $end\n#0\n");
    for (int i = 0; ok && i < one.signalCount; ++i)
        ok = dump.Add("0s" + QByteArray::number(i) + '\n');
    for (int step = 1; ok && step < one.steps; ++step)
        ok = dump.Add('#' + QByteArray::number(step) + (step % 2 ? "\n1s0\n" : "\n0s0\n"));
    return dump.Finish() && ok;
}

bool WriteDump(const QString& path, const Case& one)
{
    return one.oneToggling ? WriteOneToggling(path, one) : WriteManySignalsVcd(path, one.many);
}

// One export of every signal over the whole database into folder/export.vcd.
int ExportOnly(const QString& sdfPath, const QString& folder)
{
    QElapsedTimer phase;
    phase.start();
    SdfIntf sdf;
    if (sdf.Open(new SdfFileLocal(sdfPath)) != 0) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(sdfPath));
        return 1;
    }
    ExImSdfWriter writer(&sdf);
    writer.SetOutput(2, folder, QStringLiteral("export"), 1);
    if (qEnvironmentVariableIsSet("VCD_EXPORT_BENCH_BUDGET_MIB"))
        writer.SetMemoryBudget(qint64(qEnvironmentVariableIntValue("VCD_EXPORT_BENCH_BUDGET_MIB")) << 20);
    {
        // The writer keeps its own list of the signals.
        QVector<const SdfSignal*> all;
        all.reserve(sdf.Signals().size());
        for (const SdfSignal* signal : sdf.Signals())
            all.append(signal);
        writer.SetSignals(all);
    }
    const std::atomic<bool> abort{false};
    const double opened = double(phase.nsecsElapsed()) / 1e9;
    const double openPeak = PeakResidentMiB();
    if (writer.Run({SampleRange{0, qint64(sdf.NrOfSamples()) - 1}}, abort) != 0) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(writer.ErrorText()));
        return 1;
    }
    if (qEnvironmentVariableIsSet("VCD_EXPORT_BENCH_PHASES"))
        std::fprintf(stderr, "open %.3f s (peak %.1f MiB), export %.3f s\n", opened, openPeak,
                     double(phase.nsecsElapsed()) / 1e9 - opened);
    return 0;
}

ProcessMeasure measure;

Measured RunProcess(const QString& program, const QStringList& arguments)
{
    return measure.Run(program, arguments);
}

QString LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

int Usage()
{
    std::fprintf(stderr, "usage: vcd_export_bench [--runs N] [CASE[,...]] [FOLDER]\n"
                         "       CASE: N:STEPS | N | N:STEPS:PERCENT[:WIDTH]\n"
                         "       vcd_export_bench --export SDF FOLDER | --write VCD CASE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.size() == 2 && args[0] == QLatin1String("--open")) {
        QElapsedTimer timer;
        timer.start();
        SdfIntf sdf;
        if (sdf.Open(new SdfFileLocal(args[1])) != 0) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(args[1]));
            return 1;
        }
        std::printf("open: %.3f s, peak %.1f MiB\n", double(timer.nsecsElapsed()) / 1e9, PeakResidentMiB());
        return 0;
    }
    if (args.size() == 3 && args[0] == QLatin1String("--export"))
        return ExportOnly(args[1], args[2]);
    if (args.size() == 3 && args[0] == QLatin1String("--import")) {
        VcdReader reader;
        reader.SetFileNames(args[1], args[2]);
        if (reader.Run() == 0)
            return 0;
        std::fprintf(stderr, "import failed: %s\n", qPrintable(reader.ErrorText()));
        return 1;
    }
    if (args.size() == 3 && args[0] == QLatin1String("--write")) {
        Case one;
        if (!ParseCase(args[2], one))
            return Usage();
        return WriteDump(args[1], one) ? 0 : 1;
    }
    int runs = 1;
    const int runsAt = args.indexOf(QStringLiteral("--runs"));
    if (runsAt >= 0) {
        runs = runsAt + 1 < args.size() ? args[runsAt + 1].toInt() : 0;
        args.erase(args.begin() + runsAt, args.begin() + std::min(int(args.size()), runsAt + 2));
    }
    QList<Case> cases;
    static const QRegularExpression caseList(QStringLiteral("^[0-9:,]+$"));
    if (!args.isEmpty() && caseList.match(args.first()).hasMatch()) {
        for (const QString& entry : args.takeFirst().split(QLatin1Char(','))) {
            Case one;
            if (!ParseCase(entry, one))
                return Usage();
            cases << one;
        }
    } else {
        for (const char* entry : {"10000:20000", "40000:20000"}) {
            Case one;
            ParseCase(QLatin1String(entry), one);
            cases << one;
        }
    }
    if (runs <= 0 || args.size() > 1)
        return Usage();
    QTemporaryDir tmp(!args.isEmpty() ? args.first() + QStringLiteral("/vcdexport-XXXXXX") : QString());
    if (!tmp.isValid())
        return Usage();
    const QString self = QCoreApplication::applicationFilePath();
    measure.timeTool = QFileInfo::exists(QStringLiteral("/usr/bin/time")) ? QStringLiteral("/usr/bin/time") : QString();
    measure.peakFile = tmp.filePath(QStringLiteral("peak.txt"));
    const QString vcd2fst = QStandardPaths::findExecutable(QStringLiteral("vcd2fst"));
    const QString fst2vcd = QStandardPaths::findExecutable(QStringLiteral("fst2vcd"));
    const bool peer = !vcd2fst.isEmpty() && !fst2vcd.isEmpty();

    for (const Case& one : qAsConst(cases)) {
        const QString vcd = tmp.filePath(QStringLiteral("in.vcd"));
        const QString sdfPath = tmp.filePath(QStringLiteral("in.sdf"));
        const QString fst = tmp.filePath(QStringLiteral("in.fst"));
        const QString ours = tmp.filePath(QStringLiteral("export.vcd"));
        const QString theirs = tmp.filePath(QStringLiteral("fst2vcd.vcd"));
        if (!WriteDump(vcd, one)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(vcd));
            return 1;
        }
        // The import runs in a process of its own: a process started from
        // this one counts this one's memory as its own until it runs its
        // program.
        if (!RunProcess(self, {QStringLiteral("--import"), vcd, sdfPath}).ok) {
            std::fprintf(stderr, "import failed\n");
            return 1;
        }
        if (peer && !RunProcess(vcd2fst, {vcd, fst}).ok) {
            std::fprintf(stderr, "vcd2fst failed\n");
            return 1;
        }
        QFile::remove(vcd);
        Measured best;
        Measured bestPeer;
        qint64 size = 0;
        for (int run = 0; run < runs; ++run) {
            const Measured exported = RunProcess(self, {QStringLiteral("--export"), sdfPath, tmp.path()});
            if (!exported.ok) {
                std::fprintf(stderr, "export failed\n");
                return 1;
            }
            size = QFileInfo(ours).size();
            QFile::remove(ours);
            if (run == 0 || exported.seconds < best.seconds)
                best = exported;
            if (!peer)
                continue;
            const Measured converted = RunProcess(fst2vcd, {QStringLiteral("-o"), theirs, fst});
            QFile::remove(theirs);
            if (!converted.ok) {
                std::fprintf(stderr, "fst2vcd failed\n");
                return 1;
            }
            if (run == 0 || converted.seconds < bestPeer.seconds)
                bestPeer = converted;
        }
        std::printf("export %s: VCD %.2f MB, export %.3f s, peak %.1f MiB", qPrintable(one.Name()),
                    double(size) / 1e6, best.seconds, best.peakMiB);
        if (peer)
            std::printf("; fst2vcd %.3f s, peak %.1f MiB; fst2vcd time / export time: %.2f", bestPeer.seconds,
                        bestPeer.peakMiB, bestPeer.seconds / best.seconds);
        std::printf("\n");
        std::fflush(stdout);
        QFile::remove(sdfPath);
        QFile::remove(fst);
    }
    if (!peer)
        std::printf("fst2vcd: not installed (Debian package gtkwave)\n");
    else if (runs > 1)
        std::printf("best of %d, taking turns (load %s)\n", runs, qPrintable(LoadAverage()));
    return 0;
}
