#include "VivadoGuiRequest.h"

#include "common/ZarGuiRequest.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

struct GuiRequest
{
    std::function<void()> work;
    // Set by whichever path runs the request first (the queued call or a
    // mutex wait of the GUI thread).
    std::atomic<bool> claimed{false};
    QSemaphore done;
};

QMutex pendingMutex;
QList<std::shared_ptr<GuiRequest>> pending;

void Serve(const std::shared_ptr<GuiRequest>& request)
{
    if (request->claimed.exchange(true))
        return;
    {
        QMutexLocker lock(&pendingMutex);
        pending.removeOne(request);
    }
    {
        const ZarGuiRequest::WaitedWorkScope waited;
        request->work();
    }
    request->done.release();
}

}  // namespace

namespace VivadoGuiRequest {

bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool Run(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (QThread::currentThread() == app->thread()) {
        work();
        return true;
    }
    auto request = std::make_shared<GuiRequest>();
    request->work = work;
    {
        QMutexLocker lock(&pendingMutex);
        pending.append(request);
    }
    QMetaObject::invokeMethod(app, [request] { Serve(request); }, Qt::QueuedConnection);
    request->done.acquire();
    return true;
}

void ServePending()
{
    for (;;) {
        std::shared_ptr<GuiRequest> request;
        {
            QMutexLocker lock(&pendingMutex);
            if (pending.isEmpty())
                return;
            request = pending.first();
        }
        Serve(request);
    }
}

}  // namespace VivadoGuiRequest
