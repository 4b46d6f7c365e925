#include "ConnectionContextMenus.h"

#include "unitclient/DcCfg.h"
#include "unitclient/DcCmd.h"
#include "unitclient/DcCmdEmit.h"

namespace {

QAction* AddNumbered(QMenu* menu, const QString& text, int number, bool enabled)
{
    QAction* action = menu->addAction(text);
    action->setData(number);
    action->setEnabled(enabled);
    return action;
}

QAction* FindNumbered(const QMenu* menu, int number)
{
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->data().toInt() == number)
            return action;
    return nullptr;
}

}  // namespace

DruneConnectionContextMenu::DruneConnectionContextMenu(DcCfgLink* link, bool upAndRunning, QWidget* parent)
    : QMenu(parent), link(link), upAndRunning(upAndRunning)
{
    const bool reachable = link && link->nic && link->nic->online && link->nic->accessible;
    const bool userConnected = link && link->userConnected;
    AddNumbered(this, QStringLiteral("Connect to Drune"), ConnectDrune, upAndRunning && reachable && !userConnected);
    AddNumbered(this, QStringLiteral("Disconnect from Drune"), DisconnectDrune, userConnected);
    addSeparator();
    AddNumbered(this, QStringLiteral("Remove Drune connection"), RemoveDrune, link && !userConnected);
    connect(this, &QMenu::triggered, this, &DruneConnectionContextMenu::TriggeredSlot);
}

DruneConnectionContextMenu::~DruneConnectionContextMenu() = default;

QAction* DruneConnectionContextMenu::ActionOf(int number) const
{
    return FindNumbered(this, number);
}

void DruneConnectionContextMenu::TriggeredSlot(QAction* action)
{
    if (!action)
        return;
    switch (action->data().toInt()) {
    case ConnectDrune: {
        auto* cmd = new DcCmdDruneConnection(ZarCmd::GuiThread);
        cmd->showConnectionDialog = true;
        cmd->link = link;
        Q_EMIT DcCmdSignal(cmd);
        break;
    }
    case DisconnectDrune: {
        auto* disconnect = new DcCmdDruneConnection(ZarCmd::AnyThread);
        disconnect->disconnectUser = true;
        disconnect->link = link;
        Q_EMIT DcCmdSignal(disconnect);
        auto* refresh = new DcCmdDruneConnection(ZarCmd::GuiThread);
        refresh->updateUi = true;
        refresh->link = link;
        Q_EMIT DcCmdSignal(refresh);
        break;
    }
    case RemoveDrune: {
        auto* cmd = new DcCmdDruneAddRemove(ZarCmd::GuiThread);
        cmd->showRemoveDruneDialog = true;
        cmd->link = link;
        Q_EMIT DcCmdSignal(cmd);
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------

SessionContextMenu::SessionContextMenu(DcCfgLink* link, DcCfgSession* session, QWidget* parent)
    : QMenu(parent), link(link), session(session)
{
    const bool inUse = session && session->state.inUse;
    const bool mine = session && session->state.clientUuid == DcClientName::Uuid();
    AddNumbered(this, QStringLiteral("Connect to Session"), ConnectSession, session && !inUse);
    AddNumbered(this, QStringLiteral("Connect to Session for IBERT / Eye Scan"), ConnectSessionForIbert,
                session && !inUse);
    AddNumbered(this, QStringLiteral("Disconnect from Session"), DisconnectSession, inUse && mine);
    addSeparator();
    AddNumbered(this, QStringLiteral("Close Session"), CloseSession, inUse && !mine);
    connect(this, &QMenu::triggered, this, &SessionContextMenu::TriggeredSlot);
}

SessionContextMenu::~SessionContextMenu() = default;

QAction* SessionContextMenu::ActionOf(int number) const
{
    return FindNumbered(this, number);
}

void SessionContextMenu::TriggeredSlot(QAction* action)
{
    if (!action || !session)
        return;
    auto* cmd = new DcCmdSessionConnection;
    switch (action->data().toInt()) {
    case ConnectSession:
        cmd->connect = true;
        break;
    case ConnectSessionForIbert:
        cmd->connectForIbert = true;
        break;
    // Disconnecting one's own session and closing another client's send the
    // same command; the unit decides whether this user may close it.
    case DisconnectSession:
    case CloseSession:
        cmd->disconnect = true;
        break;
    default:
        delete cmd;
        return;
    }
    cmd->link = link;
    cmd->uuid = session->uuid;
    // The unit client reports its own failures; the menu shows none.
    ZarRes res;
    cmd->result = &res;
    DcCmdEmit emitter;
    connect(&emitter, &DcCmdEmit::DcCmdSignal, this, &SessionContextMenu::DcCmdSignal);
    emitter.Emit(cmd, true, true);

    auto* refresh = new DcCmdDruneConnection(ZarCmd::GuiThread);
    refresh->updateUi = true;
    refresh->link = link;
    Q_EMIT DcCmdSignal(refresh);
}
