// Ends a worker thread of the fusion engine the one way they all end.
#pragma once

#include <QThread>

namespace MgThread {

// Quits the thread's event loop and waits up to a second for it; a thread
// that does not end is terminated (another second at most), so that closing
// an input or an output never hangs the generation.
inline void End(QThread& thread)
{
    thread.quit();
    if (!thread.wait(1000)) {
        thread.terminate();
        thread.wait(1000);
    }
}

}  // namespace MgThread
