#include "WavePanelUah.h"

#include "UserAction.h"
#include "WavePanel.h"

WavePanelUah::WavePanelUah(WavePanel* panel, QObject* parent) : UserActionHandler(parent), panel(panel) {}

void WavePanelUah::Handle(UserAction* action)
{
    switch (action->getType()) {
    case UserActionType::ResetSettings:
        panel->ResetSettings();
        action->setHandled(true);
        return;
    default:
        UserActionHandler::Handle(action);
    }
}
