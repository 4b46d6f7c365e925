// A thread of the encoder that runs the jobs handed to it one at a time and
// waits on a semaphore between them. The dispatchers of the dispatch stage
// and the threads of the store-and-fold stage are such threads.
#pragma once

#include <QMutex>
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

    // Runs the job on the thread, after the job before it. A job may report
    // its end (by a signal it emits last), and the next job may be started
    // at once.
    void Start(std::function<void()> job);

protected:
    void run() override;

private:
    QSemaphore gate;
    QMutex mutex;  // guards the next job and the stop flag
    std::function<void()> next;
    bool stopping = false;
};
