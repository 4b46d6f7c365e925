// The context menus of the unit connections panel: the unit menu (gear of a
// unit row) logs a user in or out or removes the unit's connection; the
// session menu (gear of a session row) connects, disconnects or closes a
// session. Both only build unit commands and emit them on DcCmdSignal; the
// enabled states are taken from the records once, when the menu is made.
#pragma once

#include "common/ZarLog.h"

#include <QMenu>

class DcCfgLink;
class DcCfgSession;
class DcCmd;

class DruneConnectionContextMenu : public QMenu
{
    Q_OBJECT
public:
    // Numbers carried as the actions' data.
    enum ActionNumber { ConnectDrune = 1, DisconnectDrune = 2, RemoveDrune = 3 };

    // upAndRunning: whether the unit reports that it is ready for users.
    DruneConnectionContextMenu(DcCfgLink* link, bool upAndRunning, QWidget* parent = nullptr);
    ~DruneConnectionContextMenu() override;

    // The action with that number, or null.
    QAction* ActionOf(int number) const;

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);

public Q_SLOTS:
    void TriggeredSlot(QAction* action);

private:
    DcCfgLink* link;
    bool upAndRunning;
};

class SessionContextMenu : public QMenu
{
    Q_OBJECT
public:
    enum ActionNumber { ConnectSession = 1, ConnectSessionForIbert = 2, DisconnectSession = 3, CloseSession = 4 };

    SessionContextMenu(DcCfgLink* link, DcCfgSession* session, QWidget* parent = nullptr);
    ~SessionContextMenu() override;

    QAction* ActionOf(int number) const;

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

public Q_SLOTS:
    // Sends the session command and waits for it (at most 5000 ms, serving
    // events), then asks the panel to refresh.
    void TriggeredSlot(QAction* action);

private:
    DcCfgLink* link;
    DcCfgSession* session;
};
