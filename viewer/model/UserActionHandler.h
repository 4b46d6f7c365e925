// A link of the viewer's chain of action handlers.
#pragma once

#include <QList>
#include <QObject>

class UserAction;

class UserActionHandler : public QObject
{
    Q_OBJECT
public:
    explicit UserActionHandler(QObject* parent = nullptr);
    ~UserActionHandler() override;

    // Offers the action to each registered handler in registration order and
    // stops after the first that leaves it handled. A subclass handles what
    // it knows and passes the rest here.
    virtual void Handle(UserAction* action);
    // The window closes: work an action left running is cut off (what it
    // would have changed stays as it was), and so is work that starts from
    // now on. Passed to each registered handler; called on the GUI thread
    // while an action may be running on the worker.
    virtual void CancelWork();

    // Appends a handler (not owned). Register every handler before the first
    // action arrives: the list is read on the queue's worker without a lock.
    void AddHandler(UserActionHandler* handler);

private:
    QList<UserActionHandler*> handlers;
};
