// The API's named unit and IP requests (73-88) and the probe server's
// shut-down: the parts of the unit action handler that address units and
// IPs by name or reach the probe server.

#include "HDruneActionHandler.h"

#include "HDruneActions.h"
#include "HDruneListWidget.h"
#include "HDruneWidget.h"
#include "HIpWidget.h"

#include "halvern/HCaptureActions.h"
#include "halvern/HProjectActions.h"
#include "halvern/HalvernCfg.h"

#include "DmtGrpc.grpc.pb.h"

#include <grpcpp/grpcpp.h>

void HDruneActionHandler::AddError(HAction* action, quint32 code, const QString& text)
{
    if (action->Result())
        action->Result()->AddEntry(code, text, 4);
}

QString HDruneActionHandler::NotInAvailable(const QString& name) const
{
    return QStringLiteral("%1 \"%2\" not found in the \"Available %1s\" list.").arg(project->ModeName(), name);
}

QString HDruneActionHandler::NotInSelected(const QString& name) const
{
    return QStringLiteral("%1 \"%2\" not found in the \"Selected %1s\" list.").arg(project->ModeName(), name);
}

void HDruneActionHandler::HandleDruneRequest(HADrune* request)
{
    if (!available || !selected)
        return;
    const QString mode = project->ModeName();
    const qint32 type = request->Type();
    if (type == HADrune::Add) {
        const QString name = request->newName;
        if (request->column == HDruneListId::Available) {
            if (available->Contains(name))
                AddError(request, ErrDruneExists,
                         QStringLiteral("%1 \"%2\" already exists in the \"Available %1s\" list.").arg(mode, name));
            else
                available->AddDrune(name, request->address ? *request->address : QHostAddress());
        } else if (request->column == HDruneListId::Selected) {
            int position = -1;
            if (available->Contains(name, &position)) {
                auto* select = new HDruneAction(HDruneKind::Select);
                select->SetRunInGuiThread(true);
                select->column = HDruneListId::Available;
                select->second = HDruneListId::Selected;
                select->index = position;
                select->target = -1;
                emitter.EmitAction(select, false);
            } else {
                AddError(request, ErrDruneNotFound,
                         QStringLiteral("%1 \"%2\" has not been added to the \"Selected %1s\" list.").arg(mode, name));
            }
        } else {
            // No such list: left undone, so the requester hears that
            // nobody served it.
            return;
        }
        if (HDruneWidget* card = available->CardByName(name))
            card->RecheckState();
        request->SetDone(true);
        return;
    }
    if (type == HADrune::Remove) {
        HDruneListWidget* list = request->column == HDruneListId::Available  ? available
                                 : request->column == HDruneListId::Selected ? selected
                                                                             : nullptr;
        if (!list)
            return;
        int position = -1;
        if (!list->Contains(request->druneName, &position)) {
            AddError(request, ErrDruneNotFound,
                     list == available ? NotInAvailable(request->druneName) : NotInSelected(request->druneName));
        } else {
            HDrune* drune = list->DruneAt(position);
            if (list == available)
                selected->RemoveDrune(drune);
            list->RemoveDrune(drune);
        }
        request->SetDone(true);
        return;
    }
    // The other unit requests name a unit of the Available list.
    int position = -1;
    if (!available->Contains(request->druneName, &position)) {
        AddError(request, ErrDruneNotFound, NotInAvailable(request->druneName));
        request->SetDone(true);
        return;
    }
    HDrune* drune = available->DruneAt(position);
    HDruneWidget* card = available->CardByDrune(drune);
    switch (type) {
    case HADrune::Rename:
        if (card)
            card->SetName(request->newName);
        break;
    case HADrune::GetAddress:
        if (request->address)
            *request->address = drune->Address();
        break;
    case HADrune::SetAddress:
        if (card && request->address)
            card->SetAddress(*request->address);
        break;
    case HADrune::GetState:
        if (request->text)
            *request->text = drune->StateText();
        break;
    case HADrune::RecheckState:
        if (card)
            card->RecheckState();
        break;
    default:
        break;
    }
    request->SetDone(true);
}

void HDruneActionHandler::HandleIpRequest(HAIp* request)
{
    if (!selected)
        return;
    int position = -1;
    HDruneWidget* card = selected->Contains(request->druneName, &position) ? selected->CardAt(position) : nullptr;
    if (!card) {
        AddError(request, ErrDruneNotFound, NotInSelected(request->druneName));
        request->SetDone(true);
        return;
    }
    HDrune* drune = card->Drune();
    if (request->Type() == HAIp::Add) {
        card->AddIp(request->newIpName, request->projectFile, request->slotNr, request->connectorNr);
        request->SetDone(true);
        return;
    }
    int ipIndex = -1;
    HIp* ip = nullptr;
    const QList<HIp*>& ips = drune->Ips().Items();
    for (int i = 0; i < ips.size() && !ip; ++i) {
        if (ips.at(i)->Name() == request->ipName) {
            ip = ips.at(i);
            ipIndex = i;
        }
    }
    if (!ip) {
        AddError(request, ErrIpNotFound,
                 QStringLiteral("Could not find IP \"%1\" for %2 \"%3\".")
                     .arg(request->ipName, project->ModeName(), request->druneName));
        request->SetDone(true);
        return;
    }
    HIpWidget* ipCard = card->IpCardAt(ipIndex);
    ZarRes res;
    switch (request->Type()) {
    case HAIp::Remove: {
        auto* remove = new HIpAction(HActionType::IpRemove);
        remove->SetRunInGuiThread(true);
        remove->value = ipIndex;
        remove->ip = ip;
        remove->card = card;
        emitter.EmitAction(remove, false);
        auto* sessions = new HCaptureAction;
        sessions->createSessions = true;
        sessions->updateSessionLeds = true;
        sessions->SetRunInGuiThread(true);
        emitter.EmitAction(sessions, false);
        break;
    }
    case HAIp::Rename:
        if (ipCard)
            ipCard->SetName(request->newIpName);
        break;
    case HAIp::GetProjectFile:
        if (request->text)
            *request->text = ip->ProjectFile();
        break;
    case HAIp::SetProjectFile:
        if (ipCard)
            ipCard->SetProjectFile(request->projectFile);
        break;
    case HAIp::GetSlot:
        if (request->text)
            *request->text = QString::number(ip->Slot());
        break;
    case HAIp::SetSlot:
        if (ipCard)
            res = ipCard->SetSlot(request->slotNr);
        break;
    case HAIp::GetConnector:
        if (request->text)
            *request->text = QString::number(ip->Connector());
        break;
    case HAIp::SetConnector:
        if (ipCard)
            res = ipCard->SetConnector(request->connectorNr);
        break;
    default:
        break;
    }
    if (res.HasError() && request->Result())
        request->Result()->AddMessages(res);
    request->SetDone(true);
}

ZarRes HDruneActionHandler::ShutDownProbeServer()
{
    const QList<HDrune*> units = drunes ? drunes->All() : QList<HDrune*>();
    if (units.size() > 1)
        Q_EMIT Log(QStringLiteral("More than one Probe detected! Considering only the first one."), ZarLog::Warning,
                   false);
    if (units.isEmpty())
        return ZarRes();
    // The probe server listens on loopback and takes ShutDown without a
    // login: it is never sent to another address.
    const QHostAddress address = units.first()->Address();
    if (address != QHostAddress(QHostAddress::LocalHost))
        return ZarRes();
    const std::string target = QStringLiteral("%1:%2").arg(address.toString()).arg(unitPort).toStdString();
    auto channel = grpc::CreateChannel(target, grpc::InsecureChannelCredentials());
    auto stub = dmtGrpc::DmtGrpc::NewStub(channel);
    dmtGrpc::ShutDownRequest shutDown;
    shutDown.set_delay(0);
    shutDown.set_force(true);
    dmtGrpc::ShutDownReply reply;
    grpc::ClientContext context;
    // Bounded, unlike the probe server's own client: a server that does not
    // answer must not hold the action queue.
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
    stub->ShutDown(&context, shutDown, &reply);
    return ZarRes();
}
