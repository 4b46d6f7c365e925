#include "EncoderJobThread.h"

EncoderJobThread::EncoderJobThread(const QString& name)
{
    setObjectName(name);
    start();
}

EncoderJobThread::~EncoderJobThread()
{
    stopping = true;
    gate.release();
    wait();
}

void EncoderJobThread::Start(std::function<void()> next)
{
    job = std::move(next);
    gate.release();  // publishes the job to the thread
}

void EncoderJobThread::run()
{
    for (;;) {
        gate.acquire();
        if (stopping)
            return;
        job();
    }
}
