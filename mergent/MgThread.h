// Ends a worker thread of the fusion engine the one way they all end.
#pragma once

#include <QThread>

namespace MgThread {

// Quits the thread's event loop and waits for it. The threads of the
// engine have been told to stop before and end at once; on a loaded
// machine that can still take more than a second, and terminating a thread
// that is about to end would leave its locks and files in any state, so
// only one that has not ended after half a minute is terminated.
inline void End(QThread& thread)
{
    thread.quit();
    if (!thread.wait(30000)) {
        thread.terminate();
        thread.wait(1000);
    }
}

}  // namespace MgThread
