// The one object through which the viewers reach a signal database file:
// it owns the decoder of the open file, keeps a single decode cursor, gives
// the signal list and file information, positions on values and value
// changes, decodes sample ranges ahead of painting and finds the trigger of
// every capture. Shared by a viewer's threads, each use bracketed by Lock
// and Unlock.
#pragma once

#include "SdfTypes.h"
#include "common/ZarLog.h"

#include <QObject>
#include <QRecursiveMutex>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

class SdfFile;
class SdfSignal;
class CfgFile;
class SdfBusEditIntf;
class SdfMergedChanges;
class SdfRangeReader;
class SignalValue;
class SignalDataBaseDecoder;

class SdfIntf : public QObject
{
    Q_OBJECT
public:
    explicit SdfIntf(QObject* parent = nullptr);
    ~SdfIntf() override;

    // Takes the file object over. A code of SdfResult (sdf/SdfResult.h):
    // Ok, or the reader's failure. A named file gets its wave configuration
    // handle (WaveConfigFile); a local .cfg file that fails the check
    // against the file's signals (CfgFileReader) is set aside, unless the
    // check is off. A file that does not open leaves the file open before
    // open (the new file object is deleted); with none open, the file
    // object is kept for Reopen.
    int Open(SdfFile* file);
    // Whether Open checks the wave configuration file (on unless turned
    // off): a viewer that checks the file as it reads it turns it off, so
    // that the file is read once.
    void SetWaveConfigCheck(bool check) { checkWaveConfig = check; }
    int Reopen();
    // After a bus edit made a new signal: the open file's new signals are
    // read (a local file: only what the edit appended; else the file is
    // opened again). 0, or the result of opening again.
    int ReadAddedSignals();
    void Close();
    bool IsOpen() const { return decoder != nullptr; }
    // Why the last Open failed before the file was read: a local file that
    // does not open for reading ("Permission denied") or is no regular file
    // ("It is a pipe, not a regular file."); empty otherwise.
    QString OpenFailure() const { return openFailure; }

    void Lock(const bool& holdCache);
    void Unlock();

    QVector<SdfSignal*> Signals() const;
    SdfSignal* SignalById(quint32 id) const;
    bool HasSignals(const QVector<quint32>& ids) const;
    bool FindBus(const QVector<quint32>& memberIds, quint32& busId) const;
    int FoldingLevels(quint32 id) const;

    quint64 NrOfSamples() const;
    quint64 NrOfCaptures() const;
    quint64 SamplesPerCapture() const;
    quint64 TriggerPosition() const;
    QString Unit() const;
    qint64 TimeUnitsPerSecond() const;
    qint64 NextTriggerPosition(qint64 position) const;
    qint64 PreviousTriggerPosition(qint64 position) const;

    void SelectSignal(quint32 id) { cursor.signalId = id; }
    void SetFoldingLevel(quint8 level) { cursor.foldingLevel = level; }
    SignalValue* ValueAt(quint64 timestamp);
    SignalValue* NextTransition();
    SignalValue* PreviousTransition();
    SignalValue* SeekSignal(quint32 id, quint64 timestamp);
    SignalValue* CurrentValue() const;
    // Gives up the position kept for every signal (a value read at a time
    // from a great many signals would otherwise hold a block and a value
    // object of each): the blocks may go from the cache, and every value
    // handed out before is void. The next read of a signal starts with
    // ValueAt.
    void ReleasePositions();
    // The raw value in force at the timestamp of each signal of ids, handed
    // to visit(i, value) in the order of ids: valid during the call only,
    // null when the signal has none or its block does not read; visit
    // returns false to stop. For the values of a great many signals at
    // once: a local file's blocks are read in file order, in runs, without
    // the cache; a file on the unit goes through the cache (Decode), a run
    // of signals an exchange. Every position is given up afterwards.
    void ValuesAt(const QVector<quint32>& ids, quint64 timestamp, const std::function<bool(int, SignalValue*)>& visit);

    // Brings the blocks of the criteria's ranges into the block cache.
    // Criteria left without a block to read are removed and deleted. False
    // when a block could not be read or added; nothing unread is cached.
    bool Decode(QVector<DecodeCriteria*>& criteria);
    // Whether the file lies on the unit: its blocks are read in batches
    // through the cache (Decode) rather than straight from the file.
    bool IsRemote() const;
    // The entries of a signal at a level over first..end for a reader on
    // another thread (SdfRangeReader): it stays valid while this lock is
    // held. Null for an unknown signal or one without blocks.
    std::unique_ptr<SdfRangeReader> RangeReader(quint32 id, quint8 level, quint64 first, quint64 end);
    // The changes of the signals of ids merged in time order, read straight
    // from a local file (sdf/SdfMergedChanges.h), for a walk under this lock;
    // cellBytes: the value bytes the caller takes for each signal (a signal
    // whose values have other widths gives none). Null for a file on the
    // unit.
    std::unique_ptr<SdfMergedChanges> MergedChanges(const QVector<quint32>& ids, const QVector<int>& cellBytes);
    // Whether MergedChanges gives the changes (a local file is open).
    bool CanMergeChanges() const;

    const SdfFile* File() const { return sdfFile; }
    const CfgFile* WaveConfigFile() const { return cfgFile; }
    SignalDataBaseDecoder* Decoder() const { return decoder; }
    const SdfCursor& Cursor() const { return cursor; }

    // The wave configuration file beside an SDF: "run1.sdf" gives "run1.cfg".
    static QString WaveConfigPath(const QString& sdfPath);

    // Bus edits: each adds a new signal to the open file. A local file is
    // appended to in place (the open decoder does not see it: reopen when
    // modified is set); a file on the unit is edited by the unit. They take
    // the access mutex themselves. 0 on success or when the edit exists
    // already (nothing is written, modified stays false); -1 on a local
    // failure (no file open, unknown signals, an id the file uses already,
    // a file that cannot be appended to); for a file on the unit the
    // unit's error code. progress, when given, receives the percentage done
    // while the edit runs (from another thread).

    // A bus of the members, member k driving bit k (a member wider than one
    // bit drives it with the first byte of its value); busId 0 asks for a
    // new id, which is written back.
    int CreateBus(const QVector<quint32>& memberIds, quint32& busId, const QString& name,
                  std::atomic<quint8>* progress = nullptr, bool* modified = nullptr);
    // One single-bit signal per bit, named "bus[i]". memberIds with one id
    // per bit gives their ids (local files); otherwise it receives the new
    // ids in bit order.
    int ExpandBus(quint32 busId, QVector<quint32>& memberIds, std::atomic<quint8>* progress = nullptr,
                  bool* modified = nullptr);
    // The bit-reversed copy; swapping a swapped bus gives its source.
    int SwapBus(quint32 busId, quint32& swappedBusId, std::atomic<quint8>* progress = nullptr,
                bool* modified = nullptr);

    // Ends every bus edit from now on: one running stops at its next value
    // (a local file's append is undone) and gives -1, a later one gives -1
    // at once. For a viewer that closes: the edit a user left running is
    // cut off, and the database stays as it was. Safe from any thread.
    void CancelEdits() { editsCancelled = true; }

    // Whether an edit was made already. Given an id of 0, each writes the
    // id it found back (0 when none) and tells whether it found one; given
    // another id, it tells whether that id is the one found.
    bool BusExists(const QVector<quint32>& memberIds, quint32& busId);
    // Given no ids, receives the bus's members; given some, whether they
    // are its members.
    bool BusExpanded(quint32 busId, QVector<quint32>& memberIds);
    bool SwappedBusExists(quint32 busId, quint32& swappedBusId);

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private:
    int RunEdit(bool* modified, const std::function<bool()>& exists,
                const std::function<int(SdfBusEditIntf&)>& onUnit, const std::function<int()>& local);
    quint32 NewSignalId() const;
    bool IdInUse(quint32 id) const;
    int CreateBusLocal(const QVector<quint32>& memberIds, quint32& busId, const QString& name,
                       std::atomic<quint8>* progress);
    int ExpandBusLocal(quint32 busId, QVector<quint32>& memberIds, std::atomic<quint8>* progress);
    int SwapBusLocal(quint32 busId, quint32& swappedBusId, std::atomic<quint8>* progress);

    SignalDataBaseDecoder* decoder = nullptr;
    QString openFailure;
    QRecursiveMutex mutex;
    SdfFile* sdfFile = nullptr;
    CfgFile* cfgFile = nullptr;
    SdfCursor cursor;
    bool checkWaveConfig = true;
    std::atomic<bool> editsCancelled{false};
};
