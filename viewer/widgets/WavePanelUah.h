// The wave panel's link of the window's action chain, after the window's
// own: every input of the display that reaches the panel is turned into one
// panel operation here, by its source and type.
//
// One action is handled at a time (the handler mutex), so the window can
// wait until the panel is idle (WaitIdle); after Stop every action is
// dropped. A long import frees the mutex while it runs and takes it back
// before the action ends.
//
// The editing actions go to the panel's WaveEditor; the markers' actions
// to the panel's marker bar. The trigger timing test runs on the GUI thread:
// the handler only starts it there and disposes of it once its dialog has
// closed.
//
// The find actions go to the panel's searches (WavePanelSearch), the drag
// actions to its DragAndDrop. Still to come with its part of the display:
// the all-signals browser. Its actions stay unhandled until then, and the
// queue deletes them.
#pragma once

#include "viewer/model/UserActionHandler.h"

#include <QMutex>
#include <QThread>

#include <atomic>

class TriggerTimingTest;
class UserAction;
class UserActionMouse;
class WavePanel;

class WavePanelUah : public UserActionHandler
{
    Q_OBJECT
public:
    explicit WavePanelUah(WavePanel* panel, QObject* parent = nullptr);
    ~WavePanelUah() override;

    void Handle(UserAction* action) override;
    // The database's bus edits end (one running is cut off and undone).
    void CancelWork() override;

    // Returns once no action is being handled; this thread's events (user
    // input excluded) are processed meanwhile. Not from within a handler.
    void WaitIdle();
    // Waits like WaitIdle, then drops every later action.
    void Stop();
    bool Stopped() const { return stopped; }

    // For long work inside a handler: frees the handler mutex when the
    // calling thread holds it (true then), and takes it back, processing
    // events between tries.
    bool ReleaseForLongWork();
    void RetakeAfterLongWork();

Q_SIGNALS:
    // After a load requested by the host or File > Load; none for a load
    // that the close of the viewer cut short.
    void DataBaseLoaded(bool success);

private Q_SLOTS:
    // The running timing test's dialog has closed: the test goes once its
    // Run has returned.
    void TriggerTimingTestDone();

private:
    void StartTriggerTimingTest();

    // The operation for the action; false when the panel has none (yet).
    bool Dispatch(UserAction* action);
    bool DispatchMouse(const UserActionMouse& mouse);
    void LockHandler();

    WavePanel* panel;
    QMutex handlerMutex;
    std::atomic<QThread*> holder{nullptr};
    std::atomic<bool> stopped{false};
    // Set on the action thread, cleared on the GUI thread.
    std::atomic<TriggerTimingTest*> timingTest{nullptr};
};
