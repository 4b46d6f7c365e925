#include "DcDruneLink.h"

#include "DcCfg.h"
#include "DcErrorCodes.h"
#include "DcGrpcClient.h"
#include "DcMessageStream.h"

#include "common/NamedPorts.h"

#include <QStringList>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <thread>

struct DcDruneLink::Impl
{
    // Shared with the remote file operations, which may still run while
    // the link goes.
    std::shared_ptr<DcGrpcClient> shared = std::make_shared<DcGrpcClient>();
    DcGrpcClient& grpc = *shared;
    std::unique_ptr<DcMessageStream> stream;
    std::thread watch;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopWatch = false;
    std::atomic<bool> lost{false};
    bool adminConnection = false;
};

bool DcTakeLoopbackPorts(const QString& text, DcLinkSettings* settings)
{
    QHash<QString, quint16> ports;
    if (!ZarTakeNamedPorts(text, {QStringLiteral("dmt"), QStringLiteral("kh"), QStringLiteral("discovery")}, &ports))
        return false;
    settings->managementPort = ports.value(QStringLiteral("dmt"), quint16(settings->managementPort));
    settings->maintenancePort = ports.value(QStringLiteral("kh"), quint16(settings->maintenancePort));
    settings->discoveryPort = ports.value(QStringLiteral("discovery"), settings->discoveryPort);
    settings->interruptBindAddress = QStringLiteral("127.0.0.1");
    return true;
}

DcLinkSettings DcLinkSettingsFromEnvironment()
{
    DcLinkSettings settings;
    const QString unitPorts = qEnvironmentVariable("ZAR_TEST_UNIT_PORTS");
    if (!unitPorts.isEmpty() && !DcTakeLoopbackPorts(unitPorts, &settings)) {
        const QByteArray text =
            QStringLiteral("ZAR_TEST_UNIT_PORTS ignored: \"%1\" names no unit ports.\n").arg(unitPorts).toLocal8Bit();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    }
    return settings;
}

DcDruneLink::DcDruneLink(DcCfgLink* cfg, const DcLinkSettings& settings, QObject* parent)
    : LoggingQObject(parent), d(new Impl), cfg(cfg), settings(settings)
{
    DcUnitMessage::RegisterMetaType();
    qRegisterMetaType<DcCfgLink*>();
    if (cfg && cfg->nic)
        address = cfg->nic->address;
}

DcDruneLink::~DcDruneLink()
{
    StopWatch();
    if (d->stream)
        d->stream->Stop();
}

DcGrpcClient* DcDruneLink::Grpc() const
{
    return d->shared.get();
}

std::shared_ptr<DcGrpcClient> DcDruneLink::SharedGrpc() const
{
    return d->shared;
}

bool DcDruneLink::IsLost() const
{
    return d->lost;
}

ZarRes DcDruneLink::Connect(bool adminConnection)
{
    ZarRes res;
    if (!cfg || !cfg->nic) {
        res.AddErrorCode(DcErr::UnitLinkNotFound);
        return res;
    }
    address = cfg->nic->address;
    d->lost = false;
    d->adminConnection = adminConnection;
    if (!d->grpc.HasStub())
        res.AddMessages(d->grpc.CreateStub(address, settings.managementPort));
    if (res.HasError())
        return res;
    ZarResV<quint32> login =
        d->grpc.ConnectUser(cfg->userName, cfg->password, address, settings.managementPort, adminConnection);
    res.AddMessages(login);
    if (res.HasError()) {
        d->grpc.ReleaseStub();
        return res;
    }

    d->stream = std::make_unique<DcMessageStream>(d->shared.get());
    d->stream->interruptBindAddress = settings.interruptBindAddress;
    d->stream->portRegistryFile = settings.portRegistryFile;
    d->stream->firstInterruptPort = settings.firstInterruptPort;
    d->stream->interruptPortCount = settings.interruptPortCount;
    connect(d->stream.get(), &DcMessageStream::Log, this, &DcDruneLink::Log, Qt::DirectConnection);
    connect(
        d->stream.get(), &DcMessageStream::UnitMessage, this,
        [this](const DcUnitMessage& message) {
            if (d->lost)
                return;
            Q_EMIT UnitMessage(cfg, message);
            // The unit restarts or shuts down: it will not answer again on
            // this connection.
            if (message.closeClient)
                ReportLost(QStringLiteral("The Drune closed the connection."));
        },
        Qt::DirectConnection);
    connect(
        d->stream.get(), &DcMessageStream::StreamFailure, this, [this](const QString& text) { ReportLost(text); },
        Qt::DirectConnection);
    ZarRes started = d->stream->Start();
    if (started.HasError()) {
        d->stream.reset();
        d->grpc.DisconnectUser();
        d->grpc.ReleaseStub();
        res.AddMessages(started);
        return res;
    }
    StartWatch();
    return res;
}

ZarRes DcDruneLink::Disconnect(bool callUnit)
{
    ZarRes res;
    StopWatch();
    if (d->stream) {
        // A lost unit is not asked to stop its deliveries.
        if (d->lost)
            d->grpc.SetDeadline(1);
        d->stream->Stop();
        d->stream.reset();
    }
    if (callUnit && !d->lost && d->grpc.IsUserConnected())
        res.AddMessages(d->grpc.DisconnectUser());
    d->grpc.ReleaseStub();
    d->grpc.SetDeadline(DcGrpcClient::DefaultDeadlineMs);
    return res;
}

void DcDruneLink::ReportLost(const QString& reason)
{
    if (d->lost.exchange(true))
        return;
    Q_EMIT Lost(cfg, reason);
}

void DcDruneLink::StartWatch()
{
    StopWatch();
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stopWatch = false;
    }
    // Its own management client, so that a watch call never waits behind a
    // long transfer on the link's client, nor holds it up.
    d->watch = std::thread([this, target = address, port = settings.managementPort,
                            interval = settings.watchIntervalMs, limit = settings.silenceLimitMs] {
        using Clock = std::chrono::steady_clock;
        DcGrpcClient probe;
        probe.CreateStub(target, port);
        Clock::time_point lastAnswer = Clock::now();
        std::unique_lock<std::mutex> lock(d->mutex);
        for (;;) {
            if (d->wake.wait_for(lock, std::chrono::milliseconds(interval), [this] { return d->stopWatch; }))
                return;
            lock.unlock();
            const int silent = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastAnswer).count());
            const int deadline = qBound(100, limit - silent, 2000);
            QString message;
            bool up = false;
            DcGrpcClient::CallStatus status = DcGrpcClient::CallStatus::Ok;
            probe.GetInitState(message, up, &status, deadline);
            // Any answer, even a refusal, shows the unit alive.
            const bool answered =
                status != DcGrpcClient::CallStatus::DeadlineExceeded && status != DcGrpcClient::CallStatus::Unavailable;
            if (answered)
                lastAnswer = Clock::now();
            const int silence =
                int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastAnswer).count());
            lock.lock();
            if (d->stopWatch)
                return;
            if (silence >= limit) {
                lock.unlock();
                ReportLost(QStringLiteral("The Drune at %1 stopped answering.").arg(target.toString()));
                return;
            }
        }
    });
}

void DcDruneLink::StopWatch()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stopWatch = true;
    }
    d->wake.notify_all();
    if (d->watch.joinable()) {
        if (d->watch.get_id() == std::this_thread::get_id())
            d->watch.detach();
        else
            d->watch.join();
    }
}

ZarRes DcDruneLink::ChangeNicAddress(DcCfgNic* nic, const QHostAddress& newAddress, const QHostAddress& subnetMask,
                                     const QHostAddress& gateway)
{
    ZarRes res;
    if (!nic) {
        res.AddErrorCode(DcErr::NicNotFound);
        return res;
    }
    Q_EMIT Log(QStringLiteral("Changing IP address for NIC %1 to %2, subnet to %3 and geteway to %4...")
                   .arg(nic->name, newAddress.toString(), subnetMask.toString(), gateway.toString()),
               ZarLog::Info);
    const bool ownCard = cfg && cfg->nic == nic;
    res.AddMessages(d->grpc.SetNicAddress(nic->name, newAddress, subnetMask, gateway, ownCard ? 100 : 0));
    if (res.HasError())
        return res;
    if (!ownCard) {
        nic->address = newAddress;
        nic->subnetMask = subnetMask;
        nic->gateway = gateway;
        return res;
    }
    // The unit changes the card after the delay: the link goes down with the
    // old address and comes back through the new one.
    const bool admin = d->adminConnection;
    Disconnect(false);
    QThread::msleep(200);
    nic->address = newAddress;
    nic->subnetMask = subnetMask;
    nic->gateway = gateway;
    res.AddMessages(Connect(admin));
    return res;
}
