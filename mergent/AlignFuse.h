// The generation that aligns its inputs on their clocks: every raw input
// is converted (in parallel) into a temporary SDF file whose records carry
// time stamps on a common axis (AlignOffsets), and the SDF files are then
// merged into the output (SdfMerge). The temporary files are removed in
// every case.
#pragma once

#include "AlignOffsets.h"
#include "Fuse.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThreadPool>

class ConvertRawToSdf : public LoggingQObject
{
    Q_OBJECT
public:
    explicit ConvertRawToSdf(AlignOffsets* alignment, QObject* parent = nullptr);
    ~ConvertRawToSdf() override;

    // Converts every input file of signalList at the same time, each once
    // with the signals of every source that names it; true when all
    // converted. On success a file's signals name its temporary SDF file,
    // and the alignment knows the file under that name.
    bool Convert(FusionSignalList& signalList);
    bool ConvertFile(const QString& rawPath, int position, FusionSignalList& fileSignals);

    // The temporary SDF file of the input file at position (0 for the
    // first, FusionSignalList::Files order): beside it, its name with dots
    // made underscores, "_" and the position, ".sdf".
    static QString TemporaryName(const QString& rawPath, int position);
    // The temporary files made so far.
    QSet<QString> TemporaryFiles() const;
    // The failures of every file's conversion.
    ZarRes Result() const;

Q_SIGNALS:
    void Cmd(MgCmd* cmd);
    void FileProgress(QString msg, uchar percent);
    void SampleProgress(qulonglong sample, uchar percent);

private:
    void SampleProgressSlot(qulonglong sample, uchar percent);

    AlignOffsets* alignment;
    QThreadPool pool;
    mutable QMutex lock;
    QHash<QThread*, int> percents;
    QSet<QString> temporaryFiles;
    ZarRes result;
};

class AlignFuse : public Fuse
{
    Q_OBJECT
public:
    explicit AlignFuse(QObject* parent = nullptr);
    ~AlignFuse() override;

    void SetAlignResolution(const QString& unit) { alignResolution = unit; }
    void SetUseCrossTriggering(bool use) { useCrossTriggering = use; }
    void Generate() override;

    bool CheckInputFiles();
    bool PrepareAlignment();
    void AddOffsets();
    bool ConvertInputs();
    bool MergeSdf();
    void RemoveTemporaryFiles();

    const RawDataInfoList& InputInfos() const { return inputInfos; }
    const AlignOffsets& Alignment() const { return alignment; }

Q_SIGNALS:
    void FuseStep(QString stepName);
    void FileProgress(QString msg, uchar percent);
    void AlignProgress(QString msg, uchar percent);

private:
    void Progress(uchar percent);

    QString alignResolution = QStringLiteral("ns");
    bool useCrossTriggering = false;
    RawDataInfoList inputInfos;
    AlignOffsets alignment;
    QSet<QString> temporaryFiles;
};
