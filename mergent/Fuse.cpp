#include "Fuse.h"

#include "MgResultCodes.h"
#include "Raw2X.h"
#include "SampleRanges.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QMutexLocker>
#include <QThreadPool>
#include <QTime>
#include <QtConcurrent>

Fuse::Fuse(QObject* parent) : LoggingQObject(parent)
{
    RegisterMgErrorMessages();
    outputSettings.nrOfCaptures = 1;
    outputSettings.samplesPerCapture = 1;
    outputSettings.triggerPosition = 1;
}

Fuse::~Fuse()
{
    WaitForRun();
}

void Fuse::WaitForRun()
{
    if (task.isRunning()) {
        closing.store(true);
        Abort();
        task.waitForFinished();
    }
}

void Fuse::Start(const QString& name)
{
    outputFile = name;
    result.DeleteMessages();
    task = QtConcurrent::run(QThreadPool::globalInstance(), [this] { Generate(); });
}

void Fuse::Send(MgCmd* cmd)
{
    static const QMetaMethod cmdSignal = QMetaMethod::fromSignal(&Fuse::Cmd);
    if (closing.load() || !isSignalConnected(cmdSignal)) {
        delete cmd;  // nobody answers: the payload stays as it is
        return;
    }
    MgCmdEmit emitter;
    connect(&emitter, &MgCmdEmit::Cmd, this, &Fuse::Cmd);
    SendMgCmd(&emitter, cmd, MgCmdWaitMode::Wait);
}

void Fuse::LogUnshown()
{
    const QString text = result.MessagesText(true);
    if (!text.isEmpty())
        LogError(text);
}

QList<qint32> Fuse::SourceIds() const
{
    QList<qint32> ids;
    for (const FusionSignal* s : selectedSignals.Items())
        ids.append(s->sourceId);
    return ids;
}

bool Fuse::CheckOutputConfig()
{
    LogInfo(QStringLiteral("Checking output configuration..."));
    Send(new MgCmdCheckOutputConfig(&result));
    if (result.HasError()) {
        LogUnshown();
        return false;
    }
    return true;
}

bool Fuse::ReadSelectedSignals()
{
    LogInfo(QStringLiteral("Opening input files..."));
    selectedSignals.Clear();
    Send(new MgCmdGetSelectedSignals(&selectedSignals));
    return true;
}

bool Fuse::ReadOffsets()
{
    LogInfo(QStringLiteral("Reading offsets..."));
    offsets.clear();
    Send(new MgCmdGetOffsets(&offsets));
    QMutexLocker lock(&publishedLock);
    published = offsets;
    return true;
}

bool Fuse::CheckRange()
{
    LogInfo(QStringLiteral("Checking range..."));
    QString message;
    Send(new MgCmdGetOutputRange(SourceIds(), &lastSample, &rangeText, &message));
    if (!message.isEmpty())
        LogInfo(message);
    return true;
}

bool Fuse::CheckRanges()
{
    // A range that does not read, and one without a sample, would make an
    // output of no samples that still ends "Done": refused here, before
    // anything is written.
    SampleRangeList ranges;
    result.AddMessages(ranges.Parse(rangeText));
    if (!result.HasError() && ranges.Count() == 0) {
        if (rangeText.isEmpty())
            result.AddEntry(MgCode::OutOfRange, QStringLiteral("The input files of the output signals hold no samples."),
                            ZarRes::SevError);
        else
            result.AddEntry(MgCode::RangeMalformed,
                            QStringLiteral("Range '%1' is malformed.\nIt names no sample.").arg(rangeText),
                            ZarRes::SevError);
    }
    if (result.HasError()) {
        LogUnshown();
        return false;
    }
    const QList<qint32> ids = SourceIds();
    for (const SampleRange& r : ranges.Ranges()) {
        Send(new MgCmdCheckRange(ids, r.first, r.last, &result));
        if (result.HasError()) {
            LogUnshown();
            return false;
        }
    }
    return true;
}

bool Fuse::ReadCaptureSettings()
{
    LogInfo(QStringLiteral("Reading capture settings..."));
    captureSettings.clear();
    Send(new MgCmdGetCaptureSettings(&captureSettings));

    SampleRangeList ranges;
    ranges.Parse(rangeText);

    bool sameSpc = true;
    bool sameCaptures = true;
    bool sameTrigger = true;
    bool subset = false;
    QString report = QStringLiteral("The input files:\n");
    auto allEqual = [this](auto field) {
        for (const FusionCaptureSettings& s : qAsConst(captureSettings))
            if (field(s) != field(captureSettings.first()))
                return false;
        return true;
    };
    if (allEqual([](const FusionCaptureSettings& s) { return std::make_tuple(s.nrOfCaptures, s.samplesPerCapture,
                                                                             s.triggerPosition, s.samplingFrequency); })) {
        report += QStringLiteral("\t- have the same capture settings\n");
    } else {
        report += QStringLiteral("\t- do not have the same capture settings\n");
        sameSpc = allEqual([](const FusionCaptureSettings& s) { return s.samplesPerCapture; });
        report += sameSpc ? QStringLiteral("\t- have the same number of samples per capture\n")
                          : QStringLiteral("\t- do not have the same number of samples per capture\n");
        sameCaptures = allEqual([](const FusionCaptureSettings& s) { return s.nrOfCaptures; });
        subset = !sameCaptures && ranges.TotalSamples() > 0;
        report += sameCaptures ? QStringLiteral("\t- have the same number of captures\n")
                               : QStringLiteral("\t- do not have the same number of captures\n");
        sameTrigger = allEqual([](const FusionCaptureSettings& s) { return s.triggerPosition; });
        report += sameTrigger ? QStringLiteral("\t- have the same trigger position\n")
                              : QStringLiteral("\t- do not have the same trigger position\n");
    }
    report.chop(1);
    LogInfo(report);

    outputSettings = FusionCaptureSettings();
    outputSettings.nrOfCaptures = 1;
    outputSettings.samplesPerCapture = 1;
    outputSettings.triggerPosition = 1;
    // Without an answer there is nothing to copy; with 0 samples per
    // capture no range can start on a capture boundary.
    if (captureSettings.isEmpty()) {
        LogInfo(QStringLiteral("The input files gave no capture settings. "
                               "The capture information will be discarded."));
        return true;
    }
    const quint64 spc = captureSettings.first().samplesPerCapture;
    const quint64 total = ranges.TotalSamples();

    bool onBoundaries = spc != 0;
    for (const SampleRange& r : ranges.Ranges())
        if (spc == 0 || r.first % spc != 0 || (r.last + 1) % spc != 0)
            onBoundaries = false;

    if (!sameSpc) {
        LogInfo(QStringLiteral("The input files do not all have the same number or samples per capture. "
                               "The number or samples per capture information will be discarded."));
    } else if (onBoundaries) {
        outputSettings.samplesPerCapture = spc;
        LogInfo(QStringLiteral("Copying the number of samples per capture."));
        if (sameCaptures) {
            outputSettings.nrOfCaptures = total / spc;
            LogInfo(QStringLiteral("Copying the number captures."));
        } else if (subset) {
            outputSettings.nrOfCaptures = total / spc;
            LogInfo(QStringLiteral("Copying a subset of the captures."));
        } else {
            LogInfo(QStringLiteral("The number of captures are not equal in all the input files. "
                                   "The number of captures will be limited to the largest common set."));
        }
    } else {
        LogInfo(QStringLiteral("The selected output range does not match the input signal values. "
                               "The range information will be discarded."));
    }

    if (sameTrigger) {
        outputSettings.triggerPosition = captureSettings.first().triggerPosition;
        LogInfo(QStringLiteral("Copying the trigger position."));
    } else {
        quint64 smallest = captureSettings.first().triggerPosition;
        for (const FusionCaptureSettings& s : qAsConst(captureSettings))
            smallest = qMin(smallest, s.triggerPosition);
        outputSettings.triggerPosition = smallest;
        LogInfo(QStringLiteral("Aligning the trigger positions."));
    }
    return true;
}

QString Fuse::ElapsedText(qint64 ms)
{
    const QTime time(int((ms / 3600000) % 24), int((ms / 60000) % 60), int((ms / 1000) % 60), int(ms % 1000));
    QString text = time.toString(QStringLiteral("hh::mm:::ss::::zzz"));
    text.replace(QStringLiteral("::::"), QStringLiteral("s"));
    text.replace(QStringLiteral(":::"), QStringLiteral("m"));
    text.replace(QStringLiteral("::"), QStringLiteral("h"));
    return text;
}

void Fuse::LogElapsedTime(qint64 ms)
{
    LogInfo(QStringLiteral("Elapsed time : %1").arg(ElapsedText(ms)));
}

bool Fuse::CommitOutput()
{
    QString why;
    if (stage.Commit(&why))
        return true;
    result.AddEntry(MgCode::OutputCreate, QStringLiteral("Failed to put the output in place.\n%1").arg(why),
                    ZarRes::SevError);
    LogUnshown();
    return false;
}

bool Fuse::SettleOutput(bool stepsOk, bool* aborted)
{
    // Decided once: an abort that comes while the output goes in place
    // does not turn a complete output into an aborted run. Abort sets the
    // asked flag first, so a stop read here is never taken for an error's
    // when it was the user's.
    const bool stopped = abortRequested.load();
    *aborted = abortAsked.load();
    if (result.HasError()) {
        LogUnshown();
        abortRequested.store(true);
    }
    // A run stopped by an error (a failed write, an input cut short) has
    // failed, though its steps went on to their end: only the user's abort
    // ends a run as aborted.
    const bool ok = stepsOk && (*aborted || !(stopped || result.HasError()));
    if (ok && !*aborted)
        return CommitOutput();
    stage.Discard();
    return ok;
}

void Fuse::FinishRun(bool stepFailed)
{
    bool aborted = false;
    const bool ok = SettleOutput(!stepFailed, &aborted);
    LogElapsedTime(clock.elapsed());
    succeeded.store(ok && !aborted);
    if (!ok)
        LogError(QStringLiteral("Generation failed\n"));
    else if (aborted)
        LogInfo(QStringLiteral("Generation aborted\n"));
    else
        LogInfo(QStringLiteral("Done\n"));
    Q_EMIT Done();
}

// ---------------------------------------------------------------------------

RawFuse::RawFuse(QObject* parent) : Fuse(parent)
{
    connect(&reader, &RawReader::Log, this, &RawFuse::Log);
}

RawFuse::~RawFuse()
{
    WaitForRun();
}

void RawFuse::Generate()
{
    LogInfo(QStringLiteral("Started new generation..."));
    clock.start();
    bool ok = CheckOutputConfig() && ReadSelectedSignals() && ReadOffsets() && CheckRange() && CheckRanges() &&
              ReadCaptureSettings() && OpenInputs();
    if (ok) {
        if (outputFormat == OutputConfig::SdfFile)
            ok = EncodeSdf();
        else if (outputFormat == OutputConfig::RawFilePair)
            ok = EncodeRaw();
    }
    reader.Close();
    FinishRun(!ok);
}

bool RawFuse::ConvertToSdf(const FusionSignalList& fileSignals, const RawDataInfoList::Entry& entry,
                           const QString& outputName, const SampleTiming& givenTiming)
{
    infoEntry = entry;
    timing = givenTiming;
    converting = true;
    const QMap<qint32, QString> files = fileSignals.FilesBySource();
    LogInfo(QStringLiteral("Converting '%1' to sdf file...").arg(files.isEmpty() ? QString() : files.first()));
    clock.start();
    selectedSignals = fileSignals;
    outputFile = outputName;
    const bool stepsOk = CheckRange() && CheckRanges() && OpenInputs() && EncodeSdf();
    reader.Close();
    bool aborted = false;
    const bool ok = SettleOutput(stepsOk, &aborted);
    LogElapsedTime(clock.elapsed());
    if (!ok)
        LogError(QStringLiteral("Converting failed\n"));
    else if (aborted)
        LogInfo(QStringLiteral("Converting aborted\n"));
    // An aborted conversion made no file: the merge must not look for it.
    return ok && !aborted;
}

bool RawFuse::OpenInputs()
{
    FusionSignalList out;
    result = reader.Open(selectedSignals, out, nullptr);
    outputSignals.clear();
    for (const FusionSignal* s : out.Items())
        outputSignals.append(*s);
    if (!result.HasError()) {
        // An info file may promise more records than its data file holds:
        // refused before anything is written, not merged as zeros.
        SampleRangeList ranges;
        ranges.Parse(rangeText);
        quint64 lastAsked = 0;
        for (const SampleRange& r : ranges.Ranges())
            lastAsked = qMax(lastAsked, r.last);
        if (ranges.Count() > 0)
            result = reader.CheckHolds(lastAsked);
    }
    if (result.HasError()) {
        LogUnshown();
        abortRequested.store(true);
        return false;
    }
    return true;
}

bool RawFuse::EncodeRaw()
{
    LogInfo(QStringLiteral("Encoding raw data..."));
    Raw2Raw raw2x(&reader, &pool, &stage);
    connect(&raw2x, &Raw2X::Log, this, &RawFuse::Log);
    result = raw2x.Open(outputSignals, outputSettings, outputFile);
    QCoreApplication::processEvents();
    if (result.HasError())
        return false;
    ProcessRanges(&raw2x);
    return true;
}

bool RawFuse::EncodeSdf()
{
    LogInfo(QStringLiteral("Encoding sdf..."));
    if (converting) {
        outputSettings.samplingFrequency = infoEntry.info.samplingFrequency;
        outputSettings.nrOfCaptures = infoEntry.info.nrOfCaptures;
        outputSettings.samplesPerCapture = infoEntry.info.samplesPerCapture;
        outputSettings.triggerPosition = infoEntry.info.triggerPosition;
    }
    Raw2Sdf raw2x(&reader, &pool, converting ? &timing : nullptr, &stage);
    connect(&raw2x, &Raw2X::Log, this, &RawFuse::Log);
    result = raw2x.Open(outputSignals, outputSettings, outputFile);
    // The output field may name another file than the one written (its
    // name up to the first dot, with ".sdf"): an earlier file of the
    // field's name goes once the new output is in place.
    if (!converting)
        stage.RemoveOnCommit(outputFile);
    QCoreApplication::processEvents();
    if (result.HasError())
        return false;
    ProcessRanges(&raw2x);
    return true;
}

bool RawFuse::ProcessRanges(Raw2X* raw2x)
{
    connect(raw2x, &Raw2X::SampleProgress, this, &RawFuse::SampleProgress, Qt::DirectConnection);
    pool.Reset(reader.SampleWidth(), SampleBufferPool::MergeRecordsFor(reader.SampleWidth()),
               SampleBufferPool::MergeBufferCount);
    SampleRangeList ranges;
    result = ranges.Parse(rangeText);
    if (!result.HasError()) {
        QList<Raw2X::Range> list;
        for (const SampleRange& r : ranges.Ranges())
            list.append(qMakePair(r.first, r.last - r.first + 1));
        result = raw2x->EncodeRanges(list, &abortRequested);
    } else {
        // The writer is open and waits for its last buffer: end it without
        // samples; the stop removes its output.
        const std::atomic<bool> stop{true};
        raw2x->EncodeRanges({}, &stop);
    }
    if (result.HasError())
        LogError(result.MessagesText(true));
    return true;
}

QMap<QString, AlignmentEntry> Fuse::PublishedOffsets() const
{
    QMutexLocker lock(&publishedLock);
    return published;
}
