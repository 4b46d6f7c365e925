#include "AlignFuse.h"

#include "MgResultCodes.h"
#include "SdfMerge.h"
#include "common/ZarSaveFile.h"
#include "sdf/EncoderPools.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <memory>

namespace {

// Path with its extension (the text after the last dot of the file name)
// made "sdf", for matching an input with its alignment entry.
QString AsSdfName(const QString& path)
{
    const QFileInfo info(path);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".sdf");
}

}  // namespace

ConvertRawToSdf::ConvertRawToSdf(AlignOffsets* alignment, QObject* parent)
    : LoggingQObject(parent), alignment(alignment)
{
    // As many conversions at once as the encoder has threads.
    pool.setMaxThreadCount(SdfEncoderThreadCount());
}

ConvertRawToSdf::~ConvertRawToSdf()
{
    pool.waitForDone();
}

QString ConvertRawToSdf::TemporaryName(const QString& rawPath, int position)
{
    const QFileInfo info(rawPath);
    // No dot may stay in the name: the SDF writer names its file after the
    // part before the first dot. The position keeps apart inputs whose
    // names meet once the dots are gone ("a.1" and "a_1").
    QString base = info.completeBaseName();
    base.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("%1/%2_%3.sdf").arg(info.absolutePath(), base).arg(position);
}

QSet<QString> ConvertRawToSdf::TemporaryFiles() const
{
    QMutexLocker locker(&lock);
    return temporaryFiles;
}

ZarRes ConvertRawToSdf::Result() const
{
    QMutexLocker locker(&lock);
    return result;
}

bool ConvertRawToSdf::Convert(FusionSignalList& signalList)
{
    // One conversion per file: sources that name the same file share its
    // time base and its offsets, and their signals get one run of ids.
    const QStringList files = signalList.Files();
    const int n = files.size();
    struct Task
    {
        QString name;
        QFuture<bool> future;
        std::unique_ptr<QFutureWatcher<bool>> watcher;
    };
    std::vector<std::unique_ptr<Task>> tasks;
    QStringList names;
    QEventLoop loop;
    // Each file's signals, kept apart so that its task works on them alone.
    std::vector<std::unique_ptr<FusionSignalList>> groups;
    for (int position = 0; position < n; ++position) {
        const QString rawPath = files.at(position);
        auto group = std::make_unique<FusionSignalList>(signalList.OfFile(rawPath));
        FusionSignalList* g = group.get();
        groups.push_back(std::move(group));
        auto task = std::make_unique<Task>();
        task->name = QFileInfo(rawPath).fileName();
        names.append(task->name);
        task->future =
            QtConcurrent::run(&pool, [this, rawPath, position, g] { return ConvertFile(rawPath, position, *g); });
        task->watcher.reset(new QFutureWatcher<bool>);
        connect(task->watcher.get(), &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
        task->watcher->setFuture(task->future);
        tasks.push_back(std::move(task));
        Q_EMIT FileProgress(names.join(QStringLiteral(", ")), 0);
    }
    bool ok = true;
    while (!tasks.empty()) {
        bool removed = false;
        for (auto it = tasks.begin(); it != tasks.end();) {
            if ((*it)->future.isFinished()) {
                ok = (*it)->future.result() && ok;
                names.removeOne((*it)->name);
                it = tasks.erase(it);
                removed = true;
                Q_EMIT FileProgress(names.join(QStringLiteral(", ")), uchar((n - int(tasks.size())) * 100 / n));
            } else {
                ++it;
            }
        }
        // Waiting in an event loop passes the conversions' commands on
        // while it waits for the next task to end.
        if (!tasks.empty() && !removed)
            loop.exec();
    }
    return ok;
}

bool ConvertRawToSdf::ConvertFile(const QString& rawPath, int position, FusionSignalList& fileSignals)
{
    const QString temporary = TemporaryName(rawPath, position);
    {
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            const QString text =
                ZarWithReason(QStringLiteral("Failed to create file '%1'.").arg(temporary), file.errorString());
            Q_EMIT Log(text, ZarLog::Error, false);
            QMutexLocker locker(&lock);
            result.AddEntry(MgCode::OutputCreate, text, ZarRes::SevError);
            return false;
        }
    }
    {
        QMutexLocker locker(&lock);
        temporaryFiles.insert(temporary);
    }
    RawFuse fuse;
    fuse.SetOutputFormat(OutputConfig::SdfFile);
    connect(&fuse, &Fuse::Cmd, this, &ConvertRawToSdf::Cmd);
    connect(&fuse, &Fuse::Log, this, &ConvertRawToSdf::Log);
    connect(&fuse, &Fuse::SampleProgress, this, &ConvertRawToSdf::SampleProgressSlot, Qt::DirectConnection);
    const SampleTiming timing = alignment->Timing(rawPath);
    const RawDataInfoList::Entry entry{rawPath, alignment->CaptureInfo(rawPath)};
    const bool converted = fuse.ConvertToSdf(fileSignals, entry, temporary, timing);
    {
        // Already logged by the conversion: kept for the run's result.
        ZarRes fileResult = fuse.Result();
        fileResult.MessagesText(true);
        QMutexLocker locker(&lock);
        result.Append(fileResult);
    }
    if (!converted)
        return false;
    for (FusionSignal* s : fileSignals.Items())
        s->rawInfoPath = temporary;
    alignment->RenameInput(rawPath, temporary);
    return true;
}

void ConvertRawToSdf::SampleProgressSlot(qulonglong sample, uchar percent)
{
    int mean;
    {
        QMutexLocker locker(&lock);
        percents.insert(QThread::currentThread(), percent);
        int sum = 0;
        for (int p : qAsConst(percents))
            sum += p;
        mean = sum / percents.size();
    }
    Q_EMIT SampleProgress(sample, uchar(mean));
}

// ---------------------------------------------------------------------------

AlignFuse::AlignFuse(QObject* parent) : Fuse(parent) {}

AlignFuse::~AlignFuse()
{
    WaitForRun();
}

void AlignFuse::Generate()
{
    LogInfo(QStringLiteral("Started new generation..."));
    clock.start();
    temporaryFiles.clear();
    const bool ok = CheckOutputConfig() && ReadSelectedSignals() && CheckInputFiles() && PrepareAlignment() &&
                    ConvertInputs() && MergeSdf();
    RemoveTemporaryFiles();
    Q_EMIT FuseStep(QStringLiteral("Done"));
    FinishRun(!ok);
}

bool AlignFuse::CheckInputFiles()
{
    for (const QString& path : selectedSignals.FilesBySource()) {
        const QFileInfo info(path);
        const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
        for (const char* extension : {"rawi", "rawd", "rawt"}) {
            const QString name = QStringLiteral("%1.%2").arg(base, QLatin1String(extension));
            const QFileInfo file(name);
            // A device in a capture file's place has no size and would be
            // read without end: named for what it is.
            const bool device = file.exists() && !file.isFile() && !file.isDir();
            if (!file.exists() || file.size() == 0) {
                result.AddEntry(MgCode::FileNotFound,
                                device ? QStringLiteral("Could not use file %1: it is not a regular file.").arg(name)
                                       : QStringLiteral("Could not find file %1.").arg(name),
                                ZarRes::SevError);
                LogUnshown();
                return false;
            }
        }
    }
    return true;
}

bool AlignFuse::PrepareAlignment()
{
    {
        RawReader reader;
        connect(&reader, &RawReader::Log, this, &AlignFuse::Log);
        FusionSignalList out;
        result = reader.Open(selectedSignals, out, &inputInfos);
        outputSignals.clear();
        for (const FusionSignal* s : out.Items())
            outputSignals.append(*s);
    }
    ReadOffsets();
    AddOffsets();
    if (!result.HasError())
        result = alignment.Run(selectedSignals, inputInfos, alignResolution, useCrossTriggering);
    if (result.HasError()) {
        LogUnshown();
        return false;
    }
    return true;
}

void AlignFuse::AddOffsets()
{
    LogInfo(QStringLiteral("Adding offsets..."));
    for (RawDataInfoList::Entry& entry : inputInfos.Entries()) {
        const QString key = AsSdfName(entry.path);
        for (auto it = offsets.cbegin(); it != offsets.cend(); ++it) {
            if (AsSdfName(it.key()) != key)
                continue;
            entry.info.customOffset = it.value().customOffset;
            entry.info.customOffsetUnit = it.value().customOffsetUnit;
            entry.info.master = it.value().master;
            entry.info.masterOffset = it.value().masterOffsetNs;
            break;
        }
    }
}

bool AlignFuse::ConvertInputs()
{
    Q_EMIT FuseStep(QStringLiteral("Converting raw files to sdf files..."));
    ConvertRawToSdf converter(&alignment);
    connect(&converter, &ConvertRawToSdf::FileProgress, this, &AlignFuse::FileProgress);
    connect(&converter, &ConvertRawToSdf::Cmd, this, &AlignFuse::Cmd);
    connect(&converter, &ConvertRawToSdf::Log, this, &AlignFuse::Log);
    connect(&converter, &ConvertRawToSdf::SampleProgress, this, &AlignFuse::SampleProgress, Qt::DirectConnection);
    const bool ok = converter.Convert(selectedSignals);
    temporaryFiles = converter.TemporaryFiles();
    result = converter.Result();
    return ok;
}

bool AlignFuse::MergeSdf()
{
    Q_EMIT FuseStep(QStringLiteral("Merging sdf files..."));
    int master = -1;
    QStringList names;
    for (int i = 0; i < inputInfos.Entries().size(); ++i) {
        const RawDataInfoList::Entry& e = inputInfos.Entries().at(i);
        names.append(e.path);
        if (master < 0 && e.info.master)
            master = i;
    }
    // Merged into a temporary file, which the end of the run puts in place
    // of the output only when the run is done.
    QString why;
    const QString file = OutputStage::Replaceable(outputFile) ? stage.Add(outputFile, &why) : QString();
    if (file.isEmpty()) {
        result.AddEntry(MgCode::OutputOpen,
                        ZarWithReason(QStringLiteral("Failed to open output file '%1'.").arg(outputFile), why),
                        ZarRes::SevError);
        LogUnshown();
        return false;
    }
    SdfMerge merge;
    connect(&merge, &SdfMerge::Progress, this, &AlignFuse::Progress, Qt::DirectConnection);
    connect(&merge, &SdfMerge::Log, this, &AlignFuse::Log);
    merge.SetWritePath(file);
    result = merge.Run(names, master, outputFile);
    if (result.HasError()) {
        LogUnshown();
        return false;
    }
    return true;
}

void AlignFuse::RemoveTemporaryFiles()
{
    for (const QString& name : qAsConst(temporaryFiles))
        QFile::remove(name);
    temporaryFiles.clear();
}

void AlignFuse::Progress(uchar percent)
{
    Q_EMIT SampleProgress(percent, percent);
}
