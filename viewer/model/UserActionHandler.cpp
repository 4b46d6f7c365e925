#include "UserActionHandler.h"

#include "UserAction.h"

UserActionHandler::UserActionHandler(QObject* parent) : QObject(parent) {}

UserActionHandler::~UserActionHandler() = default;

void UserActionHandler::Handle(UserAction* action)
{
    for (UserActionHandler* handler : handlers) {
        handler->Handle(action);
        if (action->getHandled())
            return;
    }
}

void UserActionHandler::CancelWork()
{
    for (UserActionHandler* handler : handlers)
        handler->CancelWork();
}

void UserActionHandler::AddHandler(UserActionHandler* handler)
{
    if (handler)
        handlers.append(handler);
}
