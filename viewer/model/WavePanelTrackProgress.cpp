#include "WavePanelTrackProgress.h"

#include <QThread>

WavePanelTrackProgress::WavePanelTrackProgress(QObject* parent) : QObject(parent) {}

WavePanelTrackProgress::~WavePanelTrackProgress()
{
    Stop();
}

void WavePanelTrackProgress::Start(const std::atomic<quint8>* progress)
{
    Stop();
    {
        QMutexLocker lock(&mutex);
        stop = false;
    }
    thread.reset(QThread::create([this, progress] { Run(progress); }));
    thread->setObjectName(QStringLiteral("TrackProgressWorker"));
    thread->start(QThread::InheritPriority);
}

void WavePanelTrackProgress::Stop()
{
    if (!thread)
        return;
    {
        QMutexLocker lock(&mutex);
        stop = true;
        wakeUp.wakeAll();
    }
    thread->wait();
    thread.reset();
}

void WavePanelTrackProgress::Run(const std::atomic<quint8>* progress)
{
    QMutexLocker lock(&mutex);
    while (!stop) {
        wakeUp.wait(&mutex, IntervalMs);
        if (stop)
            break;
        lock.unlock();
        Q_EMIT UpdateProgress(qint8(progress->load()));
        lock.relock();
    }
    // The report at the stop, also for work that ended before this thread
    // first got here.
    lock.unlock();
    Q_EMIT UpdateProgress(qint8(progress->load()));
}
