// One fusion configuration with its inputs loaded: the raw data info and
// timing file of every input, and the answers a generation asks of the
// window (output check, selected signals, offsets, range, capture values).
// The window's pages edit its configuration; no widgets here, so that the
// headless run, the service and the tests answer the same way.
#pragma once

#include "MgConfigFile.h"
#include "MgTypes.h"
#include "RawFiles.h"

#include <QMap>

#include <memory>

class MgCmd;

class MgProject
{
public:
    // Reads the file and every input it names; *this is replaced even when
    // an input fails (its messages join the result), but stays as it was
    // when the file itself cannot be read.
    ZarRes Load(const QString& path);
    // Writes the configuration (atomically) and takes path as its own.
    ZarRes Save(const QString& path);
    // Reads one input's raw data info file and its timing file (.rawt
    // beside it); replaces what was loaded for that id.
    ZarRes LoadInput(quint32 id);
    // Appends an input with the next free id ("File N"), loads its files.
    ZarRes AddInput(const QString& rawInfoPath, quint32* newId = nullptr);
    void RemoveInput(quint32 id);
    // Appends every top-level signal of the input to the output list (those
    // already listed are kept once).
    void SelectAllSignals(quint32 id);
    void Clear();

    // The document text of the current state, for the modified check.
    QString ToString() const { return MgConfigFile::ToString(config, path); }

    const Mergent::RawDataInfo* Info(quint32 id) const;
    // Samples of an input (captures times samples per capture); 0 unloaded.
    quint64 TotalSamples(quint32 id) const;
    // "0-N" over the smallest of the listed inputs (source ids), or "" when
    // none of them is loaded. message, when given, gets one "Limited file"
    // line for each listed input that has more samples.
    QString AllSamplesRange(const QList<qint32>& sourceIds, QString* message = nullptr) const;

    // The answers to a generation's questions; each returns whether it
    // handled the command (and then marks it handled).
    bool Answer(MgCmd* cmd);
    ZarRes CheckOutputConfig() const;
    FusionSignalList SelectedSignals() const;
    QMap<QString, AlignmentEntry> Offsets() const;
    QList<FusionCaptureSettings> CaptureSettings() const;
    // The cross-trigger counter of each input, in input order, with the
    // values that wrapped raised by one turn of the counter.
    QList<quint32> Counters() const;

    // Cross-triggering. The counter of an input as shown: read from its
    // timing file (0 without one), raised by one turn (2^20) once it was
    // found to have wrapped, until the file is read again.
    quint32 Counter(quint32 id) const { return counters.value(id, 0); }
    // The counter frequency of the first input, in Hz (0 without a file).
    quint64 CounterFrequency() const;
    // The master is chosen automatically (the input with the lowest
    // counter) while cross-triggering is used; otherwise the user sets it.
    bool AutomaticMaster() const { return config.output.useCrossTriggering; }
    // The offset of an input versus the master in ns as last computed; -1
    // for the master itself, without a master, or before any computation.
    qint64 OffsetVsMaster(quint32 id) const;
    // Raises the counters that wrapped, chooses the master when that is
    // automatic and computes every input's offset versus the master. Fails
    // with 0x81005004 when the counters keep wrapping (as many rounds as
    // inputs and one more) and with the calculator's error (two masters).
    // Nothing to do without an input.
    ZarRes RecomputeCrossTriggerOffsets();
    // One round of raising (true when any counter changed).
    bool UnwrapCounters();
    // Makes the input with the lowest counter the master when that is
    // automatic (true when the master changed).
    bool AutoSelectMaster();
    // Makes the input the only master (on) or no master (off).
    void SetMaster(quint32 id, bool on);

    MgConfig config;
    QString path;  // the configuration file; empty until saved or loaded

    static constexpr quint32 CounterTurn = 1048576;     // 2^20
    static constexpr quint32 CounterHalfTurn = 524287;  // (2^20 - 1) / 2

private:
    // One round of raising over values; true when any was raised.
    static bool RaiseWrapped(QList<quint32>& values);

    struct Loaded
    {
        std::shared_ptr<Mergent::RawDataInfo> info;
        bool hasCounter = false;
        quint64 counter = 0;
    };
    QMap<quint32, Loaded> loaded;
    QMap<quint32, quint32> counters;
    QMap<quint32, qint64> offsetsVsMaster;
};
