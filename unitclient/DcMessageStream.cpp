#include "DcMessageStream.h"

#include "DcErrorCodes.h"
#include "DcGrpcInternal.h"
#include "DcInterruptServer.h"

#include <QRandomGenerator>
#include <QUuid>

using namespace DcGrpc;

struct DcMessageStream::Impl
{
    DcGrpcClient* client = nullptr;
    std::unique_ptr<grpc::ClientContext> ctx;
    std::unique_ptr<grpc::ClientReader<dmtGrpc::UnitMessage>> reader;
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<bool> stopping{false};
    std::unique_ptr<DcPortRegistry> registry;
    std::unique_ptr<DcInterruptServer> interrupts;
};

DcMessageStream::DcMessageStream(DcGrpcClient* client, QObject* parent) : LoggingQObject(parent), d(new Impl)
{
    DcUnitMessage::RegisterMetaType();
    d->client = client;
}

DcMessageStream::~DcMessageStream()
{
    Stop();
}

bool DcMessageStream::IsRunning() const
{
    return d->running || (d->interrupts && d->interrupts->IsRunning());
}

bool DcMessageStream::UsesInterrupts() const
{
    return d->interrupts && d->interrupts->IsRunning();
}

quint16 DcMessageStream::InterruptPort() const
{
    return d->interrupts ? d->interrupts->Port() : 0;
}

ZarRes DcMessageStream::Start()
{
    ZarRes res;
    if (IsRunning())
        return res;
    std::shared_ptr<dmtGrpc::DmtGrpc::Stub> stub = d->client ? d->client->impl()->Stub() : nullptr;
    if (!stub || !d->client->IsUserConnected()) {
        res.AddErrorCode(DcErr::NotConnected);
        return res;
    }
    // A stream that ended by itself leaves its finished reader behind.
    if (d->thread.joinable())
        d->thread.join();
    d->reader.reset();
    d->stopping = false;
    d->ctx = std::make_unique<grpc::ClientContext>();
    dmtGrpc::UserRequest req;
    req.set_userid(d->client->UserId());
    d->reader = stub->MessageStream(d->ctx.get(), req);

    // The unit confirms the stream with a first message.
    dmtGrpc::UnitMessage first;
    bool read = false;
    {
        StreamWatchdog watchdog(d->ctx.get(), startTimeoutMs);
        read = d->reader->Read(&first);
    }
    if (!read || !first.started()) {
        if (read)
            d->ctx->TryCancel();
        const grpc::Status status = d->reader->Finish();
        d->reader.reset();
        d->ctx.reset();
        if (status.error_code() == grpc::StatusCode::UNIMPLEMENTED)
            return StartInterrupts();
        AddStatusError(res, status.ok() ? grpc::Status(grpc::StatusCode::UNKNOWN, "stream not confirmed") : status,
                       "MessageStream");
        return res;
    }

    d->running = true;
    d->thread = std::thread([this] {
        dmtGrpc::UnitMessage message;
        while (d->reader->Read(&message)) {
            DcUnitMessage out;
            ToUnitMessage(message, out);
            Q_EMIT UnitMessage(out);
        }
        const grpc::Status status = d->reader->Finish();
        d->running = false;
        if (!d->stopping) {
            ZarRes failure;
            failure.AddErrorCode(DcErr::StreamBroken);
            if (!status.ok())
                AddStatusError(failure, status, "MessageStream");
            Q_EMIT StreamFailure(failure.MessagesText(false));
        }
    });
    return res;
}

ZarRes DcMessageStream::StartInterrupts()
{
    ZarRes res;
    d->registry = std::make_unique<DcPortRegistry>(portRegistryFile, firstInterruptPort, interruptPortCount);
    d->interrupts = std::make_unique<DcInterruptServer>();
    connect(d->interrupts.get(), &DcInterruptServer::UnitMessage, this, &DcMessageStream::UnitMessage,
            Qt::DirectConnection);
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces)
                          + QString::number(QRandomGenerator::global()->generate64(), 16);
    res = d->interrupts->Start(interruptBindAddress, *d->registry, token);
    if (res.HasError()) {
        d->interrupts.reset();
        return res;
    }
    ZarRes enabled = d->client->EnableInterrupts(true, d->interrupts->Port(), token);
    if (enabled.HasError()) {
        d->interrupts->Stop();
        d->interrupts.reset();
        res.AddMessages(enabled);
        return res;
    }
    Q_EMIT Log(QStringLiteral("The Drune delivers its messages to port %1 of this computer.").arg(InterruptPort()),
               ZarLog::Debug);
    return res;
}

void DcMessageStream::Stop()
{
    d->stopping = true;
    if (d->ctx)
        d->ctx->TryCancel();
    if (d->thread.joinable())
        d->thread.join();
    d->reader.reset();
    d->ctx.reset();
    d->running = false;
    if (d->interrupts) {
        if (d->client && d->client->IsUserConnected())
            d->client->EnableInterrupts(false, d->interrupts->Port(), QString());
        d->interrupts->Stop();
        d->interrupts.reset();
    }
}
