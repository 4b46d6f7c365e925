#include "UserActionQueue.h"

#include "UserAction.h"
#include "UserActionHandler.h"

#include "common/ZarGuiRequest.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>

UserActionQueue::UserActionQueue(UserActionHandler* root, QObject* parent) : QObject(parent), root(root)
{
    RegisterMetaTypes();
    worker = QThread::create([this] { Serve(); });
    worker->setObjectName(QStringLiteral("UserActionQueueWorker"));
    worker->start(QThread::InheritPriority);
}

UserActionQueue::~UserActionQueue()
{
    closing = true;
    // A window that closes does not work through the inputs queued behind a
    // long action: they go. The store that edits left behind still runs, so
    // that no edit is lost; the last of each source is enough, as each
    // stores the whole tree.
    QList<UserAction*> dropped;
    {
        QMutexLocker lock(&waitingMutex);
        QHash<qint32, UserAction*> lastStores;
        for (UserAction* action : qAsConst(waiting))
            if (action->getType() == UserActionType::StoreWavesAndRefresh)
                lastStores.insert(action->getSource(), action);
        for (auto it = waiting.begin(); it != waiting.end();) {
            if (lastStores.value((*it)->getSource()) == *it) {
                ++it;
                continue;
            }
            dropped.append(*it);
            it = waiting.erase(it);
        }
    }
    qDeleteAll(dropped);
    // And the action running now is cut short: a bus edit of a long capture
    // would otherwise keep the program for minutes after the user left it.
    root->CancelWork();
    // The worker serves what still waits; an action for the GUI thread needs
    // this thread's events to run.
    for (;;) {
        {
            QMutexLocker lock(&waitingMutex);
            if (waiting.isEmpty())
                break;
        }
        ZarGuiRequest::ServePending();
        QThread::msleep(1);
    }
    stopping = true;
    available.release();
    // The last action may still be running, and may still ask this thread
    // for GUI work.
    while (!worker->wait(1))
        ZarGuiRequest::ServePending();
    delete worker;
}

void UserActionQueue::RegisterMetaTypes()
{
    static const int id = qRegisterMetaType<UserAction*>("UserAction*");
    Q_UNUSED(id);
}

void UserActionQueue::Add(UserAction* action)
{
    if (!action)
        return;
    if (closing) {
        delete action;
        return;
    }
    {
        QMutexLocker lock(&waitingMutex);
        // Compared with the last action still waiting: the one being handled
        // has left the list, so an input repeated while it runs is served.
        if (waiting.isEmpty() || action->KeepAfter(*waiting.last())) {
            waiting.append(action);
            available.release();
            return;
        }
    }
    delete action;
}

void UserActionQueue::Serve()
{
    for (;;) {
        available.acquire();
        UserAction* action = nullptr;
        {
            QMutexLocker lock(&waitingMutex);
            if (!waiting.isEmpty())
                action = waiting.takeFirst();
        }
        if (!action) {
            if (stopping)
                return;
            continue;
        }
        if (action->getThreadType() == UserActionThread::Gui) {
            // The worker sleeps meanwhile: it has no events of its own to serve.
            if (!ZarGuiRequest::Run(this, [this, action] { Handle(action); }))
                delete action;
        } else {
            Handle(action);
        }
    }
}

void UserActionQueue::Handle(UserAction* action)
{
    if (!handlingDrag || action->getType() == UserActionType::StoreWavesAndRefresh) {
        handlingDrag = action->getType() == UserActionType::DragAndDrop;
        root->Handle(action);
        handlingDrag = false;
    }
    delete action;
}
