// The generation driver: one Fuse object holds one generation, runs it as
// one task on the global thread pool, asks the pages for everything it
// needs through MgCmd commands (Cmd, answered on the GUI thread), logs each
// step, reports progress and ends with Done.
//
// RawFuse merges the inputs sample by sample into one SDF file or one raw
// file pair; AlignFuse (AlignFuse.h) aligns them on their clocks.
#pragma once

#include "AlignOffsets.h"
#include "FusionWriters.h"
#include "MgCmd.h"
#include "MgTypes.h"
#include "OutputStage.h"
#include "RawReader.h"
#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class Raw2X;

class Fuse : public LoggingQObject
{
    Q_OBJECT
public:
    explicit Fuse(QObject* parent = nullptr);
    // Delete after Done. A generation deleted while it runs is asked to
    // abort and waited for, so that its task never touches a freed object.
    ~Fuse() override;

    // Runs Generate as one task on the global thread pool.
    void Start(const QString& outputFile);
    virtual void Generate() = 0;
    // The user's (or the service caller's) abort: the run ends "Generation
    // aborted". Every other stop is a failure.
    void Abort()
    {
        abortAsked.store(true);
        abortRequested.store(true);
    }
    bool AbortRequested() const { return abortRequested.load(); }
    ZarRes Result() const { return result; }
    QMap<QString, AlignmentEntry> Offsets() const { return offsets; }
    // The offsets once the run has read them (empty before), for another
    // thread than the run's.
    QMap<QString, AlignmentEntry> PublishedOffsets() const;
    bool OffsetsShown() const { return offsetsShown; }
    void SetOffsetsShown(bool shown) { offsetsShown = shown; }
    FusionCaptureSettings OutputSettings() const { return outputSettings; }
    // The run ended with "Done" (no step failed, no error, no abort); valid
    // once Done was emitted.
    bool Succeeded() const { return succeeded.load(); }

    // The shared steps; each returns true to go on.
    bool CheckOutputConfig();
    bool ReadSelectedSignals();
    bool ReadOffsets();
    bool CheckRange();
    bool CheckRanges();
    bool ReadCaptureSettings();
    void LogElapsedTime(qint64 ms);
    // "01h02m03s004" of a duration (hours modulo 24).
    static QString ElapsedText(qint64 ms);

Q_SIGNALS:
    void Cmd(MgCmd* cmd);
    void SampleProgress(qulonglong sample, uchar percent);
    void Done();

protected:
    // Aborts a running task and waits for it; every concrete generation's
    // destructor calls it before its own members go.
    void WaitForRun();
    // Sends cmd towards the main window and waits for it (at most 5000 ms).
    void Send(MgCmd* cmd);
    void LogInfo(const QString& text) { Q_EMIT Log(text, ZarLog::Info, false); }
    void LogError(const QString& text) { Q_EMIT Log(text, ZarLog::Error, false); }
    // Logs the texts not yet shown as an error.
    void LogUnshown();
    QList<qint32> SourceIds() const;
    // The end of every run: pending errors, the output put in place (only
    // when the run ends well; else its temporary files go), elapsed time,
    // last line, Done.
    void FinishRun(bool stepFailed);
    // Puts the staged output in place; false, with the reason in the
    // result, when it could not be.
    bool CommitOutput();
    // How the steps of a run (or a conversion) ended, decided once: the
    // output goes in place only when they ended well and nobody aborted,
    // else its temporary files go. False when the run failed (a step
    // failed, an error stopped it or the output could not be put in
    // place); aborted: the user's abort stopped it.
    bool SettleOutput(bool stepsOk, bool* aborted);

    QString outputFile;
    quint64 lastSample = 0;
    QString rangeText;
    QMap<QString, AlignmentEntry> offsets;
    bool offsetsShown = false;
    FusionSignalList selectedSignals;
    QList<FusionSignal> outputSignals;
    QList<FusionCaptureSettings> captureSettings;
    FusionCaptureSettings outputSettings;
    // Stops the run's steps and workers: set by Abort and by an error.
    std::atomic<bool> abortRequested{false};
    // Set by Abort only.
    std::atomic<bool> abortAsked{false};
    std::atomic<bool> succeeded{false};
    ZarRes result;
    QElapsedTimer clock;
    // The files the run writes, until it has ended well.
    OutputStage stage;

private:
    QFuture<void> task;
    // Set while the object is being deleted: no further command is sent, as
    // nobody could answer it (the GUI thread waits for the task).
    std::atomic<bool> closing{false};
    mutable QMutex publishedLock;
    QMap<QString, AlignmentEntry> published;
};

class RawFuse : public Fuse
{
    Q_OBJECT
public:
    explicit RawFuse(QObject* parent = nullptr);
    ~RawFuse() override;

    // 0 SDF file, 1 raw file pair; any other value writes nothing.
    void SetOutputFormat(qint32 format) { outputFormat = format; }
    void Generate() override;
    // Converts one raw input alone into the SDF file outputName, stamped by
    // timing; true when the file was made (every step completed and no
    // error stopped the encoding).
    bool ConvertToSdf(const FusionSignalList& fileSignals, const RawDataInfoList::Entry& infoEntry,
                      const QString& outputName, const SampleTiming& timing);

    bool OpenInputs();
    bool EncodeRaw();
    bool EncodeSdf();
    bool ProcessRanges(Raw2X* raw2x);

private:
    RawReader reader;
    SampleBufferPool pool;
    qint32 outputFormat = OutputConfig::SdfFile;
    bool converting = false;
    RawDataInfoList::Entry infoEntry;
    SampleTiming timing;
};
