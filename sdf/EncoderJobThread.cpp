#include "EncoderJobThread.h"

#include <QMutexLocker>

EncoderJobThread::EncoderJobThread(const QString& name)
{
    setObjectName(name);
    start();
}

EncoderJobThread::~EncoderJobThread()
{
    {
        QMutexLocker lock(&mutex);
        stopping = true;
    }
    gate.release();
    wait();
}

void EncoderJobThread::Start(std::function<void()> job)
{
    {
        QMutexLocker lock(&mutex);
        next = std::move(job);
    }
    gate.release();
}

void EncoderJobThread::run()
{
    for (;;) {
        gate.acquire();
        std::function<void()> job;
        {
            QMutexLocker lock(&mutex);
            if (stopping)
                return;
            job = std::move(next);
        }
        // The job runs from a copy of its own, so that the next one may be
        // handed in while this one is still returning.
        if (job)
            job();
    }
}
