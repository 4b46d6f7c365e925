#include "RunInsertionThread.h"

#include "GenerateWrapperWorker.h"
#include "IPConstraints.h"
#include "IPInsertXil.h"
#include "IPInsertXilForVersal.h"
#include "RefClockSharing.h"
#include "RunImplementation.h"
#include "ShellIntf.h"
#include "VivadoIntf.h"

#include "ipgen/IPCache.h"
#include "ipgen/IPExport.h"
#include "ipgen/IPGen.h"
#include "ipgen/IPGenShell.h"

#include "common/ReturnMessages.h"
#include "common/ZarDbgCfg.h"
#include "common/ZarThread.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/FpgaDb.h"
#include "config/FpgaFamilyRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

namespace {

constexpr quint32 RunWorkFolderFailed = 0x80030407u;
constexpr quint32 RunSaveFailed = 0x80010004u;

QString RunIpName()
{
    return QStringLiteral("Zarnith IP");
}

}  // namespace

RunInsertionThread::RunInsertionThread() = default;

RunInsertionThread::~RunInsertionThread()
{
    DeleteSteps();
    workFolder.reset();
    // Nothing of the run touches the records any more.
    ZarReleaseOnAppThread(std::move(kept));
}

void RunInsertionThread::SetConfiguration(CfgDB* cfg)
{
    configuration = cfg;
    coreInsertion = cfg ? cfg->CoreInsertion() : nullptr;
    runInsertion = coreInsertion ? coreInsertion->RunInsertion() : nullptr;
}

void RunInsertionThread::SetVivadoIntf(VivadoIntf* intf)
{
    vivado = intf;
}

QString RunInsertionThread::WorkFolderPath() const
{
    return workFolder ? workFolder->path() : QString();
}

void RunInsertionThread::EmitLog(const QString& text, quint32 type, bool msgBox)
{
    Q_EMIT Log(text, type, msgBox);
}

void RunInsertionThread::StepLog(const QString& text, quint32 type, bool msgBox)
{
    // A failed run ends with one box that says so and why (FinalMessages):
    // a step's own error box would stack another one over it.
    if (msgBox && (type == quint32(ZarLog::Error) || type == quint32(ZarLog::CriticalError))) {
        const QString detail = text.trimmed();
        bool known = false;
        for (const QString& kept : failureDetails)
            known = known || kept.contains(detail);
        if (!detail.isEmpty() && !known)
            failureDetails << detail;
        msgBox = false;
    }
    Q_EMIT Log(text, type, msgBox);
}

void RunInsertionThread::Forward(IpInsertBase* step)
{
    connect(step, &IpInsertBase::ProgressUpdate, this, &RunInsertionThread::ProgressUpdate);
    // The ticks come from the step's ticker thread while this thread waits
    // for Vivado without serving events: passed on where they are emitted,
    // they reach the progress list during a long command, not after it.
    connect(step, &IpInsertBase::StatusUpdate, this, &RunInsertionThread::StatusUpdate, Qt::DirectConnection);
    connect(step, &IpInsertBase::SetStatusMessage, this, &RunInsertionThread::SetStatusMessage);
    connect(step, &IpInsertBase::Log, this,
            [this](const QString& text, ZarLog::MessageType type, bool msgBox) { StepLog(text, quint32(type), msgBox); });
}

void RunInsertionThread::CreateSteps()
{
    DeleteSteps();
    auto* shell = new IPGenShellOf<ShellIntf>;
    if (!debugSwitchesFile.isEmpty())
        shell->Link()->SetDebugSwitchesFile(debugSwitchesFile);
    if (shellBackConnectMs > 0)
        shell->Link()->SetBackConnectTimeout(shellBackConnectMs);
    {
        QMutexLocker lock(&shellMutex);
        shellLink = shell->Link();
        if (abandoned)
            shellLink->Abandon();
    }
    generation = std::make_unique<IPGenXil>(std::unique_ptr<IPGenShell>(shell));
    if (!debugSwitchesFile.isEmpty())
        generation->SetDebugSwitchesFile(debugSwitchesFile);
    const bool versal = IsVersalFamily(coreInsertion->LinkSettings()->Fpga().Family());
    if (versal)
        insertion = std::make_unique<IPInsertXilForVersal>();
    else
        insertion = std::make_unique<IPInsertXil>();
    constraints = std::make_unique<IPConstraintsXil>();
    exporter = std::make_unique<IPExportXil>();
    implementation = std::make_unique<RunImplementation>(&runInsertion->Implementation(), vivado);
    for (IpInsertBase* step : std::initializer_list<IpInsertBase*>{generation.get(), insertion.get(), constraints.get(),
                                                                    exporter.get(), implementation.get()})
        Forward(step);

    generation->SetConfiguration(configuration);
    insertion->SetConfiguration(configuration);
    constraints->SetConfiguration(configuration);
    exporter->SetConfiguration(configuration);
    userDesign = std::make_unique<VivadoUserDesign>(vivado);
    generation->SetVivadoIntf(userDesign.get());
    insertion->SetVivado(vivado);
    constraints->SetVivado(vivado);
}

void RunInsertionThread::DeleteSteps()
{
    {
        QMutexLocker lock(&shellMutex);
        shellLink = nullptr;
    }
    // The generation closes its shell link on deletion.
    implementation.reset();
    exporter.reset();
    constraints.reset();
    insertion.reset();
    generation.reset();
    userDesign.reset();
}

bool RunInsertionThread::VivadoExecutableExists() const
{
    return QFileInfo(QStringLiteral("%1/%2").arg(runInsertion->EdaToolPath(), QStringLiteral("vivado.bat"))).isFile();
}

quint32 RunInsertionThread::RunWrapperGeneration()
{
    GenerateWrapperWorker wrapper(configuration, true);
    connect(&wrapper, &GenerateWrapperWorker::StartElapsedTimer, this, &RunInsertionThread::StartElapsedTimer);
    connect(&wrapper, &GenerateWrapperWorker::StopElapsedTimer, this, &RunInsertionThread::StopElapsedTimer);
    connect(&wrapper, &GenerateWrapperWorker::Log, this, &RunInsertionThread::Log);
    return quint32(wrapper.Run(true));
}

quint32 RunInsertionThread::CreateWorkFolder()
{
    ReleaseWorkFolder();
    workFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ZarnithCoreInsertion"));
    if (!workFolder->isValid()) {
        workFolder.reset();
        EmitLog(ReturnMessages::Instance()->Text(RunWorkFolderFailed), ZarLog::Error);
        return RunWorkFolderFailed;
    }
    QDir folder(workFolder->path());
    if (!folder.mkpath(QStringLiteral("scripts")) || !folder.mkpath(QStringLiteral("src"))) {
        workFolder.reset();
        EmitLog(ReturnMessages::Instance()->Text(RunWorkFolderFailed), ZarLog::Error);
        return RunWorkFolderFailed;
    }
    return 0;
}

QString RunInsertionThread::SavedFolderName(const QString& work)
{
    QString name = work + QStringLiteral("-saved");
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = work + QStringLiteral("-saved-%1").arg(n);
    return name;
}

void RunInsertionThread::CopyFolderTree(const QString& source, const QString& destination)
{
    const QDir from(source);
    if (!from.exists())
        return;
    const QString sep = QDir::separator();
    for (const QString& name : from.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = destination + sep + name;
        QDir().mkpath(target);
        CopyFolderTree(source + sep + name, target);
    }
    for (const QString& name : from.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString target = destination + sep + name;
        if (!QFileInfo::exists(target))
            QFile::copy(source + sep + name, target);
    }
}

void RunInsertionThread::ReleaseWorkFolder()
{
    if (!workFolder)
        return;
    const ZarDbgCfg switches = debugSwitchesFile.isEmpty() ? ZarDbgCfg() : ZarDbgCfg(debugSwitchesFile);
    if (switches.KeepTempDir()) {
        const QString copy = SavedFolderName(workFolder->path());
        if (QDir(workFolder->path()).exists()) {
            QDir().mkpath(copy);
            CopyFolderTree(workFolder->path(), copy);
        }
    }
    workFolder.reset();
}

quint32 RunInsertionThread::ArchiveAndSave()
{
    configuration->ArchiveCurrent(true);
    autoSaveDone = false;
    autoSaveResult = 0;
    Q_EMIT AutoSaveProjectFile();
    while (!autoSaveDone) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
    autoSaveDone = false;
    // A project that could not be saved would lose the archive of the core
    // about to be inserted: the run stops here.
    return autoSaveResult == 0 ? 0 : RunSaveFailed;
}

void RunInsertionThread::AutoSaveProjectFileDone(int code)
{
    autoSaveResult = code;
    autoSaveDone = true;
}

bool RunInsertionThread::CancelRequested()
{
    // A queued Cancel is taken here when no step waited for events since.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return cancel;
}

void RunInsertionThread::Cancel()
{
    if (!running) {
        Q_EMIT CancelDone();
        return;
    }
    cancel = true;
    if (insertion)
        insertion->Cancel(true);
    if (generation)
        generation->Cancel(true);
    if (implementation)
        implementation->Cancel(true);
    if (exporter)
        exporter->SetCancel(true);
}

void RunInsertionThread::Abandon()
{
    abandoned = true;
    // The chain stops at its next test; the steps hear of it through the
    // queued Cancel that goes with this.
    cancel = true;
    QMutexLocker lock(&shellMutex);
    if (shellLink)
        shellLink->Abandon();
}

void RunInsertionThread::Start()
{
    IpInsertBase::RegisterMetaTypes();
    WrapperProgress::RegisterMetaTypes();
    cancel = abandoned.load();
    result = 0;
    CreateSteps();

    savedUuid = coreInsertion->Uuid();
    freshUuid = QUuid::createUuid();
    savedEcoId = coreInsertion->EcoId();

    const bool implementationFollows =
        configuration->Flow() == CfgDB::FlowNetlist && runInsertion->Implementation().Enable();
    const bool useCache = runInsertion->UseCache();
    const bool versal = IsVersalFamily(coreInsertion->LinkSettings()->Fpga().Family());
    const bool wrapperMode = versal && configuration->Flow() == CfgDB::FlowRtl;

    CfgDBDownstream& downstream = coreInsertion->LinkSettings()->Downstream();
    const bool savedSymLink = downstream.SymLink();
    downstream.SetSymLink(true);

    Q_EMIT SetButtonCancel();
    running = true;
    failureDetails.clear();

    if (!VivadoExecutableExists()) {
        EmitLog(QStringLiteral("Could not find %1 executable.").arg(QStringLiteral("Vivado")), ZarLog::Error, true);
        cancel = true;
    }

    // The early steps end the run without a final line.
    bool early = true;
    if (!CancelRequested()) {
        quint32 code = 0;
        if (wrapperMode)
            code = RunWrapperGeneration();
        if (code == 0 && !CancelRequested()) {
            code = CreateWorkFolder();
            if (code == 0) {
                const QString path = workFolder->path();
                generation->SetWorkFolder(path);
                insertion->SetWorkFolder(path);
                constraints->SetWorkFolder(path);
                exporter->SetWorkFolder(path);
                implementation->SetWorkFolder(path);
            }
        }
        if (code == 0 && !CancelRequested() && !wrapperMode)
            code = insertion->Check();
        result = code;
        early = code != 0 || CancelRequested();
    }
    if (!early)
        RunMainChain(implementationFollows, useCache, versal);

    running = false;
    if (result != 0 || cancel)
        downstream.SetSymLink(savedSymLink);
    if (cancel)
        Q_EMIT CancelDone();
    DeleteSteps();
    Q_EMIT SetButtonInsert();
    Q_EMIT Done();
}

void RunInsertionThread::RunMainChain(bool implementationFollows, bool useCache, bool versal)
{
    CfgDBLinkSettings* link = coreInsertion->LinkSettings();
    {
        RefClockSharing sharing(link, runInsertion, FpgaDb::Instance(), vivado);
        connect(&sharing, &RefClockSharing::Log, this, &RunInsertionThread::Log);
        link->RefClock().SetRefClockShared(sharing.IsShared());
    }

    quint32 code = 0;
    QString cachedIp;
    bool generated = false;
    if (!CancelRequested()) {
        QString vendor;
        QString version;
        code = quint32(generation->ReadToolVersion(&vendor, &version));
        if (code == 0 && !CancelRequested()) {
            constraints->SetToolVersion(version);
            if (useCache)
                cachedIp = generation->Cache()->LookupNetlist();
            if (cachedIp.isEmpty()) {
                coreInsertion->SetUuid(freshUuid);
                coreInsertion->SetEcoId(0);
            } else {
                IpCacheFileInfo().RecordAccess(cachedIp);
                EmitLog(QStringLiteral("Reused %1 %2 from cache.")
                            .arg(RunIpName(), coreInsertion->Uuid().toString(QUuid::WithBraces)),
                        ZarLog::Info);
            }
            if (!CancelRequested()) {
                code = quint32(generation->Generate(!cachedIp.isEmpty()));
                generated = code == 0 && !cancel;
                if (generated && generation->IsStoredInCache())
                    code = ArchiveAndSave();
            }
        }
    }
    if (!generated) {
        coreInsertion->SetUuid(savedUuid);
        coreInsertion->SetEcoId(savedEcoId);
    }

    const bool netlistFlow = configuration->Flow() == CfgDB::FlowNetlist;
    if (netlistFlow) {
        if (versal && code == 0 && !CancelRequested())
            code = quint32(exporter->Run(cachedIp));
        if (code == 0 && !CancelRequested())
            code = insertion->Insert(cachedIp);
    }
    if (!versal && code == 0 && !CancelRequested())
        code = constraints->Run();
    if (!netlistFlow && code == 0 && !CancelRequested())
        code = quint32(exporter->Run(cachedIp));
    result = code;

    ReleaseWorkFolder();
    FinalMessages(implementationFollows);
}

void RunInsertionThread::FinalMessages(bool implementationFollows)
{
    const QString what =
        configuration->Flow() == CfgDB::FlowRtl ? QStringLiteral("generation") : QStringLiteral("insertion");
    if (cancel) {
        EmitLog(QStringLiteral("%1 %2 cancelled.").arg(RunIpName(), what), ZarLog::Info, true);
        return;
    }
    if (result != 0) {
        // One box: the run failed, with what the failing steps said, each
        // apart from the others.
        const QString codeText = ReturnMessages::Instance()->Text(result);
        QString text = QStringLiteral("%1 %2 failed. ").arg(RunIpName(), what) + codeText;
        for (const QString& detail : failureDetails)
            if (detail != codeText.trimmed())
                text += QStringLiteral("\n\n") + detail;
        EmitLog(text, ZarLog::Error, true);
        return;
    }
    EmitLog(QStringLiteral("%1 %2 completed successfully.").arg(RunIpName(), what), ZarLog::Info, !implementationFollows);
    if (!implementationFollows)
        return;
    result = implementation->Run();
    if (cancel)
        EmitLog(QStringLiteral("Implementation cancelled."), ZarLog::Info, true);
    else if (result == 0)
        EmitLog(QStringLiteral("Implementation completed successfully."), ZarLog::Info, true);
    else
        EmitLog(QStringLiteral("Implementation failed. ") +
                    QStringLiteral("\nPlease refer to the Vivado log window for more information."),
                ZarLog::Error, true);
}
