#include "SyrinthUah.h"

#include "UserAction.h"

SyrinthOperations::~SyrinthOperations() = default;

SyrinthUah::SyrinthUah(SyrinthOperations* window, QObject* parent) : UserActionHandler(parent), window(window) {}

void SyrinthUah::Handle(UserAction* action)
{
    switch (action->getType()) {
    case UserActionType::ExportWaves:
        window->ExportWaves();
        action->setHandled(true);
        return;
    case UserActionType::EditSettings:
        window->EditSettings();
        action->setHandled(true);
        return;
    case UserActionType::ExportSettings:
        window->ExportSettings();
        action->setHandled(true);
        return;
    case UserActionType::ImportSettings:
        window->ImportSettings();
        action->setHandled(true);
        return;
    case UserActionType::CloseWindow:
        action->setHandled(true);
        window->CloseWindow();
        return;
    default:
        UserActionHandler::Handle(action);
    }
}
