// Writes the wave configuration file. Every change hands the cache a
// snapshot (a plain record of each row and hidden wave, a copy of the
// actions, and the global values); the snapshot is written 5 s after the
// last change, at once when asked to wait, or when the configuration is
// read, flushed or destroyed. Writing works on the snapshot, so the
// configuration is held only while the snapshot is taken; it streams the
// file (no document of the whole file in memory), and the timed write runs
// on a thread of its own, so that the file of a list of a million rows
// never stops the window. A local file is replaced whole or not at all; a
// file on the unit is written through the unit's file operations.
//
// A change of the global values alone (the visible range, which every zoom
// and scroll stores) takes no copy of the rows: it reuses those of the
// snapshot still waiting, or the rows' part of the file last written while
// the display list has not changed since.
//
// The timer lives in the thread that made the cache (the GUI thread);
// stores and flushes may come from other threads and reach the timer
// through queued requests. Lock order: the configuration's file lock, then
// the cache's write lock (held while a file is written), then the cache's
// mutex, then the configuration's tree lock.
#pragma once

#include "CfgObject.h"

#include "sdf/CfgFileReader.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class QThread;
class SdfActionTree;
class WavesCfg;
class ZarFile;

class WavesCfgWriteCache : public QObject
{
    Q_OBJECT
public:
    static constexpr int WriteDelayMs = 5000;

    explicit WavesCfgWriteCache(QObject* parent = nullptr);
    // Writes a snapshot whose timer is running, after a timed write that
    // still runs.
    ~WavesCfgWriteCache() override;

    // Takes a snapshot of the configuration; writes it at once with wait,
    // else (re)starts the timer.
    void Store(WavesCfg* root, bool wait);
    // The same when only the global values changed since the last store.
    // Without rows at hand (nothing written yet since the open), the rows
    // are copied only once the timer runs out: through the deferred-rows
    // request when one is set (the owner copies them where the list is
    // edited, with WriteSoon), else there; a flush copies them itself.
    void StoreGlobals(WavesCfg* root);
    // Called (in the timer's thread) when the rows of a pending snapshot are
    // still to be copied.
    void SetDeferredRowsRequest(std::function<void()> request);
    // Copies the rows a pending snapshot still lacks and has the snapshot
    // written on a thread of its own; nothing when none lacks them. Where
    // the list is edited (the tree is read).
    void WriteSoon();
    // Writes a pending snapshot at once, once a timed write that runs has
    // ended.
    void Flush();
    // Drops the snapshot, and the rows kept from the last write.
    void Reset();
    // The file's bytes for the configuration as it stands now, without
    // writing them (a cache of one's own, not the configuration's).
    QByteArray DocumentOf(WavesCfg* root);

    bool Pending() const;
    // How many snapshots were written since the cache was made.
    int WriteCount() const;
    // The delay after the last store; WriteDelayMs unless changed.
    void SetDelay(int ms);
    bool TimerActive() const { return timer.isActive(); }
    int RemainingTime() const { return timer.remainingTime(); }

Q_SIGNALS:
    void RequestStartTimer();
    void RequestStopTimer();
    void RequestWriteLater();

public Q_SLOTS:
    // Writes what is pending, on the calling thread.
    void WriteThread();
    void StartTimer();
    void StopTimer();

private:
    // What one write puts in the file.
    struct Snapshot
    {
        std::unique_ptr<ZarFile> file;
        std::unique_ptr<SdfActionTree> actions;
        std::vector<CfgRecord> objects;
        std::vector<CfgRecord> hiddenWaves;
        std::unique_ptr<CfgRecordDefaults> defaults;
        quint64 nrOfSamples = 0;
        bool shortSignalNames = false;
        quint64 firstSample = 0;
        quint64 lastSample = 0;
        QString viewerUnit;
        // Without rows of its own: keptRows goes in after the global values.
        bool rowsKept = false;
        QByteArray keptRows;
        // Which copy of the rows it holds (the count of copies taken).
        quint64 rowsCopy = 0;
        quint64 displayRevision = 0;
        // Its rows are still to be copied from this configuration.
        WavesCfg* deferredRoot = nullptr;
    };

    // The timer ran out: the write goes to a thread of its own.
    void WriteLater();
    void TakeSnapshot(WavesCfg* root);
    // The rows of a pending snapshot that lacks them; false when none does.
    // Under the mutex.
    bool TakeDeferredRows();
    // Records of the configuration's rows and hidden waves, a copy of its
    // actions, and its global values.
    void CopyTree(WavesCfg* root, Snapshot& into);
    static void CopyGlobals(WavesCfg* root, Snapshot& into);
    // The file's bytes; rows gets what follows the global values.
    static QByteArray Document(const Snapshot& snapshot, QByteArray* rows);
    // The waves the snapshot writes, as the check of the file sees them.
    static CfgWaveIndex WavesIndexOf(const Snapshot& snapshot);
    static bool WriteBytes(ZarFile* file, const QByteArray& bytes);

    mutable QRecursiveMutex mutex;
    // Held while a snapshot is written: writes follow one another in the
    // order their snapshots were taken.
    QMutex writeLock;
    std::unique_ptr<Snapshot> pending;
    // The rows' part of the last file written, from the copy of the rows
    // of that number, taken from that display list.
    QByteArray keptRows;
    quint64 keptCopy = 0;
    quint64 keptRevision = 0;
    bool hasKeptRows = false;
    quint64 copies = 0;
    int writes = 0;
    // The timed writes still running.
    QVector<QThread*> writers;
    std::function<void()> deferredRowsRequest;
    QTimer timer;
};
