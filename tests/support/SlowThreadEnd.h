// A worker thread whose wind-down is slow, as on a busy machine: the thread
// is held inside its end (in QThread::finished, on the thread itself, after
// its run and event loop are over) until the test lets it go. Also collects
// Qt's messages meanwhile, so that a test sees a thread destroyed while it
// still runs.
#pragma once

#include <QMutex>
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
        {
            QMutexLocker lock(&Mutex());
            Messages().clear();
        }
        previous = qInstallMessageHandler(Collect);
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
    ~SlowThreadEnd()
    {
        Release();
        qInstallMessageHandler(previous);
    }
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
    static QStringList Collected()
    {
        QMutexLocker lock(&Mutex());
        return Messages();
    }

private:
    static QMutex& Mutex()
    {
        static QMutex mutex;
        return mutex;
    }
    static QStringList& Messages()
    {
        static QStringList messages;
        return messages;
    }
    static void Collect(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtDebugMsg || type == QtInfoMsg)
            return;
        QMutexLocker lock(&Mutex());
        Messages() << text;
    }

    QPointer<QThread> thread;
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>(0);
    std::shared_ptr<QSemaphore> reached = std::make_shared<QSemaphore>(0);
    bool released = false;
    QtMessageHandler previous = nullptr;
};

}  // namespace ZarTest
