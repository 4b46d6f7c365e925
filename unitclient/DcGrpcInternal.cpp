#include "DcGrpcInternal.h"

#include "DcCfg.h"
#include "DcErrorCodes.h"
#include "DcUnitMessage.h"

#include <grpc/grpc.h>

namespace DcGrpc {

std::shared_ptr<grpc::Channel> CreateChannel(const QString& target)
{
    grpc::ChannelArguments args;
    args.SetMaxReceiveMessageSize(MaxMessageBytes);
    args.SetMaxSendMessageSize(MaxMessageBytes);
    // A unit that vanishes without closing its connection (power cut,
    // cable pulled) is noticed by the keep-alive, so long calls end.
    args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 60000);
    args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 20000);
    // A unit that has gone away is retried soon when it comes back.
    args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 200);
    args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 2000);
    // The "minimum backoff" is also the time a connection attempt gets to
    // finish its handshake. A busy computer or a slow network can take more
    // than a fraction of a second; an attempt cut short fails every call at
    // once ("timed out before receiving SETTINGS frame"). The calls' own
    // deadlines bound the wait for a unit that does not answer.
    args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, ConnectAttemptMs);
    return grpc::CreateCustomChannel(Std(target), grpc::InsecureChannelCredentials(), args);
}

void ConfigureServer(grpc::ServerBuilder& builder)
{
    builder.SetMaxReceiveMessageSize(MaxMessageBytes);
    builder.SetMaxSendMessageSize(MaxMessageBytes);
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 10000);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PING_STRIKES, 0);
}

QString TargetText(const QString& host, quint32 port)
{
    QHostAddress address;
    if (address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol)
        return QStringLiteral("[%1]:%2").arg(host).arg(port);
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

DcGrpcClient::CallStatus ToCallStatus(const grpc::Status& status)
{
    switch (status.error_code()) {
    case grpc::StatusCode::OK:
        return DcGrpcClient::CallStatus::Ok;
    case grpc::StatusCode::DEADLINE_EXCEEDED:
        return DcGrpcClient::CallStatus::DeadlineExceeded;
    case grpc::StatusCode::UNIMPLEMENTED:
        return DcGrpcClient::CallStatus::Unimplemented;
    case grpc::StatusCode::UNAVAILABLE:
        return DcGrpcClient::CallStatus::Unavailable;
    default:
        return DcGrpcClient::CallStatus::Other;
    }
}

void AddStatusError(ZarRes& res, const grpc::Status& status, const char* call)
{
    QString reason = QStr(status.error_message());
    if (reason.isEmpty())
        reason = QStringLiteral("status %1").arg(int(status.error_code()));
    const QString text = QStringLiteral("%1 (%2: %3)")
                             .arg(ZarRes::ErrorText(DcErr::Communication), QString::fromLatin1(call), reason);
    res.AddError(DcErr::Communication, text);
}

void ToSession(const dmtGrpc::SessionInfo& info, DcCfgSession& session)
{
    session.ClearLogicalUnits();
    session.uuid = info.uuid();
    session.name = QStr(info.name());
    session.notes = QStr(info.notes());
    for (const dmtGrpc::LogicalUnit& lu : info.logicalunit()) {
        auto* unit = new DcCfgLogicalUnit;
        unit->uuid = lu.uuid();
        unit->name = QStr(lu.name());
        unit->notes = QStr(lu.notes());
        for (const dmtGrpc::ConnectorId& id : lu.connectorid())
            unit->connectorIds.append(qMakePair(quint16(id.slot()), quint16(id.connector())));
        unit->projectFilePath = QStr(lu.projectfilepath());
        unit->memory = lu.memory();
        for (quint32 lane : lu.usedlanes())
            unit->usedLanes.append(lane);
        for (const dmtGrpc::CaptureUnitInfo& cu : lu.captureunit())
            unit->captureUnits.append({cu.uuid(), cu.memory(), cu.index()});
        session.AddLogicalUnit(unit);
    }
    session.state.inUse = info.state().inuse();
    session.state.userName = QStr(info.state().username());
    session.state.clientName = QStr(info.state().clientname());
    session.state.clientUuid = QUuid(QStr(info.state().clientuuid()));
    session.allowAllUsers = info.users().allowallusers();
    session.allowedUsers.clear();
    for (const std::string& user : info.users().allowedusers())
        session.allowedUsers.append(QStr(user));
    session.isFunctional = info.isfunctional();
    session.statusMessage = QStr(info.statusmessage());
}

void FromSession(const DcCfgSession& session, dmtGrpc::SessionInfo& info)
{
    info.Clear();
    info.set_uuid(session.uuid);
    info.set_name(Std(session.name));
    info.set_notes(Std(session.notes));
    for (const DcCfgLogicalUnit* unit : session.logicalUnits) {
        dmtGrpc::LogicalUnit* lu = info.add_logicalunit();
        lu->set_uuid(unit->uuid);
        lu->set_name(Std(unit->name));
        lu->set_notes(Std(unit->notes));
        for (const auto& id : unit->connectorIds) {
            dmtGrpc::ConnectorId* c = lu->add_connectorid();
            c->set_slot(id.first);
            c->set_connector(id.second);
        }
        lu->set_projectfilepath(Std(unit->projectFilePath));
        lu->set_memory(unit->memory);
        for (quint32 lane : unit->usedLanes)
            lu->add_usedlanes(lane);
        for (const DcCfgLogicalUnit::CaptureUnit& cu : unit->captureUnits) {
            dmtGrpc::CaptureUnitInfo* c = lu->add_captureunit();
            c->set_uuid(cu.uuid);
            c->set_memory(cu.memory);
            c->set_index(cu.index);
        }
    }
    dmtGrpc::SessionState* state = info.mutable_state();
    state->set_inuse(session.state.inUse);
    state->set_username(Std(session.state.userName));
    state->set_clientname(Std(session.state.clientName));
    if (!session.state.clientUuid.isNull())
        state->set_clientuuid(Std(session.state.clientUuid.toString(QUuid::WithoutBraces)));
    info.mutable_users()->set_allowallusers(session.allowAllUsers);
    for (const QString& user : session.allowedUsers)
        info.mutable_users()->add_allowedusers(Std(user));
    info.set_isfunctional(session.isFunctional);
    info.set_statusmessage(Std(session.statusMessage));
}

void ToUser(const dmtGrpc::UserInfo& info, DcCfgUser& user)
{
    user.fullName = QStr(info.fullname());
    user.userName = QStr(info.username());
    user.online = info.online();
    user.role = info.role();
    user.emailAddress = QStr(info.emailaddress());
}

void FromUser(const DcCfgUser& user, dmtGrpc::UserInfo& info)
{
    info.set_fullname(Std(user.fullName));
    info.set_username(Std(user.userName));
    info.set_online(user.online);
    info.set_role(user.role);
    info.set_emailaddress(Std(user.emailAddress));
}

void ToUnitMessage(const dmtGrpc::UnitMessage& from, DcUnitMessage& to)
{
    to = DcUnitMessage();
    to.closeClient = from.closeclient();
    if (from.started())
        to.kind = DcUnitMessage::Started;
    switch (from.payload_case()) {
    case dmtGrpc::UnitMessage::kLog:
        to.kind = DcUnitMessage::Log;
        to.text = QStr(from.log().text());
        to.messageType = from.log().messagetype();
        break;
    case dmtGrpc::UnitMessage::kIpLinkState:
        to.kind = DcUnitMessage::IpLinkState;
        to.logicalUnitUuid = from.iplinkstate().logicalunituuid();
        to.linkUp = from.iplinkstate().linkup();
        break;
    case dmtGrpc::UnitMessage::kIpInfo: {
        const dmtGrpc::IpInfo& info = from.ipinfo();
        to.kind = DcUnitMessage::IpInfo;
        to.ipInfo.logicalUnitUuid = info.logicalunituuid();
        to.ipInfo.matchingIpUuid = info.matchingipuuid();
        to.ipInfo.ipUuid = QStr(info.ipuuid());
        to.ipInfo.ecoCompatible = info.ecocompatible();
        to.ipInfo.matchingEcoId = info.matchingecoid();
        to.ipInfo.ecoId = quint16(info.ecoid());
        to.ipInfo.projectIpUuid = QStr(info.projectipuuid());
        to.ipInfo.projectEcoId = quint16(info.projectecoid());
        break;
    }
    case dmtGrpc::UnitMessage::kUsbProbeEvent: {
        const dmtGrpc::UsbProbeEvent& event = from.usbprobeevent();
        to.kind = DcUnitMessage::UsbProbeEvent;
        to.usbProbe.attached = event.attached();
        to.usbProbe.detached = event.detached();
        to.usbProbe.name = QStr(event.name());
        to.usbProbe.vendorId = event.vendorid();
        to.usbProbe.productId = event.productid();
        break;
    }
    default:
        break;
    }
}

}  // namespace DcGrpc
