// Ends a worker thread of the fusion engine the one way they all end.
#pragma once

#include "common/ZarThread.h"

class QObject;
class QThread;

namespace MgThread {

// The threads of the engine have been told to stop before and end at once;
// on a loaded machine that can still take more than a second, so the wait
// is long.
constexpr int StopWaitMs = 30000;

// Hands the thread and its worker to ZarEndThread: a thread that has not
// ended after the wait is left to end by itself, never ended by force.
inline void End(QThread* thread, QObject* worker)
{
    ZarEndThread(thread, worker, StopWaitMs);
}

}  // namespace MgThread
