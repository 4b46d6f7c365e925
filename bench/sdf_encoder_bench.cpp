// Sample encoder speed and memory: encodes synthetic captures of 1-bit
// probe signals into a signal database file in a temporary folder and
// prints the wall-clock and CPU seconds (user and system, all threads), the
// input megabytes per second, the values written, the file size and the
// peak memory of the process (it includes the input period), for several
// encoder thread counts.
// Each case runs in a process of its own, so that its peak memory is its
// own. The files are removed afterwards.
//
// Usage: sdf_encoder_bench [--quick]
//        sdf_encoder_bench BITS SAMPLES ACTIVITY THREADS [FOLDER] [--digest] [--keep]
//        sdf_encoder_bench --copy BITS SAMPLES ACTIVITY [FOLDER]
//
// --digest also prints the digests of the file's content
// (sdf/SdfContentDigest.h): equal block digests mean the same blocks, equal
// value digests the same values at every level however they are cut.
//
// --keep leaves the file (FOLDER/bench.sdf) in place, to be compared with
// the file of another build.
//
// --copy writes the same input bytes unencoded into a file the way the
// encoder writes its own (beside the target, synced and put in place at the
// end) and prints its seconds and MB/s: the plain copy the encoding speed is
// measured against.
//
// Activities: quiet (a bit changes once in 4096 samples on average), busy
// (once in 16), toggle (at every sample). The input repeats one period of
// generated samples, so generating it takes no time during the encoding.

#include "bench/PeakMemory.h"
#include "bench/SyntheticBits.h"
#include "sdf/EncoderPools.h"
#include "sdf/SdfContentDigest.h"
#include "sdf/SdfSignalDefinition.h"
#include "sdf/SdfTypes.h"
#include "sdf/SignalDataBaseEncoderForSamples.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/resource.h>

namespace {

double CpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One period of samples in which every bit changes with the activity's rate.
std::vector<uchar> Period(int bytes, int samples, const QString& activity, quint64& changes)
{
    std::vector<uchar> period(size_t(bytes) * size_t(samples));
    SyntheticBits random(0x9E3779B97F4A7C15ull);
    const int words = (bytes + 7) / 8;
    std::vector<quint64> row(static_cast<size_t>(words));
    for (quint64& w : row)
        w = random.Next();
    changes = 0;
    // Bits set with probability 2^-rate; 0: all.
    const int rate = activity == QLatin1String("toggle") ? 0 : activity == QLatin1String("busy") ? 4 : 12;
    for (int i = 0; i < samples; ++i) {
        for (int w = 0; w < words; ++w) {
            quint64 flip = rate == 0 ? ~quint64(0) : random.Bits(rate);
            const int valid = std::min(8, bytes - 8 * w);
            if (valid < 8)
                flip &= (quint64(1) << (8 * valid)) - 1;
            row[size_t(w)] ^= flip;
            changes += quint64(__builtin_popcountll(flip));
            std::memcpy(period.data() + size_t(i) * size_t(bytes) + size_t(8 * w), &row[size_t(w)], size_t(valid));
        }
    }
    return period;
}

int RunCase(int bits, quint64 samples, const QString& activity, int threads, const QString& folder, bool digest,
            bool keep)
{
    SetSdfEncoderThreadCount(threads);
    const int bytes = (bits + 7) / 8;
    SdfSignalDefinitions definitions;
    for (int b = 0; b < bits; ++b) {
        SdfSignalDefinition d;
        d.id = b + 1;
        d.name = QStringLiteral("probe%1").arg(b);
        d.SetWidth(1);
        d.SetBitOffset(b);
        definitions.Add(d);
    }
    // A period of at most 32 MiB, whole buffers where that fits.
    const int periodSamples = int(std::min<qint64>(65536, std::max<qint64>(1024, (qint64(32) << 20) / bytes)));
    quint64 periodChanges = 0;
    const std::vector<uchar> period = Period(bytes, periodSamples, activity, periodChanges);

    const QString path = folder + QStringLiteral("/bench.sdf");
    SdfFileInfo info;
    SignalDataBaseEncoderForSamples encoder;
    encoder.SetFileName(path);
    encoder.SetSampleBytes(bytes);
    encoder.SetSignalDefinitions(&definitions);
    encoder.SetFileInfo(&info);
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = CpuSeconds();
    if (encoder.Open(false) != 0) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    for (quint64 done = 0; done < samples;) {
        const int n = int(std::min<quint64>(quint64(periodSamples), samples - done));
        encoder.AddSamples(period.data(), n);
        done += quint64(n);
    }
    const int finished = encoder.Finish();
    info.nrOfSamples = samples;
    info.nrOfCaptures = 1;
    SdfSectionFlags flags;
    flags.SetDefault();
    const int closed = encoder.WriteAndClose(flags);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double cpu = CpuSeconds() - cpuBefore;
    if (finished != 0 || closed != 0) {
        std::fprintf(stderr, "encoding failed\n");
        return 1;
    }
    const double inputMB = double(samples) * bytes / 1e6;
    const double values = double(periodChanges) * double(samples) / double(periodSamples) + bits;
    const double fileMB = double(QFileInfo(path).size()) / 1e6;
    SdfContentDigest content;
    if (digest && !content.Compute(path)) {
        std::fprintf(stderr, "cannot read back %s\n", qPrintable(path));
        return 1;
    }
    if (!keep)
        QFile::remove(path);
    std::printf("%6d %10llu %-7s %3d %9.2f %9.2f %10.1f %10.3g %9.1f %9.1f %9.1f\n", bits,
                static_cast<unsigned long long>(samples), qPrintable(activity), threads, seconds, cpu,
                inputMB / seconds, values, fileMB, PeakResidentMiB(),
                double(period.size()) / (1 << 20));
    if (digest)
        std::printf("digest: blocks %s values %s size %lld count %d\n", content.blocks.constData(),
                    content.values.constData(), static_cast<long long>(content.fileSize), content.blockCount);
    std::fflush(stdout);
    return 0;
}

// The input of RunCase written as it is: the limit for any encoding of it.
int CopyCase(int bits, quint64 samples, const QString& activity, const QString& folder)
{
    const int bytes = (bits + 7) / 8;
    const int periodSamples = int(std::min<qint64>(65536, std::max<qint64>(1024, (qint64(32) << 20) / bytes)));
    quint64 periodChanges = 0;
    const std::vector<uchar> period = Period(bytes, periodSamples, activity, periodChanges);
    const QString path = folder + QStringLiteral("/copy.bin");
    QElapsedTimer timer;
    timer.start();
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    for (quint64 done = 0; ok && done < samples;) {
        const int n = int(std::min<quint64>(quint64(periodSamples), samples - done));
        const qint64 length = qint64(n) * bytes;
        ok = file.write(reinterpret_cast<const char*>(period.data()), length) == length;
        done += quint64(n);
    }
    ok = ok && file.commit();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QFile::remove(path);
    if (!ok) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const double inputMB = double(samples) * bytes / 1e6;
    std::printf("copy: %.2f s, %.1f MB/s, %.1f MB\n", seconds, inputMB / seconds, inputMB);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool digest = args.removeAll(QStringLiteral("--digest")) > 0;
    const bool keep = args.removeAll(QStringLiteral("--keep")) > 0;
    const bool copy = args.size() >= 4 && args.at(0) == QLatin1String("--copy");
    if (args.size() >= 4) {
        const int bits = args.at(copy ? 1 : 0).toInt();
        const quint64 samples = args.at(copy ? 2 : 1).toULongLong();
        if (bits <= 0 || bits > 65536 || samples == 0) {
            std::fprintf(stderr, "usage: sdf_encoder_bench [--quick] | BITS SAMPLES ACTIVITY THREADS [FOLDER] |"
                                 " --copy BITS SAMPLES ACTIVITY [FOLDER]\n");
            return 2;
        }
    }
    if (copy) {
        QTemporaryDir dir;
        const QString folder = args.size() >= 5 ? args.at(4) : dir.path();
        return CopyCase(args.at(1).toInt(), args.at(2).toULongLong(), args.at(3), folder);
    }
    if (args.size() >= 4) {
        QTemporaryDir dir;
        const QString folder = args.size() >= 5 ? args.at(4) : dir.path();
        return RunCase(args.at(0).toInt(), args.at(1).toULongLong(), args.at(2), args.at(3).toInt(), folder,
                       digest, keep);
    }
    const bool quick = args.contains(QStringLiteral("--quick"));
    struct Case
    {
        int bits;
        quint64 samples;
        const char* activity;
    };
    // Busy captures of many signals write gigabytes; they stay at 10^6
    // samples, but for one ten times longer, whose peak memory must be
    // that of the shorter one.
    std::vector<Case> cases = {{64, 1000000, "quiet"},   {64, 10000000, "quiet"},  {64, 1000000, "busy"},
                               {64, 10000000, "busy"},   {1024, 1000000, "quiet"}, {1024, 10000000, "quiet"},
                               {1024, 1000000, "busy"},  {1024, 10000000, "busy"}, {4096, 1000000, "quiet"},
                               {4096, 10000000, "quiet"}, {4096, 1000000, "busy"}, {2048, 100000, "toggle"}};
    if (quick)
        cases = {{64, 1000000, "busy"}, {1024, 1000000, "quiet"}, {2048, 100000, "toggle"}};
    QTemporaryDir dir;
    std::printf("%6s %10s %-7s %3s %9s %9s %10s %10s %9s %9s %9s\n", "bits", "samples", "activity", "thr", "seconds",
                "cpu s", "input MB/s", "values", "file MB", "peak MiB", "input MiB");
    std::fflush(stdout);
    for (const Case& c : cases) {
        for (int threads : {1, 2, 4, 8}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(app.applicationFilePath(),
                        {QString::number(c.bits), QString::number(c.samples), QLatin1String(c.activity),
                         QString::number(threads), dir.path()});
            if (!child.waitForFinished(-1) || child.exitCode() != 0)
                return 1;
        }
    }
    return 0;
}
