#include "HMergent.h"

#include "HCallCanceller.h"
#include "HCapture.h"
#include "HDebugSwitches.h"
#include "HDruneIntf.h"
#include "HLocalHandshake.h"
#include "HMergentCfg.h"
#include "HSession.h"
#include "HalvernCfg.h"

#include "common/RegularFile.h"
#include "common/ZarSaveFile.h"
#include "common/ZarThread.h"

#include "Mergent.grpc.pb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>

#include <grpcpp/grpcpp.h>

struct HMergentStub
{
    std::unique_ptr<mergentGrpc::MergentGrpc::Stub> stub;
};

namespace {

// The fusion configuration is streamed whole; no configuration comes near
// this (a file in its place that does is no configuration).
constexpr qint64 MaxConfigurationBytes = qint64(256) * 1024 * 1024;

QString MergentStatusText(const grpc::Status& status)
{
    return QString::fromStdString(status.error_message());
}

bool MergentTimedOut(const grpc::Status& status)
{
    return status.error_code() == grpc::StatusCode::DEADLINE_EXCEEDED;
}

// "Mergent did not answer GetProgress within 15 s."
QString MergentSilentText(const char* call, qint64 limitMs)
{
    const QString limit = limitMs % 1000 == 0 ? QStringLiteral("%1 s").arg(limitMs / 1000)
                                              : QStringLiteral("%1 ms").arg(limitMs);
    return QStringLiteral("Mergent did not answer %1 within %2.").arg(QLatin1String(call), limit);
}

// "<prefix> (gRPC message : <status message>)", or the call that got no
// answer in time.
QString MergentFailedCallText(const QString& prefix, const char* call, qint64 limitMs, const grpc::Status& status)
{
    if (MergentTimedOut(status))
        return prefix + QLatin1Char(' ') + MergentSilentText(call, limitMs);
    return QStringLiteral("%1 (gRPC message : %2)").arg(prefix, MergentStatusText(status));
}

// A write fails when the service has ended the call (a refusal, a lost
// connection, the deadline): its status says why.
ZarRes SendFailed(const grpc::Status& status, const QString& fileName, qint64 limitMs)
{
    ZarRes res;
    QString text = QStringLiteral("Failed to send project file '%1'.").arg(fileName);
    if (MergentTimedOut(status))
        text += QStringLiteral("\n") + MergentSilentText("LoadProjectFile", limitMs);
    else if (!status.ok() && !status.error_message().empty())
        text += QStringLiteral("\n") + MergentStatusText(status);
    res.AddEntry(0x83004003, text, ZarRes::SevError);
    return res;
}

void SetMergentDeadline(grpc::ClientContext& context, qint64 limitMs)
{
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(limitMs));
}

QMutex confirmLock;
std::function<void()> closeConfirmation;

}  // namespace

HMergentGrpc::HMergentGrpc() = default;

HMergentGrpc::~HMergentGrpc()
{
    Close();
}

QString HMergentGrpc::ErrorText(const QString& errMsg, quint32 errCode)
{
    return QStringLiteral("ERROR: %1 (0x%2)").arg(errMsg).arg(errCode, 8, 16, QLatin1Char('0'));
}

ZarRes HMergentGrpc::Connect(const QHostAddress& address, quint32 port, const QString& uuid)
{
    ZarRes res;
    callerUuid = uuid;
    QString host = address.toString();
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        host = QStringLiteral("[%1]").arg(host);
    const std::string target = QStringLiteral("%1:%2").arg(host).arg(port).toStdString();
    std::shared_ptr<grpc::Channel> channel = grpc::CreateChannel(target, grpc::InsecureChannelCredentials());
    if (!channel) {
        res.AddEntry(0x83004005,
                     QStringLiteral("Failed to create gRPC channel for the Mergent interface at address %1.")
                         .arg(address.toString()),
                     ZarRes::SevError);
        return res;
    }
    auto created = std::make_unique<HMergentStub>();
    created->stub = mergentGrpc::MergentGrpc::NewStub(channel);
    if (!created->stub) {
        res.AddEntry(0x83004006,
                     QStringLiteral("Failed to create gRPC stub for the Mergent interface at address %1.")
                         .arg(address.toString()),
                     ZarRes::SevError);
        return res;
    }
    stub = std::move(created);
    closed = false;
    unanswered = false;
    return res;
}

void HMergentGrpc::SetCanceller(std::shared_ptr<HCallCanceller> value)
{
    canceller = std::move(value);
}

qint64 HMergentGrpc::SendLimitMs(qint64 bytes, int callLimitMs)
{
    return qint64(callLimitMs) + qMax<qint64>(0, bytes) * 1000 / SendBytesPerSecond;
}

// Every call names its caller, has a deadline and is counted in the
// canceller while it runs.
#define MERGENT_CONTEXT(ctx, limitMs)                                                                        \
    grpc::ClientContext ctx;                                                                                 \
    ctx.AddMetadata(CallerUuidKey, callerUuid.toStdString());                                                \
    SetMergentDeadline(ctx, limitMs);                                                                        \
    const HCallCanceller::Scope ctx##Counted(canceller.get(), ctx)

ZarRes HMergentGrpc::LoadProjectFile(const QString& fileName)
{
    ZarRes res;
    lastMessageCount = 0;
    if (!stub)
        return res;
    QByteArray data;
    QString why;
    if (!ZarReadRegularFile(fileName, MaxConfigurationBytes, &data, &why)) {
        res.AddEntry(0x83004002, ZarWithReason(QStringLiteral("Failed to open project file '%1'.").arg(fileName), why),
                     ZarRes::SevError);
        return res;
    }
    const qint64 limitMs = SendLimitMs(data.size(), callLimitMs);
    MERGENT_CONTEXT(ctx, limitMs);
    mergentGrpc::Success reply;
    std::unique_ptr<grpc::ClientWriter<mergentGrpc::LoadProjectFileRequest>> writer =
        stub->stub->LoadProjectFile(&ctx, &reply);
    // A failed write or half-close ends the send; the call's status says why.
    const auto failed = [&](const grpc::Status& status) {
        unanswered = unanswered || MergentTimedOut(status);
        return SendFailed(status, fileName, limitMs);
    };
    mergentGrpc::LoadProjectFileRequest msg;
    msg.set_startoffile(true);
    if (!writer->Write(msg))
        return failed(writer->Finish());
    ++lastMessageCount;
    msg.set_startoffile(false);
    for (qint64 offset = 0; offset < data.size(); offset += ChunkSize) {
        const qint64 count = qMin<qint64>(ChunkSize, data.size() - offset);
        msg.set_data(data.constData() + offset, std::size_t(count));
        if (!writer->Write(msg))
            break;
        ++lastMessageCount;
    }
    if (!writer->WritesDone())
        return failed(writer->Finish());
    const grpc::Status status = writer->Finish();
    // A refused call (wrong caller, unknown service) carries no reply: it is
    // a failure too, not a success with an empty reply.
    if (!status.ok())
        return failed(status);
    else if (!reply.success())
        res.AddEntry(0x83004003,
                     QStringLiteral("Failed to send project file '%1'.\n%2")
                         .arg(fileName, ErrorText(QString::fromStdString(reply.errmsg()), quint32(reply.errcode()))),
                     ZarRes::SevError);
    return res;
}

ZarRes HMergentGrpc::Run()
{
    ZarRes res;
    if (!stub)
        return res;
    MERGENT_CONTEXT(ctx, callLimitMs);
    mergentGrpc::Success reply;
    const grpc::Status status = stub->stub->Run(&ctx, mergentGrpc::Empty(), &reply);
    unanswered = unanswered || MergentTimedOut(status);
    if (!status.ok())
        res.AddEntry(0x83004007,
                     MergentFailedCallText(QStringLiteral("Failed to run Mergent."), "Run", callLimitMs, status),
                     ZarRes::SevError);
    else if (!reply.success())
        res.AddEntry(0x83004007,
                     QStringLiteral("Failed to run Mergent. %1")
                         .arg(ErrorText(QString::fromStdString(reply.errmsg()), quint32(reply.errcode()))),
                     ZarRes::SevError);
    return res;
}

ZarRes HMergentGrpc::GetProgress(MergentProgress& progress)
{
    ZarRes res;
    progress = MergentProgress();
    if (!stub)
        return res;
    MERGENT_CONTEXT(ctx, callLimitMs);
    mergentGrpc::ProgressReply reply;
    const grpc::Status status = stub->stub->GetProgress(&ctx, mergentGrpc::Empty(), &reply);
    unanswered = unanswered || MergentTimedOut(status);
    if (!status.ok()) {
        res.AddEntry(0x83004008,
                     MergentFailedCallText(QStringLiteral("Failed to read Mergent progress."), "GetProgress",
                                           callLimitMs, status),
                     ZarRes::SevError);
        return res;
    }
    progress.isRunning = reply.isrunning();
    progress.progress = reply.progress();
    progress.step = reply.step();
    progress.totalSteps = reply.totalsteps();
    progress.message = QString::fromStdString(reply.progressmessage());
    if (reply.has_errcode() && reply.errcode() != 0)
        res.AddEntry(quint32(reply.errcode()), QString::fromStdString(reply.errmsg()), ZarRes::SevError);
    return res;
}

ZarRes HMergentGrpc::Close()
{
    ZarRes res;
    if (!stub || closed)
        return res;
    MERGENT_CONTEXT(ctx, callLimitMs);
    mergentGrpc::Success reply;
    const grpc::Status status = stub->stub->Close(&ctx, mergentGrpc::Empty(), &reply);
    unanswered = unanswered || MergentTimedOut(status);
    closed = true;
    if (!status.ok())
        res.AddEntry(0x8300100c,
                     MergentFailedCallText(QStringLiteral("Failed to gracefully close the Mergent interface."), "Close",
                                           callLimitMs, status),
                     ZarRes::SevError);
    return res;
}

HMergentWorker::HMergentWorker(HalvernCfg* cfg, HCapture* capture, HSession* masterSession)
    : cfg(cfg),
      capture(capture),
      masterSession(masterSession),
      link(ZarOwnerLink::Create()),
      calls(std::make_shared<HCallCanceller>()),
      callLimitMs(HMergentGrpc::CallLimitMs)
{
    setObjectName(QStringLiteral("HMergentWorker"));
}

HMergentWorker::~HMergentWorker()
{
    // A local fusion tool that still runs ends with the run.
    if (process && process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(3000);
    }
}

void HMergentWorker::RequestStop()
{
    stopRequested = true;
    calls->CancelAll();
}

template <typename Fn>
bool HMergentWorker::Reach(Fn&& fn)
{
    if (stopRequested)
        return false;
    return link->Use(std::forward<Fn>(fn));
}

QString HMergentWorker::MergentProgram()
{
    return HProgramBeside(QStringLiteral("Mergent"), "ZAR_TEST_MERGENT_PROGRAM");
}

QString HMergentWorker::UnitPath(const QString& path)
{
    QString unitPath = path;
    return unitPath.replace(QStringLiteral("/usr/share/drune/home"), QStringLiteral("HOME"));
}

int HMergentWorker::ShownPercent(const MergentProgress& progress)
{
    if (progress.message.contains(QLatin1String("Converting")) && (progress.progress == 0 || progress.progress == 100))
        return -1;
    return progress.progress;
}

void HMergentWorker::Run()
{
    // Whatever the run reaches of its owner's goes through Reach: a stopped
    // run's owner, and the capture with its sessions, may be gone.
    ZarRes& res = result;
    QString cfgFile;
    bool probeMode = false;
    HSession* fusionSession = nullptr;
    HMergentGrpc* grpc = nullptr;
    bool stopped = !Reach([&] {
        probeMode = cfg->IsProbeMode();
        HMergentCfg mergentCfg(cfg, capture->Sessions());
        res.AddMessages(mergentCfg.Save(cfgFile));
        outputFileName = UnitPath(mergentCfg.OutputFileName());
        if (!res.HasError())
            fusionSession = capture->Sessions()->MasterSession();
    });
    if (!stopped && fusionSession) {
        res.AddMessages(probeMode ? StartLocalMergent() : StartRemoteMergent(fusionSession));
        stopped = !Reach([&] {
            if (!res.HasError())
                grpc = AttachClient(fusionSession->DruneIntf());
        });
    }
    if (!stopped && !res.HasError() && grpc)
        stopped = !Reach([&] { res.AddMessages(grpc->LoadProjectFile(cfgFile)); });
    if (!HDebugSwitches().keepMergentCfg && !cfgFile.isEmpty())
        QFile::remove(cfgFile);
    if (!stopped && !res.HasError() && grpc)
        stopped = !Reach([&] { res.AddMessages(grpc->Run()); });
    QString previous;
    while (!stopped && !res.HasError() && grpc) {
        MergentProgress progress;
        stopped = !Reach([&] { res.AddMessages(grpc->GetProgress(progress)); });
        if (stopped)
            break;
        Q_EMIT Progress(ShownPercent(progress), progress.message);
        if (progress.message != previous) {
            if (!previous.isEmpty() && previous != QLatin1String("-"))
                Q_EMIT Log(previous, ZarLog::Info, false);
            previous = progress.message;
        }
        if (!progress.isRunning)
            break;
    }
    if (stopped || stopRequested) {
        Q_EMIT Done();
        return;
    }
    if (HDebugSwitches().keepMergentRunning) {
        const std::function<void()> confirm = HMergent::CloseConfirmation();
        // The box is not shown once the run's owner has gone meanwhile.
        const std::shared_ptr<ZarOwnerLink> owner = link;
        if (confirm && QCoreApplication::instance())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [confirm, owner] {
                    if (!owner->IsCut())
                        confirm();
                },
                Qt::BlockingQueuedConnection);
    }
    bool silent = false;
    if (fusionSession) {
        ZarRes closing;
        Reach([&] {
            // A tool that let a call's deadline pass is not waited for again
            // (a local one is ended with the run).
            silent = grpc && grpc->Unanswered();
            if (silent)
                calls->CancelAll();
            else if (grpc)
                closing = grpc->Close();
            fusionSession->DruneIntf()->CloseMergent();
        });
        // A failed close does not fail the run, but a tool that no longer
        // answers is named.
        if (closing.HasError() && !stopRequested)
            Q_EMIT Log(closing.MessagesText(false), ZarLog::Warning, false);
    }
    if (probeMode && process && !silent)
        WaitForLocalEnd();
    Q_EMIT Done();
}

void HMergentWorker::WaitForLocalEnd()
{
    QElapsedTimer waited;
    waited.start();
    while (!stopRequested && process->state() != QProcess::NotRunning && !waited.hasExpired(3000))
        process->waitForFinished(20);
}

ZarRes HMergentWorker::StartLocalMergent()
{
    ZarRes res;
    HLocalHandshake handshake;
    process = new QProcess(this);
    process->setWorkingDirectory(QCoreApplication::applicationDirPath());
    process->setProcessEnvironment(handshake.Environment());
    QStringList arguments{QStringLiteral("--console_uuid"), handshake.Name()};
    if (!HDebugSwitches().showLocalClient)
        arguments.prepend(QStringLiteral("--offscreen"));
    process->start(MergentProgram(), arguments, QIODevice::ReadWrite);
    // A stop ends the wait: the run's owner is going.
    const qint64 port = handshake.WaitForPort(9999, [this] { return stopRequested.load(); });
    if (port == -1) {
        res.AddEntry(ErrLocalMergent, QStringLiteral("Failed to start local Mergent.\n"), ZarRes::SevError);
        return res;
    }
    Reach([&] {
        HDruneIntf* intf = masterSession->DruneIntf();
        res.AddMessages(intf->ConnectMergent(QHostAddress::LocalHost, quint32(port), handshake.Caller()));
        AttachClient(intf);
    });
    return res;
}

ZarRes HMergentWorker::StartRemoteMergent(HSession* session)
{
    ZarRes res;
    // The host's mediator may take its time to start the tool: a stop
    // cancels the request, as closing the session does.
    Reach([&] {
        HDruneIntf* intf = session->DruneIntf();
        res.AddMessages(intf->StartRemoteMergent(session->Address(), calls.get()));
        AttachClient(intf);
    });
    return res;
}

HMergentGrpc* HMergentWorker::AttachClient(HDruneIntf* intf)
{
    // From its creation on, a stop of this run cancels the client's calls
    // (its destructor's close too); the deadlines are this run's.
    HMergentGrpc* grpc = intf->Mergent();
    if (grpc) {
        grpc->SetCanceller(calls);
        grpc->SetCallLimitMs(callLimitMs);
    }
    return grpc;
}

HMergent::HMergent(QObject* parent) : QObject(parent), callLimitMs(HMergentGrpc::CallLimitMs) {}

HMergent::~HMergent()
{
    StopThread();
}

void HMergent::SetCloseConfirmation(std::function<void()> confirm)
{
    QMutexLocker locker(&confirmLock);
    closeConfirmation = std::move(confirm);
}

std::function<void()> HMergent::CloseConfirmation()
{
    QMutexLocker locker(&confirmLock);
    return closeConfirmation;
}

void HMergent::Start(HalvernCfg* cfg, HCapture* capture, HSession* masterSession)
{
    if (worker)
        return;
    result = ZarRes();
    outputFileName.clear();
    thread = new QThread(this);
    thread->setObjectName(QStringLiteral("HMergentThread"));
    worker = new HMergentWorker(cfg, capture, masterSession);
    worker->SetCallLimitMs(callLimitMs);
    link = worker->OwnerLink();
    worker->moveToThread(thread);
    connect(this, &HMergent::StartThread, worker, &HMergentWorker::Run);
    connect(worker, &HMergentWorker::Progress, this, &HMergent::Progress);
    connect(worker, &HMergentWorker::Done, this, &HMergent::ThreadDone);
    connect(worker, &HMergentWorker::Log, this, &HMergent::Log);
    thread->start(QThread::InheritPriority);
    Q_EMIT StartThread();
}

void HMergent::StopThread()
{
    if (!worker)
        return;
    // The call in flight ends now; once the worker is out of what it reaches
    // of the capture, it cannot get back in.
    worker->RequestStop();
    link->Cut();
    link.reset();
    ZarEndThread(thread, worker, StopWaitMs);
    worker = nullptr;
    thread = nullptr;
}

void HMergent::ThreadDone()
{
    // The worker wrote these before it emitted Done.
    if (worker) {
        result = worker->Result();
        outputFileName = worker->OutputFileName();
    }
    StopThread();
    Q_EMIT Done();
}
