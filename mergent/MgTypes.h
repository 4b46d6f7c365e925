// Records that the fusion tool's pages, its generation driver and its
// service hand each other inside commands.
#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// What the output page answers about the output.
struct OutputConfig
{
    enum Format : qint32 { SdfFile = 0, RawFilePair = 1 };

    QString fileName;  // as typed
    qint32 format = SdfFile;
    bool alignOnClocks = false;
    QString alignResolution;  // "ns", "ps" or "fs"
    bool useCrossTriggering = false;
};

// The state of a generation as the service reports it.
struct FusionProgress
{
    bool running = false;
    qint32 progress = 0;  // percent
    QString message;
    quint32 errorCode = 0;
    QString errorText;
};

// One output signal of a generation.
struct FusionSignal
{
    QString name;    // label "/" name when the input prefixes its signals
    qint32 width = 0;
    qint32 offset = 0;  // bit offset in the record it is read from
    qint32 sourceId = 0;
    QString rawInfoPath;
};

// Output signals; owns its records unless made by OfSource (a view on the
// list's records). Copies are deep and own their records.
class FusionSignalList
{
public:
    FusionSignalList() = default;
    FusionSignalList(const FusionSignalList& other) { CopyFrom(other); }
    // Moves keep the records and whether they are owned (a view stays one).
    FusionSignalList(FusionSignalList&& other) noexcept : ownsItems(other.ownsItems), items(std::move(other.items))
    {
        other.items.clear();
    }
    FusionSignalList& operator=(const FusionSignalList& other);
    ~FusionSignalList() { Clear(); }

    void Clear();
    void CopyFrom(const FusionSignalList& other);
    // Takes the record over when the list owns its records.
    void Append(FusionSignal* signal) { items.append(signal); }
    void Append(const FusionSignal& signal) { Append(new FusionSignal(signal)); }
    int Count() const { return items.size(); }
    FusionSignal* At(int i) const { return items.at(i); }
    const QList<FusionSignal*>& Items() const { return items; }

    // Source id to raw data info path, ascending ids; the first record of a
    // source names its file.
    QMap<qint32, QString> FilesBySource() const;
    // The records of one source, in list order, not owned.
    FusionSignalList OfSource(qint32 sourceId) const;
    // The distinct raw data info files, in ascending id of the first source
    // that names each: two sources may name one file.
    QStringList Files() const;
    // The records that name one file, in list order, not owned.
    FusionSignalList OfFile(const QString& rawInfoPath) const;

    bool ownsItems = true;

private:
    QList<FusionSignal*> items;
};

// One signal of an input file, as the input tabs list them.
struct InputSignalInfo
{
    qint32 sourceId = 0;
    QString name;
    qint32 width = 0;
    qint32 offset = 0;

    bool operator==(const InputSignalInfo& o) const
    {
        return sourceId == o.sourceId && name == o.name && width == o.width && offset == o.offset;
    }
};

// What an input tab tells about its file.
struct InputFileInfo
{
    bool known = false;  // set by the tab of that id when it answers
    QString rawInfoPath;
    QString label;
    bool prefix = false;
    QColor labelColour;
    bool useColour = false;
};

// The user's alignment values of one input file, keyed by its rawi path.
struct AlignmentEntry
{
    qint64 customOffset = 0;
    QString customOffsetUnit = QStringLiteral("ns");
    bool master = false;
    qint64 masterOffsetNs = 0;  // offset versus the cross-triggering master
};

// Capture settings of one input file as the input page answers them, and
// the settings a generation writes into its output.
struct FusionCaptureSettings
{
    qint32 fileId = 0;
    quint64 nrOfCaptures = 0;
    quint64 samplesPerCapture = 0;
    quint64 triggerPosition = 0;
    quint64 samplingFrequency = 0;

    bool SameCapture(const FusionCaptureSettings& o) const
    {
        return nrOfCaptures == o.nrOfCaptures && samplesPerCapture == o.samplesPerCapture &&
               triggerPosition == o.triggerPosition && samplingFrequency == o.samplingFrequency;
    }
};
