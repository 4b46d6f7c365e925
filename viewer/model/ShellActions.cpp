#include "ShellActions.h"

#include "UserAction.h"

namespace {

UserAction* WindowAction(qint32 type, qint32 threadType = UserActionThread::Gui)
{
    return new UserAction(UserActionSource::Window, type, threadType);
}

UserActionFind* Find(qint32 source, qint32 type, qint32 threadType)
{
    return new UserActionFind(source, type, threadType);
}

}  // namespace

namespace ShellActions {

UserAction* OpenFileDialog()
{
    return WindowAction(UserActionType::OpenFileDialog);
}

UserAction* ReloadFile()
{
    return WindowAction(UserActionType::ReloadFile);
}

UserAction* CloseFile()
{
    return WindowAction(UserActionType::CloseFile);
}

UserAction* CloseFileForHost()
{
    return WindowAction(UserActionType::CloseFile, UserActionThread::Worker);
}

UserAction* ExportWaves()
{
    return WindowAction(UserActionType::ExportWaves);
}

UserAction* EditSettings()
{
    return WindowAction(UserActionType::EditSettings);
}

UserAction* ExportSettings()
{
    return WindowAction(UserActionType::ExportSettings);
}

UserAction* ImportSettings()
{
    return WindowAction(UserActionType::ImportSettings);
}

UserAction* CloseWindow()
{
    return WindowAction(UserActionType::CloseWindow);
}

UserAction* AllSignals()
{
    return WindowAction(UserActionType::AllSignals, UserActionThread::Worker);
}

UserActionLoadFile* LoadFile(const QString& filePath)
{
    auto* action = new UserActionLoadFile(UserActionSource::Window, UserActionType::LoadFile, UserActionThread::Worker);
    action->filePath = filePath;
    return action;
}

UserActionTimeStamps* RunTriggerTimingTest()
{
    auto* action = new UserActionTimeStamps;
    action->run = true;
    return action;
}

UserActionMarker* AddMarker()
{
    return new UserActionMarker(UserActionSource::WaveArea, UserActionType::AddMarker);
}

UserActionMarker* RemoveCurrentMarker()
{
    return new UserActionMarker(UserActionSource::WaveArea, UserActionType::RemoveMarker);
}

UserActionMarker* LockUnlockCurrentMarker()
{
    return new UserActionMarker(UserActionSource::WaveArea, UserActionType::LockUnlockMarker);
}

UserActionZoom* ZoomIn()
{
    return new UserActionZoom(UserActionSource::WaveArea, UserActionType::ZoomIn);
}

UserActionZoom* ZoomOut()
{
    return new UserActionZoom(UserActionSource::WaveArea, UserActionType::ZoomOut);
}

UserActionZoom* ZoomFull()
{
    return new UserActionZoom(UserActionSource::WaveArea, UserActionType::ZoomFull);
}

UserActionZoom* ZoomLast()
{
    return new UserActionZoom(UserActionSource::WaveArea, UserActionType::ZoomLast);
}

UserActionFind* FindAnyTransition(bool forward)
{
    UserActionFind* action = Find(UserActionSource::WaveArea, UserActionType::Find, UserActionThread::Worker);
    action->anyTransition = true;
    action->forward = forward;
    return action;
}

UserActionFind* FindEvent(bool forward, int eventTypeIndex)
{
    UserActionFind* action = Find(UserActionSource::WaveArea, UserActionType::Find, UserActionThread::Worker);
    action->forward = forward;
    switch (eventTypeIndex) {
    case EventAnyTransition:
        action->anyTransition = true;
        break;
    case EventRisingEdge:
        action->risingEdge = true;
        break;
    case EventFallingEdge:
        action->fallingEdge = true;
        break;
    case EventTrigger:
        action->trigger = true;
        break;
    case EventMarker:
        action->marker = true;
        break;
    default:
        break;
    }
    return action;
}

UserActionFind* FindValue()
{
    UserActionFind* action = Find(UserActionSource::WaveArea, UserActionType::Find, UserActionThread::Gui);
    action->openFindValue = true;
    action->forward = true;
    return action;
}

UserActionFind* FindSignal()
{
    UserActionFind* action = Find(UserActionSource::NameColumn, UserActionType::Find, UserActionThread::Gui);
    action->openFindSignal = true;
    action->forward = true;
    return action;
}

UserActionFind* GoToSample()
{
    return Find(UserActionSource::WaveArea, UserActionType::GoToSample, UserActionThread::Gui);
}

UserActionFind* SnapTransition()
{
    UserActionFind* action = Find(UserActionSource::WaveArea, UserActionType::Find, UserActionThread::Worker);
    action->snapToggle = true;
    return action;
}

}  // namespace ShellActions
