// Writes the wave configuration file. Every change hands the cache a
// snapshot (a plain record of each row and hidden wave, a copy of the
// actions, the global values and where the file goes); the snapshot is
// written 5 s after the last change, but no later than 30 s after the first
// change not yet written (continuous editing still saves now and then, so
// that a crash loses little), at once when asked to wait, or when the
// configuration is read, flushed or destroyed. Writing works on the
// snapshot, so the configuration is held only while the snapshot is taken;
// it streams the file (no document of the whole file in memory), and the
// timed write runs on the cache's writer thread, so that the file of a list
// of a million rows never stops the window. A local file is replaced whole
// or not at all; a file on the unit is written through the unit's file
// operations.
//
// The hand-over: a snapshot holds plain values only (no object of Qt's, no
// pointer into the configuration), and belongs to one side at a time. It
// waits in the cache, under the cache's lock, until a writer (the writer
// thread, or whoever flushes) takes it out under that lock; from then on
// only the writer touches it, makes its own file handle from it, and
// deletes it. A snapshot replaced before it was taken is deleted by the
// thread that replaced it. One write runs at a time, in the order the
// snapshots were taken.
//
// A change of the global values alone (the visible range, which every zoom
// and scroll stores) takes no copy of the rows: it reuses those of the
// snapshot still waiting, or the rows' part of the file last written while
// the display list has not changed since. Without either, the rows are
// copied once the snapshot is due, where the list is edited (the writer
// thread never reads the configuration): through the deferred-rows request
// on the cache's thread, or there when none is set; a flush copies them
// itself.
//
// Lock order: the configuration's file lock, then the cache's lock, then
// the configuration's tree lock. The writer thread takes the cache's lock
// alone.
#pragma once

#include "CfgObject.h"

#include "sdf/CfgFileReader.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class RemoteFileIntf;
class SdfActionNode;
class WavesCfg;
class ZarFile;

// Where a configuration file goes: its name, and for a file in the unit's
// storage the unit's file operations. Plain values, from which whoever
// writes makes a handle of its own.
struct CfgFileTarget
{
    QString fileName;
    RemoteFileIntf* unit = nullptr;  // none: a local file
    bool remote = false;

    bool IsValid() const { return !fileName.isEmpty() && (!remote || unit); }
    // A new, unopened handle on the file; null when there is none.
    std::unique_ptr<ZarFile> Open() const;
};

class WavesCfgWriteCache : public QObject
{
    Q_OBJECT
public:
    static constexpr int WriteDelayMs = 5000;
    // The longest a change waits to be written while changes keep coming;
    // ZAR_TEST_LAYOUT_LONGEST_UNWRITTEN_MS, when set, gives a test a
    // shorter one.
    static constexpr int LongestUnwrittenMs = 30000;

    explicit WavesCfgWriteCache(QObject* parent = nullptr);
    // Writes a snapshot still waiting, after a write that still runs; the
    // writer thread ends.
    ~WavesCfgWriteCache() override;

    // Takes a snapshot of the configuration; writes it at once with wait,
    // else it is due after the delay.
    void Store(WavesCfg* root, bool wait);
    // The same when only the global values changed since the last store.
    // Without rows at hand (nothing written yet since the open), the rows
    // are copied only once the snapshot is due: through the deferred-rows
    // request when one is set (the owner copies them where the list is
    // edited, with WriteSoon), else on the cache's thread; a flush copies
    // them itself.
    void StoreGlobals(WavesCfg* root);
    // Called on the cache's thread when the rows of a due snapshot are
    // still to be copied.
    void SetDeferredRowsRequest(std::function<void()> request);
    // Copies the rows a waiting snapshot still lacks and has the writer
    // thread write it now; nothing when none lacks them. Where the list is
    // edited (the tree is read).
    void WriteSoon();
    // Writes a waiting snapshot at once on the calling thread, once a write
    // that runs has ended.
    void Flush();
    // Drops the snapshot, and the rows kept from the last write.
    void Reset();
    // The file's bytes for the configuration as it stands now, without
    // writing them (a cache of one's own, not the configuration's).
    QByteArray DocumentOf(WavesCfg* root);

    bool Pending() const;
    // How many snapshots were written since the cache was made.
    int WriteCount() const;
    // The delay after the last store; WriteDelayMs unless changed. A
    // snapshot due is due again after the new delay.
    void SetDelay(int ms);
    // Whether a snapshot waits to be written at a time of its own, and the
    // time left until then (-1 when none waits).
    bool TimerActive() const;
    int RemainingTime() const;

Q_SIGNALS:
    // From the writer thread: the rows of a due snapshot are wanted on the
    // cache's thread (RowsWanted).
    void RequestRows();

private:
    using Clock = std::chrono::steady_clock;

    // What one write puts in the file.
    struct Snapshot
    {
        Snapshot();
        ~Snapshot();

        // Invalid once a write of it failed: it then waits for the next
        // store, which replaces it.
        CfgFileTarget target;
        std::unique_ptr<SdfActionNode> actions;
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
        // Its rows are still to be copied (from rowsFrom).
        bool rowsMissing = false;
    };
    using Lock = std::unique_lock<std::mutex>;

    // The writer thread: writes each snapshot once it is due.
    void WriterLoop();
    // On the cache's thread: the rows of a due snapshot are wanted.
    void RowsWanted();
    // Takes the waiting snapshot, writes it with the lock released, and
    // keeps what the write leaves; under the lock, which it holds again
    // when it returns.
    void WriteTaken(Lock& lock);
    // The waiting snapshot is due after the delay, or sooner when changes
    // have gone unwritten for long; the writer thread starts when needed.
    // Under the lock.
    void Arm();
    // Copies the rows the waiting snapshot lacks; false when it lacks none.
    // Under the lock.
    bool TakeDeferredRows();
    // Records of the configuration's rows and hidden waves, a copy of its
    // actions, and its global values.
    static void CopyTree(WavesCfg* root, Snapshot& into);
    static void CopyGlobals(WavesCfg* root, Snapshot& into);
    // The file's bytes; rows gets what follows the global values.
    static QByteArray Document(const Snapshot& snapshot, QByteArray* rows);
    // The waves the snapshot writes, as the check of the file sees them.
    static CfgWaveIndex WavesIndexOf(const Snapshot& snapshot);
    static bool WriteBytes(ZarFile* file, const QByteArray& bytes);

    mutable std::mutex mutex;
    // Signalled on every change of what the writer thread waits for.
    std::condition_variable changed;
    std::unique_ptr<Snapshot> pending;
    // The configuration the waiting snapshot's rows are to be copied from;
    // used where the list is edited only, never by the writer thread.
    WavesCfg* rowsFrom = nullptr;
    // When the waiting snapshot is due (none: it waits for a flush, or for
    // its rows).
    std::optional<Clock::time_point> due;
    // When the first change that no write has taken yet was stored.
    std::optional<Clock::time_point> unwrittenSince;
    // A snapshot is being written (by the writer thread or a flush).
    bool writing = false;
    bool stopping = false;
    // The rows' part of the last file written, from the copy of the rows
    // of that number, taken from that display list.
    QByteArray keptRows;
    quint64 keptCopy = 0;
    quint64 keptRevision = 0;
    bool hasKeptRows = false;
    quint64 copies = 0;
    int writes = 0;
    int delayMs = WriteDelayMs;
    const int longestUnwrittenMs;
    std::function<void()> deferredRowsRequest;
    // Started with the first snapshot that waits for its time.
    std::thread writer;
};
