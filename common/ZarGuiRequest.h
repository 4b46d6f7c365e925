// Runs a piece of work on the thread of an object that lives in the GUI
// thread, for a caller on any thread, and waits until it has run: the one
// request-and-wait of the suite's GUI workers.
//
// A worker thread that must touch widgets (enable a control, show a dialog,
// read a value a widget holds) hands the work over here instead of
// declaring a request signal, a companion object, a completion flag and a
// polling loop of its own. The work may read and write the caller's locals:
// the caller waits until it has run, and everything the work wrote is
// visible to the caller when Run returns.
//
// Nothing is left behind for the GUI thread to trip over: when the context
// object is deleted before the queued work ran (a window closed while a
// worker was asking it something), the work is dropped and the caller is
// released with false instead of waiting forever.
#pragma once

#include <functional>

class QObject;

namespace ZarGuiRequest {

enum class Wait {
    // The caller sleeps until the work has run. Right for threads that run no
    // event loop of their own (a queue worker inside its loop).
    Block,
    // The caller keeps processing its own thread's events (all kinds) while
    // it waits, so that work queued to it by the GUI thread still runs, also
    // when it waits inside a queued call of its own thread.
    ProcessEvents,
};

// Runs work on context's thread (normally the GUI thread) and returns once
// it has run. On that thread itself the work runs at once. With no
// application object there is no other thread to hand it to, so it runs at
// once on the caller. A null context stands for the application object.
// Returns false, with the work not run, when context is deleted first.
bool Run(QObject* context, const std::function<void()>& work, Wait wait = Wait::Block);

// For a GUI-thread waiter that polls a lock another thread holds: runs the
// requests queued to this thread (user input excluded) once. The queued
// calls are sent directly first: inside a handler of a queued call the
// event loop alone may not pick up calls queued meanwhile, and the holder
// of the lock may be waiting for one of them.
void ServePending();

// For a GUI-thread wait on something that the thread's own events bring (a
// slot sets a flag): serves the thread's events, user input held back, until
// done() is true (true) or timeoutMs have passed (false). It sleeps while no
// event is pending: a loop that only polls for events keeps a core busy and
// holds the event loop's lock against every thread that posts to it. Like
// ServePending it sends the queued calls directly before each wait, so that
// inside a handler of a queued call the calls queued behind it run too.
bool ServeEventsUntil(const std::function<bool()>& done, int timeoutMs);

// Whether the calling thread is the application's (GUI) thread; true when
// there is no application object, so that callers then do their work at once.
bool OnGuiThread();

// Whether the GUI thread is now inside work that another thread waits for:
// work handed over by Run, a dialog of the Vivado link asked for by a
// worker, a message box asked from a worker. Anything that waits for such a
// worker to end (the program's close) must not start in there: the work
// below it, and the worker with it, would only go on once it had returned.
bool InWaitedWork();

// Marks its scope as work another thread waits for (InWaitedWork); for the
// hand-offs that run such work on the GUI thread.
class WaitedWorkScope
{
public:
    WaitedWorkScope();
    ~WaitedWorkScope();
    WaitedWorkScope(const WaitedWorkScope&) = delete;
    WaitedWorkScope& operator=(const WaitedWorkScope&) = delete;
};

}  // namespace ZarGuiRequest
