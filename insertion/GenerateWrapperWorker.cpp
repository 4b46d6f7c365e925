#include "GenerateWrapperWorker.h"

#include "IPConstraints.h"

#include "common/ZarMsgBox.h"
#include "common/ZarProcess.h"
#include "common/ZarTclWord.h"
#include "config/CfgDB.h"
#include "config/FpgaFamilyRules.h"
#include "ipgen/HdlArchive.h"
#include "ipgen/IPGenTransceivers.h"
#include "ipgen/IPGenVhdl.h"
#include "ipgen/IPMakeTemplate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int WrapperNoInstanceName = int(0x8003041cu);
constexpr int WrapperNoOutputFolder = int(0x8003041du);
constexpr int WrapperOutputFolderMissing = int(0x8003041eu);
constexpr int WrapperOutputFolderNotMade = int(0x8003041fu);
constexpr int WrapperTemplateReadFailed = int(0x8003040fu);
constexpr int WrapperRefClockError = int(0x80030513u);
constexpr int WrapWrapperWriteFailed = int(0x80030414u);
constexpr int WrapperRenameFailed = int(0x80030484u);
constexpr int WrapperDeleteFailed = int(0x80030485u);
constexpr int WrapperCopyFailed = int(0x80030486u);
constexpr int WrapperTemplateWriteFailed = int(0x80030425u);

QString WrapperMessageIdLine(int code)
{
    return QStringLiteral("\nMessage id : 0x%1").arg(quint32(code), 8, 16, QLatin1Char('0'));
}

bool WrapperIsGtm(const CfgDBLinkSettings* link)
{
    return link->Upstream().MGTType() == QLatin1String("GTM");
}

}  // namespace

// ---------------------------------------------------------------------------

WrapperChecks::WrapperChecks(QObject* parent) : IPInsert(parent) {}

void WrapperChecks::SetConfiguration(CfgDB* cfg)
{
    IPInsert::SetConfiguration(cfg);
    wrapperRunInsertion = cfg ? cfg->CoreInsertion()->RunInsertion() : nullptr;
}

quint32 WrapperChecks::Check(bool checkUserClock)
{
    quint32 code = CheckInstanceName();
    if (code == 0)
        code = CheckOutputFolder();
    if (code == 0)
        code = CheckUpstreamLink();
    if (code == 0)
        code = CheckDownstreamLink();
    if (code == 0)
        code = CheckRefClock();
    if (code == 0 && checkUserClock)
        code = CheckUserClocks();
    if (code == 0)
        code = CheckCaptureUnits(true);
    return code;
}

quint32 WrapperChecks::CheckInstanceName()
{
    if (!wrapperRunInsertion->IpInstanceName().isEmpty())
        return 0;
    ZarMsgBox::critical(nullptr, QStringLiteral("No Instance Name Specified."),
                        QStringLiteral("No instance name defined.\n") +
                            QStringLiteral("Please specify an instance name before generaring the IP wrapper."),
                        QMessageBox::Ok);
    return quint32(WrapperNoInstanceName);
}

quint32 WrapperChecks::CheckOutputFolder()
{
    const QString stored = wrapperRunInsertion->OutputFolder();
    if (stored.isEmpty()) {
        ZarMsgBox::critical(nullptr, QStringLiteral("No Output Folder Specified."),
                            QStringLiteral("No output folder defined.\n") +
                                QStringLiteral("Please select an output folder before generaring the IP wrapper."),
                            QMessageBox::Ok);
        return quint32(WrapperNoOutputFolder);
    }
    const QString path = QDir::current().absoluteFilePath(stored);
    if (QDir(path).exists())
        return 0;
    const auto answer =
        ZarMsgBox::question(nullptr, QStringLiteral("Output Folder Doesn't Exist."),
                            QStringLiteral("Output folder \"%1\" doesn't exist.\n\n").arg(stored) +
                                QStringLiteral("Press Yes to create the folder and continue.\n") +
                                QStringLiteral("Press No to abort."),
                            QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return quint32(WrapperOutputFolderMissing);
    if (!ZarDir::MakePath(path)) {
        ZarMsgBox::question(nullptr, QString(), QStringLiteral("Failed to create output folder."), QMessageBox::Ok);
        return quint32(WrapperOutputFolderNotMade);
    }
    return 0;
}

quint32 WrapperChecks::Insert(const QString& netlistPath)
{
    Q_UNUSED(netlistPath)
    return 0;
}

void WrapperChecks::Cancel(bool cancel)
{
    Q_UNUSED(cancel)
}

// ---------------------------------------------------------------------------

GenerateWrapperWorker::GenerateWrapperWorker(CfgDB* root, bool quietRun, QObject* parent)
    : QObject(parent),
      configuration(root),
      runInsertion(root ? root->CoreInsertion()->RunInsertion() : nullptr),
      workFolder(std::make_unique<QTemporaryDir>(QStringLiteral("%1/ZarnithCoreInsertion-XXXXXX").arg(QDir::tempPath()))),
      quiet(quietRun)
{
}

GenerateWrapperWorker::~GenerateWrapperWorker() = default;

QString GenerateWrapperWorker::WorkFolder() const
{
    return workFolder->path();
}

QString GenerateWrapperWorker::Instance() const
{
    return runInsertion->IpInstanceName();
}

QString GenerateWrapperWorker::OutputFolder() const
{
    // One folder for every file of the run: the one the check looked at.
    return QDir::cleanPath(QDir::current().absoluteFilePath(runInsertion->OutputFolder()));
}

QString GenerateWrapperWorker::SourcePath(const QString& name) const
{
    return QStringLiteral("%1/src/%2").arg(WorkFolder(), name);
}

int GenerateWrapperWorker::Fail(const QString& text, int code)
{
    Q_EMIT Log(text + WrapperMessageIdLine(code), quint32(ZarLog::Error), false);
    return code;
}

void GenerateWrapperWorker::Connect(QObject* helper)
{
    auto* step = qobject_cast<IpInsertBase*>(helper);
    if (!step)
        return;
    connect(step, &IpInsertBase::Log, this,
            [this](const QString& text, ZarLog::MessageType type, bool msgBox) { Q_EMIT Log(text, quint32(type), msgBox); });
}

int GenerateWrapperWorker::Run(bool checkUserClock)
{
    struct StepEntry
    {
        WrapperProgress::Step step;
        const char* text;
    };
    static const StepEntry steps[] = {
        {WrapperProgress::CheckConfiguration, "Checking configuration..."},
        {WrapperProgress::ConfigureWrapper, "Configuring IP wrapper..."},
        {WrapperProgress::GeneratePinout, "Generating pinout file..."},
        {WrapperProgress::GenerateBlockDesignScripts, "Generating block design scripts..."},
        {WrapperProgress::GenerateProjectScripts, "Generating project scripts..."},
        {WrapperProgress::GenerateWrapperFiles, "Generating wrapper files..."},
    };
    int result = 0;
    for (const StepEntry& entry : steps) {
        Q_EMIT StartElapsedTimer(entry.step);
        Q_EMIT Log(QLatin1String(entry.text), quint32(ZarLog::Info), false);
        switch (entry.step) {
        case WrapperProgress::CheckConfiguration:
            result = CheckConfiguration(checkUserClock);
            break;
        case WrapperProgress::ConfigureWrapper:
            result = ConfigureWrapper();
            break;
        case WrapperProgress::GeneratePinout:
            result = GeneratePinoutFile();
            break;
        case WrapperProgress::GenerateBlockDesignScripts:
            result = GenerateBlockDesignScript();
            break;
        case WrapperProgress::GenerateProjectScripts:
            result = GenerateProjectScripts();
            break;
        case WrapperProgress::GenerateWrapperFiles:
            result = GenerateWrapperFiles();
            break;
        }
        Q_EMIT StopElapsedTimer(result == 0 ? WrapperProgress::Done : WrapperProgress::Failed);
        if (result != 0)
            break;
    }
    if (!quiet) {
        if (result != 0)
            Q_EMIT Log(FailedText, quint32(ZarLog::Error), true);
        else
            Q_EMIT Log(SucceededText, quint32(ZarLog::Info), true);
    }
    lastResult = result;
    Q_EMIT Done();
    return result;
}

// --- Step 1 -------------------------------------------------------------------

int GenerateWrapperWorker::CheckConfiguration(bool checkUserClock)
{
    WrapperChecks checks;
    Connect(&checks);
    checks.SetConfiguration(configuration);
    return int(checks.Check(checkUserClock));
}

// --- Step 2 -------------------------------------------------------------------

int GenerateWrapperWorker::ConfigureWrapper()
{
    int result = ExtractArchive();
    if (result == 0)
        result = PrepareTemplates();
    if (result == 0)
        result = FillTopWrappers();
    if (result == 0)
        result = FillGtWrappers();
    const bool netlist = configuration->Flow() == CfgDB::FlowNetlist;
    if (result == 0 && netlist)
        result = FillCoreWrappers();
    if (result == 0 && netlist)
        result = FillCoreDummies();
    if (result == 0)
        result = CopyToOutputFolder();
    // The generator of this step ends on the thread that ran it.
    vhdl.reset();
    return result;
}

int GenerateWrapperWorker::ExtractArchive()
{
    vhdl = std::make_unique<IPGenVhdlXil>(nullptr);
    Connect(vhdl.get());
    vhdl->SetConfiguration(configuration);
    vhdl->SetWorkFolder(WorkFolder());
    return vhdl->ExtractArchive(IPGenVhdl::ArchiveResourcePath());
}

int GenerateWrapperWorker::PrepareTemplates()
{
    seriesFolder = FpgaSeriesName(configuration->CoreInsertion()->LinkSettings()->Fpga().Family());
    const QString instance = Instance();
    const QString series = seriesFolder + QLatin1Char('/');
    renames.clear();
    deletions.clear();
    auto plan = [&](const char* from, const char* suffix) {
        renames.append(QSharedPointer<SrcDstFile>::create(
            SrcDstFile{series + QLatin1String(from), series + instance + QLatin1String(suffix)}));
    };
    plan("zri_gt_wrapper_x.vhd", "_gt_wrapper_x.vhd");
    plan("zri_gt_wrapper_x.v", "_gt_wrapper_x.v");
    if (configuration->Flow() == CfgDB::FlowRtl) {
        plan("zri_wrapper_rtl_x.vhd", "_wrapper_x.vhd");
        plan("zri_wrapper_rtl_x.v", "_wrapper_x.v");
        for (const char* name : {"zri_core_wrapper_x.vhd", "zri_core_dummy_x.vhd", "zri_wrapper_netlist_x.vhd",
                                 "zri_core_dummy_x.v", "zri_wrapper_netlist_x.v"})
            deletions << series + QLatin1String(name);
    } else {
        plan("zri_core_wrapper_x.vhd", "_core_wrapper_x.vhd");
        plan("zri_core_dummy_x.vhd", "_core_dummy_x.vhd");
        plan("zri_wrapper_netlist_x.vhd", "_wrapper_x.vhd");
        plan("zri_core_dummy_x.v", "_core_dummy_x.v");
        plan("zri_wrapper_netlist_x.v", "_wrapper_x.v");
        for (const char* name : {"zri_wrapper_rtl_x.vhd", "zri_wrapper_rtl_x.v"})
            deletions << series + QLatin1String(name);
    }
    // The archive holds the wrapper templates of some families only: a
    // family without them is said as such (the user can pick another
    // device), not as a file of the temporary folder.
    for (const QSharedPointer<SrcDstFile>& rename : renames) {
        if (!QFileInfo::exists(SourcePath(rename->source)))
            return Fail(QStringLiteral("There are no RTL wrapper templates for the %1 family (no %2 in the IP archive).")
                            .arg(configuration->CoreInsertion()->LinkSettings()->Fpga().Family(), rename->source),
                        WrapperRenameFailed);
    }
    for (const QSharedPointer<SrcDstFile>& rename : renames) {
        const QString source = SourcePath(rename->source);
        if (!QFile::rename(source, SourcePath(rename->destination)))
            return Fail(QStringLiteral("Failed to rename IP source file '%1'.").arg(source), WrapperRenameFailed);
    }
    for (const QString& deletion : deletions) {
        const QString path = SourcePath(deletion);
        if (!QFile::remove(path)) {
            // A template left behind in the working folder harms nothing.
            Fail(QStringLiteral("Failed to delete IP source file '%1'.").arg(path), WrapperDeleteFailed);
            break;
        }
    }
    return 0;
}

WrapperFiles::Values GenerateWrapperWorker::CommonValues() const
{
    const CfgDBLinkSettings* link = configuration->CoreInsertion()->LinkSettings();
    const quint64 lineRate = link->RefClock().LineRate();
    const quint64 division = qMax(1u, link->Downstream().LinkRateDivision());
    const bool ultraScaleGth =
        IsUltraScaleFamily(link->Fpga().Family()) && link->Upstream().MGTType() == QLatin1String("GTH");
    return {
        {"<InstanceName>", Instance()},
        {"<LinkWidth>", QString::number(link->Upstream().NrOfEnabledMgts())},
        {"<c_TXDIFFCTRL_WIDTH>", ultraScaleGth ? QStringLiteral("4") : QStringLiteral("5")},
        {"<GtRxDataWidth>", QString::number(CfgDBUpstream::UserDataWidth(lineRate / division))},
        {"<GtDataWidth>", QString::number(CfgDBUpstream::UserDataWidth(lineRate))},
    };
}

int GenerateWrapperWorker::FillTopWrappers()
{
    const CfgDBLinkSettings* link = configuration->CoreInsertion()->LinkSettings();
    VerilogPortLists verilog;
    verilog.SetConfiguration(configuration);
    const QStringList gty{QStringLiteral("Versal GTY only>")};
    const QStringList gtm{QStringLiteral("Versal GTM only>")};
    for (const char* suffix : {"v", "vhd"}) {
        const bool isVhdl = qstrcmp(suffix, "vhd") == 0;
        const QString path = SourcePath(QStringLiteral("%1/%2_wrapper_x.%3").arg(seriesFolder, Instance(), QLatin1String(suffix)));
        QByteArray text;
        if (const int result = ReadTemplate(path, &text))
            return result;
        WrapperFiles::Values values = CommonValues();
        values.append({"<EntityName>", QStringLiteral("%1_wrapper").arg(Instance())});
        if (isVhdl) {
            values.append({{"<TriggerAndDataEntity>", vhdl->CaptureUnitPorts(6)},
                           {"<CrossTriggerEntity>", vhdl->CrossTriggerPorts(6)},
                           {"<TriggerAndDataComponent>", vhdl->CaptureUnitPorts(9)},
                           {"<CrossTriggerComponent>", vhdl->CrossTriggerPorts(9)},
                           {"<TriggerAndDataInstance>", vhdl->CaptureUnitPortMap(9)},
                           {"<CrossTriggerInstance>", vhdl->CrossTriggerPortMap(9)}});
        } else {
            values.append({{"<TriggerAndDataEntity>", verilog.WritePortListCaptureUnits()},
                           {"<CrossTriggerEntity>", verilog.WritePortListCrossTrigger()},
                           {"<TriggerAndDataComponent>", verilog.WritePortListCaptureUnits()},
                           {"<CrossTriggerComponent>", verilog.WritePortListCrossTrigger()},
                           {"<TriggerAndDataInstance>", verilog.WritePortConnectionsCaptureUnits()},
                           {"<CrossTriggerInstance>", verilog.WritePortConnectionsCrossTrigger()}});
        }
        WrapperFiles::Fill(text, values);
        const bool gtmType = WrapperIsGtm(link);
        text = WrapperFiles::ResolveMarkers(text, gtmType ? gtm : gty, gtmType ? gty : gtm);
        if (const int result = WriteWrapperFile(text, WrapperFiles::OutputPath(path)))
            return result;
    }
    return 0;
}

QString GenerateWrapperWorker::TransceiverChannelMapping(bool isVhdl) const
{
    const CfgDBLinkSettings* link = configuration->CoreInsertion()->LinkSettings();
    return WrapperFiles::TxChannelMapping(link->Upstream().MgtEnables(), isVhdl) + QLatin1Char('\n') +
           WrapperFiles::RxChannelMapping(link->Downstream().LaneEnables(), isVhdl);
}

int GenerateWrapperWorker::FillGtWrappers()
{
    const CfgDBLinkSettings* link = configuration->CoreInsertion()->LinkSettings();
    const WrapperFiles::InitClockDivider divider =
        WrapperFiles::InitClockDividerFor(link->RefClock().Frequency(), link->RefClock().LineRate());
    if (!divider.ok)
        return Fail(QStringLiteral("The reference clock of %1 MHz is too fast for the transceiver wrapper's "
                                   "initialisation clock divider (at most 16).")
                        .arg(link->RefClock().Frequency() / 1e6, 0, 'g', 12),
                    WrapperRefClockError);
    initClockRatio = divider.ratio;
    refClockRatio = divider.refClockRatio;

    const QString type = link->Upstream().MGTType();
    const bool gty = type == QLatin1String("GTY") || type == QLatin1String("GTYP");
    const bool gtm = type == QLatin1String("GTM");
    const CrossTriggerClockSetting clock = configuration->CoreInsertion()->CaptureUnits()->CrossTriggerClock();
    const int channels = link->Upstream().NrOfEnabledMgts();
    QStringList keep;
    QStringList drop;
    for (int i = 0; i < 4; ++i)
        (i < channels ? keep : drop) << QStringLiteral("with_channel_%1>").arg(i);

    for (const char* suffix : {"v", "vhd"}) {
        const bool isVhdl = qstrcmp(suffix, "vhd") == 0;
        const QString path =
            SourcePath(QStringLiteral("%1/%2_gt_wrapper_x.%3").arg(seriesFolder, Instance(), QLatin1String(suffix)));
        QByteArray text;
        if (const int result = ReadTemplate(path, &text))
            return result;
        WrapperFiles::Values values = CommonValues();
        values.append({
            {"<EntityName>", QStringLiteral("%1_wrapper").arg(Instance())},
            {"<DeviceFamily>", VersalSeriesCode(link->Fpga().Family())},
            {"<RefClkDivBuf>", clock.CrossTrigTimeRefSource == 1 ? QStringLiteral("1") : QStringLiteral("0")},
            {"<RefClkDivRatio>", QString::number(refClockRatio)},
            {"<ClkDivRatio>", QString::number(initClockRatio)},
            {"<GtInterfaceBits>", gty ? QStringLiteral("128") : gtm ? QStringLiteral("256") : QStringLiteral("0")},
            {"<IBUFDS_TYPE>", gty ? QStringLiteral("IBUFDS_GTE5") : gtm ? QStringLiteral("IBUFDS_GTME5") : QString()},
            {"<RxChannelPosition>", QString::number(WrapperFiles::RxChannelPosition(
                                        link->Upstream().MgtEnables(), link->Downstream().LaneEnables()))},
            {"<TransceiverChannelMapping>", TransceiverChannelMapping(isVhdl)},
        });
        WrapperFiles::Fill(text, values);
        text = WrapperFiles::ResolveMarkers(text, keep, drop);
        if (const int result = WriteWrapperFile(text, WrapperFiles::OutputPath(path)))
            return result;
    }
    return 0;
}

int GenerateWrapperWorker::FillCoreWrappers()
{
    const QString path = SourcePath(QStringLiteral("%1/%2_core_wrapper_x.vhd").arg(seriesFolder, Instance()));
    QByteArray text;
    if (const int result = ReadTemplate(path, &text))
        return result;
    WrapperFiles::Fill(text, {
                                 {"<InstanceName>", Instance()},
                                 {"<TriggerAndDataEntity>", vhdl->CaptureUnitPorts(6)},
                                 {"<CrossTriggerEntity>", vhdl->CrossTriggerPorts(6)},
                                 {"<BufferAttributes>", vhdl->CaptureUnitAttributes(9)},
                                 {"<Connections>", vhdl->CaptureUnitAssignments(9)},
                                 {"<CrossTriggerConnections>", vhdl->CrossTriggerAssignments(9)},
                                 {"<CrossTriggerTimeClkBufferType>", vhdl->CrossTriggerClockAttribute(9)},
                             });
    return WriteWrapperFile(text, WrapperFiles::OutputPath(path));
}

int GenerateWrapperWorker::FillCoreDummies()
{
    const bool gtm = WrapperIsGtm(configuration->CoreInsertion()->LinkSettings());
    const QStringList gty{QStringLiteral("Versal GTY only>")};
    for (const char* suffix : {"v", "vhd"}) {
        const QString path =
            SourcePath(QStringLiteral("%1/%2_core_dummy_x.%3").arg(seriesFolder, Instance(), QLatin1String(suffix)));
        QByteArray text;
        if (const int result = ReadTemplate(path, &text))
            return result;
        WrapperFiles::Fill(text, CommonValues());
        text = WrapperFiles::ResolveMarkers(text, gtm ? QStringList() : gty, gtm ? gty : QStringList());
        if (const int result = WriteWrapperFile(text, WrapperFiles::OutputPath(path)))
            return result;
    }
    return 0;
}

int GenerateWrapperWorker::CopyToOutputFolder()
{
    const QString instance = Instance();
    QStringList names{instance + QStringLiteral("_gt_wrapper.vhd"), instance + QStringLiteral("_wrapper.vhd"),
                      instance + QStringLiteral("_gt_wrapper.v"), instance + QStringLiteral("_wrapper.v")};
    if (configuration->Flow() == CfgDB::FlowNetlist)
        names << instance + QStringLiteral("_core_dummy.vhd") << instance + QStringLiteral("_core_dummy.v");
    const QString out = OutputFolder();
    for (const QString& name : names) {
        const QString destination = out + QLatin1Char('/') + name;
        if ((QFile::exists(destination) && !QFile::remove(destination)) ||
            !QFile::copy(SourcePath(seriesFolder + QLatin1Char('/') + name), destination))
            return Fail(QStringLiteral("Failed to copy IP wrapper file '%1'.").arg(name), WrapperCopyFailed);
    }
    return 0;
}

int GenerateWrapperWorker::ReadTemplate(const QString& path, QByteArray* text)
{
    if (!TakeTemplate(path, text))
        return Fail(QStringLiteral("Failed to read template file '%1'.").arg(path), WrapperTemplateReadFailed);
    return 0;
}

int GenerateWrapperWorker::WriteWrapperFile(const QByteArray& text, const QString& path)
{
    if (!WriteFileAtomically(path, text))
        return Fail(QStringLiteral("Failed to write wrapper file '%1'.").arg(path), WrapWrapperWriteFailed);
    return 0;
}

// --- Step 3 -------------------------------------------------------------------

int GenerateWrapperWorker::GeneratePinoutFile()
{
    IPConstraintsXil constraints;
    Connect(&constraints);
    constraints.SetConfiguration(configuration);
    constraints.SetOutputFolder(OutputFolder());
    int result = int(constraints.OpenFile());
    if (result == 0) {
        constraints.WriteI2cConstraints();
        result = int(constraints.WriteTransceiverConstraints(true));
        constraints.CloseFile();
    }
    return result;
}

// --- Step 4 -------------------------------------------------------------------

int GenerateWrapperWorker::GenerateBlockDesignScript()
{
    CfgDBLinkSettings* link = configuration->CoreInsertion()->LinkSettings();
    IPGenTransceiversXil transceivers(nullptr);
    Connect(&transceivers);
    transceivers.SetLinkSettings(link);
    const QString path = SourcePath(QStringLiteral("generate_gt_link_bd_x.tcl"));
    QByteArray text;
    if (const int result = ReadTemplate(path, &text))
        return result;
    const std::array<bool, 4> lanes = link->Downstream().LaneEnables();
    bool anyLane = false;
    for (const bool lane : lanes)
        anyLane = anyLane || lane;
    WrapperFiles::Fill(
        text, {
                  {"<InstanceName>", ZarTclWord(Instance())},
                  {"<EntityName>", ZarTclWord(Instance() + QStringLiteral("_wrapper"))},
                  {"<overwrite>", QStringLiteral("1")},
                  {"<PART>", ZarTclWord(link->Fpga().Part())},
                  {"<GT_TYPE>", ZarTclWord(link->Upstream().MGTType())},
                  {"<USED_CHANNELS>", WrapperFiles::UsedChannels(link->Upstream().MgtEnables())},
                  {"<RX_CHANNEL_INDEX>", QString::number(anyLane ? WrapperFiles::FirstLane(lanes) : 0)},
                  {"<TX_LINE_RATE>", transceivers.TxLineRate()},
                  {"<TX_REFCLK_FREQUENCY>", transceivers.RefClockMHz()},
                  {"<TX_USER_DATA_WIDTH>", QString::number(transceivers.TxUserDataWidth())},
                  {"<TX_INT_DATA_WIDTH>", QString::number(transceivers.TxIntDataWidth())},
                  {"<RX_LINE_RATE>", transceivers.RxLineRate()},
                  {"<RX_REFCLK_FREQUENCY>", transceivers.RefClockMHz()},
                  {"<RX_USER_DATA_WIDTH>", QString::number(transceivers.RxUserDataWidth())},
                  {"<RX_INT_DATA_WIDTH>", QString::number(transceivers.RxIntDataWidth())},
                  {"<INS_LOSS_NYQ>", QString::number(WrapperFiles::InsertionLoss(link->Downstream().Equalization(),
                                                                                 link->RefClock().LineRate()))},
                  {"<FREERUN_FREQUENCY>", transceivers.RefClockDivider()},
              });
    return WriteWrapperFile(text, OutputFolder() + QStringLiteral("/generate_gt_link_bd.tcl"));
}

// --- Step 5 -------------------------------------------------------------------

int GenerateWrapperWorker::GenerateProjectScripts()
{
    int result = FillProjectScript(QStringLiteral("non_project_mode_read_files_x.tcl"));
    if (result == 0)
        result = FillProjectScript(QStringLiteral("project_mode_add_files_x.tcl"));
    return result;
}

int GenerateWrapperWorker::FillProjectScript(const QString& templateName)
{
    QByteArray text;
    if (const int result = ReadTemplate(SourcePath(templateName), &text))
        return result;
    WrapperFiles::Fill(text, {
                                 {"<InstanceName>", ZarTclWord(Instance())},
                                 {"<EntityName>", ZarTclWord(Instance() + QStringLiteral("_wrapper"))},
                                 {"<MODE>", WrapperFiles::ModeText(configuration->Flow())},
                             });
    return WriteWrapperFile(text, OutputFolder() + QLatin1Char('/') + WrapperFiles::OutputPath(templateName));
}

// --- Step 6 -------------------------------------------------------------------

int GenerateWrapperWorker::GenerateWrapperFiles()
{
    IPMakeVhdlTemplate vho;
    vho.SetConfiguration(configuration);
    vho.SetName(Instance());
    vho.SetExtension(QStringLiteral("vho"));
    vho.SetOutputFolder(OutputFolder());
    if (vho.WriteFile() != 0)
        return WrapperTemplateWriteFailed;
    IPMakeVerilogTemplate vo;
    vo.SetConfiguration(configuration);
    vo.SetName(Instance());
    vo.SetExtension(QStringLiteral("vo"));
    vo.SetOutputFolder(OutputFolder());
    if (vo.WriteFile() != 0)
        return WrapperTemplateWriteFailed;
    return 0;
}
