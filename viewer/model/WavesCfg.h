// The root of the wave configuration of one open signal database: the tree
// of rows (the root's children), the values the .cfg file keeps beside
// them (visible range, units, display switches), the derived-signal
// actions, the hidden waves and the find history; the flat display list
// and row positions built from the tree; and the steps that read the .cfg
// file, reconcile it with the database and hand the tree to the write
// cache.
//
// Reached from the GUI thread and the viewer's workers. The cfg lock
// (recursive) guards the three tree walks; the file lock serialises
// reading, the existence test and storing of the file; attribute access
// and lookups take no lock (the panel's refresh lock and the one action
// worker order them).
#pragma once

#include "CfgObject.h"
#include "HiddenWavesCfg.h"
#include "SdfAction.h"
#include "SettingsExportImport.h"
#include "WaveSearchHistory.h"
#include "WavesCfgWriteCache.h"

#include "sdf/CfgFileReader.h"

#include <QHash>
#include <QMutex>
#include <QRecursiveMutex>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <vector>
#include <functional>
#include <memory>

class QDomElement;
class SdfIntf;
class SdfSignal;
class ZarFile;

// What became of the .cfg file a read looked at: the reader's outcome and
// its reason, and for a file that did not fit, where it was set aside
// (empty when it could not be moved, setAsideFailure then says why).
struct CfgFileFate
{
    CfgFileReader::Outcome outcome = CfgFileReader::Absent;
    QString reason;
    QString setAsideAs;
    QString setAsideFailure;
};

// It is also what the settings bundle exports and imports.
class WavesCfg : public RootCfg, public SettingsBundleWaves
{
    Q_OBJECT
public:
    // settings gives new rows their default height, colour and the font of
    // the text widths; none: the settings' own defaults.
    explicit WavesCfg(SdfIntf* sdf, const SyrinthPersistentSettings* settings = nullptr, QObject* parent = nullptr);
    ~WavesCfg() override;

    // Empties the configuration; with clearActions the action tree too.
    virtual void Reset(bool clearActions);
    // Copies the base fields of another object into the root.
    virtual WavesCfg& Assign(const CfgObject& other);

    quint64 NrOfSamples() const { return nrOfSamples; }
    void SetNrOfSamples(quint64 value) { nrOfSamples = value; }
    quint64 NrOfCaptures() const { return nrOfCaptures; }
    void SetNrOfCaptures(quint64 value) { nrOfCaptures = value; }
    quint64 SamplesPerCapture() const { return samplesPerCapture; }
    void SetSamplesPerCapture(quint64 value) { samplesPerCapture = value; }
    quint64 TriggerPosition() const { return triggerPosition; }
    void SetTriggerPosition(quint64 value) { triggerPosition = value; }
    quint64 FirstSample() const { return firstSample; }
    void SetFirstSample(quint64 value) { firstSample = value; }
    quint64 LastSample() const { return lastSample; }
    void SetLastSample(quint64 value) { lastSample = value; }
    QString SdfUnit() const { return sdfUnit; }
    void SetSdfUnit(const QString& unit) { sdfUnit = unit; }
    QString ViewerUnit() const { return viewerUnit; }
    void SetViewerUnit(const QString& unit) { viewerUnit = unit; }
    bool ShortSignalNames() const { return shortSignalNames; }
    void SetShortSignalNames(bool value) { shortSignalNames = value; }
    bool SnapTransition() const { return snapTransition; }
    void SetSnapTransition(bool value) { snapTransition = value; }
    SdfIntf* Sdf() const { return sdf; }
    WaveSearchHistory& SearchHistory() { return searchHistory; }
    SdfActionTree& Actions() { return actions; }
    HiddenWavesCfg& HiddenWaves() { return hiddenWaves; }
    CfgTree& Shared() { return shared; }

    // Rows.
    void UpdateDisplayList();
    const QVector<CfgObject*>& DisplayList() const { return displayList; }
    // Counts the display lists made: rows taken from an earlier list are
    // still rows of the tree while it has not changed.
    quint64 DisplayRevision() const { return displayRevision.load(); }
    // The row's place in the display list, -1 when it is not there.
    int DisplayIndexOf(quint32 objectId) const;
    void UpdatePositions();
    QVector<CfgObject*> SelectedObjects();
    QVector<WaveCfg*> SelectedWaves();
    void SetVisibleObjects(const QVector<CfgObject*>& objects);
    QVector<CfgObject*> DisplayedWaves() const { return visibleObjects; }
    QVector<WaveCfg*> VisibleWaves() const;
    CfgObject* FindDisplayedObject(quint32 objectId) const;
    // Among the rows and the direct children of the rows, else hidden.
    WaveCfg* FindWaveBySignalId(quint32 signalId) const;
    WaveCfg* FindWave(const QString& name) const;
    // FindWave of each name, in one walk of the tree; names without a wave
    // are left out.
    QHash<QString, WaveCfg*> FindWaves(const QStringList& names) const;
    // For edits that take many rows out at once, FindWaveBySignalId as a
    // count: the signal of every wave it can find among the rows (each row
    // and each direct child of a row, once); FindableIn calls found with
    // the signal of each of those waves inside the object (of the tree)
    // and the object itself.
    QVector<quint32> FindableSignals() const;
    void FindableIn(const CfgObject* object, const std::function<void(quint32 signalId)>& found) const;
    bool HasWaves() const;
    // A top-level wave row of the signal, in no list yet: hexadecimal, named
    // as in the database.
    WaveCfg* NewSignalWave(const SdfSignal& signal, quint32 objectId);
    // Measures the names and value texts whose width is not known yet, of
    // the display list or of the rows given.
    void UpdateTextWidths();
    void UpdateTextWidths(const QVector<CfgObject*>& rows);

    // The file.
    bool CfgFileExists();
    // 0 when the file was read and held a wave or hidden waves, else -1. The
    // file is read once, streamed; the configuration is replaced only when
    // the whole file read (else it stays as it was). With check, a local
    // file is checked against the database's signals as it is read, and one
    // that does not fit is set aside (CfgFileReader::SetAside). fate, when
    // given, tells what became of the file; stop is asked now and then
    // whether to give up; progress receives the per cent read. With read,
    // the rows of that read (begun while the database opened) are taken.
    class FileRead;
    int ReadCfgFile(bool check = false, CfgFileFate* fate = nullptr, const CfgReadStop& stop = CfgReadStop(),
                    std::atomic<quint8>* progress = nullptr, FileRead* read = nullptr);
    // A read of the local .cfg file of a database still being opened, on a
    // thread of its own, so that the file is read while the database opens:
    // the rows are built apart from the configuration, and the check
    // against the database's signals waits until Opened tells whether the
    // database opened. ReadCfgFile(true, ..., read) then takes the rows.
    class FileRead
    {
    public:
        FileRead(WavesCfg& cfg, const QString& cfgPath, const CfgReadStop& stop, std::atomic<quint8>* progress);
        // Stops a read still running and waits for it.
        ~FileRead();
        FileRead(const FileRead&) = delete;
        FileRead& operator=(const FileRead&) = delete;
        // The database opened (its signals may be read), or it did not (the
        // read stops, and gives nothing).
        void Opened(bool opened);

    private:
        friend class WavesCfg;
        struct Work;
        std::unique_ptr<Work> work;
    };
    // While held (a file that could not be read stands in the file's place,
    // and must stay as it is), stores write nothing; a new read or a reset
    // of the file's hold lets them write again.
    void HoldWrites(bool hold) { writesHeld = hold; }
    bool WritesHeld() const { return writesHeld; }
    // Hands the configuration to the write cache: written 5 s after the
    // last store, or before returning with waitDone. Always 0.
    int StoreCfgFile(bool waitDone);
    // The same after a change of the global values alone (the visible
    // range): the rows are not copied again.
    void StoreCfgGlobals();
    void FlushPendingWrite();
    // A new, unopened handle on the .cfg file, or null with error -1.
    std::unique_ptr<ZarFile> OpenCfgFile(qint32* error) override;
    // Where the .cfg file is (invalid without one), as plain values.
    CfgFileTarget CfgTarget() const;
    // The path of the open database; empty when none is open.
    QString DataBase() const override;
    // Takes the .cfg file as it now stands (a settings bundle replaced it):
    // a configuration of its own reads it and, when it holds a wave, writes
    // it back at once and drops this one's pending write, which would
    // overwrite it; 0 then. Otherwise non-zero, and nothing is written.
    qint32 AdoptCfgFile() override;
    // The file's bytes for what the viewer shows: the file once changes
    // still waiting are written; the configuration as it stands when there
    // is no file to read (a database opened without one keeps its first
    // layout in memory until the user changes it) or its last write failed.
    // Always 0.
    qint32 ShownCfg(QByteArray* bytes, QString* why) override;
    WavesCfgWriteCache& WriteCache() { return writeCache; }

    // The steps that reconcile a read configuration with the database, in
    // this order; each returns 0 and sets changed when it altered the tree
    // (-1 without a database).
    int CheckAgainstSdf(bool* changed);
    int ReplayActions(std::atomic<quint8>* progress, bool* changed);
    int DropMissingWaves(bool* changed);

private:
    friend class WavesCfgWriteCache;

    // The three steps of CheckAgainstSdf: rows whose signal was renamed go,
    // signals without a row get one, actions whose signals have no row go.
    class SignalWaves;
    int DropRenamedWaves(const SignalWaves& map, bool* changed);
    int AddMissingWaves(const SignalWaves& map, bool* changed);
    int DropInvalidActions(bool* changed);
    class TreeBuilder;
    friend class TreeBuilder;
    // The first wave of each signal among the rows and the waves directly
    // below a row, by signal id: an array while the ids stay near the count
    // of rows (a hash of a million entries costs an allocation for each),
    // else a hash.
    class SignalWaves
    {
    public:
        WaveCfg* value(quint32 signalId) const;
        bool contains(quint32 signalId) const { return value(signalId) != nullptr; }
        void Add(WaveCfg* wave);

    private:
        std::vector<WaveCfg*> dense;
        QHash<quint32, WaveCfg*> sparse;
        size_t count = 0;
    };
    SignalWaves WavesBySignal() const;
    // Takes the objects out of the tree and deletes them.
    void DetachObjects(const QList<CfgObject*>& objects);
    // The display list changed: its index and revision follow.
    void ListChanged();

    CfgTree shared;
    SdfIntf* sdf;
    SdfActionTree actions;
    HiddenWavesCfg hiddenWaves;
    mutable QRecursiveMutex cfgLock;
    quint64 nrOfSamples = 0;
    quint64 nrOfCaptures = 0;
    quint64 samplesPerCapture = 0;
    quint64 triggerPosition = 0;
    bool snapTransition = true;
    bool shortSignalNames = false;
    quint64 firstSample = 0;
    quint64 lastSample = 0;
    QString sdfUnit;
    QString viewerUnit;
    WaveSearchHistory searchHistory;
    QVector<CfgObject*> displayList;
    std::atomic<quint64> displayRevision{0};
    // Made when first asked after a change of the list: the place of each
    // row by its id (ids are drawn from one counter, so an array serves),
    // or, for ids far beyond the rows' count, pairs sorted by id.
    mutable std::vector<int> displayIndex;
    mutable std::vector<std::pair<quint32, int>> displayIndexSorted;
    mutable bool displayIndexValid = false;
    QVector<CfgObject*> visibleObjects;
    QMutex fileLock;
    std::atomic<bool> writesHeld{false};
    WavesCfgWriteCache writeCache;
};
