// Wave view paint latency, as a user meets it: files of 10^7, 10^8 and
// 10^9 samples (or the counts given), 50 waves of each (eight single-bit
// signals toggling at different rates and an 8-bit counter, repeated) on a
// 1920-pixel view, painted at three zooms: the whole file, 16 samples a
// pixel (the most cells a pixel the folding levels let through, read raw)
// and one sample a pixel, both in the middle of the file.
//
// Two figures per zoom, each the median of the rounds (5 unless
// WAVEVIEW_BENCH_ROUNDS says otherwise):
//   cold  a fresh viewer model on the file (opened anew: no decoded block,
//         no wave object, no image) and its first paint at that zoom;
//   warm  a repaint of kind "all" at the same zoom right after, with what
//         the first paint left behind.
// Then the window case: an offscreen wave panel 1920 pixels wide showing
// the 50 waves of the 10^8 file (or the largest file under it), and the time
// from a zoom-in action to the painted images composed on the drawing
// widget, median of the rounds (each step zooms further in, so each paints
// a range not seen before).
//
// Files of 10^9 samples and more are generated once into a folder kept
// beside the program (waveview-data), since writing one takes minutes; the
// others into a temporary folder that is removed afterwards.
//
// The many-signals case (--signals N,...): a database of N 1-bit signals
// (as a VCD import of a SoC's dump names them: /top/m<k>/s<i>, in scopes of
// 100), and one of N scopes side by side under /top holding one signal
// each, opened in an offscreen wave panel; then the "All Signals" window:
// opened as a tree, expanded down to the first signal, switched to the
// list of every name and filtered. Each case runs in a process of its own,
// whose seconds for each step and peak memory are printed.
//
// Usage: waveview_bench [--threads N] [--data DIR] [--no-window]
//                       [--pictures DIR] [samples ...]
//        waveview_bench --signals N[,N...]
//        waveview_bench --write-signals N 0|1 FILE  (only writes the database of N
//                                                  signals, in scopes of 100 or each in its own)
//   --threads N     paint threads (default 8)
//   --data DIR      where files of 10^9 samples and more are kept
//   --pictures DIR  writes each zoom's rows, stacked, as a PNG file there
//                   ("<samples>-<zoom>.png"), to compare two painters' pixels

#include "bench/BenchSupport.h"
#include "bench/PeakMemory.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfFileWriter.h"
#include "sdf/SdfSignalDefinition.h"
#include "sdf/SdfSignalEncoder.h"
#include "sdf/SignalDataBaseEncoderForSamples.h"
#include "viewer/model/CfgObject.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/model/ShellActions.h"
#include "viewer/widgets/Splitter.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/UiLocker.h"
#include "viewer/model/UserAction.h"
#include "viewer/model/UserActionQueue.h"
#include "viewer/model/WaitCursor.h"
#include "viewer/model/WaveDataBase.h"
#include "viewer/painting/WaveObject.h"
#include "viewer/widgets/WavePanel.h"
#include "viewer/widgets/WaveView.h"
#include "viewer/model/WaveViewModel.h"
#include "viewer/painting/WaveViewPainter.h"
#include "viewer/model/WavesCfg.h"
#include "viewer/widgets/AllSignalsDialog.h"
#include "viewer/widgets/AllSignalsTree.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

const int Rounds = qEnvironmentVariableIsSet("WAVEVIEW_BENCH_ROUNDS")
                       ? std::max(1, qEnvironmentVariableIntValue("WAVEVIEW_BENCH_ROUNDS"))
                       : 5;
constexpr int Pixels = 1920;
constexpr int ImageWidth = Pixels + 18;  // the scroll-bar column too
constexpr int Waves = 50;
constexpr quint64 KeptFrom = 1000000000;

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

// A kept file is used again when it opens and holds the samples asked for.
bool Usable(const QString& path, quint64 samples)
{
    if (!QFileInfo::exists(path))
        return false;
    WaveDataBase base;
    const bool usable = base.Load(new SdfFileLocal(path)) == 0 && base.Sdf().NrOfSamples() == samples &&
                        base.Sdf().Signals().size() == 9;
    base.Close();
    return usable;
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

double Ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Zoom
{
    const char* name;
    quint64 first;
    quint64 last;
};

// The rows' images one under another.
QImage Stack(WaveViewPainter& painter)
{
    int height = 0;
    for (WaveObject* object : *painter.Objects())
        height += object ? object->ImageHeight() : 0;
    QImage stack(ImageWidth, std::max(height, 1), QImage::Format_RGB32);
    stack.fill(Qt::magenta);
    QPainter p(&stack);
    int y = 0;
    for (WaveObject* object : *painter.Objects()) {
        if (!object || !object->Image())
            continue;
        p.drawImage(0, y, *object->Image());
        y += object->ImageHeight();
    }
    return stack;
}

// Cold and warm medians of one zoom; the last picture when asked.
void PaintZoom(const QString& path, const Zoom& zoom, int threads, double* coldMs, double* warmMs, int* level,
               QImage* picture)
{
    WaveViewPainter::Geometry geometry;
    geometry.firstSample = zoom.first;
    geometry.lastSample = zoom.last;
    geometry.areaWidth = Pixels;
    geometry.imageWidth = ImageWidth;
    std::vector<double> cold;
    std::vector<double> warm;
    for (int round = 0; round < Rounds; ++round) {
        WaveDataBase base;
        if (base.Load(new SdfFileLocal(path)) != 0) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
            std::exit(1);
        }
        ShowWaves(base);
        *level = WaveFoldingLevel(zoom.first, zoom.last, Pixels, base.Sdf().FoldingLevels(1));
        QRecursiveMutex labelLock;
        WaveViewPainter painter(&labelLock);
        painter.SetPaintThreads(threads);
        painter.RebuildWaveObjects(base.Cfg());
        QElapsedTimer timer;
        timer.start();
        painter.PaintAll(base.Cfg(), geometry, true);
        cold.push_back(Ms(timer));
        if (painter.WavesDecoded() != Waves) {
            std::fprintf(stderr, "%d of %d waves painted\n", painter.WavesDecoded(), Waves);
            std::exit(1);
        }
        timer.restart();
        painter.PaintAll(base.Cfg(), geometry, true);
        warm.push_back(Ms(timer));
        if (picture)
            *picture = Stack(painter);
        base.Close();
    }
    *coldMs = Median(cold);
    *warmMs = Median(warm);
}

// A wave panel whose actions go through a queue, as in the viewer window;
// its settings in the file named.
struct ActionPanel
{
    explicit ActionPanel(const QString& settingsPath) : settings(settingsPath), locker({})
    {
        panel.Attach(&settings, &locker, &waitCursor);
        UserActionQueue::RegisterMetaTypes();
        queue = std::make_unique<UserActionQueue>(panel.ActionHandler());
        QObject::connect(&panel, &WavePanel::UserActionEvent, queue.get(), &UserActionQueue::Add);
    }

    SyrinthPersistentSettings settings;
    UiLocker locker;
    WaitCursor waitCursor;
    WavePanel panel;
    std::unique_ptr<UserActionQueue> queue;
};

// The window case: zoom-in actions on a shown panel, each timed until the
// drawing widget has composed every row it painted.
bool WindowCase(const QString& path, QDir& scratch, std::vector<double>* steps)
{
    // The 50 rows go into the file's wave configuration, which the panel
    // reads when it opens the file. A copy of the file keeps the .cfg away
    // from the kept data.
    const QString copy = scratch.filePath(QStringLiteral("window.sdf"));
    QFile::remove(copy);
    QFile::remove(SdfIntf::WaveConfigPath(copy));
    if (!QFile::link(path, copy) && !QFile::copy(path, copy))
        return false;
    {
        WaveDataBase base;
        if (base.Load(new SdfFileLocal(copy)) != 0)
            return false;
        ShowWaves(base);
        if (base.Cfg().StoreCfgFile(true) != 0)
            return false;
        base.Close();
    }

    ActionPanel shown(scratch.filePath(QStringLiteral("window.ini")));
    WavePanel& panel = shown.panel;
    UserActionQueue& queue = *shown.queue;
    const int rowsHeight = Waves * 18;
    panel.resize(100 + 3 + 50 + 3 + ImageWidth, 20 + rowsHeight + 20 + 20 + 18 + 20);
    panel.ColumnSplitter()->setSizes({100, 50, ImageWidth});
    panel.show();
    WaveView& view = *panel.View();
    if (!Await([&] { return view.AreaSize().width() == Pixels; }))
        return false;
    auto settle = [&](UserAction* action) {
        std::atomic<bool> reached{false};
        if (action)
            queue.Add(action);
        queue.Add(new Sentinel(&reached));
        return Await([&] {
            if (!reached.load())
                return false;
            panel.WaitIdle();
            QMutexLocker lock(view.LabelLock());
            const QVector<WaveObject*>& objects = *view.Painter().Objects();
            return objects.size() >= Waves &&
                   std::none_of(objects.begin(), objects.end(), [](const WaveObject* o) { return o && o->IsDirty(); });
        });
    };
    if (panel.OpenFile(copy) != 0 || !settle(nullptr))
        return false;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        if (!settle(ShellActions::ZoomIn()))
            return false;
        steps->push_back(Ms(timer));
    }
    panel.CloseFile(false);
    panel.WaitIdle();
    panel.StopHandling();
    return true;
}

// In the child: the steps on one database, each printed in seconds as
// "<step> <s> <peak MiB so far>"; false when one of them does not end.
bool ManySignalsSteps(const QString& path)
{
    QTemporaryDir dir;
    ActionPanel shown(QDir(dir.path()).filePath(QStringLiteral("many.ini")));
    WavePanel& panel = shown.panel;
    UserActionQueue& queue = *shown.queue;
    panel.resize(1200, 800);
    panel.show();
    auto settle = [&](UserAction* action) {
        std::atomic<bool> reached{false};
        if (action)
            queue.Add(action);
        queue.Add(new Sentinel(&reached));
        const bool done = Await([&] { return reached.load(); });
        panel.WaitIdle();
        QCoreApplication::processEvents();
        return done;
    };
    QElapsedTimer timer;
    timer.start();
    if (panel.OpenFile(path) != 0 || !settle(nullptr))
        return false;
    std::printf("open %.3f %.1f\n", double(timer.nsecsElapsed()) / 1e9, PeakResidentMiB());

    timer.restart();
    if (!settle(ShellActions::AllSignals()))
        return false;
    AllSignalsDialog* dialog = panel.AllSignalsWindow();
    if (!dialog)
        return false;
    AllSignalsTree* tree = dialog->Tree();
    dialog->grab();
    std::printf("tree %.3f %.1f\n", double(timer.nsecsElapsed()) / 1e9, PeakResidentMiB());

    timer.restart();
    QModelIndex level = tree->model()->index(0, 0);
    while (level.isValid() && tree->model()->rowCount(level) > 0) {
        tree->expand(level);
        level = tree->model()->index(0, 0, level);
    }
    dialog->grab();
    std::printf("expand %.3f %.1f\n", double(timer.nsecsElapsed()) / 1e9, PeakResidentMiB());

    timer.restart();
    auto* viewType = dialog->findChild<QComboBox*>();
    if (!viewType)
        return false;
    viewType->setCurrentIndex(1);
    dialog->grab();
    std::printf("list %.3f %.1f\n", double(timer.nsecsElapsed()) / 1e9, PeakResidentMiB());

    timer.restart();
    auto* filter = dialog->findChild<QLineEdit*>();
    if (!filter)
        return false;
    filter->setText(QStringLiteral("s99"));
    dialog->grab();
    std::printf("filter %.3f %.1f\n", double(timer.nsecsElapsed()) / 1e9, PeakResidentMiB());
    std::fflush(stdout);

    panel.CloseFile(false);
    panel.WaitIdle();
    panel.StopHandling();
    return true;
}

// The steps in a child process: its printed seconds, and its peak memory.
bool ManySignalsCase(const QString& path, QMap<QString, double>* seconds, QMap<QString, double>* peaks, double* peakMiB)
{
    const ChildRun run = RunSelf({QStringLiteral("--many-signals-steps"), path});
    if (!run.ended)
        return false;
    for (const QByteArray& line : run.out.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 3) {
            seconds->insert(QString::fromLatin1(words[0]), words[1].toDouble());
            peaks->insert(QString::fromLatin1(words[0]), words[2].toDouble());
        }
    }
    *peakMiB = run.peakMiB;
    return seconds->size() == 5;
}

int ManySignals(const QList<int>& counts)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    std::printf("load average before: %s\n", qPrintable(LoadAverage()));
    for (int count : counts) {
        for (bool siblings : {false, true}) {
            const QString path = QDir(dir.path()).filePath(QStringLiteral("many-%1.sdf").arg(count));
            QFile::remove(path);
            QFile::remove(SdfIntf::WaveConfigPath(path));
            if (!WriteManySignals(path, count, siblings)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            QMap<QString, double> seconds;
            QMap<QString, double> peaks;
            double peak = 0;
            if (!ManySignalsCase(path, &seconds, &peaks, &peak)) {
                std::fprintf(stderr, "the steps on %d signals did not end\n", count);
                return 1;
            }
            std::printf("signals %d %s: file %.1f MiB; open %.3f s, All Signals tree %.3f s, expanded %.3f s, "
                        "list %.3f s, filtered %.3f s; peak %.1f MiB (opened %.1f MiB)\n",
                        count, siblings ? "in scopes of their own" : "in scopes of 100",
                        double(QFileInfo(path).size()) / (1024.0 * 1024.0), seconds.value("open"),
                        seconds.value("tree"), seconds.value("expand"), seconds.value("list"), seconds.value("filter"),
                        peak, peaks.value("open"));
            std::fflush(stdout);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    OffscreenUnlessGiven();
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--many-signals-steps")
        return ManySignalsSteps(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    if (argc == 5 && QByteArray(argv[1]) == "--write-signals")
        return WriteManySignals(QString::fromLocal8Bit(argv[4]), QByteArray(argv[2]).toInt(), QByteArray(argv[3]) == "1") ? 0 : 1;
    if (argc == 3 && QByteArray(argv[1]) == "--signals") {
        QList<int> counts;
        for (const QByteArray& count : QByteArray(argv[2]).split(','))
            counts << count.toInt();
        if (counts.contains(0))
            return 2;
        return ManySignals(counts);
    }
    int threads = 8;
    bool window = true;
    QString dataDir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("waveview-data"));
    QString pictures;
    QList<quint64> counts;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--threads") && i + 1 < args.size())
            threads = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--data") && i + 1 < args.size())
            dataDir = args.at(++i);
        else if (args.at(i) == QLatin1String("--no-window"))
            window = false;
        else if (args.at(i) == QLatin1String("--pictures") && i + 1 < args.size())
            pictures = args.at(++i);
        else
            counts.append(args.at(i).toULongLong());
    }
    if (counts.isEmpty())
        counts = {10000000, 100000000, 1000000000};

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    QDir scratch(dir.path());
    std::printf("load average before: %s; %d paint threads, %d cores, median of %d rounds\n",
                qPrintable(LoadAverage()), threads, QThread::idealThreadCount(), Rounds);
    std::printf("%12s %10s %9s | %-6s %5s | %10s %10s\n", "samples", "file MiB", "build s", "zoom", "level", "cold ms",
                "warm ms");
    std::fflush(stdout);
    QString windowFile;
    quint64 windowSamples = 0;
    QStringList temporary;
    for (quint64 samples : counts) {
        const bool keep = samples >= KeptFrom;
        if (keep)
            QDir().mkpath(dataDir);
        const QString path = keep ? QDir(dataDir).filePath(QStringLiteral("waveview-%1.sdf").arg(samples))
                                  : scratch.filePath(QStringLiteral("bench-%1.sdf").arg(samples));
        double buildS = 0;
        if (!keep || !Usable(path, samples)) {
            QElapsedTimer build;
            build.start();
            if (!Generate(path, samples)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            buildS = double(build.elapsed()) / 1000.0;
        }
        if (!keep)
            temporary.append(path);
        const double size = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
        // In the middle of the file: span samples from there, fewer when the
        // file is shorter.
        auto middle = [samples](quint64 span) {
            span = std::min(span, samples);
            const quint64 first = (samples - span) / 2;
            return std::make_pair(first, first + span - 1);
        };
        const auto sixteen = middle(16 * Pixels);
        const auto one = middle(Pixels);
        const Zoom zooms[] = {
            {"whole", 0, samples - 1},
            {"16/px", sixteen.first, sixteen.second},
            {"1/px", one.first, one.second},
        };
        for (const Zoom& zoom : zooms) {
            double coldMs = 0;
            double warmMs = 0;
            int level = 0;
            QImage picture;
            PaintZoom(path, zoom, threads, &coldMs, &warmMs, &level, pictures.isEmpty() ? nullptr : &picture);
            if (!pictures.isEmpty()) {
                QDir().mkpath(pictures);
                const QString name = QStringLiteral("%1-%2.png").arg(samples).arg(QLatin1String(zoom.name)).replace('/', '-');
                picture.save(QDir(pictures).filePath(name));
            }
            std::printf("%12llu %10.1f %9.1f | %-6s %5d | %10.2f %10.2f\n", static_cast<unsigned long long>(samples),
                        size, buildS, zoom.name, level, coldMs, warmMs);
            std::fflush(stdout);
        }
        if (samples <= 100000000 && samples >= windowSamples) {
            windowSamples = samples;
            windowFile = path;
        }
    }
    if (window && !windowFile.isEmpty()) {
        std::vector<double> steps;
        if (!WindowCase(windowFile, scratch, &steps)) {
            std::fprintf(stderr, "the window case failed\n");
            return 1;
        }
        std::printf("window %llu: zoom in to painted image, median %.2f ms, slowest %.2f ms\n",
                    static_cast<unsigned long long>(windowSamples), Median(steps),
                    *std::max_element(steps.begin(), steps.end()));
    }
    for (const QString& path : temporary)
        QFile::remove(path);
    std::printf("load average after: %s\n", qPrintable(LoadAverage()));
    return 0;
}
