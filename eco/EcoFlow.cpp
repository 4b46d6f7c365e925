#include "EcoFlow.h"

#include "EcoItems.h"
#include "EcoOperation.h"
#include "EcoScripts.h"

#include "common/AppState.h"
#include "common/ReturnMessages.h"
#include "common/ZarTclWord.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBDataGroup.h"
#include "insertion/VivadoIntf.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace {

QString Catalogue(quint32 code)
{
    return ReturnMessages::Instance()->Text(code);
}

// Vivado's reply, a line break and the catalogue text.
// The reply is Vivado's last one: its error, or why none came (a Vivado
// gone or silent), rather than the empty reply of a command that got none.
QString ReplyAndCatalogue(const QString& reply, quint32 code)
{
    return reply + QLatin1Char('\n') + Catalogue(code);
}

QStringList NonEmptyLines(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
}

}  // namespace

EcoFlow::EcoFlow(CfgDB* project, const EcoPendingTasks* tasks, const EcoItemTree* tree, VivadoIntf* vivado,
                 QObject* parent)
    : LoggingQObject(parent), project(project), tasks(tasks), tree(tree), vivado(vivado)
{
}

EcoFlow::~EcoFlow()
{
    delete checkpoint;
}

QString EcoFlow::IpInstanceName() const
{
    return project->CoreInsertion()->RunInsertion()->IpInstanceName();
}

ZarRes EcoFlow::Run()
{
    const quint16 newId = quint16(project->CoreInsertion()->EcoId() + 1);
    const bool withCheckpoint = project->CoreInsertion()->EcoFlow()->DesignCheckpointEnable();
    const bool withBitstream = project->CoreInsertion()->EcoFlow()->BitstreamEnable();
    bool conflict = false;
    bool onlySaveFailed = false;
    ZarRes res;

    // The instance name goes into every script: refused before any is sent.
    if (!EcoScripts::CheckIpInstanceName(IpInstanceName(), res))
        return res;

    res.AddMessages(CheckVivadoLink());
    if (!res.HasError())
        res.AddMessages(CheckCompatibility());
    if (!res.HasError() && withCheckpoint)
        res.AddMessages(CreateCheckpoint());
    if (!res.HasError())
        res.AddMessages(ReconnectProbes(conflict));
    if (!res.HasError())
        res.AddMessages(UpdateEcoId(newId));
    if (!res.HasError() && conflict)
        res.AddMessages(PlaceDesign());
    if (!res.HasError())
        res.AddMessages(RouteDesign());
    if (!res.HasError())
        res.AddMessages(CheckRouteStatus());
    if (!res.HasError())
        res.AddMessages(CheckTiming());
    if (!res.HasError() && withBitstream)
        res.AddMessages(GenerateBitstream());
    if (!res.HasError()) {
        project->CoreInsertion()->SetEcoId(newId);
        res.AddMessages(UpdateProjectFile());
        // Vivado's design and the bitstream hold the change, and so does the
        // project in memory: reading the checkpoint back would undo the
        // design only, so a failed save leaves the design as it is.
        onlySaveFailed = res.HasError();
    }
    if (res.HasError() && withCheckpoint && !onlySaveFailed)
        RestoreCheckpoint();
    if (withCheckpoint)
        DeleteCheckpoint();
    return res;
}

ZarRes EcoFlow::CheckVivadoLink()
{
    ZarRes res;
    QString separator;
    if (!vivado || vivado->GetHierarchySeparator(&separator) != 0)
        res.AddEntry(0x8001040E, Catalogue(0x8001040E), ZarRes::SevError);
    return res;
}

ZarRes EcoFlow::CheckCompatibility()
{
    Q_EMIT Log(QStringLiteral("Checking ECO compatibility..."), ZarLog::Info, false);
    EcoIdRegisters registers(vivado);
    return registers.CheckCompatibility(IpInstanceName(), dbgCfgPath);
}

ZarRes EcoFlow::CreateCheckpoint()
{
    ZarRes res;
    delete checkpoint;
    checkpoint = new QTemporaryFile;
    if (checkpoint->open())
        checkpoint->close();
    Q_EMIT Log(QStringLiteral("Creating design checkpoint..."), ZarLog::Info, false);
    const QString name = checkpoint->fileName();
    QString reply;
    if (vivado->SendCmd(QStringLiteral("write_checkpoint -force ") + ZarTclWord(name), &reply, 0) != 0)
        res.AddEntry(0x8001041E, ReplyAndCatalogue(vivado->LastReply(), 0x8001041E), ZarRes::SevError);
    else if (reply != name)
        res.AddEntry(0x8001041E, Catalogue(0x8001041E), ZarRes::SevError);
    return res;
}

ZarRes EcoFlow::ReconnectProbes(bool& conflict)
{
    ZarRes res;
    Q_EMIT Log(QStringLiteral("Reconnecting probes..."), ZarLog::Info, false);
    if (!tasks)
        return res;
    EcoProbeReconnection reconnection(vivado, tree);
    for (int cu = 0; cu < tasks->Count(); ++cu) {
        if (!tasks->CaptureUnitHasWork(cu))
            continue;
        const QList<EcoDataGroupTask*>& groups = tasks->CaptureUnit(cu);
        for (int dg = 0; dg < groups.size(); ++dg) {
            const EcoDataGroupTask* task = groups.at(dg);
            if (task->disconnect.isEmpty() || task->connect.isEmpty())
                continue;
            res.AddMessages(reconnection.ReconnectDataGroup(IpInstanceName(), cu, dg, task->disconnect,
                                                            task->connect, conflict));
        }
    }
    return res;
}

ZarRes EcoFlow::UpdateEcoId(quint16 newId)
{
    Q_EMIT Log(QStringLiteral("Updating ECO identification number..."), ZarLog::Info, false);
    EcoIdRegisters registers(vivado);
    return registers.UpdateId(IpInstanceName(), newId);
}

ZarRes EcoFlow::PlaceDesign()
{
    ZarRes res;
    Q_EMIT Log(QStringLiteral("Placing design..."), ZarLog::Info, false);
    QString reply;
    if (vivado->SendCmd(QStringLiteral("place_design"), &reply, 0) != 0)
        res.AddEntry(0x80010415, ReplyAndCatalogue(vivado->LastReply(), 0x80010415), ZarRes::SevError);
    return res;
}

ZarRes EcoFlow::RouteDesign()
{
    ZarRes res;
    Q_EMIT Log(QStringLiteral("Routing nets..."), ZarLog::Info, false);
    QString reply;
    if (vivado->SendCmd(QStringLiteral("route_design"), &reply, 0) != 0)
        res.AddEntry(0x80010416, ReplyAndCatalogue(vivado->LastReply(), 0x80010416), ZarRes::SevError);
    return res;
}

bool EcoFlow::RunReport(const QString& command, QString& text)
{
    QTemporaryFile report;
    if (!report.open())
        return false;
    report.close();
    QString reply;
    if (vivado->SendCmd(command + ZarTclWord(report.fileName()), &reply, 0) != 0)
        return false;
    QFile file(report.fileName());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

int EcoFlow::RoutingErrorCount(const QString& line)
{
    const int a = line.indexOf(QLatin1Char(':'));
    const int b = a < 0 ? -1 : line.indexOf(QLatin1Char(':'), a + 1);
    if (a < 0 || b < 0)
        return -1;
    bool ok = false;
    const int count = line.mid(a + 1, b - a - 2).trimmed().toInt(&ok);
    return ok ? count : -1;
}

bool EcoFlow::ParseRouteStatusText(const QString& report, ZarRes& res)
{
    for (const QString& line : NonEmptyLines(report)) {
        if (!line.contains(QLatin1String("nets with routing errors")))
            continue;
        const int count = RoutingErrorCount(line);
        if (count == -1) {
            res.AddEntry(0x8001041D, QStringLiteral("Failed to decode routing report."), ZarRes::SevError, true);
            return true;
        }
        if (count > 0) {
            res.AddEntry(0x8001041B,
                         QStringLiteral("The netlist has %1 routing errors.\nSee the log window or Vivado's Tcl "
                                        "Console for more information.")
                             .arg(count),
                         ZarRes::SevError, true);
            return true;
        }
    }
    return false;
}

ZarRes EcoFlow::CheckRouteStatus()
{
    ZarRes res;
    Q_EMIT Log(QStringLiteral("Checking rerouting status..."), ZarLog::Info, false);
    QString report;
    if (!RunReport(QStringLiteral("report_route_status -file "), report)) {
        res.AddEntry(0x80010419, Catalogue(0x80010419), ZarRes::SevError);
        return res;
    }
    const bool failed = ParseRouteStatusText(report, res);
    Q_EMIT Log(report, failed ? ZarLog::Error : ZarLog::Info, false);
    return res;
}

bool EcoFlow::TimingViolated(const QString& report)
{
    for (const QString& line : NonEmptyLines(report))
        if (line.contains(QLatin1String("Timing constraints are not met")))
            return true;
    return false;
}

ZarRes EcoFlow::CheckTiming()
{
    ZarRes res;
    Q_EMIT Log(QStringLiteral("Checking timing status..."), ZarLog::Info, false);
    QString report;
    if (!RunReport(QStringLiteral("report_timing_summary -no_detailed_paths -file "), report)) {
        res.AddEntry(0x8001041A, Catalogue(0x8001041A), ZarRes::SevError);
        return res;
    }
    if (TimingViolated(report)) {
        Q_EMIT Log(QStringLiteral("Timing constraints are not met"), ZarLog::Error, false);
        res.AddEntry(0x8001041C, QStringLiteral("The netlist has timing errors."), ZarRes::SevError);
        res.AddMessages(ReportTimingViolations());
    }
    return res;
}

ZarRes EcoFlow::ReportTimingViolations()
{
    ZarRes res;
    const int paths = 50;
    Q_EMIT Log(QStringLiteral("Finding first %1 timing violations...").arg(paths), ZarLog::Info, false);
    QString report;
    if (!RunReport(QStringLiteral("report_design_analysis -max_paths %1 -setup -name design_analysis_postRoute -file ")
                       .arg(paths),
                   report)) {
        res.AddEntry(0x80010422, Catalogue(0x80010422), ZarRes::SevError);
        return res;
    }
    Q_EMIT Log(report, ZarLog::Info, false);
    return res;
}

QString EcoFlow::BitstreamCommand(const QString& fileName)
{
    QString word = ZarTclWord(fileName);
    // A plain name is braced too, so that every name reads alike in the log.
    if (word == fileName)
        word = QLatin1Char('{') + fileName + QLatin1Char('}');
    return QStringLiteral("write_bitstream -force %1").arg(word);
}

ZarRes EcoFlow::GenerateBitstream()
{
    ZarRes res;
    Q_EMIT Log(QStringLiteral("Generating bitstream..."), ZarLog::Info, false);
    QString reply;
    const QString fileName = project->CoreInsertion()->EcoFlow()->BitstreamFileName();
    if (vivado->SendCmd(BitstreamCommand(fileName), &reply, 0) != 0)
        res.AddEntry(0x80010421, ReplyAndCatalogue(vivado->LastReply(), 0x80010421), ZarRes::SevError);
    return res;
}

ZarRes EcoFlow::UpdateProjectFile()
{
    ZarRes res;
    Q_EMIT Log(QStringLiteral("Updating project file..."), ZarLog::Info, false);
    project->ArchiveCurrent(true);

    CfgDBCoreInsertion* core = project->CoreInsertion();
    CfgDBProbesDictionary* dictionary = project->ProbesDictionary();
    QList<qint32> oldIds;
    for (int cu = 0; tasks && tree && cu < tasks->Count(); ++cu) {
        if (!tasks->CaptureUnitHasWork(cu))
            continue;
        CfgDBCaptureUnit* unit = core->CaptureUnits()->CaptureUnitAt(cu);
        const QList<EcoDataGroupTask*>& groups = tasks->CaptureUnit(cu);
        for (int dg = 0; unit && dg < groups.size(); ++dg) {
            if (!groups.at(dg)->IsPending())
                continue;
            const EcoItemDataGroup* wanted = tree->DataGroupAt(cu, dg);
            CfgDBDataGroup* group = unit->DataGroupAt(dg);
            if (!wanted || !group)
                continue;
            group->CollectProbeIds(oldIds);
            for (int i = group->NrOfSignals() - 1; i >= 0; --i)
                group->RemoveSignalAt(i);
            for (const EcoItemProbe* probe : wanted->Probes()) {
                CfgDBProbe* entry = dictionary->FindProbe(probe->Name(), probe->Width());
                if (entry)
                    oldIds.removeAll(entry->Id());
                else
                    entry = dictionary->AddProbe(probe->Name(), probe->Width());
                auto* signal = new CfgDBCaptureUnitSignal;
                signal->SetProbe(entry);
                signal->SetData(probe->Type() == EcoDataOnly || probe->Type() == EcoDataAndTrigger);
                signal->SetTrigger(probe->Type() == EcoTriggerOnly || probe->Type() == EcoDataAndTrigger);
                group->AddSignal(signal);
            }
        }
    }
    if (!oldIds.isEmpty()) {
        QList<qint32> inUse;
        core->CaptureUnits()->CollectProbeIds(inUse);
        for (qint32 id : oldIds)
            if (!inUse.contains(id))
                delete dictionary->RemoveProbe(id);
    }

    const QString path = AppState::Instance()->value(QStringLiteral("Project/FilePath")).toString();
    if (project->Save(path) != 0)
        res.AddEntry(0x80010004, QStringLiteral("Failed to save project file %1.").arg(path), ZarRes::SevError, true);
    return res;
}

void EcoFlow::RestoreCheckpoint()
{
    if (!checkpoint)
        return;
    Q_EMIT Log(QStringLiteral("Restoring design checkpoint..."), ZarLog::Info, false);
    QString reply;
    vivado->SendCmd(QStringLiteral("read_checkpoint ") + ZarTclWord(checkpoint->fileName()), &reply, 0);
}

void EcoFlow::DeleteCheckpoint()
{
    Q_EMIT Log(QStringLiteral("Deleting design checkpoint..."), ZarLog::Info, false);
    delete checkpoint;
    checkpoint = nullptr;
}
