#include "IPGenVhdl.h"

#include "HdlArchive.h"
#include "IPGenShell.h"

#include "common/GigaText.h"
#include "common/ZarDbgCfg.h"
#include "config/CfgDB.h"
#include "config/FpgaFamilyRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitHdlArchiveResource()
{
    Q_INIT_RESOURCE(IpGenVhdl);
}

namespace {

constexpr int ExtractFailed = int(0x80030408u);
constexpr int SelectFailed = int(0x80030409u);
constexpr int RenameFailed = int(0x80030484u);
constexpr int DeleteFailed = int(0x80030485u);

QString MessageIdLine(int code)
{
    return QStringLiteral("\nMessage id : 0x%1").arg(quint32(code), 8, 16, QLatin1Char('0'));
}

}  // namespace

void RemoveMatchingLines(const QString& token, QStringList& lines)
{
    for (int i = lines.size() - 1; i >= 0; --i)
        if (lines.at(i).contains(token, Qt::CaseSensitive))
            lines.removeAt(i);
}

void RemoveBetweenMarkers(const QString& token, QStringList& lines)
{
    QStringList kept;
    bool inside = false;
    for (const QString& line : lines) {
        if (line.contains(token, Qt::CaseSensitive)) {
            inside = !inside;
            continue;
        }
        if (!inside)
            kept.append(line);
    }
    lines = kept;
}

// ---------------------------------------------------------------------------

QString IPGenVhdl::ArchiveResourcePath()
{
    return QStringLiteral(":/vhdl/vhdl/%1").arg(QStringLiteral("vhdl_xilinx.zip"));
}

IPGenVhdl::IPGenVhdl(QObject* parent) : IpInsertBase(parent)
{
    InitHdlArchiveResource();
    SetDebugSwitchesFile(ZarDbgCfg::DefaultFilePath());
}

void IPGenVhdl::SetDebugSwitchesFile(const QString& path)
{
    debugSwitchesFile = path;
    errorGenerator = ZarDbgCfg(path).InsertVioErrGen();
}

void IPGenVhdl::SetConfiguration(CfgDB* root)
{
    configuration = root;
    system = root ? root->System() : nullptr;
    coreInsertion = root ? root->CoreInsertion() : nullptr;
    captureUnits = coreInsertion ? coreInsertion->CaptureUnits() : nullptr;
    designDebugging = root ? root->DesignDebugging() : nullptr;
}

QString IPGenVhdl::Family() const
{
    return coreInsertion ? coreInsertion->LinkSettings()->Fpga().Family() : QString();
}

QString IPGenVhdl::InstanceName() const
{
    return coreInsertion ? coreInsertion->RunInsertion()->IpInstanceName() : QString();
}

bool IPGenVhdl::MultiIpCrossTriggering() const
{
    return captureUnits && captureUnits->CrossTriggeringEnabled() &&
           captureUnits->CrossTriggerClock().CrossTrigTimeRefSource == -1;
}

bool IPGenVhdl::I2cDownstream() const
{
    return coreInsertion && coreInsertion->LinkSettings()->Downstream().LinkType() != 1;
}

QString IPGenVhdl::GroupPrefix(int group)
{
    return QStringLiteral("dg%1_").arg(group);
}

QString IPGenVhdl::PadColumn(const QString& text, int width, int indent)
{
    QString padded = text;
    if (padded.size() < width)
        padded += QString(width - padded.size(), QLatin1Char(' '));
    return QString(qMax(0, indent), QLatin1Char(' ')) + padded;
}

void IPGenVhdl::Replace(QByteArray& text, const char* token, const QString& value)
{
    text.replace(QByteArray(token), value.toLatin1());
}

int IPGenVhdl::ReadTemplate(const QString& path, QByteArray* text, int openCode)
{
    if (!TakeTemplate(sourceFolder + QLatin1Char('/') + path, text))
        return LogCode(openCode);
    return 0;
}

int IPGenVhdl::WriteOutput(const QString& path, const QByteArray& text, int writeCode)
{
    if (!WriteFileAtomically(sourceFolder + QLatin1Char('/') + path, text))
        return LogCode(writeCode);
    return 0;
}

int IPGenVhdl::ExtractArchive(QString archivePath)
{
    const QString local = ZarDbgCfg(debugSwitchesFile).ZipFileName();
    if (!local.isEmpty()) {
        archivePath = local;
        Q_EMIT SetStatusMessage(quint32(IpInsertItem::ConfigureCore),
                                QStringLiteral("Used local zip file : %1").arg(archivePath));
    }
    QString reason;
    if (!ExtractZipInto(archivePath, sourceFolder, &reason)) {
        EmitLog(reason, ZarLog::Error);
        return LogCode(ExtractFailed);
    }
    return 0;
}

int IPGenVhdl::WrapperHook(QByteArray& text)
{
    Q_UNUSED(text)
    return 0;
}

int IPGenVhdl::SecondHook(QByteArray& text)
{
    Q_UNUSED(text)
    return 0;
}

int IPGenVhdl::SelectVersalTemplates()
{
    renames.clear();
    deletions.clear();
    if (!IsVersalFamily(Family()))
        return 0;
    const QString instance = InstanceName();
    const QString series = seriesFolder + QLatin1Char('/');
    auto plan = [&](const char* from, const char* suffix) {
        renames.append(QSharedPointer<SrcDstFile>::create(
            SrcDstFile{series + QLatin1String(from), series + instance + QLatin1String(suffix)}));
    };
    plan("zri_gt_wrapper_x.vhd", "_gt_wrapper_x.vhd");
    plan("zri_core_wrapper_x.vhd", "_core_wrapper_x.vhd");
    plan("zri_gt_wrapper_x.v", "_gt_wrapper_x.v");
    if (configuration && configuration->Flow() != CfgDB::FlowNetlist) {
        plan("zri_wrapper_rtl_x.vhd", "_wrapper_x.vhd");
        plan("zri_wrapper_rtl_x.v", "_wrapper_x.v");
        for (const char* name : {"zri_core_dummy_x.vhd", "zri_wrapper_netlist_x.vhd", "zri_core_dummy_x.v",
                                 "zri_wrapper_netlist_x.v"})
            deletions.append(series + QLatin1String(name));
    } else {
        plan("zri_core_dummy_x.vhd", "_core_dummy_x.vhd");
        plan("zri_wrapper_netlist_x.vhd", "_wrapper_x.vhd");
        plan("zri_core_dummy_x.v", "_core_dummy_x.v");
        plan("zri_wrapper_netlist_x.v", "_wrapper_x.v");
        for (const char* name : {"zri_wrapper_rtl_x.vhd", "zri_wrapper_rtl_x.v"})
            deletions.append(series + QLatin1String(name));
    }

    const QString root = sourceFolder + QLatin1Char('/');
    for (const QSharedPointer<SrcDstFile>& rename : renames) {
        if (!QFile::rename(root + rename->source, root + rename->destination)) {
            Q_EMIT Log(QStringLiteral("Failed to rename IP source file '%1'.").arg(root + rename->source) +
                           MessageIdLine(RenameFailed),
                       ZarLog::Error);
            return RenameFailed;
        }
    }
    for (const QString& deletion : deletions) {
        if (!QFile::remove(root + deletion)) {
            // A template left behind does not stop the generation.
            Q_EMIT Log(QStringLiteral("Failed to delete IP source file '%1'.").arg(root + deletion) +
                           MessageIdLine(DeleteFailed),
                       ZarLog::Error);
            break;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------

IPGenVhdlXil::IPGenVhdlXil(IPGenShell* shellLink, QObject* parent) : IPGenVhdl(parent), shell(shellLink)
{
}

void IPGenVhdlXil::SetWorkFolder(const QString& workFolder)
{
    sourceFolder = QStringLiteral("%1/src").arg(workFolder);
    scriptsFolder = QStringLiteral("%1/scripts").arg(workFolder);
}

int IPGenVhdlXil::Configure(bool cached)
{
    coreInsertion->LinkSettings()->Upstream().SetScrambleSync(true);
    const QString archive = ArchiveResourcePath();
    if (!cached) {
        StartItem(IpInsertItem::ConfigureCore);
        Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::ConfigureCore, InsertionProgressState::Running));
    }
    int result = ExtractArchive(archive);
    if (result == 0)
        result = DeleteUnusedFamilyFolders();
    if (result == 0)
        result = GenerateHdl();
    if (cached) {
        SkipItem(IpInsertItem::ConfigureCore);
    } else if (result == 0) {
        Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::ConfigureCore, InsertionProgressState::Done));
        EmitLog(QStringLiteral("Debug core configured."), ZarLog::Info);
        FinishItem(FinishDone);
    } else {
        Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::ConfigureCore, InsertionProgressState::Failed));
        EmitLog(QStringLiteral("Failed to configure debug core."), ZarLog::Error, true);
        FinishItem(FinishError);
    }
    return result;
}

int IPGenVhdlXil::DeleteUnusedFamilyFolders()
{
    const QString family = Family();
    QStringList drop;
    if (!Is7SeriesFamily(family))
        drop << QStringLiteral("7serie");
    if (!IsUltraScaleFamily(family) && !IsUltraScalePlusFamily(family))
        drop << QStringLiteral("ultrascale");
    if (!IsVersalFamily(family))
        drop << QStringLiteral("versal");
    for (const QString& folder : drop) {
        // A folder that is not there counts as removed.
        if (!QDir(QStringLiteral("%1/%2").arg(sourceFolder, folder)).removeRecursively())
            return SelectFailed;
    }
    return 0;
}

int IPGenVhdlXil::GenerateHdl()
{
    const QString family = Family();
    const QString instance = InstanceName();
    const bool versal = IsVersalFamily(family);
    seriesFolder = FpgaSeriesName(family);
    int result = SelectVersalTemplates();
    if (result == 0) {
        if (!versal) {
            result = FillWrapper(QStringLiteral("%1/zri_wrapper_x.vhd").arg(seriesFolder));
        } else {
            result = FillWrapper(QStringLiteral("%1/%2_wrapper_x.vhd").arg(seriesFolder, instance));
            if (result == 0)
                result = FillWrapper(QStringLiteral("%1/%2_wrapper_x.v").arg(seriesFolder, instance));
            if (result == 0)
                result = FillGtUsrClkConstraints(QStringLiteral("%1/zri1_gtusrclk_x.xdc").arg(seriesFolder));
        }
    }
    if (result == 0)
        result = FillTopLevel(QStringLiteral("zri_top_x.vhd"));
    if (result == 0)
        result = FillCoreWrapper(versal ? QStringLiteral("%1/%2_core_wrapper_x.vhd").arg(seriesFolder, instance)
                                        : QStringLiteral("%1/zri_core_wrapper_x.vhd").arg(seriesFolder));
    if (result == 0)
        result = FillConfigPackage();
    if (result == 0)
        result = FillTransceiverPackages();
    if (result == 0) {
        if (versal) {
            result = FillGtWrapper(QStringLiteral("%1/%2_gt_wrapper_x.vhd").arg(seriesFolder, instance));
            if (result == 0)
                result = FillGtWrapper(QStringLiteral("%1/%2_gt_wrapper_x.v").arg(seriesFolder, instance));
        } else if (IsUltraScaleFamily(family) || IsUltraScalePlusFamily(family)) {
            result = FillGtWrapper(QStringLiteral("%1/zri_gt_wrapper_x.vhd").arg(seriesFolder));
        }
    }
    if (result == 0)
        result = FillGtRxTx();
    if (result == 0)
        result = DeleteLegacySources();
    return result;
}

int IPGenVhdlXil::DeleteLegacySources()
{
    const QString family = Family();
    const CfgDBLinkSettings* link = coreInsertion->LinkSettings();
    const QString mgtType = link->Upstream().MGTType();
    const bool ultraScale = IsUltraScaleFamily(family);
    const bool ultraScalePlus = IsUltraScalePlusFamily(family);
    QStringList files;
    if (!Is7SeriesFamily(family)) {
        files << QStringLiteral("zri_gt_refclk.vhd") << QStringLiteral("gt_rx16_tx32_gtx.vhd")
              << QStringLiteral("user_clock.vhd") << QStringLiteral("startup_clock.vhd")
              << QStringLiteral("gt_rx_reset_seq.vhd");
    } else if (mgtType != QLatin1String("GTP") &&
               !(mgtType == QLatin1String("GTH") && IsVirtex7Family(family))) {
        files << QStringLiteral("gt_rx_reset_seq.vhd");
    }
    if (!ultraScale)
        files << QStringLiteral("zri_gt_refclk_u.vhd") << QStringLiteral("gt_rx16_tx32_gthu.vhd")
              << QStringLiteral("startup_clock_u.vhd");
    if (!ultraScalePlus)
        files << QStringLiteral("zri_gt_refclk_up.vhd");
    if (!ultraScale && !ultraScalePlus)
        files << QStringLiteral("user_clock_u.vhd");
    if (ultraScale || ultraScalePlus)
        files << QStringLiteral("gt_link.vhd") << QStringLiteral("gt_link_ctrl.vhd")
              << QStringLiteral("gt_reset_ctrl.vhd") << QStringLiteral("zri_tx_buffer.vhd")
              << QStringLiteral("shared_pll_gth.vhd") << QStringLiteral("shared_pll_gtp.vhd")
              << QStringLiteral("shared_pll_gtx.vhd");
    else
        files << QStringLiteral("zri_gt_wrapper_x.vhd");
    if (link->RefClock().LineRate() <= ParseGigaText(QStringLiteral("6.6")))
        files << QStringLiteral("zri_tx_buffer.vhd");
    files << QStringLiteral("zri_rx_msg_ram_wrapper_xil.vhd") << QStringLiteral("zri_pointer_fifo_x_wrapper_xil.vhd")
          << QStringLiteral("zri_mem_cu_x_wrapper_xil.vhd");
    for (const QString& file : files)
        QFile::remove(QStringLiteral("%1/%2").arg(sourceFolder, file));
    return 0;
}
