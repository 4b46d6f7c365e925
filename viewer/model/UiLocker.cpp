#include "UiLocker.h"

#include "common/ZarGuiRequest.h"

#include <QCoreApplication>

UiLockTarget::~UiLockTarget() = default;

UiLocker::UiLocker(const QList<UiLockTarget*>& targets, QObject* parent) : QObject(parent), targets(targets)
{
    RegisterMetaTypes();
}

UiLocker::~UiLocker() = default;

void UiLocker::RegisterMetaTypes()
{
    static const int id = qRegisterMetaType<UiFeatures>("UiFeatures");
    Q_UNUSED(id);
}

void UiLocker::Lock(UiFeatures feature)
{
    // The holder may need this thread's events to finish (an unlock that
    // comes as a queued signal, a GUI request of a worker that holds it).
    while (!freeLock.tryAcquire(1, 1))
        ZarGuiRequest::ServePending();
    ZarGuiRequest::Run(this, [this, feature] { ApplyLock(feature, true); },
                       ZarGuiRequest::Wait::ProcessEvents);
}

void UiLocker::Unlock(UiFeatures feature)
{
    ZarGuiRequest::Run(this, [this, feature] { ApplyLock(feature, false); },
                       ZarGuiRequest::Wait::ProcessEvents);
    // One release per Lock: an Unlock without a Lock must not open the lock
    // for two holders at once.
    QMutexLocker lock(&releaseMutex);
    if (freeLock.available() == 0)
        freeLock.release();
}

void UiLocker::SetLock(UiFeatures feature, bool value)
{
    if (value)
        Lock(feature);
    else
        Unlock(feature);
}

void UiLocker::ApplyLock(UiFeatures feature, bool locked)
{
    for (UiLockTarget* target : targets)
        target->ApplyLock(feature, locked);
}

UiLockGuard::UiLockGuard(UiLocker* locker, UiFeatures feature) : locker(locker), feature(feature)
{
    locker->Lock(feature);
}

UiLockGuard::~UiLockGuard()
{
    locker->Unlock(feature);
}
