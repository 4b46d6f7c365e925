#include "HMergent.h"

#include "HCapture.h"
#include "HDebugSwitches.h"
#include "HDruneIntf.h"
#include "HLocalHandshake.h"
#include "HMergentCfg.h"
#include "HSession.h"
#include "HalvernCfg.h"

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

QString MergentStatusText(const grpc::Status& status)
{
    return QString::fromStdString(status.error_message());
}

// A write fails when the service has ended the call (a refusal, a lost
// connection): its status says why.
ZarRes SendFailed(const grpc::Status& status, const QString& fileName)
{
    ZarRes res;
    QString text = QStringLiteral("Failed to send project file '%1'.").arg(fileName);
    if (!status.ok() && !status.error_message().empty())
        text += QStringLiteral("\n") + MergentStatusText(status);
    res.AddEntry(0x83004003, text, ZarRes::SevError);
    return res;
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
    return res;
}

#define MERGENT_CONTEXT(ctx)                                                                                 \
    grpc::ClientContext ctx;                                                                                 \
    ctx.AddMetadata(CallerUuidKey, callerUuid.toStdString())

ZarRes HMergentGrpc::LoadProjectFile(const QString& fileName)
{
    ZarRes res;
    lastMessageCount = 0;
    if (!stub)
        return res;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        res.AddEntry(0x83004002, QStringLiteral("Failed to open project file '%1'.").arg(fileName), ZarRes::SevError);
        return res;
    }
    const QByteArray data = file.readAll();
    file.close();
    MERGENT_CONTEXT(ctx);
    mergentGrpc::Success reply;
    std::unique_ptr<grpc::ClientWriter<mergentGrpc::LoadProjectFileRequest>> writer =
        stub->stub->LoadProjectFile(&ctx, &reply);
    mergentGrpc::LoadProjectFileRequest msg;
    msg.set_startoffile(true);
    if (!writer->Write(msg))
        return SendFailed(writer->Finish(), fileName);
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
        return SendFailed(writer->Finish(), fileName);
    const grpc::Status status = writer->Finish();
    // A refused call (wrong caller, unknown service) carries no reply: it is
    // a failure too, not a success with an empty reply.
    if (!status.ok())
        res.AddEntry(0x83004003,
                     QStringLiteral("Failed to send project file '%1'.\n%2").arg(fileName, MergentStatusText(status)),
                     ZarRes::SevError);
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
    MERGENT_CONTEXT(ctx);
    mergentGrpc::Success reply;
    const grpc::Status status = stub->stub->Run(&ctx, mergentGrpc::Empty(), &reply);
    if (!status.ok())
        res.AddEntry(0x83004007, QStringLiteral("Failed to run Mergent. (gRPC message : %1)").arg(MergentStatusText(status)),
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
    MERGENT_CONTEXT(ctx);
    mergentGrpc::ProgressReply reply;
    const grpc::Status status = stub->stub->GetProgress(&ctx, mergentGrpc::Empty(), &reply);
    if (!status.ok()) {
        res.AddEntry(0x83004008,
                     QStringLiteral("Failed to read Mergent progress. (gRPC message : %1)").arg(MergentStatusText(status)),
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
    MERGENT_CONTEXT(ctx);
    mergentGrpc::Success reply;
    const grpc::Status status = stub->stub->Close(&ctx, mergentGrpc::Empty(), &reply);
    closed = true;
    if (!status.ok())
        res.AddEntry(0x8300100c,
                     QStringLiteral("Failed to gracefully close the Mergent interface. (gRPC message : %1)")
                         .arg(MergentStatusText(status)),
                     ZarRes::SevError);
    return res;
}

HMergentWorker::HMergentWorker(HalvernCfg* cfg, HCapture* capture, HSession* masterSession)
    : cfg(cfg), capture(capture), masterSession(masterSession)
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
    ZarRes& res = result;
    HMergentCfg mergentCfg(cfg, capture->Sessions());
    QString cfgFile;
    res.AddMessages(mergentCfg.Save(cfgFile));
    outputFileName = UnitPath(mergentCfg.OutputFileName());
    HSession* fusionSession = nullptr;
    HMergentGrpc* grpc = nullptr;
    if (!res.HasError()) {
        fusionSession = capture->Sessions()->MasterSession();
        if (fusionSession) {
            res.AddMessages(cfg->IsProbeMode() ? StartLocalMergent() : StartRemoteMergent(fusionSession));
            if (!res.HasError())
                grpc = fusionSession->DruneIntf()->Mergent();
        }
    }
    if (!res.HasError() && grpc)
        res.AddMessages(grpc->LoadProjectFile(cfgFile));
    if (!HDebugSwitches().keepMergentCfg && !cfgFile.isEmpty())
        QFile::remove(cfgFile);
    if (!res.HasError() && grpc)
        res.AddMessages(grpc->Run());
    QString previous;
    while (!res.HasError() && grpc && !stopRequested) {
        MergentProgress progress;
        res.AddMessages(grpc->GetProgress(progress));
        Q_EMIT Progress(ShownPercent(progress), progress.message);
        if (progress.message != previous) {
            if (!previous.isEmpty() && previous != QLatin1String("-"))
                Q_EMIT Log(previous, ZarLog::Info, false);
            previous = progress.message;
        }
        if (!progress.isRunning)
            break;
    }
    // A stopped run's owner, and the capture with its sessions, may be gone.
    if (stopRequested) {
        Q_EMIT Done();
        return;
    }
    if (HDebugSwitches().keepMergentRunning) {
        const std::function<void()> confirm = HMergent::CloseConfirmation();
        if (confirm && QCoreApplication::instance())
            QMetaObject::invokeMethod(QCoreApplication::instance(), confirm, Qt::BlockingQueuedConnection);
    }
    if (fusionSession)
        res.AddMessages(fusionSession->DruneIntf()->CloseMergent());
    if (cfg->IsProbeMode() && process)
        process->waitForFinished(3000);
    Q_EMIT Done();
}

ZarRes HMergentWorker::StartLocalMergent()
{
    ZarRes res;
    HLocalHandshake handshake;
    process = new QProcess(this);
    process->setWorkingDirectory(QCoreApplication::applicationDirPath());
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
    return masterSession->DruneIntf()->ConnectMergent(QHostAddress::LocalHost, quint32(port), handshake.Name());
}

ZarRes HMergentWorker::StartRemoteMergent(HSession* session)
{
    return session->DruneIntf()->StartRemoteMergent(session->Address());
}

HMergent::HMergent(QObject* parent) : QObject(parent) {}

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
    worker->RequestStop();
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
