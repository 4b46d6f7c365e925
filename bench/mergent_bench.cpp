// Fusion throughput: merges 1, 2 and 4 synthetic raw captures sample by
// sample into one raw file pair (the whole engine: readers, buffer pool,
// writer thread) and prints the megabytes of raw input per second, beside
// a plain copy of the same bytes (read whole, write whole, and synced at
// the end the way the fusion tool puts its output in place, through
// QSaveFile::commit), which is the limit. A second line per case writes an SDF file instead (the encoder's
// speed then dominates). Files live in a temporary folder and are removed.
//
// Usage: mergent_bench [MB_PER_INPUT]   (default 64)

#include "mergent/Fuse.h"
#include "mergent/MgCmd.h"
#include "mergent/MgResultCodes.h"
#include "sdf/RawCaptureFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int RecordBytes = 8;  // four 16-bit signals

// Answers a generation's questions as the window's pages would.
class Answers : public QObject
{
public:
    FusionSignalList selected;
    QString range;

    void Handle(MgCmd* cmd)
    {
        switch (cmd->Code()) {
        case MgCmdGetSelectedSignals::Type:
            static_cast<MgCmdGetSelectedSignals*>(cmd)->signalList->CopyFrom(selected);
            break;
        case MgCmdGetOutputRange::Type:
            *static_cast<MgCmdGetOutputRange*>(cmd)->range = range;
            break;
        default:
            break;
        }
        cmd->handled = true;
        delete cmd;
    }
};

bool WriteInput(const QString& base, quint64 records)
{
    QList<RawCaptureFiles::SignalField> fields;
    for (int i = 0; i < 4; ++i) {
        RawCaptureFiles::SignalField f;
        f.name = QStringLiteral("s%1").arg(i);
        f.width = 16;
        f.bitOffset = quint32(16 * i);
        fields.append(f);
    }
    RawCaptureFiles::CaptureFields capture;
    capture.nrOfCaptures = 1;
    capture.samplesPerCapture = records;
    if (!RawCaptureFiles::WriteInfoFile(base + QStringLiteral(".rawi"), fields, capture))
        return false;
    QFile data(base + QStringLiteral(".rawd"));
    if (!data.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(1 << 20, '\0');
    for (int i = 0; i < chunk.size(); ++i)
        chunk[i] = char((i * 131) >> 3);
    quint64 left = records * RecordBytes;
    while (left > 0) {
        const qint64 n = qint64(qMin<quint64>(left, quint64(chunk.size())));
        if (data.write(chunk.constData(), n) != n)
            return false;
        left -= quint64(n);
    }
    return true;
}

double CopySeconds(const QStringList& inputs, const QString& output)
{
    QElapsedTimer timer;
    timer.start();
    QSaveFile out(output);
    out.open(QIODevice::WriteOnly);
    QByteArray buffer(1 << 20, '\0');
    for (const QString& path : inputs) {
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        for (qint64 n; (n = in.read(buffer.data(), buffer.size())) > 0;)
            out.write(buffer.constData(), n);
    }
    // Written beside the target, synced and renamed, as the tool's output.
    out.commit();
    const double s = double(timer.nsecsElapsed()) / 1e9;
    QFile::remove(output);
    return s;
}

double FuseSeconds(const QString& folder, int inputs, quint64 records, int format)
{
    Answers answers;
    for (int i = 0; i < inputs; ++i)
        for (int s = 0; s < 4; ++s) {
            FusionSignal sig;
            sig.name = QStringLiteral("in%1/s%2").arg(i).arg(s);
            sig.width = 16;
            sig.offset = 16 * s;
            sig.sourceId = i + 1;
            sig.rawInfoPath = QStringLiteral("%1/in%2.rawi").arg(folder).arg(i);
            answers.selected.Append(sig);
        }
    answers.range = QStringLiteral("0-%1").arg(records - 1);
    RawFuse fuse;
    fuse.SetOutputFormat(format);
    QObject::connect(&fuse, &Fuse::Cmd, &answers, [&answers](MgCmd* cmd) { answers.Handle(cmd); });
    QEventLoop loop;
    QObject::connect(&fuse, &Fuse::Done, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QElapsedTimer timer;
    timer.start();
    fuse.Start(folder + QStringLiteral("/fused.out"));
    loop.exec();
    const double s = double(timer.nsecsElapsed()) / 1e9;
    if (fuse.Result().HasError())
        std::printf("  (run failed: %s)\n", qPrintable(fuse.Result().MessagesText(false)));
    for (const char* suffix : {"/fused.rawd", "/fused.rawi", "/fused.sdf"})
        QFile::remove(folder + QLatin1String(suffix));
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RegisterMgErrorMessages();
    const quint64 mb = argc > 1 ? QByteArray(argv[1]).toULongLong() : 64;
    if (mb == 0) {
        std::fprintf(stderr, "usage: mergent_bench [MB_PER_INPUT]\n");
        return 2;
    }
    const quint64 records = mb * 1024 * 1024 / RecordBytes;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    for (int i = 0; i < 4; ++i)
        if (!WriteInput(QStringLiteral("%1/in%2").arg(dir.path()).arg(i), records))
            return 1;
    std::printf("%llu MB per input, %d-byte records\n", static_cast<unsigned long long>(mb), RecordBytes);
    std::printf("inputs  copy MB/s  fuse raw MB/s  fuse sdf MB/s\n");
    for (int inputs : {1, 2, 4}) {
        QStringList files;
        for (int i = 0; i < inputs; ++i)
            files << QStringLiteral("%1/in%2.rawd").arg(dir.path()).arg(i);
        const double total = double(mb * quint64(inputs));
        const double copy = CopySeconds(files, dir.path() + QStringLiteral("/copy.bin"));
        const double raw = FuseSeconds(dir.path(), inputs, records, OutputConfig::RawFilePair);
        const double sdf = FuseSeconds(dir.path(), inputs, records, OutputConfig::SdfFile);
        std::printf("%6d  %9.0f  %13.0f  %13.0f\n", inputs, total / copy, total / raw, total / sdf);
    }
    return 0;
}
