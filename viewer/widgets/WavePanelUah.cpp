#include "WavePanelUah.h"

#include "TriggerTimingTest.h"
#include "viewer/model/UserAction.h"
#include "WaveEditor.h"
#include "WavePanel.h"
#include "DragAndDrop.h"

#include "common/ZarGuiRequest.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {

constexpr qint32 SourceMask = qint32(0xF0000000);

bool FromViews(qint32 source)
{
    return source == UserActionSource::NameColumn || source == UserActionSource::ValueColumn ||
           source == UserActionSource::WaveArea;
}

}  // namespace

WavePanelUah::WavePanelUah(WavePanel* panel, QObject* parent) : UserActionHandler(parent), panel(panel) {}

WavePanelUah::~WavePanelUah()
{
    // A dialog still open closes; the test goes once its Run has returned
    // (deferred, as Run may still be on the stack in the dialog's loop).
    if (TriggerTimingTest* test = timingTest.exchange(nullptr)) {
        QMetaObject::invokeMethod(test, "Close");
        test->deleteLater();
    }
}

void WavePanelUah::StartTriggerTimingTest()
{
    auto* test = new TriggerTimingTest;
    if (QCoreApplication::instance())
        test->moveToThread(QCoreApplication::instance()->thread());
    connect(test, &TriggerTimingTest::Done, this, &WavePanelUah::TriggerTimingTestDone);
    if (TriggerTimingTest* previous = timingTest.exchange(test))
        previous->deleteLater();
    QMetaObject::invokeMethod(test, "Run", Qt::QueuedConnection);
}

void WavePanelUah::TriggerTimingTestDone()
{
    auto* test = qobject_cast<TriggerTimingTest*>(sender());
    if (!test)
        return;
    test->deleteLater();
    TriggerTimingTest* expected = test;
    timingTest.compare_exchange_strong(expected, nullptr);
}

void WavePanelUah::LockHandler()
{
    // Tried, not waited for: on the GUI thread a handler may be waiting for
    // this thread's events.
    while (!handlerMutex.tryLock(1))
        ZarGuiRequest::ServePending();
    holder = QThread::currentThread();
}

void WavePanelUah::Handle(UserAction* action)
{
    if (stopped) {
        action->setHandled(true);
        return;
    }
    LockHandler();
    if (Dispatch(action))
        action->setHandled(true);
    else
        UserActionHandler::Handle(action);
    holder = nullptr;
    handlerMutex.unlock();
}

void WavePanelUah::CancelWork()
{
    panel->DataBaseState().Sdf().CancelEdits();
}

void WavePanelUah::WaitIdle()
{
    LockHandler();
    holder = nullptr;
    handlerMutex.unlock();
}

void WavePanelUah::Stop()
{
    LockHandler();
    stopped = true;
    holder = nullptr;
    handlerMutex.unlock();
}

bool WavePanelUah::ReleaseForLongWork()
{
    if (holder != QThread::currentThread())
        return false;
    holder = nullptr;
    handlerMutex.unlock();
    return true;
}

void WavePanelUah::RetakeAfterLongWork()
{
    LockHandler();
}

bool WavePanelUah::Dispatch(UserAction* action)
{
    const qint32 source = action->getSource() & SourceMask;
    const qint32 type = action->getType();

    if (source == UserActionSource::Window) {
        switch (type) {
        case UserActionType::OpenFileDialog:
            panel->SelectFileToOpen();
            return true;
        case UserActionType::LoadFile: {
            auto* load = dynamic_cast<UserActionLoadFile*>(action);
            if (!load)
                return false;
            const qint32 result = panel->OpenFile(load->filePath);
            // A load cut short because the viewer closes is no refused file:
            // its host, which may be closing it, hears nothing of it. The
            // one who waits for this very load is still released.
            if (result != WavePanel::OpenCancelled)
                Q_EMIT DataBaseLoaded(result == 0);
            load->ReportLoaded(result == 0);
            return true;
        }
        case UserActionType::CloseFile:
            panel->CloseFile(true);
            return true;
        case UserActionType::ReloadFile:
            panel->Reload(true);
            return true;
        case UserActionType::ResetSettings:
            panel->ResetSettings();
            return true;
        case UserActionType::AllSignals:
            panel->ToggleAllSignals();
            return true;
        case UserActionType::TriggerTimingTest: {
            auto* timeStamps = dynamic_cast<UserActionTimeStamps*>(action);
            if (!timeStamps)
                return false;
            if (timeStamps->run)
                StartTriggerTimingTest();
            return true;
        }
        default:
            return false;
        }
    }
    if (source == UserActionSource::Resize) {
        if (type != UserActionType::Resized)
            return false;
        panel->ApplyVisibleRange(false);
        panel->Refresh(3);
        return true;
    }
    if (source == UserActionSource::Splitter) {
        panel->Refresh(6);
        return true;
    }
    if (!FromViews(source))
        return false;

    switch (type) {
    case UserActionType::ZoomIn:
        panel->ZoomIn();
        return true;
    case UserActionType::ZoomOut:
        panel->ZoomOut();
        return true;
    case UserActionType::ZoomFull:
        panel->ZoomFull();
        return true;
    case UserActionType::ZoomLast:
        panel->ZoomLast();
        return true;
    case UserActionType::ScrollVertical: {
        auto* scroll = dynamic_cast<UserActionScrollVertical*>(action);
        if (!scroll)
            return false;
        panel->SetVerticalOffset(scroll->position, true);
        return true;
    }
    case UserActionType::Mouse: {
        auto* mouse = dynamic_cast<UserActionMouse*>(action);
        return mouse && DispatchMouse(*mouse);
    }
    case UserActionType::Keyboard: {
        auto* key = dynamic_cast<UserActionKeyboard*>(action);
        if (!key)
            return false;
        if (key->pressed)
            panel->KeyPressed(source, key->key);
        else if (key->released)
            panel->KeyReleased(source, key->key);
        return true;
    }
    case UserActionType::VisibleRange: {
        auto* zoom = dynamic_cast<UserActionZoom*>(action);
        if (!zoom)
            return false;
        panel->SetRange(zoom->firstSample, zoom->lastSample, true, zoom->notFromScrollBar);
        return true;
    }
    case UserActionType::StoreWavesAndRefresh:
        // The write cache's timer found rows still to copy.
        if (source == UserActionSource::Window) {
            panel->DataBaseState().Cfg().WriteCache().WriteSoon();
            return true;
        }
        if (source != UserActionSource::NameColumn)
            return false;
        panel->DataBaseState().Cfg().StoreCfgFile(false);
        panel->Refresh(22);
        return true;
    case UserActionType::AddMarker:
        panel->AddMarker(false);
        return true;
    case UserActionType::RemoveMarker:
        panel->RemoveCurrentMarker();
        return true;
    case UserActionType::LockUnlockMarker:
        panel->ToggleMarkerLock();
        return true;
    case UserActionType::MarkerMenu: {
        auto* marker = dynamic_cast<UserActionMarker*>(action);
        if (!marker || source != UserActionSource::WaveArea)
            return false;
        if (marker->addNew)
            panel->AddMarker(marker->fromMarkerMenu);
        else if (marker->remove)
            panel->RemoveCurrentMarker();
        else if (marker->lockUnlock)
            panel->ToggleMarkerLock();
        else if (marker->moved)
            panel->MoveCurrentMarker(marker->position);
        return true;
    }
    case UserActionType::ScrollHorizontal:
        // The name or value labels were scrolled sideways.
        if (source == UserActionSource::NameColumn)
            panel->Refresh(20);
        else if (source == UserActionSource::ValueColumn)
            panel->Refresh(21);
        else
            return false;
        return true;
    case UserActionType::Find:
        return panel->Searches().Dispatch(action);
    case UserActionType::DragAndDrop: {
        auto* drag = dynamic_cast<UserActionDragAndDrop*>(action);
        if (!drag || !panel->Drops())
            return false;
        // Drags run on the GUI thread: the action is of that thread type.
        if (drag->startDrag)
            panel->Drops()->StartDrag(drag->noModifier, drag->controlModifier);
        else if (drag->startExternalDrag)
            panel->Drops()->StartExternalDrag();
        else if (drag->stopExternalDrag)
            panel->Drops()->StopExternalDrag();
        return true;
    }
    default:
        return panel->Editor().Dispatch(action);
    }
}

bool WavePanelUah::DispatchMouse(const UserActionMouse& mouse)
{
    const qint32 source = mouse.getSource() & SourceMask;
    if (mouse.press)
        panel->MousePressed(mouse.button, mouse.position, source);
    else if (mouse.release)
        panel->MouseReleased(mouse.button, mouse.position, source);
    else if (mouse.move)
        panel->MouseMoved(mouse.position, source);
    else if (mouse.wheel)
        panel->WheelTurned(mouse.angleDelta, source);
    return true;
}
