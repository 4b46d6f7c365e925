#include "IPGen.h"

#include "IPCache.h"
#include "IPGenInputs.h"
#include "IPGenMemories.h"
#include "IPGenPipeline.h"
#include "IPGenProject.h"
#include "IPGenRunSynthesis.h"
#include "IPGenShell.h"
#include "IPGenTransceivers.h"
#include "IPGenVhdl.h"
#include "IPGenVio.h"

#include "common/ZarDbgCfg.h"
#include "config/CfgDB.h"
#include "config/FpgaDb.h"
#include "config/FpgaFamilyRules.h"
#include "transceiver/Mgt.h"

IPGen::IPGen(QObject* parent) : IpInsertBase(parent)
{
    vioErrorGenerator = ZarDbgCfg().InsertVioErrGen();
}

IPGen::~IPGen() = default;

void IPGen::SetConfiguration(CfgDB* root)
{
    configuration = root;
    coreInsertion = root->CoreInsertion();
    linkSettings = coreInsertion->LinkSettings();
    captureUnits = coreInsertion->CaptureUnits();
    // The generators ask the IP side's transceiver model: it must read this
    // project's link settings (the main window gives them at start-up; a
    // driver may also run without one).
    const MgtXilPair models = MgtXil::Instances();
    if (models.ip->Context() != linkSettings)
        MgtXil::SetModelsCfg(models, linkSettings);
    vhdl->SetConfiguration(root);
    memories->SetConfiguration(root, cache.get());
    transceivers->SetConfiguration(root, cache.get());
    cache->SetConfig(root->ProbesDictionary(), coreInsertion);
    cache->SetGenerationOptions(root->Flow(), vioErrorGenerator);
}

// ---------------------------------------------------------------------------

IPGenXil::IPGenXil(std::unique_ptr<IPGenShell> shellLink, QObject* parent) : IPGen(parent), shell(std::move(shellLink))
{
    IPGenShell* link = shell.get();
    vhdl = std::make_unique<IPGenVhdlXil>(link);
    project = std::make_unique<IPGenProjectXil>(link);
    memories = std::make_unique<IPGenMemoriesXil>(link);
    transceivers = std::make_unique<IPGenTransceiversXil>(link);
    vio = std::make_unique<IPGenVioXil>(link);
    synthesis = std::make_unique<IPGenRunSynthesisXil>(link);
    cache = std::make_unique<IPCacheXil>(link);
    for (IpInsertBase* step : std::initializer_list<IpInsertBase*>{vhdl.get(), project.get(), memories.get(),
                                                                   transceivers.get(), vio.get(), synthesis.get()})
        Forward(step);
    connect(link, &IPGenShell::Log, this, &IpInsertBase::EmitLog);
    connect(cache.get(), &IPCache::Log, this, &IpInsertBase::EmitLog);
}

IPGenXil::~IPGenXil()
{
    shell.reset();
    vhdl.reset();
    project.reset();
    memories.reset();
    transceivers.reset();
    vio.reset();
    synthesis.reset();
    cache.reset();
}

void IPGenXil::Forward(IpInsertBase* step)
{
    connect(step, &IpInsertBase::ProgressUpdate, this, &IpInsertBase::ProgressUpdate);
    // Passed on from the ticker thread that emits it (see RunInsertionThread).
    connect(step, &IpInsertBase::StatusUpdate, this, &IpInsertBase::StatusUpdate, Qt::DirectConnection);
    connect(step, &IpInsertBase::SetStatusMessage, this, &IpInsertBase::SetStatusMessage);
    connect(step, &IpInsertBase::Log, this, &IpInsertBase::Log);
}

IPCache* IPGenXil::Cache() const
{
    return cache.get();
}

void IPGenXil::SetConfiguration(CfgDB* root)
{
    IPGen::SetConfiguration(root);
    synthesis->SetConfiguration(root);
}

void IPGenXil::SetWorkFolder(const QString& folder)
{
    IpInsertBase::SetWorkFolder(folder);
    cache->SetWorkFolder(folder);
    transceivers->SetWorkFolder(folder);
}

void IPGenXil::SetVivadoIntf(IPGenUserDesign* userDesign)
{
    vhdl->SetVivadoIntf(userDesign);
}

void IPGenXil::SetDebugSwitchesFile(const QString& path)
{
    vioErrorGenerator = ZarDbgCfg(path).InsertVioErrGen();
    if (configuration)
        cache->SetGenerationOptions(configuration->Flow(), vioErrorGenerator);
    project->SetDebugSwitchesFile(path);
    vhdl->SetDebugSwitchesFile(path);
    synthesis->SetDebugSwitchesFile(path);
}

void IPGenXil::Cancel(bool flag)
{
    cancelled = flag;
    synthesis->Cancel(flag);
}

int IPGenXil::ReadToolVersion(QString* vendor, QString* version)
{
    StartItem(IpInsertItem::ReadToolVersion);
    EmitLog(QStringLiteral("Reading EDA tool version..."), ZarLog::Info);
    Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::ReadToolVersion, InsertionProgressState::Running));
    *vendor = QStringLiteral("AMD");
    const int result = shell->CheckVivadoVersion(version);
    if (result == 0)
        cache->SetRoot(*vendor, *version);
    if (cancelled) {
        Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::ReadToolVersion, InsertionProgressState::NoChange));
        FinishItem(FinishCancelled);
    } else if (result != 0) {
        Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::ReadToolVersion, InsertionProgressState::Failed));
        FinishItem(FinishError);
    } else {
        Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::ReadToolVersion, InsertionProgressState::Done));
        FinishItem(FinishDone);
    }
    return result;
}

QString IPGenXil::CoreConstraintsFile() const
{
    const bool versal = IsVersalFamily(linkSettings->Fpga().Family());
    return QStringLiteral("%1/%2%3.xdc")
        .arg(WorkFolder(), coreInsertion->RunInsertion()->IpInstanceName(),
             versal ? QStringLiteral("_core_wrapper") : QStringLiteral("_wrapper"));
}

int IPGenXil::Skip(int item)
{
    SkipItem(item);
    return 0;
}

int IPGenXil::CheckInputs()
{
    QString message;
    const int result = CheckGenerationInputs(*coreInsertion, *FpgaDb::Instance(), &message);
    if (result != 0) {
        const QString catalogue = CatalogueText(result);
        EmitLog(message.isEmpty() ? catalogue : message + QStringLiteral("\n\n") + catalogue, ZarLog::Error, true);
    }
    return result;
}

int IPGenXil::StartShell()
{
    StartItem(IpInsertItem::StartShell);
    EmitLog(QStringLiteral("Starting Vivado shell..."), ZarLog::Info);
    Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::StartShell, InsertionProgressState::Running));
    int result = shell->Start();
    if (result != 0) {
        EmitLog(CatalogueText(result), ZarLog::Error, true);
        Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::StartShell, InsertionProgressState::Failed));
        FinishItem(FinishError);
        // A Vivado that started but never linked is ended by the close.
        shellStarted = true;
        return result;
    }
    Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::StartShell, InsertionProgressState::Done));
    result = shell->StartIfRequested(true);
    FinishItem(result == 0 ? FinishDone : FinishError);
    // Vivado runs now: it is closed at the end whatever the log did.
    shellStarted = true;
    return result;
}

int IPGenXil::CreateProject(bool ioProject)
{
    EmitLog(QStringLiteral("Creating debug core project..."), ZarLog::Info);
    project->SetIoProject(ioProject);
    project->SetPartName(linkSettings->Fpga().Part());
    project->SetProjectFolder(WorkFolder());
    const int result = project->CreateProject();
    projectOpen = result == 0;
    return result;
}

int IPGenXil::CloseProjectIfOpen()
{
    if (!projectOpen)
        return 0;
    // Closed once: a second close would only draw an error from Vivado.
    projectOpen = false;
    return project->CloseProject();
}

int IPGenXil::CloseShell()
{
    if (!shellStarted)
        return 0;
    shellStarted = false;
    return shell->Close();
}

IPGenPipeline IPGenXil::BuildPipeline(bool cacheHit)
{
    const QString family = linkSettings->Fpga().Family();
    const bool ultraScale = IsUltraScaleFamily(family) || IsUltraScalePlusFamily(family);
    const bool versal = IsVersalFamily(family);
    // The I/O phase of a Versal part needs the shell even after a cache hit.
    const bool needShell = !cacheHit || ultraScale || versal;
    const bool keepCoreProject = !cacheHit || ultraScale;

    IPGenPipeline stages;
    stages.Add(QStringLiteral("input check"), IPGenStage::StopOnError, [this] { return CheckInputs(); });
    stages.Add(QStringLiteral("shell"), IPGenStage::StopOnError, [this, needShell] {
        return needShell ? StartShell() : Skip(IpInsertItem::StartShell);
    });
    if (ultraScale || versal) {
        stages.Add(QStringLiteral("I/O project"), IPGenStage::StopOnError, [this] { return CreateProject(true); });
        stages.Add(QStringLiteral("transceiver sites"), IPGenStage::StopOnError, [this] {
            EmitLog(QStringLiteral("Retrieving transceiver sites..."), ZarLog::Info);
            return transceivers->RetrieveTransceiverSites();
        });
        stages.Add(QStringLiteral("project close"), IPGenStage::Always, [this] { return CloseProjectIfOpen(); });
    }
    stages.Add(QStringLiteral("core project"), IPGenStage::StopOnError, [this, keepCoreProject] {
        return keepCoreProject ? CreateProject(false) : Skip(IpInsertItem::CreateCoreProject);
    });
    stages.Add(QStringLiteral("HDL"), IPGenStage::StopOnError, [this, cacheHit] {
        if (!cacheHit)
            EmitLog(QStringLiteral("Configuring debug core..."), ZarLog::Info);
        vhdl->SetWorkFolder(WorkFolder());
        return vhdl->Configure(cacheHit);
    });
    stages.Add(QStringLiteral("memories"), IPGenStage::StopOnError, [this, cacheHit] {
        if (cacheHit)
            return Skip(IpInsertItem::GenerateMemories);
        EmitLog(QStringLiteral("Generating memories..."), ZarLog::Info);
        memories->SetWorkFolder(WorkFolder());
        return memories->Run();
    });
    stages.Add(QStringLiteral("transceivers"), IPGenStage::StopOnError, [this, cacheHit, ultraScale, versal] {
        if (cacheHit && !ultraScale && !versal)
            return Skip(IpInsertItem::GenerateTransceivers);
        EmitLog(QStringLiteral("Generating transceivers..."), ZarLog::Info);
        return transceivers->Generate();
    });
    if (vioErrorGenerator && !cacheHit) {
        stages.Add(QStringLiteral("VIO"), IPGenStage::StopOnError, [this] {
            vio->SetWorkFolder(WorkFolder());
            return vio->Run();
        });
    }
    stages.Add(QStringLiteral("synthesis"), IPGenStage::StopOnError, [this, cacheHit] {
        if (cacheHit)
            return Skip(IpInsertItem::Synthesize);
        EmitLog(QStringLiteral("Synthesizing debug core..."), ZarLog::Info);
        return synthesis->Run(WorkFolder());
    });
    if (cacheHit && !cache->LastHit().isEmpty()) {
        // The export and the constraints step find the core's constraints
        // in the work folder, as after a synthesis.
        stages.Add(QStringLiteral("cache constraints"), IPGenStage::StopOnError, [this] {
            const int result = IPCache::CopyConstraints(cache->LastHit(), CoreConstraintsFile());
            if (result != 0)
                EmitLog(CatalogueText(result), ZarLog::Error);
            return result;
        });
    }
    if (!cacheHit) {
        stages.Add(QStringLiteral("cache store"), IPGenStage::Advisory, [this] {
            EmitLog(QStringLiteral("Exporting IP to cache..."), ZarLog::Info);
            cache->SetConstraintsFile(CoreConstraintsFile());
            const int result = cache->Store();
            storedInCache = result == 0;
            return result;
        });
    }
    stages.Add(QStringLiteral("project close"), IPGenStage::Always, [this] { return CloseProjectIfOpen(); });
    stages.Add(QStringLiteral("shell close"), IPGenStage::Always, [this] { return CloseShell(); });
    return stages;
}

int IPGenXil::Generate(bool cacheHit)
{
    running = true;
    storedInCache = false;
    lastStages.clear();
    const IPGenPipeline stages = BuildPipeline(cacheHit);
    const int result = stages.Run([this] { return bool(cancelled); }, &lastStages);
    running = false;
    return result;
}
