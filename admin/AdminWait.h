// How the unit file pages wait on the GUI thread: the work runs as a task in
// the global thread pool while this thread keeps serving its events (user
// input excluded, so nothing new starts meanwhile), so the window repaints
// and the queued commands the task sends reach the unit client.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace AdminWait {

// Runs work in the global pool and returns its value once it has finished.
template <typename Work>
auto RunSpinning(Work work) -> decltype(work())
{
    auto future = QtConcurrent::run(work);
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::usleep(1);
    }
    return future.result();
}

// Serves all events (user input included, so a Cancel button works) until
// the predicate holds.
template <typename Done>
void SpinUntil(Done done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::usleep(1);
    }
}

}  // namespace AdminWait
