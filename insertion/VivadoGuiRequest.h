// Brings GUI work (a modal dialog of the Vivado link) to the GUI
// thread for a caller on another thread, and waits until it has run.
//
// A command to Vivado may run on the insertion run thread while it holds the
// Vivado interface's mutex, and its time-out dialog must still be shown on
// the GUI thread. If the GUI thread is itself waiting for that mutex, it
// never returns to its event loop; such a wait therefore calls ServePending
// between its attempts, so the dialog is served there instead of deadlocking.
#pragma once

#include <functional>

namespace VivadoGuiRequest {

// Runs work on the GUI thread and returns once it has run: at once on the
// GUI thread itself, else queued to it while the caller waits. False (and
// nothing run) when there is no application object whose thread could run it.
bool Run(const std::function<void()>& work);

// Whether the calling thread is the GUI thread (false without an application).
bool OnGuiThread();

// Runs the requests that other threads are waiting for; GUI thread only.
void ServePending();

}  // namespace VivadoGuiRequest
