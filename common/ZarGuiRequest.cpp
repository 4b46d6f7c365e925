#include "ZarGuiRequest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

// Nesting depth of waited work on the GUI thread (the only thread that runs
// such work; atomic only so that a look from elsewhere is defined).
std::atomic<int> waitedWorkDepth{0};

struct GuiRequestState
{
    QSemaphore finished;
    std::atomic<bool> ran{false};
};

// Travels with the queued call. Qt destroys the call after running it, or
// unrun when the context object goes first; either way the waiter is
// released exactly once.
class GuiRequestTicket
{
public:
    explicit GuiRequestTicket(std::shared_ptr<GuiRequestState> state) : state(std::move(state)) {}
    ~GuiRequestTicket() { state->finished.release(); }
    GuiRequestTicket(const GuiRequestTicket&) = delete;
    GuiRequestTicket& operator=(const GuiRequestTicket&) = delete;

private:
    std::shared_ptr<GuiRequestState> state;
};

// Delivers what was queued to this thread and has not run yet. A wait that
// serves its thread's events calls it before each pass of the event loop:
// inside the handler of a queued call, the glib event loop (Qt's default on
// Linux) takes the calls that were queued behind that call before it ran as
// served, and sleeps until something new is queued, so a reply waiting there
// would wait for the end of the wait instead of being served in it.
void SendQueuedCalls()
{
    QCoreApplication::sendPostedEvents();
}

}  // namespace

namespace ZarGuiRequest {

bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

bool InWaitedWork()
{
    return waitedWorkDepth.load() > 0;
}

WaitedWorkScope::WaitedWorkScope()
{
    ++waitedWorkDepth;
}

WaitedWorkScope::~WaitedWorkScope()
{
    --waitedWorkDepth;
}

void ServePending()
{
    SendQueuedCalls();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool ServeEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    // Wakes the wait below now and then, so that the time-out is seen even
    // when no other event comes.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(qBound(1, timeoutMs, 50));
    while (!done()) {
        if (waited.elapsed() >= timeoutMs)
            return false;
        SendQueuedCalls();
        if (done())
            break;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

bool Run(QObject* context, const std::function<void()>& work, Wait wait)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!context)
        context = app;
    if (!context || QThread::currentThread() == context->thread()) {
        work();
        return true;
    }

    auto state = std::make_shared<GuiRequestState>();
    auto ticket = std::make_shared<GuiRequestTicket>(state);
    // The work is copied into the call: the caller's function object stays
    // the caller's, even if the wait below were ever left early.
    QMetaObject::invokeMethod(
        context,
        [work, state, ticket] {
            const WaitedWorkScope waited;
            work();
            state->ran = true;
        },
        Qt::QueuedConnection);
    // From here on only the queued call holds the ticket.
    ticket.reset();

    if (wait == Wait::Block) {
        state->finished.acquire();
    } else {
        while (!state->finished.tryAcquire(1, 1)) {
            SendQueuedCalls();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
    return state->ran;
}

}  // namespace ZarGuiRequest
