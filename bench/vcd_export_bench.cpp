// VCD export time as the number of signals grows while the changes stay few:
// for each case a database of N 1-bit signals over STEPS time steps, all of
// them 0 at the first step and one of them toggling at every step after it
// (imported from a dump written here), exported whole as VCD through the
// export's writer (ExImSdfWriter, as the viewer's dialog and the unit's
// export run it). Prints the export's seconds, the best of the runs, with
// the file's size and the process's peak memory.
//
// The files are written to a temporary folder and removed afterwards.
//
// Usage: vcd_export_bench [--runs N] [SIGNALS:STEPS[,...]] [FOLDER]
//        (default 10000:20000,40000:20000)

#include "PeakMemory.h"
#include "VcdDumpFile.h"

#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "viewer/importexport/ExImSdfWriter.h"
#include "viewer/importexport/VcdReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

struct Case
{
    int signalCount = 0;
    int steps = 0;
};

// The dump: signal 0 toggles at every step, the others stay 0.
bool WriteDump(const QString& path, const Case& one)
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

// One export of every signal over the whole database; its seconds, or a
// negative number when it failed.
double ExportOnce(SdfIntf& sdf, const QString& folder)
{
    QVector<const SdfSignal*> all;
    for (const SdfSignal* signal : sdf.Signals())
        all.append(signal);
    ExImSdfWriter writer(&sdf);
    writer.SetOutput(2, folder, QStringLiteral("export"), 1);
    writer.SetSignals(all);
    const std::atomic<bool> abort{false};
    QElapsedTimer timer;
    timer.start();
    const int result = writer.Run({SampleRange{0, qint64(sdf.NrOfSamples()) - 1}}, abort);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (result != 0) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(writer.ErrorText()));
        return -1;
    }
    return seconds;
}

int Usage()
{
    std::fprintf(stderr, "usage: vcd_export_bench [--runs N] [SIGNALS:STEPS[,...]] [FOLDER]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    int runs = 1;
    const int runsAt = args.indexOf(QStringLiteral("--runs"));
    if (runsAt >= 0) {
        runs = runsAt + 1 < args.size() ? args[runsAt + 1].toInt() : 0;
        args.erase(args.begin() + runsAt, args.begin() + std::min(int(args.size()), runsAt + 2));
    }
    QList<Case> cases;
    if (!args.isEmpty() && args.first().contains(QLatin1Char(':'))) {
        for (const QString& entry : args.takeFirst().split(QLatin1Char(','))) {
            Case one;
            if (!ParseCountPair(entry, one.signalCount, one.steps))
                return Usage();
            cases << one;
        }
    } else {
        cases << Case{10000, 20000} << Case{40000, 20000};
    }
    if (runs <= 0 || args.size() > 1)
        return Usage();
    QTemporaryDir tmp(!args.isEmpty() ? args.first() + QStringLiteral("/vcdexport-XXXXXX") : QString());
    if (!tmp.isValid())
        return Usage();

    for (const Case& one : qAsConst(cases)) {
        const QString vcd = tmp.filePath(QStringLiteral("in.vcd"));
        const QString sdfPath = tmp.filePath(QStringLiteral("in.sdf"));
        if (!WriteDump(vcd, one)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(vcd));
            return 1;
        }
        VcdReader reader;
        reader.SetFileNames(vcd, sdfPath);
        if (reader.Run() != 0) {
            std::fprintf(stderr, "import failed: %s\n", qPrintable(reader.ErrorText()));
            return 1;
        }
        QFile::remove(vcd);
        SdfIntf sdf;
        if (sdf.Open(new SdfFileLocal(sdfPath)) != 0) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(sdfPath));
            return 1;
        }
        double best = 0;
        for (int run = 0; run < runs; ++run) {
            const double seconds = ExportOnce(sdf, tmp.path());
            if (seconds < 0)
                return 1;
            best = run == 0 ? seconds : std::min(best, seconds);
        }
        std::printf("export %d signals, %d steps: %.3f s, VCD %.2f MB, peak %.1f MiB\n", one.signalCount, one.steps,
                    best, double(QFileInfo(tmp.filePath(QStringLiteral("export.vcd"))).size()) / 1e6,
                    PeakResidentMiB());
        std::fflush(stdout);
        QFile::remove(tmp.filePath(QStringLiteral("export.vcd")));
        sdf.Close();
        QFile::remove(sdfPath);
    }
    if (runs > 1)
        std::printf("best of %d\n", runs);
    return 0;
}
