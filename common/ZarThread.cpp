#include "ZarThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimerEvent>

#include <atomic>

namespace {

// Deletes a thread that was left to end by itself, and its worker when the
// thread did not, once nothing of the thread runs any more. Lives on the
// thread that gave the thread up, and looks there now and then.
class ThreadReaper : public QObject
{
public:
    static constexpr int LookMs = 50;

    ThreadReaper(QThread* thread, QObject* worker, std::shared_ptr<std::atomic<bool>> workerTaken)
        : thread(thread), worker(worker), workerTaken(std::move(workerTaken))
    {
    }

    // Looks from the application's event loop: the thread that gave the
    // thread up may run none (a pool thread), and its timers would never
    // fire.
    void Start()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || app->thread() == QThread::currentThread()) {
            startTimer(LookMs);
            return;
        }
        moveToThread(app->thread());
        QMetaObject::invokeMethod(this, [this] { startTimer(LookMs); }, Qt::QueuedConnection);
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        // True only once the thread has run its last step.
        if (!thread || !thread->wait(0))
            return;
        if (!workerTaken->exchange(true))
            delete worker;
        delete thread;
        thread = nullptr;
        killTimer(event->timerId());
        deleteLater();
    }

private:
    QThread* thread;
    QObject* worker;
    std::shared_ptr<std::atomic<bool>> workerTaken;
};

}  // namespace

bool ZarEndThread(QThread* thread, QObject* worker, int waitMs)
{
    if (!thread) {
        delete worker;
        return true;
    }
    // The worker goes on its own thread as the thread ends, with whatever it
    // made there. A thread that reported its end before this could see it
    // leaves the worker to whoever deletes the thread.
    auto workerTaken = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(
        thread, &QThread::finished, thread,
        [workerTaken, worker] {
            if (!workerTaken->exchange(true))
                delete worker;
        },
        Qt::DirectConnection);
    thread->quit();
    if (thread->wait(unsigned(qMax(0, waitMs)))) {
        if (!workerTaken->exchange(true))
            delete worker;
        delete thread;
        return true;
    }
    // A parent would delete a running thread with itself.
    thread->setParent(nullptr);
    (new ThreadReaper(thread, worker, workerTaken))->Start();
    return false;
}

void ZarReleaseOnAppThread(std::vector<std::shared_ptr<void>> held)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (held.empty() || !app || app->thread() == QThread::currentThread())
        return;
    // The only copy goes with the call's functor, on the application's
    // thread (or with the application, should its loop not come round):
    // one kept here could be the last, should the call be over before this
    // returns.
    auto records = std::make_shared<std::vector<std::shared_ptr<void>>>(std::move(held));
    QMetaObject::invokeMethod(app, [records = std::move(records)] {}, Qt::QueuedConnection);
}

void ZarOwnerLink::Cut()
{
    QMutexLocker lock(&mutex);
    cut = true;
}

bool ZarOwnerLink::IsCut()
{
    QMutexLocker lock(&mutex);
    return cut;
}
