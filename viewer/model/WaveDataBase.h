// The signal database a wave panel shows, with its wave configuration: the
// steps that load a database (open it, read its .cfg file or build the rows
// from its signals, fit the stored sample range), close it and rebuild its
// configuration. No widgets: the panel wraps these steps with its feature
// lock, message boxes and refreshes.
//
// Loads and closes change the tree the refresh walks: the caller holds the
// panel's refresh lock around them.
#pragma once

#include "WavesCfg.h"

#include "sdf/SdfIntf.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class SdfFile;
class SyrinthPersistentSettings;
struct DefaultWaveSettings;

// A range of samples, both ends included.
struct WaveSampleRange
{
    quint64 first = 0;
    quint64 last = 0;
    bool operator==(const WaveSampleRange& o) const { return first == o.first && last == o.last; }
};

// The visible range a database of nrOfSamples opens with, from the first
// and last sample its configuration stored (0 and 0: none stored): the
// whole file unless a stored range fits it. A stored pair in the wrong order
// is put right, and a range under three samples is widened as far as the
// file allows, so it never wraps and never collapses to one sample.
WaveSampleRange StoredSampleRange(quint64 storedFirst, quint64 storedLast, quint64 nrOfSamples);

// Widens range one sample at each end per pass (the last end only below
// nrOfSamples - 1, the first only above 0) until it spans three samples or
// neither end can move; the ends are put in order first.
WaveSampleRange WidenToThreeSamples(WaveSampleRange range, quint64 nrOfSamples);

// Gives changed display defaults to the rows shown: a row of the old default
// height gets the new one, any other row keeps its height plus the change
// of the spacing; a wave of the old default colour gets the new one.
void ApplyWaveDefaults(WavesCfg& cfg, const DefaultWaveSettings& old, const DefaultWaveSettings& now);

// A load given up because the viewer closes (WaveDataBase::CancelLoad).
constexpr int WaveOpenCancelled = -70;

// The outcome of opening a database as the viewer tells it: 0, -10 not a
// signal database, -20 damaged, -30 of a newer version, or -1 could not be
// read at all (missing, or on a unit that stopped answering). The reader's
// codes of a header that is no signal database header (-2 to -6) become
// -10. A local file that the reader could not read (-1) is no database
// when it is empty, and damaged when it holds bytes (localFileSize; -1 for
// a file that is missing or not local). Any other failure counts as damage.
int WaveOpenResult(int readerResult, qint64 localFileSize);

// Runs work on a thread of its own ("LoadSdfFileWorker") and returns its
// result; until then the calling thread keeps processing its events (user
// input excluded), so work that the load hands to it still runs.
int RunOnLoadThread(const std::function<int()>& work);

class WaveDataBase : public QObject
{
    Q_OBJECT
public:
    // settings gives new rows their defaults; may be null.
    explicit WaveDataBase(const SyrinthPersistentSettings* settings = nullptr, QObject* parent = nullptr);
    ~WaveDataBase() override;

    SdfIntf& Sdf() { return sdf; }
    WavesCfg& Cfg() { return *cfg; }
    // The name of the open file (the unit path for a database on the
    // unit); empty when none is open.
    QString FileName() const;
    bool IsOpen() const { return sdf.IsOpen(); }

    // Opens file (taken over) in place of the open database and brings its
    // configuration: the .cfg file when it reads (checked as it is read; one
    // that does not fit is set aside, one that cannot be read is left alone
    // and not written over, CfgNotice telling either), else rows built from
    // the signals; then the stored range is fitted. The result of opening
    // (WaveOpenResult): 0, -1 missing or unreadable, -10 not a signal
    // database, -20 corrupt, -30 newer version; on failure the database open
    // before stays open with its configuration (the same file loaded again
    // is closed first: nothing is open then).
    // progress receives the progress of the read and of replayed derived
    // signals.
    int Load(SdfFile* file, std::atomic<quint8>* progress = nullptr);
    // Why the last Load gave -1 for a file that did not open for reading
    // (SdfIntf::OpenFailure); empty otherwise.
    QString OpenFailure() const { return sdf.OpenFailure(); }
    // Closes the database after storing a pending configuration write; the
    // configuration is emptied.
    void Close();
    // The viewer closes: a load that runs, or comes, ends as soon as it can
    // (WaveOpenCancelled), with nothing open and nothing written. Any
    // thread; for good.
    void CancelLoad();

    // Deletes the open database's .cfg file through the database's own
    // configuration handle (on the unit for a database there), opens the
    // database again and rebuilds the rows from its signals. 0, or the
    // result of opening again (nothing is open then).
    int ResetCfg();
    // Empties the configuration and gives it one row per signal of the
    // database (definitions derived from another signal get none).
    void InitWavesCfgFromSdf();
    // Reads the .cfg file of the open database; 0 on success. Its progress
    // goes out as UpdateProgress every 100 ms while it runs; fate, when
    // given, tells what became of the file.
    int ReadWavesCfg(std::atomic<quint8>* progress = nullptr, CfgFileFate* fate = nullptr,
                     WavesCfg::FileRead* preread = nullptr);
    // The range to show, from the configuration's stored range.
    WaveSampleRange SampleRange() const;

Q_SIGNALS:
    void ShowProgressBusDialog(QString text, bool show);
    // Per cent of a configuration read; from a thread of its own.
    void UpdateProgress(qint8 progress);
    // The saved layout could not be used or read, and why (for the status
    // line); from the thread that loads.
    void CfgNotice(QString text);
    // What a load is doing, for the status line ("Opening run.sdf...",
    // "Reading the wave layout of run.sdf: 40%"); empty once it is over.
    // From the thread that loads and from a thread of its own.
    void LoadStatus(QString text);

private:
    // Tells what became of a .cfg file that did not read, and keeps stores
    // off one that must stay as it is.
    void TellCfgFate(const CfgFileFate& fate);
    // After a successful open or a rebuild: the flat list and text widths.
    void Finish();

    SdfIntf sdf;
    std::unique_ptr<WavesCfg> cfg;
    // Whether a load is to end: every load from now on, because the viewer
    // closes.
    bool LoadStopped() const { return cancelLoad.load(); }

    std::atomic<bool> cancelLoad{false};
};
