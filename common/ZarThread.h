// How a worker thread of the suite ends. Its owner first asks the worker to
// stop (a flag, its calls in flight cancelled), then hands the thread and the
// worker over to ZarEndThread, which asks the thread's event loop to quit and
// waits a bounded time. A thread that has not ended by then is never ended by
// force: a thread ended mid-work may hold a lock or be inside the allocator,
// and takes the whole program with it. The owner goes on instead, and the
// thread deletes its worker and then itself once its run is over.
//
// A worker that may outlive its owner therefore never writes into the owner
// (it keeps its results itself, and the owner copies them while both exist),
// and reaches the owner only through a ZarOwnerLink, which the owner cuts
// before it goes.
#pragma once

#include <QMutex>

#include <memory>
#include <vector>

class QObject;
class QThread;

// Quits the thread's event loop and waits up to waitMs for the thread to end;
// the worker is deleted on its own thread as it ends. Ended in time (or never
// started): the thread is deleted too, and the result is true. Otherwise the
// result is false, and the thread (with the worker, if it did not take it) is
// deleted once it has ended, from the application's event loop (the calling
// thread may have none, a pool thread). Either way the caller no longer owns
// them. The worker (or null) lives on the thread and has no parent; a thread
// that has a parent leaves it.
bool ZarEndThread(QThread* thread, QObject* worker, int waitMs);

// Lets go of what a worker kept alive (records its owner shared with it) on
// the application's thread, where they belong, once its event loop comes
// round; at once when called there or when no application runs.
void ZarReleaseOnAppThread(std::vector<std::shared_ptr<void>> held);

// What a worker that may outlive its owner reaches the owner through: the
// worker touches the owner only inside Use; the owner calls Cut before it
// goes, which waits for a Use in progress (keep them short), after which Use
// does nothing. Shared by both sides (Create).
class ZarOwnerLink
{
public:
    static std::shared_ptr<ZarOwnerLink> Create() { return std::make_shared<ZarOwnerLink>(); }

    // Runs fn while the owner is there; false once it was cut.
    template <typename Fn>
    bool Use(Fn&& fn)
    {
        QMutexLocker lock(&mutex);
        if (cut)
            return false;
        fn();
        return true;
    }
    void Cut();
    bool IsCut();

private:
    QMutex mutex;
    bool cut = false;
};
