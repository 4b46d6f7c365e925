// The export tasks of the export dialog. Each task serves one export: the
// dialog makes it, hands it the choices and the sample ranges, calls Run
// once (which returns when the work, done on a background task, ends; the
// GUI thread keeps serving its events meanwhile, so Abort stays live) and
// deletes it.
//
// ExportSdfLocal writes a local database's waves with the export writers;
// ExportSdfRemote has the unit write the export of a database on it and
// fetch the file.
#pragma once

#include "SampleRange.h"
#include "common/ZarLog.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>

class ExImSdfWriter;
class SdfIntf;
class SdfSignal;
class UnitExportIntf;
class WavesCfg;

// The output choices of a wave export.
class Export : public QObject
{
    Q_OBJECT
public:
    Export();
    ~Export() override;

    // Folder cleared, file name "export", format 0, radix 1.
    virtual void Reset();
    void SetOutputFolder(const QString& folder) { outputFolder = folder; }
    void SetFileName(const QString& name) { fileName = name; }
    // 0 CSV, 1 CSV of the transitions, 2 VCD.
    void SetFileFormat(int format) { fileFormat = format; }
    // 0 binary, 1 hexadecimal, 2 unsigned, 3 two's complement, 4 sign bit.
    void SetRadix(int value) { radix = value; }

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

protected:
    QString outputFolder;
    QString fileName = QStringLiteral("export");
    int fileFormat = 0;
    int radix = 1;
};

class ExportSdf : public Export
{
    Q_OBJECT
public:
    ~ExportSdf() override;

    void Reset() override;
    void SetSdfIntf(SdfIntf* database) { sdf = database; }
    void SetWavesCfg(WavesCfg* cfg) { wavesCfg = cfg; }
    // 0 all samples, 1 visible, 2 range of captures, 3 range of samples.
    void SetRangeType(int type) { rangeType = type; }
    // 0 all signals, 1 visible, 2 selected.
    void SetSignalSelection(int selection) { signalSelection = selection; }

    // Keeps the ranges; 0, or -1 when an entry starts beyond the last
    // sample, -2 when it ends beyond it, -3 when it starts before sample 0:
    // then the "Range Error" box has been shown.
    int SetRanges(const QList<SampleRange>& ranges);
    // 0 success; -1 the file could not be created; otherwise the writer's
    // or the unit's code.
    int Run(bool* aborted);

    // The signals of the selection, in wave order; waves whose signal the
    // database lacks are skipped.
    QVector<const SdfSignal*> SelectedSignals() const;
    QString FilePath() const { return filePath; }
    // Why the file could not be written (the system's reason), after Run.
    virtual QString ErrorText() const { return QString(); }

Q_SIGNALS:
    void Progress(qreal percent);

public Q_SLOTS:
    virtual void Abort();

private Q_SLOTS:
    void ProgressTimeout();

protected:
    explicit ExportSdf(bool localProgressTimer);
    // The work of Run, on the background task.
    virtual int Process(bool* aborted) = 0;
    // Per cent done, for the local timer.
    virtual double Done() const { return 0; }

    bool localProgressTimer;
    SdfIntf* sdf = nullptr;
    WavesCfg* wavesCfg = nullptr;
    SampleRangeList ranges;
    int rangeType = 0;
    int signalSelection = 0;
    quint64 totalSamples = 0;
    std::atomic<bool> abortFlag{false};
    QString filePath;
};

class ExportSdfLocal : public ExportSdf
{
    Q_OBJECT
public:
    ExportSdfLocal();
    ~ExportSdfLocal() override;
    QString ErrorText() const override;

protected:
    int Process(bool* aborted) override;
    double Done() const override;

private:
    std::unique_ptr<ExImSdfWriter> writer;
};

class ExportSdfRemote : public ExportSdf
{
    Q_OBJECT
public:
    // unit: the interface of the unit that holds the database.
    explicit ExportSdfRemote(UnitExportIntf* unit);
    // Asks the unit to abort the running export.
    void AbortOnUnit();
    // What the unit or the download of its file said, after a failed Run.
    QString ErrorText() const override { return errorText; }

protected:
    int Process(bool* aborted) override;

private:
    UnitExportIntf* unit;
    std::atomic<bool> running{false};
    QString errorText;
};
