// The ECO pages wait on the GUI thread for their background tasks while
// serving events: paint, timers and queued signals always, user input only
// when the flags allow it.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QThread>

template <typename T>
T WaitForTask(const QFuture<T>& future, QEventLoop::ProcessEventsFlags flags)
{
    while (!future.isFinished()) {
        QCoreApplication::processEvents(flags);
        QThread::msleep(1);
    }
    return future.result();
}
