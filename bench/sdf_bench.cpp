// Signal database reading speed: encodes files of 10^6, 10^7 and 10^8
// samples (or the counts given) in a temporary folder and prints the time
// to open each file and to decode the visible window of one signal at the
// folding level that matches a 2000-pixel view, and to look up the value
// under each of the 2000 pixels of the zoomed view. The files are removed
// afterwards.
//
// Usage: sdf_bench [samples ...]     e.g. sdf_bench 1000000 1000000000

#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignalDefinition.h"
#include "sdf/SignalDataBaseEncoderForSamples.h"
#include "sdf/SignalValue.h"
#include "viewer/model/WaveViewModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int Rounds = qEnvironmentVariableIsSet("SDF_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("SDF_BENCH_ROUNDS") : 5;
constexpr quint64 Pixels = 2000;

// A 1-bit signal changing every 1 to 7 samples (4 on average) in bit 0 and
// a 16-bit counter stepping every 16 samples in bytes 1 and 2, encoded by
// the sample encoder.
bool Generate(const QString& path, quint64 samples)
{
    SdfSignalDefinitions definitions;
    SdfSignalDefinition bit;
    bit.id = 1;
    bit.name = QStringLiteral("toggle");
    bit.SetWidth(1);
    definitions.Add(bit);
    SdfSignalDefinition bus;
    bus.id = 2;
    bus.kind = 2;
    bus.name = QStringLiteral("count");
    bus.SetWidth(16);
    bus.SetBitOffset(8);
    definitions.Add(bus);

    SdfFileInfo info;
    SignalDataBaseEncoderForSamples encoder;
    encoder.SetFileName(path);
    encoder.SetSampleBytes(3);
    encoder.SetSignalDefinitions(&definitions);
    encoder.SetFileInfo(&info);
    if (encoder.Open(false) != 0)
        return false;
    constexpr int Chunk = 65536;
    std::vector<uchar> chunk(Chunk * 3);
    quint32 random = 12345;
    quint64 nextToggle = 0;
    uchar value = 1;
    for (quint64 t = 0; t < samples;) {
        const int n = int(std::min<quint64>(Chunk, samples - t));
        for (int i = 0; i < n; ++i, ++t) {
            if (t == nextToggle) {
                value ^= 1;
                random = random * 1103515245u + 12345u;
                nextToggle += 1 + ((random >> 16) % 7);
            }
            const quint16 count = quint16(t / 16);
            chunk[size_t(3 * i)] = value;
            chunk[size_t(3 * i + 1)] = uchar(count);
            chunk[size_t(3 * i + 2)] = uchar(count >> 8);
        }
        encoder.AddSamples(chunk.data(), n);
    }
    if (encoder.Finish() != 0)
        return false;
    info.nrOfSamples = samples;
    info.nrOfCaptures = 1;
    info.triggerPosition = samples / 2;
    info.unit = QStringLiteral("ns");
    SdfSectionFlags flags;
    flags.SetDefault();
    return encoder.WriteAndClose(flags) == 0;
}

struct Window
{
    double ms = 0;
    int level = 0;
    quint64 entries = 0;
};

// Decodes [first, last] of a signal the way a paint pass does: one range
// request for the level that matches the pixels, then the values walked.
Window DecodeWindow(const QString& path, quint32 id, quint64 first, quint64 last)
{
    SdfIntf sdf;
    Window w;
    if (sdf.Open(new SdfFileLocal(path)) != 0)
        return w;
    // The viewer's rule: the finest level at which a pixel covers at most 16
    // cells.
    w.level = WaveFoldingLevel(first, last, int(Pixels), sdf.FoldingLevels(id));
    QElapsedTimer timer;
    timer.start();
    sdf.Lock(true);
    auto* criterion = new DecodeCriteria;
    criterion->signalId = id;
    criterion->foldingLevel = quint8(w.level);
    criterion->firstTimestamp = first;
    criterion->lastTimestamp = last;
    QVector<DecodeCriteria*> criteria{criterion};
    sdf.Decode(criteria);
    qDeleteAll(criteria);
    sdf.SelectSignal(id);
    sdf.SetFoldingLevel(quint8(w.level));
    SignalValue* v = sdf.ValueAt(first);
    quint64 checksum = 0;
    while (v && v->Timestamp() <= last) {
        ++w.entries;
        checksum += *v->Data(0);
        v = sdf.NextTransition();
    }
    sdf.Unlock();
    w.ms = double(timer.nsecsElapsed()) / 1e6;
    if (checksum == Q_UINT64_C(0xFFFFFFFFFFFFFFFF))
        std::printf(" ");
    return w;
}

// Each round opens the file anew, so every round decodes from a cold cache.
Window BestOf(const QString& path, quint32 id, quint64 first, quint64 last)
{
    Window best;
    best.ms = 1e30;
    for (int round = 0; round < Rounds; ++round) {
        const Window w = DecodeWindow(path, id, first, last);
        if (w.ms < best.ms)
            best = w;
    }
    return best;
}

// Positions the cursor once per pixel over [first, last] at full resolution,
// as value look-ups under the mouse or a search do, with the blocks already
// cached: the time goes into finding blocks and entries.
double PixelValuesMs(const QString& path, quint32 id, quint64 first, quint64 last)
{
    SdfIntf sdf;
    if (sdf.Open(new SdfFileLocal(path)) != 0)
        return -1;
    sdf.Lock(true);
    auto* criterion = new DecodeCriteria;
    criterion->signalId = id;
    criterion->firstTimestamp = first;
    criterion->lastTimestamp = last;
    QVector<DecodeCriteria*> criteria{criterion};
    sdf.Decode(criteria);
    qDeleteAll(criteria);
    sdf.SelectSignal(id);
    sdf.SetFoldingLevel(0);
    const quint64 step = std::max<quint64>(1, (last - first + 1) / Pixels);
    double best = 1e30;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        quint64 checksum = 0;
        for (quint64 t = first; t <= last; t += step) {
            if (SignalValue* v = sdf.ValueAt(t))
                checksum += v->Timestamp();
        }
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
        if (checksum == Q_UINT64_C(0xFFFFFFFFFFFFFFFF))
            std::printf(" ");
    }
    sdf.Unlock();
    return best;
}

double OpenMs(const QString& path, int rounds)
{
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        SdfIntf sdf;
        if (sdf.Open(new SdfFileLocal(path)) != 0)
            return -1;
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
    std::printf("%12s %10s %9s %9s | %-32s | %-32s | %s\n", "samples", "file MiB", "build s", "open ms",
                "whole view: level, entries, ms", "1% zoom: level, entries, ms", "1% zoom: value per pixel, ms");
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
        const double openMs = OpenMs(path, Rounds);
        const Window whole = BestOf(path, 1, 0, samples - 1);
        const quint64 zoomWidth = std::max<quint64>(samples / 100, Pixels);
        const Window zoom = BestOf(path, 1, samples / 2, samples / 2 + zoomWidth - 1);
        const double pixelMs = PixelValuesMs(path, 1, samples / 2, samples / 2 + zoomWidth - 1);
        std::printf("%12llu %10.1f %9.1f %9.3f | %5d %10llu %14.3f | %5d %10llu %14.3f | %14.3f\n",
                    static_cast<unsigned long long>(samples), size, buildS, openMs, whole.level,
                    static_cast<unsigned long long>(whole.entries), whole.ms, zoom.level,
                    static_cast<unsigned long long>(zoom.entries), zoom.ms, pixelMs);
        std::fflush(stdout);
        QFile::remove(path);
    }
    return 0;
}
