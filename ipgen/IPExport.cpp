// The export step: files, netlist, declarations and templates, in that
// order, each only while nothing failed and no cancel came.
#include "IPExport.h"

#include "IPMakeDeclarations.h"
#include "IPMakeTemplate.h"

#include "common/ZarSaveFile.h"
#include "config/CfgDB.h"
#include "config/FpgaFamilyRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int ExportFailed = int(0x8003041bu);
constexpr int SourceNetlistFailed = int(0x80030422u);
constexpr int ExportedNetlistFailed = int(0x80030423u);
constexpr int FurtherNetlistFailed = int(0x80030480u);

}  // namespace

IPExport::IPExport(QObject* parent) : IpInsertBase(parent) {}

IPExport::~IPExport() = default;

void IPExport::SetConfiguration(CfgDB* root)
{
    configuration = root;
    CfgDBCoreInsertion* core = root ? root->CoreInsertion() : nullptr;
    linkSettings = core ? core->LinkSettings() : nullptr;
    runInsertion = core ? core->RunInsertion() : nullptr;
    if (vhdlComponent) {
        vhdlComponent->SetConfig(root);
        verilogModule->SetConfig(root);
        vhdlTemplate->SetConfiguration(root);
        verilogTemplate->SetConfiguration(root);
    }
}

bool IPExport::Versal() const
{
    return linkSettings && IsVersalFamily(linkSettings->Fpga().Family());
}

bool IPExport::RtlFlow() const
{
    return configuration && configuration->Flow() == 1;
}

int IPExport::Item() const
{
    return Versal() && configuration && configuration->Flow() == 0 ? IpInsertItem::ExportNetlistFlow
                                                                   : IpInsertItem::ExportRtlFlow;
}

QString IPExport::InstanceName() const
{
    return runInsertion ? runInsertion->IpInstanceName() : QString();
}

QString IPExport::TopName() const
{
    if (Versal())
        return InstanceName() + QStringLiteral("_core_wrapper");
    return runInsertion ? runInsertion->WrapperName() : QString();
}

QString IPExport::OutputFolder() const
{
    return runInsertion ? runInsertion->OutputFolderPath() : QString();
}

int IPExport::Run(const QString& sourceNetlist)
{
    const int item = Item();
    StartItem(item);
    EmitLog(QStringLiteral("Exporting files..."), ZarLog::Info);
    Q_EMIT ProgressUpdate(InsertionProgressState(item, InsertionProgressState::Running));
    int result = 0;
    if (!cancelled) {
        result = ExportFiles();
        if (result == 0 && !cancelled)
            result = ExportNetlist(sourceNetlist);
    }
    if (!Versal() && vhdlComponent) {
        if (result == 0 && !cancelled)
            result = int(vhdlComponent->Generate());
        if (result == 0 && !cancelled)
            result = int(verilogModule->Generate());
        if (result == 0 && !cancelled)
            result = int(vhdlTemplate->WriteFile());
        if (result == 0 && !cancelled)
            result = int(verilogTemplate->WriteFile());
    }
    if (cancelled) {
        Q_EMIT ProgressUpdate(InsertionProgressState(item, InsertionProgressState::NoChange));
        FinishItem(FinishCancelled);
    } else if (result != 0) {
        Q_EMIT ProgressUpdate(InsertionProgressState(item, InsertionProgressState::Failed));
        LogCode(result, ZarLog::Error, true);
        FinishItem(FinishError);
    } else {
        Q_EMIT ProgressUpdate(InsertionProgressState(item, InsertionProgressState::Done));
        FinishItem(FinishDone);
    }
    return result;
}

int IPExport::ExportFiles()
{
    const QString work = WorkFolder();
    QStringList names;
    if (!Versal())
        names << QStringLiteral("%1_%2").arg(runInsertion ? runInsertion->WrapperName() : QString(), QStringLiteral("pinout.xdc"));
    names << QStringLiteral("%1.xdc").arg(TopName());
    if (!Versal() && RtlFlow()) {
        for (const char* script : {"src/zarnith_add_files.tcl", "src/zarnith_update_ila_cell.tcl"})
            if (QFileInfo::exists(QStringLiteral("%1/%2").arg(work, QLatin1String(script))))
                names << QLatin1String(script);
    }
    const QString out = OutputFolder();
    for (const QString& name : names) {
        const QString source = QStringLiteral("%1/%2").arg(work, name);
        QString target = name;
        if (target.startsWith(QLatin1String("src/")))
            target.remove(0, 4);
        const QString destination = QStringLiteral("%1/%2").arg(out, target);
        if (QFileInfo::exists(destination) && !QFile::remove(destination))
            return ExportFailed;
        if (!QFile::copy(source, destination))
            return ExportFailed;
    }
    return 0;
}

QByteArray IPExport::RenameTopCell(const QByteArray& line) const
{
    static const QByteArray top("zri_top");
    if (!line.contains(top) || line.contains("zri_top_core"))
        return line;
    for (const QString& keyword : netlistKeywords) {
        const QByteArray named = keyword.toLatin1() + ' ' + top;
        if (line.contains(named)) {
            QByteArray renamed = line;
            renamed.replace(named, keyword.toLatin1() + ' ' + InstanceName().toUtf8());
            return renamed;
        }
    }
    return line;
}

IPExportXil::IPExportXil(QObject* parent) : IPExport(parent)
{
    vhdlComponent = std::make_unique<IPMakeVhdlComponentXil>();
    verilogModule = std::make_unique<IPMakeVerilogModuleXil>();
    vhdlTemplate = std::make_unique<IPMakeVhdlTemplateXil>();
    verilogTemplate = std::make_unique<IPMakeVerilogTemplateXil>();
}

int IPExportXil::ExportNetlist(QString sourceNetlist)
{
    const QString name = QStringLiteral("%1.edf").arg(TopName());
    const QString sourcePath = sourceNetlist.isEmpty() ? QStringLiteral("%1/%2").arg(WorkFolder(), name) : sourceNetlist;
    // Written beside the destination and renamed over it at the end, so
    // that a failed export never leaves half a netlist (nor loses the
    // previous one).
    ZarSaveFile destination(QStringLiteral("%1/%2").arg(OutputFolder(), name));
    QFile source(sourcePath);
    const bool destinationOpen = destination.open(QIODevice::WriteOnly | QIODevice::Text);
    const bool sourceOpen = source.open(QIODevice::ReadOnly | QIODevice::Text);
    if (!destinationOpen)
        return ExportedNetlistFailed;
    if (!sourceOpen)
        return SourceNetlistFailed;
    while (!source.atEnd()) {
        if (cancelled)
            return 0;
        QByteArray line = source.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        destination.write(RenameTopCell(line));
        destination.write("\n", 1);
    }
    source.close();
    // The lines' writes are checked here, before the netlist is put in place.
    if (!destination.Commit())
        return ExportFailed;
    return RtlFlow() ? CopyFurtherNetlists() : 0;
}

int IPExportXil::CopyFurtherNetlists()
{
    const QDir work(WorkFolder());
    const QStringList netlists = work.entryList({QStringLiteral("*.edn")}, QDir::Files, QDir::Name);
    for (const QString& netlist : netlists)
        if (!QFile::copy(work.filePath(netlist), QStringLiteral("%1/%2").arg(OutputFolder(), netlist)))
            return FurtherNetlistFailed;
    return 0;
}
