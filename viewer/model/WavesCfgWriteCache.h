// Writes the wave configuration file. Every change hands the cache a
// snapshot (clones of the rows, the hidden waves and the actions, and the
// global values); the snapshot is written 5 s after the last change, at
// once when asked to wait, or when the configuration is read, flushed or
// destroyed. Writing works on the snapshot, so the configuration is held
// only while the snapshot is taken. A local file is replaced whole or not
// at all; a file on the unit is written through the unit's file
// operations.
//
// The timer lives in the thread that made the cache (the GUI thread);
// stores and flushes may come from other threads and reach the timer
// through queued requests. Lock order: the configuration's file lock, then
// the cache's mutex, then the configuration's tree lock.
#pragma once

#include <QList>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QTimer>

#include <memory>

class CfgObject;
class QDomDocument;
class QDomElement;
class SdfActionTree;
class WaveCfg;
class WavesCfg;
class ZarFile;

class WavesCfgWriteCache : public QObject
{
    Q_OBJECT
public:
    static constexpr int WriteDelayMs = 5000;

    explicit WavesCfgWriteCache(QObject* parent = nullptr);
    // Writes a snapshot whose timer is running.
    ~WavesCfgWriteCache() override;

    // Takes a snapshot of the configuration; writes it at once with wait,
    // else (re)starts the timer.
    void Store(WavesCfg* root, bool wait);
    // Writes a pending snapshot at once.
    void Flush();
    // Drops the snapshot.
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

public Q_SLOTS:
    void WriteThread();
    void StoreHiddenWaves(QDomDocument* document, QDomElement* element);
    void StartTimer();
    void StopTimer();

private:
    void Snapshot(WavesCfg* root);
    // Clones of the configuration's rows, hidden waves and actions, and its
    // global values.
    void CloneTree(WavesCfg* root);
    QByteArray Document();
    bool WriteBytes(const QByteArray& bytes);

    mutable QRecursiveMutex mutex;
    bool pending = false;
    std::unique_ptr<ZarFile> file;
    std::unique_ptr<SdfActionTree> actions;
    QList<WaveCfg*> hiddenWaves;
    quint64 nrOfSamples = 0;
    bool shortSignalNames = false;
    quint64 firstSample = 0;
    quint64 lastSample = 0;
    QString sdfUnit;
    QString viewerUnit;
    QList<CfgObject*> objects;
    int writes = 0;
    QTimer timer;
};
