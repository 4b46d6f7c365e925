#include "HAction.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {
const int actionMetaTypeId = qRegisterMetaType<HAction*>("HAction*");
}

void HAction::SetDone(bool value)
{
    done = value;
    if (finishedFlag)
        *finishedFlag = value;
    if (semaphore)
        semaphore->release();
}

QDataStream& operator<<(QDataStream& out, const HAction& action)
{
    out << qint32(action.type);
    return out;
}

QDataStream& operator>>(QDataStream& in, HAction& action)
{
    qint32 type = 0;
    in >> type;
    action.type = type;
    return in;
}

HActionEmit::HActionEmit(QObject* parent) : QObject(parent)
{
    Q_UNUSED(actionMetaTypeId);
}

void HActionEmit::EmitAction(HAction* action, bool wait)
{
    if (!wait) {
        Q_EMIT Action(action);
        return;
    }
    const QCoreApplication* app = QCoreApplication::instance();
    const bool onGuiThread = app && QThread::currentThread() == app->thread();
    const bool guiAction = action->RunInGuiThread();
    // Each wait has a semaphore of its own. Waits nest on the GUI thread (a
    // queued start-up loading a project while a tab change waits), and the
    // outer wait's poll keeps firing inside the inner one: with one shared
    // semaphore it took the inner action's release, and the inner wait went
    // on for ever under an outer loop that could not return.
    QSemaphore semaphore(0);
    action->SetSemaphore(&semaphore);
    Q_EMIT Action(action);
    if (guiAction && onGuiThread) {
        // The action runs on this very thread: keep serving queued calls (the
        // queue's GUI-side worker among them) while the user cannot act.
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (semaphore.tryAcquire()) {
                loop.quit();
                return;
            }
            // The queue may wait meanwhile for an action it hands this
            // thread; an event it posted after the one that called here
            // began is not always delivered by the nested loop (the window
            // closed from a queued call waited for its save for ever).
            QCoreApplication::sendPostedEvents();
        });
        poll.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    semaphore.acquire();
}
