// A thread of the encoder that runs the jobs handed to it one at a time and
// waits on a semaphore between them. The dispatchers of the dispatch stage
// and the threads of the store-and-fold stage are such threads.
#pragma once

#include <QSemaphore>
#include <QThread>

#include <functional>

class EncoderJobThread : public QThread
{
public:
    // Starts the thread, named for debuggers and profilers.
    explicit EncoderJobThread(const QString& name);
    // Stops the thread after the job it runs, if any.
    ~EncoderJobThread() override;

    // Runs the job on the thread. The previous job must have ended (its end
    // is the caller's to learn, for example by a signal the job emits).
    void Start(std::function<void()> job);

protected:
    void run() override;

private:
    QSemaphore gate;
    std::function<void()> job;
    bool stopping = false;
};
