// A worker thread whose wind-down is slow, as on a busy machine: the thread
// is held inside its end (in QThread::finished, on the thread itself, after
// its run and event loop are over) until the test lets it go. Also collects
// Qt's messages meanwhile, so that a test sees a thread destroyed while it
// still runs.
#pragma once

#include "QtWarnings.h"

#include <QPointer>
#include <QSemaphore>
#include <QStringList>
#include <QThread>

#include <memory>

namespace ZarTest {

class SlowThreadEnd
{
public:
    // Hold the thread's end from now on (connect before the owner ends it).
    explicit SlowThreadEnd(QThread* thread) : thread(thread)
    {
        if (thread) {
            std::shared_ptr<QSemaphore> held = gate;
            std::shared_ptr<QSemaphore> seen = reached;
            QObject::connect(
                thread, &QThread::finished, thread,
                [held, seen] {
                    seen->release();
                    held->acquire();
                },
                Qt::DirectConnection);
        }
    }
    ~SlowThreadEnd() { Release(); }
    SlowThreadEnd(const SlowThreadEnd&) = delete;
    SlowThreadEnd& operator=(const SlowThreadEnd&) = delete;

    // Whether the thread has reached its end and is held there.
    bool Held() const { return reached->available() > 0; }
    void Release()
    {
        if (!released)
            gate->release();
        released = true;
    }
    // The thread object is gone (deleted by whoever ended it).
    bool Gone() const { return thread.isNull(); }
    bool Exists() const { return !thread.isNull(); }
    // Qt's warnings and errors while held, e.g. "QThread: Destroyed while
    // thread is still running".
    static QStringList Collected() { return QtWarnings::Taken(); }

private:
    // Collects from before the thread's end is held.
    QtWarnings warnings;
    QPointer<QThread> thread;
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>(0);
    std::shared_ptr<QSemaphore> reached = std::make_shared<QSemaphore>(0);
    bool released = false;
};

}  // namespace ZarTest
