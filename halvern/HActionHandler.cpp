#include "HActionHandler.h"

#include <QMetaObject>

HActionHandler::HActionHandler(HWindowOps* window, HalvernCfg* project, HActionSink* druneHandler,
                               HActionSink* signalHandler, HActionSink* captureHandler)
    : window(window),
      project(project),
      druneHandler(druneHandler),
      signalHandler(signalHandler),
      captureHandler(captureHandler)
{
    connect(&emitter, &HActionEmit::Action, this, &HActionHandler::Action);
}

void HActionHandler::Handle(HAction* action)
{
    HandleOwn(action);
    // Each test made afresh: a handler may have finished the action.
    if (!action->Done() && druneHandler)
        druneHandler->Handle(action);
    if (!action->Done() && signalHandler)
        signalHandler->Handle(action);
    if (!action->Done() && captureHandler)
        captureHandler->Handle(action);
}

void HActionHandler::HandleOwn(HAction* action)
{
    // The project, tab, unit-removal, IP-removal and widget actions are
    // served by the project and unit handlers that the window brings; until
    // then they pass down the chain undone.
    switch (action->Type()) {
    case HActionType::ShowSelectedSignalsDialog:
        if (window)
            window->ShowSelectedSignalsDialog();
        action->SetDone(true);
        break;
    case HActionType::RefreshSignalViews:
        if (window)
            window->UpdateSignalViews(false);
        action->SetDone(true);
        break;
    case HActionType::DisableFirstTab:
    case HActionType::EnableFirstTab:
        if (window)
            window->SetTabEnabled(0, action->Type() == HActionType::EnableFirstTab);
        action->SetDone(true);
        break;
    case HActionType::CloseApplication:
        if (window) {
            // A zero-delay call on the window's thread: the handler may run
            // on the queue's thread, and the emitter resumes before the
            // window closes.
            HWindowOps* target = window;
            QMetaObject::invokeMethod(
                window->ContextObject(), [target] { target->CloseFromAction(); }, Qt::QueuedConnection);
        }
        action->SetDone(true);
        break;
    default:
        break;
    }
}
