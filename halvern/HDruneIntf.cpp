#include "HDruneIntf.h"

#include "HAction.h"
#include "HCaptureCfg.h"
#include "HDruneStub.h"
#include "HMergent.h"
#include "HalvernCfg.h"
#include "MediatorClient.h"

#include "common/CallerUuid.h"
#include "common/RegularFile.h"
#include "common/RemoteFileIntf.h"
#include "common/ZarSaveFile.h"
#include "config/CfgDB.h"
#include "unitclient/DcErrorMessages.h"

#include <QFile>
#include <QFileInfo>

#include <grpcpp/grpcpp.h>
#include <grpcpp/support/client_interceptor.h>

using Stub = pythonGrpc::PythonGrpc::Stub;

namespace {

template <typename Req, typename Rep>
using UnaryFn = grpc::Status (Stub::*)(grpc::ClientContext*, const Req&, Rep*);

QString StatusText(const grpc::Status& status)
{
    return QString::fromStdString(status.error_message());
}

// "<prefix> (gRPC message : <status message>)".
void AddFailedCall(ZarRes& res, quint32 code, const QString& prefix, const grpc::Status& status)
{
    res.AddEntry(code, QStringLiteral("%1 (gRPC message : %2)").arg(prefix, StatusText(status)), ZarRes::SevError);
}

void AddRefusal(ZarRes& res, quint32 code, const QString& prefix, const pythonGrpc::Success& success)
{
    res.AddEntry(code,
                 prefix + QLatin1Char(' ') +
                     HDruneIntf::ReplyErrorText(success.errcode(), QString::fromStdString(success.errmsg())),
                 ZarRes::SevError);
}

// One unary call whose reply is a Success: a failed call and a refusal each
// add one entry, "<prefix> (gRPC message : ...)" and "<prefix> ERROR: ...".
template <typename Req>
ZarRes CallChecked(HDruneStub* s, UnaryFn<Req, pythonGrpc::Success> fn, const Req& req, quint32 code,
                   const QString& prefix, quint32 refusedCode = 0)
{
    ZarRes res;
    if (!s || !s->stub)
        return res;
    pythonGrpc::Success reply;
    grpc::ClientContext ctx;
    const HCallCanceller::Scope scope(s->calls, ctx);
    const grpc::Status status = ((*s->stub).*fn)(&ctx, req, &reply);
    if (!status.ok())
        AddFailedCall(res, code, prefix, status);
    else if (!reply.success())
        AddRefusal(res, refusedCode ? refusedCode : code, prefix, reply);
    return res;
}

// One unary call whose reply holds no Success: only a failed call counts.
template <typename Req, typename Rep>
grpc::Status CallPlain(HDruneStub* s, UnaryFn<Req, Rep> fn, const Req& req, Rep* reply)
{
    grpc::ClientContext ctx;
    const HCallCanceller::Scope scope(s->calls, ctx);
    return ((*s->stub).*fn)(&ctx, req, reply);
}

std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Names the instance's start uuid in every call of a channel, the message
// stream's included.
class CallerUuidSender : public grpc::experimental::ClientInterceptorFactoryInterface
{
public:
    explicit CallerUuidSender(std::string uuid) : uuid(std::move(uuid)) {}

    grpc::experimental::Interceptor* CreateClientInterceptor(grpc::experimental::ClientRpcInfo*) override
    {
        return new Adder(uuid);
    }

private:
    class Adder : public grpc::experimental::Interceptor
    {
    public:
        explicit Adder(const std::string& uuid) : uuid(uuid) {}
        void Intercept(grpc::experimental::InterceptorBatchMethods* methods) override
        {
            if (methods->QueryInterceptionHookPoint(
                    grpc::experimental::InterceptionHookPoints::PRE_SEND_INITIAL_METADATA))
                methods->GetSendInitialMetadata()->emplace(CallerUuid::Key, uuid);
            methods->Proceed();
        }

    private:
        const std::string uuid;
    };

    const std::string uuid;
};

void CopyDirItem(const pythonGrpc::DirInfoItem& from, RemoteDirItem& to)
{
    to.attributes = QString::fromStdString(from.attributes());
    to.size = from.size();
    to.dateTime = QString::fromStdString(from.datetime());
    to.name = QString::fromStdString(from.name());
    for (const pythonGrpc::DirInfoItem& child : from.dirinfoitem()) {
        auto* node = new RemoteDirItem;
        to.AddChild(node);
        CopyDirItem(child, *node);
    }
}

}  // namespace

HDruneIntf::HDruneIntf(HalvernCfg* cfg, QObject* parent) : QObject(parent), cfg(cfg), msgClient(cfg, this)
{
    connect(&msgClient, &PythonGrpcMsgClient::Action, this, &HDruneIntf::Action);
}

HDruneIntf::~HDruneIntf()
{
    msgClient.StopThread();
}

void HDruneIntf::CancelCalls()
{
    calls.CancelAll();
}

void HDruneIntf::ResumeCalls()
{
    calls.Resume();
}

bool HDruneIntf::HasChannel() const
{
    return stub && stub->stub;
}

QString HDruneIntf::ModeName() const
{
    return cfg ? cfg->ModeName() : QStringLiteral("Drune");
}

QString HDruneIntf::RefusalMessage(qint32 errCode, const QString& errMsg)
{
    if (!errMsg.trimmed().isEmpty())
        return errMsg;
    // The unit client passes a unit's refusal on by its code alone at
    // times: the user still reads what it means.
    static const QHash<quint32, QString>& unitTexts = RegisterDcErrorMessages();
    const QString known = unitTexts.value(quint32(errCode));
    return known.isEmpty() ? QStringLiteral("The Capture Client gave no reason.") : known;
}

QString HDruneIntf::ReplyErrorText(qint32 errCode, const QString& errMsg)
{
    QString text = QStringLiteral("ERROR: %1").arg(RefusalMessage(errCode, errMsg));
    if (errCode != -1)
        text += QStringLiteral(" (0x%1)").arg(quint32(errCode), 8, 16, QLatin1Char('0'));
    return text;
}

ZarRes HDruneIntf::CreateChannel(const QHostAddress& address, quint32 port, const QString& callerUuid)
{
    ZarRes res;
    QString host = address.toString();
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        host = QStringLiteral("[%1]").arg(host);
    const QString target = QStringLiteral("%1:%2").arg(host).arg(port);
    std::vector<std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface>> interceptors;
    if (!callerUuid.isEmpty())
        interceptors.push_back(std::make_unique<CallerUuidSender>(Utf8(callerUuid)));
    std::shared_ptr<grpc::Channel> channel = grpc::experimental::CreateCustomChannelWithInterceptors(
        Utf8(target), grpc::InsecureChannelCredentials(), grpc::ChannelArguments(), std::move(interceptors));
    if (!channel) {
        res.AddEntry(0x83003001,
                     QStringLiteral("Failed to create gRPC channel for the %1 interface at address %2.")
                         .arg(ModeName(), address.toString()),
                     ZarRes::SevError);
        return res;
    }
    std::shared_ptr<Stub> created(pythonGrpc::PythonGrpc::NewStub(channel));
    if (!created) {
        res.AddEntry(0x83003002,
                     QStringLiteral("Failed to create gRPC stub for the %1 interface at address %2.")
                         .arg(ModeName(), address.toString()),
                     ZarRes::SevError);
        return res;
    }
    if (!stub) {
        stub.reset(new HDruneStub);
        stub->calls = &calls;
    }
    stub->stub = std::move(created);
    return res;
}

ZarRes HDruneIntf::ConnectRemote(const QHostAddress& address, const QString& userName, const QString& password)
{
    ZarRes res;
    MediatorClient mediator(cfg);
    mediator.SetMediatorPort(mediatorPort);
    mediator.SetCanceller(&calls);
    quint32 port = 0;
    res.AddMessages(mediator.RequestRemoteClient(address, port));
    // The mediator starts the instance with this client's uuid, which it
    // then serves alone.
    if (!res.HasError())
        res.AddMessages(CreateChannel(address, port, mediator.ClientUuid()));
    if (!res.HasError())
        res.AddMessages(SetDruneConnection(address, userName, password, true));
    return res;
}

ZarRes HDruneIntf::ConnectMergent(const QHostAddress& address, quint32 port, const QString& callerUuid)
{
    if (mergent)
        return ZarRes();
    mergent.reset(new HMergentGrpc);
    return mergent->Connect(address, port, callerUuid);
}

ZarRes HDruneIntf::StartRemoteMergent(const QHostAddress& address, HCallCanceller* runCalls)
{
    ZarRes res;
    MediatorClient mediator(cfg);
    mediator.SetMediatorPort(mediatorPort);
    mediator.SetCanceller(&calls);
    mediator.SetSecondCanceller(runCalls);
    quint32 port = 0;
    res.AddMessages(mediator.RequestRemoteMergent(address, port));
    // The tool answers to the uuid it was started with: the mediator names
    // it in its reply when it chose one of its own.
    if (!res.HasError())
        res.AddMessages(ConnectMergent(address, port, mediator.StartedUuid()));
    return res;
}

ZarRes HDruneIntf::CloseMergent()
{
    if (mergent) {
        mergent->Close();
        mergent.reset();
    }
    return ZarRes();
}

ZarRes HDruneIntf::EnableMsgStream(bool enable)
{
    if (enable) {
        if (!stub)
            stub.reset(new HDruneStub);
        return msgClient.StartThread(stub.get());
    }
    return msgClient.StopThread();
}

ZarRes HDruneIntf::Close()
{
    ZarRes res;
    if (!HasChannel())
        return res;
    EnableMsgStream(false);
    pythonGrpc::Success reply;
    grpc::ClientContext ctx;
    ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(CloseLimitMs));
    const HCallCanceller::Scope scope(&calls, ctx);
    const grpc::Status status = stub->stub->Close(&ctx, pythonGrpc::Empty(), &reply);
    if (!status.ok())
        AddFailedCall(res, 0x83003004,
                      QStringLiteral("Failed to gracefully close the %1 interface.").arg(ModeName()), status);
    return res;
}

ZarRes HDruneIntf::SetDruneConnection(const QHostAddress& address, const QString& userName,
                                      const QString& password, bool connect)
{
    ZarRes res;
    if (!HasChannel())
        return res;
    pythonGrpc::DruneConnectionRequest req;
    req.set_connect(connect);
    req.set_disconnect(!connect);
    req.set_ipaddress(Utf8(address.toString()));
    req.set_username(Utf8(userName));
    req.set_userpassword(Utf8(password));
    pythonGrpc::Success reply;
    const grpc::Status status = CallPlain(stub.get(), &Stub::DruneConnection, req, &reply);
    const QString prefix = QStringLiteral("Failed to %1 to the %2 interface add address %3.")
                               .arg(connect ? QStringLiteral("connect") : QStringLiteral("disconnect"), ModeName(),
                                    address.toString());
    if (!status.ok()) {
        AddFailedCall(res, 0x83003003, prefix, status);
    } else if (!reply.success()) {
        // The unit client could not log in (a refused login keeps the
        // unit's code, which callers look for).
        const QString message = RefusalMessage(reply.errcode(), QString::fromStdString(reply.errmsg()));
        if (reply.errcode() != 0 && reply.errcode() != -1)
            res.AddEntry(quint32(reply.errcode()), message, ZarRes::SevError);
        res.AddEntry(0x83003003, prefix + QLatin1Char(' ') + message, ZarRes::SevError);
    }
    return res;
}

ZarRes HDruneIntf::ConnectSession(quint32 sessionId)
{
    ZarRes res;
    if (!HasChannel())
        return res;
    pythonGrpc::SessionConnectionRequest req;
    req.set_connect(true);
    req.set_uuid(qint32(sessionId));
    pythonGrpc::Success reply;
    const grpc::Status status = CallPlain(stub.get(), &Stub::SessionConnection, req, &reply);
    const QString prefix = QStringLiteral("Failed to connect to session %1.").arg(sessionId);
    if (!status.ok()) {
        AddFailedCall(res, 0x83003005, prefix, status);
    } else if (!reply.success()) {
        const QString message = RefusalMessage(reply.errcode(), QString::fromStdString(reply.errmsg()));
        if (reply.errcode() != 0)
            res.AddEntry(quint32(reply.errcode()), message, ZarRes::SevError);
        res.AddEntry(0x83003005, prefix + QLatin1Char(' ') + message, ZarRes::SevError);
    }
    return res;
}

ZarRes HDruneIntf::DisconnectSession(quint32 sessionId, bool closeClient)
{
    pythonGrpc::SessionConnectionRequest req;
    req.set_disconnect(true);
    req.set_closeclient(closeClient);
    req.set_uuid(qint32(sessionId));
    return CallChecked(stub.get(), &Stub::SessionConnection, req, 0x83003006,
                       QStringLiteral("Failed to disconnect from session %1.").arg(sessionId));
}

ZarRes HDruneIntf::ConnectIp()
{
    pythonGrpc::IpConnectionRequest req;
    req.set_connect(true);
    return CallChecked(stub.get(), &Stub::IpConnection, req, 0x8300300a, QStringLiteral("Failed to connect to the IP."));
}

ZarRes HDruneIntf::IsIpLinkUp(bool& up)
{
    ZarRes res;
    up = false;
    if (!HasChannel())
        return res;
    pythonGrpc::LinkUp reply;
    const grpc::Status status = CallPlain(stub.get(), &Stub::IpLinkUp, pythonGrpc::Empty(), &reply);
    if (!status.ok())
        AddFailedCall(res, 0x8300300b, QStringLiteral("Failed to read the IP link state."), status);
    else
        up = reply.up();
    return res;
}

ZarRes HDruneIntf::IsIpValid(bool& valid)
{
    ZarRes res;
    valid = false;
    if (!HasChannel())
        return res;
    pythonGrpc::IpValidReply reply;
    const grpc::Status status = CallPlain(stub.get(), &Stub::IpValid, pythonGrpc::Empty(), &reply);
    if (!status.ok())
        AddFailedCall(res, 0x8300300b, QStringLiteral("Failed to read the IP link state."), status);
    else
        valid = reply.valid();
    return res;
}

ZarRes HDruneIntf::OpenProjectFile(const QString& fileName)
{
    pythonGrpc::ProjectFileAction req;
    req.set_open(true);
    req.set_filename(Utf8(fileName));
    ZarRes res = CallChecked(stub.get(), &Stub::ProjectFile, req, 0x83003008,
                             QStringLiteral("Failed to send project file %1.").arg(fileName), 0x83003005);
    if (HasChannel() && !res.HasError())
        projectFile = fileName;
    return res;
}

ZarRes HDruneIntf::SendProjectFile(const QString& localPath, QString& remoteName)
{
    ZarRes res;
    if (!HasChannel())
        return res;
    // Read whole, as the project reader takes it: a device or a pipe in its
    // place is refused, not read without end.
    QByteArray data;
    QString why;
    if (!ZarReadRegularFile(localPath, CfgDB::MaxFileBytes, &data, &why)) {
        res.AddEntry(0x83003007,
                     ZarWithReason(QStringLiteral("Failed to open project file '%1'.").arg(localPath), why),
                     ZarRes::SevError);
        return res;
    }

    grpc::ClientContext ctx;
    const HCallCanceller::Scope scope(&calls, ctx);
    pythonGrpc::ProjectFileSendReply reply;
    std::unique_ptr<grpc::ClientWriter<pythonGrpc::ProjectFileSendRequest>> writer =
        stub->stub->ProjectFileSend(&ctx, &reply);
    pythonGrpc::ProjectFileSendRequest msg;
    msg.set_startoffile(true);
    msg.set_filename(Utf8(QFileInfo(localPath).fileName()));
    bool sent = writer->Write(msg);
    if (sent) {
        msg.set_startoffile(false);
        for (qint64 offset = 0; offset < data.size(); offset += ChunkSize) {
            const qint64 count = qMin<qint64>(ChunkSize, data.size() - offset);
            msg.set_data(data.constData() + offset, std::size_t(count));
            if (!writer->Write(msg))
                break;
        }
        sent = writer->WritesDone();
    }
    if (!sent) {
        // The call is dropped; Finish would only repeat the failure.
        ctx.TryCancel();
        writer->Finish();
        res.AddEntry(0x83003008, QStringLiteral("Failed to send project file '%1'.").arg(localPath),
                     ZarRes::SevError);
        return res;
    }
    writer->Finish();
    remoteName = QString::fromStdString(reply.filename());
    if (!reply.success().success())
        res.AddEntry(0x83003008,
                     QStringLiteral("Failed to send project file '%1'.\n%2")
                         .arg(localPath, ReplyErrorText(reply.success().errcode(),
                                                        QString::fromStdString(reply.success().errmsg()))),
                     ZarRes::SevError);
    return res;
}

ZarRes HDruneIntf::ReadCaptureRange(const QString& cuName, CaptureRangeInfo& range)
{
    range.Clear();
    return GetCaptureRange(cuName, range);
}

ZarRes HDruneIntf::GetCaptureRange(const QString& cuName, CaptureRangeInfo& range)
{
    ZarRes res;
    if (!HasChannel())
        return res;
    pythonGrpc::GetCaptureRangeRequest req;
    req.set_cuname(Utf8(cuName));
    req.mutable_transfertype()->set_type(pythonGrpc::TransferType::Stream);
    req.set_nrofcaptures(1);
    pythonGrpc::GetCaptureRangeReply reply;
    const grpc::Status status = CallPlain(stub.get(), &Stub::GetCaptureRange, req, &reply);
    // Copied whatever the status: a failed call leaves zeros and no list.
    range.Clear();
    range.nrOfCapturesRange = {reply.nrofcapturesrange().min(), reply.nrofcapturesrange().max()};
    range.nrOfCaptures = reply.nrofcaptures();
    range.samplesPerCaptureRange = {reply.samplespercapturerange().min(), reply.samplespercapturerange().max()};
    for (quint64 samples : reply.samplespercapturelist())
        range.samplesPerCaptureList.append(samples);
    range.samplesPerCapture = reply.samplespercapture();
    range.triggerPositionRange = {reply.triggerpositionrange().min(), reply.triggerpositionrange().max()};
    range.triggerPosition = reply.triggerposition();
    const QString prefix = QStringLiteral("Failed to read the capture range for capture unit %1.").arg(cuName);
    if (!status.ok())
        AddFailedCall(res, 0x83003010, prefix, status);
    else if (!reply.success().success())
        AddRefusal(res, 0x83003010, prefix, reply.success());
    return res;
}

ZarRes HDruneIntf::SelectCaptureUnit(const QString& name)
{
    pythonGrpc::Name req;
    req.set_name(Utf8(name));
    return CallChecked(stub.get(), &Stub::SelectCaptureUnit, req, 0x83003015,
                       QStringLiteral("Failed to select capture unit."));
}

ZarRes HDruneIntf::SelectDataGroup(const QString& name)
{
    pythonGrpc::Name req;
    req.set_name(Utf8(name));
    return CallChecked(stub.get(), &Stub::SelectDataGroup, req, 0x83003016,
                       QStringLiteral("Failed to select data group."));
}

ZarRes HDruneIntf::SelectTriggerEquation(quint32 kind, quint32 function)
{
    pythonGrpc::SelectEquationInfo req;
    if (kind == 1)
        req.set_type(pythonGrpc::SelectEquationInfo::Qualification);
    if (function == 1)
        req.set_function(pythonGrpc::SelectEquationInfo::OR);
    return CallChecked(stub.get(), &Stub::SelectEquation, req, 0x83003017,
                       QStringLiteral("Failed to select the trigger equation."));
}

ZarRes HDruneIntf::AddTrigger(const QString& name)
{
    pythonGrpc::Name req;
    req.set_name(Utf8(name));
    return CallChecked(stub.get(), &Stub::AddTrigger, req, 0x83003018,
                       QStringLiteral("Failed to add the trigger to the equation."));
}

ZarRes HDruneIntf::RemoveAllTriggers()
{
    return CallChecked(stub.get(), &Stub::RemoveAllTriggers, pythonGrpc::Empty(), 0x8300301b,
                       QStringLiteral("Failed to remove all triggers."));
}

ZarRes HDruneIntf::SetTriggerOperation(const QString& signalName, quint32 operation, const QString& value1,
                                       const QString& value2)
{
    static const char* const texts[] = {"==", "!=", " >", " <", ">=", "<=", "[...]", "![...]"};
    pythonGrpc::TriggerOperationRequest req;
    req.set_signalname(Utf8(signalName));
    if (operation < 8)
        req.set_operation(texts[operation]);
    req.set_value1(Utf8(value1));
    req.set_value2(Utf8(value2));
    return CallChecked(stub.get(), &Stub::SetTriggerOperation, req, 0x83003019,
                       QStringLiteral("Failed to set the trigger operation."));
}

ZarRes HDruneIntf::SetTriggerRadix(const QString& signalName, quint32 radix1, quint32 radix2)
{
    static const char* const texts[] = {"bin", "dec", "sdec", "hex"};
    pythonGrpc::TriggerRadixRequest req;
    req.set_signalname(Utf8(signalName));
    if (radix1 < 4)
        req.set_radix1(texts[radix1]);
    if (radix2 < 4)
        req.set_radix2(texts[radix2]);
    return CallChecked(stub.get(), &Stub::SetTriggerRadix, req, 0x8300301a,
                       QStringLiteral("Failed to set the trigger radix."));
}

ZarRes HDruneIntf::SetCrossTriggeringType(quint32 type)
{
    pythonGrpc::CrossTriggeringRequest req;
    if (type <= 3)
        req.set_type(pythonGrpc::CrossTriggeringTypes(type));
    return CallChecked(stub.get(), &Stub::SetCrossTriggering, req, 0x8300301c,
                       QStringLiteral("Failed to set the cross-triggering type."));
}

ZarRes HDruneIntf::SetNumberOfCaptures(const QString& /*cuName*/, quint32 count)
{
    ZarRes res;
    if (!HasChannel())
        return res;
    pythonGrpc::Value req;
    req.set_value(qint32(count));
    pythonGrpc::Empty reply;
    const grpc::Status status = CallPlain(stub.get(), &Stub::SetNrOfCaptures, req, &reply);
    if (!status.ok())
        AddFailedCall(res, 0x83003011, QStringLiteral("Failed to set the number of captures."), status);
    return res;
}

ZarRes HDruneIntf::SetSamplesPerCapture(const QString& /*cuName*/, quint64 count)
{
    ZarRes res;
    if (!HasChannel())
        return res;
    pythonGrpc::ValueLong req;
    req.set_value(qint64(count));
    pythonGrpc::SetSamplesPerCaptureReply reply;
    const grpc::Status status = CallPlain(stub.get(), &Stub::SetSamplesPerCapture, req, &reply);
    const QString prefix = QStringLiteral("Failed to set the number of samples per captures.");
    if (!status.ok())
        AddFailedCall(res, 0x83003011, prefix, status);
    else if (!reply.success().success())
        AddRefusal(res, 0x83003011, prefix, reply.success());
    return res;
}

ZarRes HDruneIntf::SetTriggerPosition(const QString& /*cuName*/, quint64 position)
{
    pythonGrpc::ValueLong req;
    req.set_value(qint64(position));
    return CallChecked(stub.get(), &Stub::SetTriggerPosition, req, 0x83003013,
                       QStringLiteral("Failed to set the trigger position."));
}

ZarRes HDruneIntf::SetDisableWaveEncoding(const QString& /*cuName*/, bool disable)
{
    pythonGrpc::Enable req;
    req.set_enable(disable);
    return CallChecked(stub.get(), &Stub::SetDisableWaveEncoding, req, 0x83003014,
                       QStringLiteral("Failed to set enable/disable wave encoding."));
}

ZarRes HDruneIntf::ConfigureCapture(const QString& cuName)
{
    pythonGrpc::CaptureConfigRequest req;
    req.set_cuname(Utf8(cuName));
    return CallChecked(stub.get(), &Stub::CaptureConfig, req, 0x8300301d,
                       QStringLiteral("Failed to configure the capture."));
}

ZarRes HDruneIntf::StartCapture(const QString& cuName, bool forced)
{
    pythonGrpc::CaptureStartRequest req;
    req.set_cuname(Utf8(cuName));
    req.set_forced(forced);
    return CallChecked(stub.get(), &Stub::CaptureStart, req, 0x8300300d, QStringLiteral("Failed to start the capture."));
}

ZarRes HDruneIntf::StartCaptureMulti(const QStringList& cuNames, bool forced)
{
    pythonGrpc::CaptureStartMultiRequest req;
    for (const QString& name : cuNames)
        req.add_cunames(Utf8(name));
    req.set_forced(forced);
    return CallChecked(stub.get(), &Stub::CaptureStartMulti, req, 0x8300300d,
                       QStringLiteral("Failed to start the capture."));
}

ZarRes HDruneIntf::StopCapture(const QString& cuName)
{
    pythonGrpc::Name req;
    req.set_name(Utf8(cuName));
    return CallChecked(stub.get(), &Stub::CaptureStop, req, 0x8300300e, QStringLiteral("Failed to stop the capture."));
}

ZarRes HDruneIntf::GetCaptureState(QString& state, bool* answered)
{
    ZarRes res;
    if (answered)
        *answered = true;
    if (!HasChannel())
        return res;
    state.clear();
    pythonGrpc::CaptureState reply;
    const grpc::Status status = CallPlain(stub.get(), &Stub::GetCaptureState, pythonGrpc::Empty(), &reply);
    const QString prefix = QStringLiteral("Failed to read the capture state for project file %1.").arg(projectFile);
    if (!status.ok()) {
        if (answered)
            *answered = false;
        AddFailedCall(res, 0x8300300f, prefix, status);
    } else if (reply.has_success() && !reply.success().success()) {
        // The instance could not read its state: its reply carries no
        // state text, and an empty text must not pass for one.
        AddRefusal(res, 0x8300300f, prefix, reply.success());
    } else {
        // An instance that predates the success field sends the state
        // alone.
        state = QString::fromStdString(reply.state());
    }
    return res;
}

ZarRes HDruneIntf::GetStoredCaptures(quint64& count)
{
    ZarRes res;
    if (!HasChannel())
        return res;
    pythonGrpc::ValueLong reply;
    const grpc::Status status = CallPlain(stub.get(), &Stub::GetStoredCaptures, pythonGrpc::Empty(), &reply);
    if (!status.ok())
        res.AddEntry(0x8300301f, QStringLiteral("Failed to read the number of stored captures. "), ZarRes::SevError);
    else
        count = quint64(reply.value());
    return res;
}

ZarRes HDruneIntf::GetStoredSamples(quint64& count)
{
    ZarRes res;
    if (!HasChannel())
        return res;
    pythonGrpc::ValueLong reply;
    const grpc::Status status = CallPlain(stub.get(), &Stub::GetStoredSamples, pythonGrpc::Empty(), &reply);
    if (!status.ok())
        res.AddEntry(0x8300301f, QStringLiteral("Failed to read the number of stored samples. "), ZarRes::SevError);
    else
        count = quint64(reply.value());
    return res;
}

ZarRes HDruneIntf::GetTransferProgress(quint8& progress)
{
    ZarRes res;
    if (!HasChannel())
        return res;
    pythonGrpc::Value reply;
    const grpc::Status status = CallPlain(stub.get(), &Stub::GetTransferProgress, pythonGrpc::Empty(), &reply);
    if (!status.ok())
        res.AddEntry(0x83003021, QStringLiteral("Failed to read the transfer progress. "), ZarRes::SevError);
    else
        progress = quint8(reply.value() & 0xff);
    return res;
}

ZarRes HDruneIntf::GetCaptureFolder(QString& folder)
{
    ZarRes res;
    if (!HasChannel())
        return res;
    pythonGrpc::Name reply;
    const grpc::Status status = CallPlain(stub.get(), &Stub::GetCaptureFolder, pythonGrpc::Empty(), &reply);
    if (!status.ok())
        res.AddEntry(0x83003026, QStringLiteral("Failed to read the capture folder path."), ZarRes::SevError);
    else
        folder = QString::fromStdString(reply.name());
    return res;
}

ZarRes HDruneIntf::GetDirInfo(const QString& path, RemoteDirItem& root)
{
    ZarRes res;
    if (!HasChannel())
        return res;
    pythonGrpc::GetDirInfoRequest req;
    req.set_path(Utf8(path));
    pythonGrpc::GetDirInfoReply reply;
    const grpc::Status status = CallPlain(stub.get(), &Stub::GetDirInfo, req, &reply);
    const QString prefix = QStringLiteral("Failed to read directory information.");
    if (!status.ok())
        AddFailedCall(res, 0x8300301e, prefix, status);
    else if (!reply.success().success())
        AddRefusal(res, 0x8300301e, prefix, reply.success());
    else
        CopyDirItem(reply.dirinfoitem(), root);
    return res;
}

ZarRes HDruneIntf::GetLogFile(const QString& fileName, QIODevice* device)
{
    ZarRes res;
    if (!HasChannel() || !device)
        return res;
    pythonGrpc::GetDruneFileRequest req;
    req.set_filename(fileName.toLatin1().toStdString());
    req.set_removefile(false);
    grpc::ClientContext ctx;
    const HCallCanceller::Scope scope(&calls, ctx);
    std::unique_ptr<grpc::ClientReader<pythonGrpc::GetDruneFileReply>> reader = stub->stub->GetDruneFile(&ctx, req);
    // The pieces are the file's own bytes (UTF-8 text): written as they
    // come, a character cut between two pieces is whole again in the file.
    pythonGrpc::GetDruneFileReply reply;
    pythonGrpc::Success last;
    last.set_success(true);
    bool writeFailed = false;
    while (reader->Read(&reply)) {
        last = reply.success();
        if (reply.data().empty())
            continue;
        const qint64 size = qint64(reply.data().size());
        if (device->write(reply.data().data(), size) != size) {
            // What was written stays; the rest is not asked for.
            writeFailed = true;
            ctx.TryCancel();
            break;
        }
    }
    const grpc::Status status = reader->Finish();
    const QString prefix = QStringLiteral("Failed to read the log file.");
    if (writeFailed)
        res.AddEntry(0x83003023, prefix + QStringLiteral(" It could not be written: %1").arg(device->errorString()),
                     ZarRes::SevError);
    else if (!status.ok())
        AddFailedCall(res, 0x83003023, prefix, status);
    else if (!last.success())
        AddRefusal(res, 0x83003023, prefix, last);
    return res;
}
