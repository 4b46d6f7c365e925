// The viewer's feature lock: serialises its long operations (opening a
// database, changing the wave list or reloading, closing) and disables the
// controls that must not be used meanwhile.
//
// One lock covers all features: while any feature is locked, a Lock of any
// feature waits, processing its own thread's events (user input excluded),
// until the holder unlocks. The lock may be released by another thread than
// the one that took it (a close taken on the action worker is released when
// the refresh that follows it ends). Controls change on the GUI thread only.
#pragma once

#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QSemaphore>

enum UiFeatures : qint32 {
    UiFeatureOpenFile = 0,   // a database is being opened or imported
    UiFeatureWaveList = 1,   // the wave list or derived signals change, or a reload runs
    UiFeatureCloseFile = 2,  // the database is being closed
};
Q_DECLARE_METATYPE(UiFeatures)

// What a lock disables: the menu and the toolbar each enable or disable the
// controls they registered for a feature, and ignore the others.
class UiLockTarget
{
public:
    virtual ~UiLockTarget();
    // Called on the GUI thread.
    virtual void ApplyLock(UiFeatures feature, bool locked) = 0;
};

class UiLocker : public QObject
{
    Q_OBJECT
public:
    // Lives in the GUI thread. The targets are not owned and must outlive
    // the locker; they are told of each change in list order.
    explicit UiLocker(const QList<UiLockTarget*>& targets, QObject* parent = nullptr);
    // The lock must be free by then.
    ~UiLocker() override;

    // Takes the lock, waiting while it is held, then disables the feature's
    // controls; returns once they are disabled, also from a worker thread.
    // Not recursive: a second Lock on the same thread waits until an event
    // handler run meanwhile unlocks the first.
    void Lock(UiFeatures feature);
    // Re-enables the feature's controls, then releases the lock.
    void Unlock(UiFeatures feature);
    void SetLock(UiFeatures feature, bool value);

    // Tells every target; GUI thread only.
    void ApplyLock(UiFeatures feature, bool locked);

    static void RegisterMetaTypes();

private:
    QList<UiLockTarget*> targets;
    QSemaphore freeLock{1};
    QMutex releaseMutex;
};

// Holds a feature lock for a scope, for operations that start and end on
// one thread.
class UiLockGuard
{
public:
    UiLockGuard(UiLocker* locker, UiFeatures feature);
    ~UiLockGuard();
    UiLockGuard(const UiLockGuard&) = delete;
    UiLockGuard& operator=(const UiLockGuard&) = delete;

private:
    UiLocker* locker;
    UiFeatures feature;
};
