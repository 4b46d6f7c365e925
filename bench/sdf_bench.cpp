// Signal database reading speed: builds files of 10^6, 10^7 and 10^8
// samples (or the counts given) in a temporary folder and prints the time
// to open each file and to decode the visible window of one signal at the
// folding level that matches a 2000-pixel view, and to look up the value
// under each of the 2000 pixels of the zoomed view. The files are removed
// afterwards.
//
// Usage: sdf_bench [samples ...]     e.g. sdf_bench 1000000 1000000000

#include "SdfTestWriter.h"

#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SignalValue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int RawBlockEntries = 65536;
constexpr quint32 FoldBlockCells = 2048;
constexpr int MaxLevel = 16;
constexpr quint64 Pixels = 2000;
const int Rounds = qEnvironmentVariableIsSet("SDF_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("SDF_BENCH_ROUNDS") : 5;

// One signal's blocks: raw values, and folded levels that summarise aligned
// spans of 16^L samples. As the encoder does, level L + 1 exists once level
// L has written a whole block.
class SignalBlocks
{
public:
    SignalBlocks(SdfTestWriter& writer, quint32 id, int width)
        : writer(writer), id(id), width(width), bytes((width + 7) / 8), levels(MaxLevel + 1)
    {
        levels[1].enabled = true;
    }

    void Add(quint64 t, quint64 v)
    {
        AddRaw(t, v);
        for (int level = 1; level <= MaxLevel; ++level)
            Fold(level, t, v);
        previous = v;
        hasPrevious = true;
    }

    void Finish()
    {
        FlushRaw();
        for (int level = 1; level <= MaxLevel; ++level) {
            if (levels[level].open)
                CloseCell(level);
            FlushLevel(level, true);
        }
    }

private:
    struct Level
    {
        bool enabled = false;
        bool written = false;  // a whole block went out
        bool open = false;
        quint64 window = 0;
        quint64 first = 0, last = 0, low = 0, high = 0;
        bool changed = false;
        QByteArray pending;
        quint64 blockFirst = 0;
        quint32 cells = 0;
        std::vector<QByteArray> held;  // blocks kept until the level exists
        std::vector<std::pair<quint64, quint32>> heldInfo;
    };

    void AppendValue(QByteArray& out, quint64 v) const
    {
        for (int i = 0; i < bytes; ++i)
            out += char(i < 8 ? (v >> (8 * i)) & 0xFF : 0);
    }

    void AddRaw(quint64 t, quint64 v)
    {
        if (rawCount == 0)
            rawFirst = t;
        raw += SdfTestWriter::Code(t - rawFirst);
        AppendValue(raw, v);
        if (++rawCount == RawBlockEntries)
            FlushRaw();
    }

    void FlushRaw()
    {
        if (rawCount == 0)
            return;
        writer.AddBlock(id, 0, rawFirst, rawCount, raw);
        raw.clear();
        rawCount = 0;
    }

    void Fold(int level, quint64 t, quint64 v)
    {
        Level& l = levels[level];
        const quint64 window = t >> (4 * level);
        if (l.open && window != l.window)
            CloseCell(level);
        if (!l.open) {
            l.open = true;
            l.window = window;
            const quint64 inForce = hasPrevious ? previous : v;
            l.first = l.last = l.low = l.high = inForce;
            l.changed = false;
        }
        if (v != l.last)
            l.changed = true;
        l.last = v;
        l.low = std::min(l.low, v);
        l.high = std::max(l.high, v);
    }

    void CloseCell(int level)
    {
        Level& l = levels[level];
        l.open = false;
        const quint64 t = l.window << (4 * level);
        if (l.cells == 0)
            l.blockFirst = t;
        l.pending += SdfTestWriter::Code(t - l.blockFirst);
        if (width == 1) {
            l.pending += char((l.first & 1) | ((l.last & 1) << 1) | (l.changed ? 4 : 0));
        } else {
            for (quint64 value : {l.first, l.last, l.low, l.high})
                AppendValue(l.pending, value);
        }
        if (++l.cells == FoldBlockCells)
            FlushLevel(level, false);
    }

    void FlushLevel(int level, bool last)
    {
        Level& l = levels[level];
        if (l.cells > 0) {
            l.held.push_back(l.pending);
            l.heldInfo.emplace_back(l.blockFirst, l.cells);
            l.pending.clear();
            l.cells = 0;
        }
        if (!l.enabled)
            return;
        for (size_t i = 0; i < l.held.size(); ++i) {
            writer.AddBlock(id, quint8(level), l.heldInfo[i].first, l.heldInfo[i].second, l.held[i]);
            if (l.heldInfo[i].second == FoldBlockCells && !l.written) {
                l.written = true;
                if (level < MaxLevel && !last)
                    levels[level + 1].enabled = true;
            }
        }
        l.held.clear();
        l.heldInfo.clear();
        // A level enabled by the last flush of the one below still writes.
        if (last && l.written && level < MaxLevel)
            levels[level + 1].enabled = true;
    }

    SdfTestWriter& writer;
    quint32 id;
    int width;
    int bytes;
    QByteArray raw;
    quint64 rawFirst = 0;
    quint32 rawCount = 0;
    quint64 previous = 0;
    bool hasPrevious = false;
    std::vector<Level> levels;
};

// A 1-bit signal changing every 1 to 7 samples (4 on average) and a 16-bit
// counter stepping every 16 samples.
bool Generate(const QString& path, quint64 samples)
{
    SdfTestWriter writer;
    if (!writer.Open(path))
        return false;
    SdfTestWriter::Signal bit;
    bit.id = 1;
    bit.name = "toggle";
    writer.AddSignal(bit);
    SdfTestWriter::Signal bus;
    bus.id = 2;
    bus.kind = 2;
    bus.width = 16;
    bus.name = "count";
    writer.AddSignal(bus);

    SignalBlocks toggle(writer, 1, 1);
    SignalBlocks count(writer, 2, 16);
    quint32 random = 12345;
    quint64 value = 0;
    for (quint64 t = 0; t < samples;) {
        toggle.Add(t, value);
        value ^= 1;
        random = random * 1103515245u + 12345u;
        t += 1 + ((random >> 16) % 7);
    }
    for (quint64 t = 0; t < samples; t += 16)
        count.Add(t, (t / 16) & 0xFFFF);
    toggle.Finish();
    count.Finish();

    SdfFileInfo info;
    info.nrOfSamples = samples;
    info.nrOfCaptures = 1;
    info.triggerPosition = samples / 2;
    info.unit = QStringLiteral("ns");
    return writer.Finish(info);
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
    const quint64 perPixel = std::max<quint64>(1, (last - first + 1) / Pixels);
    while (w.level < sdf.FoldingLevels(id) && (Q_UINT64_C(1) << (4 * (w.level + 1))) <= perPixel)
        ++w.level;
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
