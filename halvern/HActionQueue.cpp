#include "HActionQueue.h"

#include "common/ZarThread.h"

#include <QCoreApplication>
#include <QMutexLocker>

HActionQueueWorkerGui::HActionQueueWorkerGui(HActionSink* handler) : handler(handler)
{
    setObjectName(QStringLiteral("HActionQueueWorkerGui"));
}

void HActionQueueWorkerGui::Run(HAction* action, QSemaphore* semaphore)
{
    handler->Handle(action);
    semaphore->release();
}

HActionQueueWorker::HActionQueueWorker(HActionSink* handler)
    : handler(handler), guiWorker(new HActionQueueWorkerGui(handler))
{
    if (QCoreApplication::instance())
        guiWorker->moveToThread(QCoreApplication::instance()->thread());
    connect(this, &HActionQueueWorker::ReqRunInGuiThread, guiWorker, &HActionQueueWorkerGui::Run);
}

HActionQueueWorker::~HActionQueueWorker()
{
    // The GUI-thread helper lives there; this may run on the worker thread as
    // it ends.
    if (guiWorker->thread() == QThread::currentThread())
        delete guiWorker;
    else
        guiWorker->deleteLater();
    // Actions appended after the end action never ran; they are still ours.
    for (HAction* action : qAsConst(actions)) {
        if (action->AutoDelete())
            delete action;
    }
}

void HActionQueueWorker::Append(HAction* action)
{
    QMutexLocker lock(&mutex);
    actions.append(action);
    queued.release();
}

void HActionQueueWorker::Run()
{
    for (;;) {
        queued.acquire();
        HAction* action = nullptr;
        {
            QMutexLocker lock(&mutex);
            action = actions.takeFirst();
        }
        if (action->Type() == HActionType::EndOfQueue) {
            delete action;
            stopping.storeRelease(0);
            return;
        }
        if (action->RunInGuiThread()) {
            QSemaphore ran(0);
            Q_EMIT ReqRunInGuiThread(action, &ran);
            ran.acquire();
        } else {
            handler->Handle(action);
        }
        // No handler took it: a waiting requester resumes all the same (its
        // finished flag tells it so) instead of waiting for ever.
        if (!action->Done() && action->Semaphore())
            action->Semaphore()->release();
        if (action->AutoDelete())
            delete action;
    }
}

void HActionQueueWorker::Stop()
{
    {
        QMutexLocker lock(&mutex);
        stopping.storeRelease(1);
        actions.append(new HAction(HActionType::EndOfQueue));
        queued.release();
    }
    // Actions still queued that need the GUI thread run here before the end
    // action is reached.
    QCoreApplication::processEvents();
    while (stopping.loadAcquire()) {
        QThread::usleep(1);
        QCoreApplication::processEvents();
    }
}

HActionQueue::HActionQueue(HActionSink* handler, QObject* parent) : QObject(parent)
{
    thread = new QThread(this);
    thread->setObjectName(QStringLiteral("HActionQueueThread"));
    worker = new HActionQueueWorker(handler);
    worker->setObjectName(QStringLiteral("HActionQueueWorker"));
    worker->moveToThread(thread);
    connect(this, &HActionQueue::StartWorker, worker, &HActionQueueWorker::Run);
    thread->start(QThread::InheritPriority);
    Q_EMIT StartWorker();
}

HActionQueue::~HActionQueue()
{
    if (!worker)
        return;
    worker->Stop();
    ZarEndThread(thread, worker, StopWaitMs);
    worker = nullptr;
    thread = nullptr;
}

void HActionQueue::Append(HAction* action)
{
    worker->Append(action);
}
