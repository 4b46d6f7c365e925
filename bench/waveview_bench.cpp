// Wave view paint-pass latency: encodes files of 10^6, 10^7 and 10^8
// samples (or the counts given) in a temporary folder, shows 50 waves of
// each (eight single-bit signals toggling at different rates and an 8-bit
// counter, repeated) on a 1920-pixel view, and prints the time of a paint
// pass of kind "all" (decode, events, drawing) at full zoom-out and at one
// sample a pixel in the middle of the file, with 2 and 8 paint threads.
// The work is capped near 16 cells a pixel by the folding levels, so the
// times should stay flat as the file grows. The files are removed
// afterwards.
//
// Usage: waveview_bench [samples ...]     e.g. waveview_bench 1000000 1000000000

#include "sdf/SdfFile.h"
#include "sdf/SdfSignalDefinition.h"
#include "sdf/SignalDataBaseEncoderForSamples.h"
#include "viewer/CfgObject.h"
#include "viewer/WaveDataBase.h"
#include "viewer/WaveViewModel.h"
#include "viewer/WaveViewPainter.h"
#include "viewer/WavesCfg.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int Rounds = qEnvironmentVariableIsSet("WAVEVIEW_BENCH_ROUNDS")
                       ? qEnvironmentVariableIntValue("WAVEVIEW_BENCH_ROUNDS")
                       : 5;
constexpr int Pixels = 1920;
constexpr int Waves = 50;

// Two bytes a sample: bit i of byte 0 toggles every 2^i to 2^(i+1) - 1
// samples (pseudo-random), byte 1 counts every 16 samples.
bool Generate(const QString& path, quint64 samples)
{
    SdfSignalDefinitions definitions;
    for (int i = 0; i < 8; ++i) {
        SdfSignalDefinition bit;
        bit.id = quint32(i + 1);
        bit.name = QStringLiteral("bit%1").arg(i);
        bit.SetWidth(1);
        bit.SetBitOffset(i);
        definitions.Add(bit);
    }
    SdfSignalDefinition bus;
    bus.id = 9;
    bus.kind = 2;
    bus.name = QStringLiteral("count");
    bus.SetWidth(8);
    bus.SetBitOffset(8);
    definitions.Add(bus);

    SdfFileInfo info;
    SignalDataBaseEncoderForSamples encoder;
    encoder.SetFileName(path);
    encoder.SetSampleBytes(2);
    encoder.SetSignalDefinitions(&definitions);
    encoder.SetFileInfo(&info);
    if (encoder.Open(false) != 0)
        return false;
    constexpr int Chunk = 65536;
    std::vector<uchar> chunk(Chunk * 2);
    quint32 random = 12345;
    quint64 nextToggle[8] = {};
    uchar bits = 0;
    for (quint64 t = 0; t < samples;) {
        const int n = int(std::min<quint64>(Chunk, samples - t));
        for (int i = 0; i < n; ++i, ++t) {
            for (int b = 0; b < 8; ++b) {
                if (t == nextToggle[b]) {
                    bits ^= uchar(1 << b);
                    random = random * 1103515245u + 12345u;
                    nextToggle[b] += (quint64(1) << b) + ((random >> 16) % (quint64(1) << b));
                }
            }
            chunk[size_t(2 * i)] = bits;
            chunk[size_t(2 * i + 1)] = uchar(t / 16);
        }
        encoder.AddSamples(chunk.data(), n);
    }
    if (encoder.Finish() != 0)
        return false;
    info.nrOfSamples = samples;
    info.nrOfCaptures = 1;
    info.unit = QStringLiteral("ns");
    SdfSectionFlags flags;
    flags.SetDefault();
    return encoder.WriteAndClose(flags) == 0;
}

// 50 rows cycling over the nine signals, all inside the window.
void ShowWaves(WaveDataBase& base)
{
    WavesCfg& cfg = base.Cfg();
    cfg.Reset(true);
    const QVector<SdfSignal*> signalList = base.Sdf().Signals();
    quint32 id = 1;
    for (int i = 0; i < Waves; ++i) {
        WaveCfg* row = cfg.NewSignalWave(*signalList.at(i % signalList.size()), id++);
        cfg.AddChild(row);
    }
    cfg.Shared().nextId = id;
    cfg.UpdateDisplayList();
    cfg.UpdatePositions();
    cfg.SetVisibleObjects(cfg.DisplayList());
}

double PassMs(WaveDataBase& base, WaveViewPainter& painter, quint64 first, quint64 last)
{
    WaveViewPainter::Geometry geometry;
    geometry.firstSample = first;
    geometry.lastSample = last;
    geometry.areaWidth = Pixels;
    geometry.imageWidth = Pixels + 18;
    double best = 1e30;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        painter.PaintAll(base.Cfg(), geometry, true);
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    // Fonts need a GUI application, but no screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QList<quint64> counts;
    for (const QString& arg : app.arguments().mid(1))
        counts.append(arg.toULongLong());
    if (counts.isEmpty())
        counts = {1000000, 10000000, 100000000};

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    std::printf("%12s %10s %9s | %8s | %-24s | %-24s\n", "samples", "file MiB", "build s", "threads",
                "zoomed out: level, ms", "1:1 middle: level, ms");
    for (quint64 samples : counts) {
        const QString path = dir.filePath(QStringLiteral("bench-%1.sdf").arg(samples));
        QElapsedTimer build;
        build.start();
        if (!Generate(path, samples)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        const double buildS = double(build.elapsed()) / 1000.0;
        const double size = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
        WaveDataBase base;
        if (base.Load(new SdfFileLocal(path)) != 0) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
            return 1;
        }
        ShowWaves(base);
        const quint64 middle = samples / 2;
        const int levelOut = WaveFoldingLevel(0, samples - 1, Pixels, base.Sdf().FoldingLevels(1));
        for (int threads : {2, 8}) {
            QRecursiveMutex labelLock;
            WaveViewPainter painter(&labelLock);
            painter.SetPaintThreads(threads);
            painter.RebuildWaveObjects(base.Cfg());
            const double outMs = PassMs(base, painter, 0, samples - 1);
            const double oneMs = PassMs(base, painter, middle, middle + Pixels - 1);
            std::printf("%12llu %10.1f %9.1f | %8d | %5d %18.2f | %5d %18.2f\n",
                        static_cast<unsigned long long>(samples), size, buildS, threads, levelOut, outMs, 0, oneMs);
            std::fflush(stdout);
        }
        base.Close();
        QFile::remove(path);
    }
    return 0;
}
