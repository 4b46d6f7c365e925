#include "EcoScripts.h"

#include "common/ZarDbgCfg.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBDataGroup.h"
#include "insertion/VivadoIntf.h"
#include "ipgen/WrapperFiles.h"

#include <QFile>

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitEcoResourceFile()
{
    Q_INIT_RESOURCE(EcoResources);
}

void EcoInitResources()
{
    static const bool done = [] {
        InitEcoResourceFile();
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// Every failure of this part: an error with the box flag.
void AddFailure(ZarRes& res, quint32 code, const QString& text)
{
    res.AddEntry(code, text, ZarRes::SevError, true);
}

QString Joined(const QStringList& names)
{
    return names.join(QLatin1Char(' '));
}

}  // namespace

namespace EcoScripts {

QMap<QString, QString> ParseResult(const QString& reply)
{
    QMap<QString, QString> values;
    QString text = reply;
    text.remove(QLatin1Char('"'));
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList pieces = part.split(QLatin1Char('='), Qt::SkipEmptyParts);
        if (pieces.isEmpty())
            continue;
        values.insert(pieces.at(0), pieces.size() > 1 ? pieces.at(1) : QString());
    }
    return values;
}

QString EcoIdNetDict(quint16 value)
{
    const QString bits = QString::number(value, 2).rightJustified(16, QLatin1Char('0'));
    QString text;
    for (int i = 0; i < 16; ++i) {
        const bool one = bits.at(15 - i) == QLatin1Char('1');
        text += QStringLiteral("%1 %2 ").arg(i).arg(one ? QStringLiteral("<const1>") : QStringLiteral("<const0>"));
    }
    return text;
}

QString ResourceScript(const QString& name)
{
    EcoInitResources();
    QFile file(QStringLiteral(":/eco_scripts/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool CheckIpInstanceName(const QString& name, ZarRes& res)
{
    if (WrapperFiles::IsPlainInstanceName(name))
        return true;
    AddFailure(res, 0x80010C15,
               QStringLiteral("The IP instance name '%1' cannot be used in the ECO flow: it must hold letters, "
                              "digits and underscores only.")
                   .arg(name));
    return false;
}

bool CheckNetNames(const QStringList& nets, quint32 code, const QString& text, ZarRes& res)
{
    QStringList bad;
    for (const QString& net : nets)
        if (!WrapperFiles::IsSafeDesignName(net))
            bad << net;
    if (bad.isEmpty())
        return true;
    AddFailure(res, code,
               text + QStringLiteral("\nA net name must hold no brace, backslash, double quote, blank or line "
                                     "break: %1")
                          .arg(bad.join(QStringLiteral(", "))));
    return false;
}

}  // namespace EcoScripts

QString RemoveDebugAttributesScript(const QStringList& nets)
{
    QString s;
    s += QStringLiteral("current_instance -quiet\n");
    s += QStringLiteral("set nets { %1 }\n").arg(Joined(nets));
    s += QStringLiteral("set res 0\n\n");
    const struct
    {
        const char* property;
        const char* variable;
    } parts[] = {{"MARK_DEBUG", "mark_debug"}, {"DONT_TOUCH", "dont_touch"}};
    for (const auto& part : parts) {
        const QString p = QString::fromLatin1(part.property);
        const QString v = QString::fromLatin1(part.variable);
        const QString segments = v == QLatin1String("mark_debug") ? QStringLiteral("md_segments")
                                                                  : QStringLiteral("dt_segments");
        s += QStringLiteral("puts \"%1 attribute removal\"\n").arg(p);
        s += QStringLiteral("catch {unset failing_%1}\n").arg(v);
        s += QStringLiteral("set %1 [filter [get_nets -quiet -segments $nets] {%2 == 1 && IS_INTERNAL == 0} -quiet]\n")
                 .arg(segments, p);
        s += QStringLiteral("if {[llength $%1] > 0} {\n").arg(segments);
        s += QStringLiteral("    set_property %1 0 $%2\n").arg(p, segments);
        s += QStringLiteral("    set status_%1 [get_property %2 $%3]\n").arg(v, p, segments);
        s += QStringLiteral("    set failing_%1 [list]\n").arg(v);
        s += QStringLiteral("    foreach segment $%1 status $status_%2 {\n").arg(segments, v);
        s += QStringLiteral("        if {$status == 1} { lappend failing_%1 $segment }\n").arg(v);
        s += QStringLiteral("    }\n");
        s += QStringLiteral("    if {[llength $failing_%1] > 0} {\n").arg(v);
        s += QStringLiteral("        puts \"!!!! ERROR : ZARNITH IP connecting probe failed !!!!\"\n");
        s += QStringLiteral("        puts \"!!!! ERROR : unable to remove %1 on following nets: \"\n").arg(p);
        s += QStringLiteral("        puts $failing_%1\n").arg(v);
        s += QStringLiteral("        return \"ERROR: connecting probe failed: unable to remove %1 : $failing_%2\"\n")
                 .arg(p, v);
        s += QStringLiteral("    }\n");
        s += QStringLiteral("    puts \"   %1 removal done.\"\n").arg(p);
        s += QStringLiteral("} else {\n");
        s += QStringLiteral("    puts \"   No %1 found. Done.\"\n").arg(p);
        s += QStringLiteral("}\n\n");
    }
    s += QStringLiteral("return $res\n");
    return s;
}

ZarRes RemoveDebugAttributes(VivadoIntf* vivado, const QStringList& nets)
{
    ZarRes res;
    const QString failed = QStringLiteral("Failed to remove don't touch on nets '%1'.").arg(Joined(nets));
    if (!EcoScripts::CheckNetNames(nets, 0x80010418, failed, res))
        return res;
    QString reply;
    if (!vivado || vivado->SourceScriptText(RemoveDebugAttributesScript(nets), &reply) != 0)
        AddFailure(res, 0x80010418, failed);
    return res;
}

ZarRes EcoIdRegisters::ReadIdNets(const QString& ipInstanceName, QStringList& nets)
{
    foundEcoReg = false;
    freshIpInsertion = false;
    ZarRes res;
    if (!EcoScripts::CheckIpInstanceName(ipInstanceName, res))
        return res;
    QString script = EcoScripts::ResourceScript(QStringLiteral("GetEcoIdNets.tcl"));
    script.replace(QStringLiteral("<ipInstanceName>"), ipInstanceName);
    QString reply;
    if (!vivado || vivado->SourceScriptText(script, &reply) != 0) {
        AddFailure(res, 0x80010C13, QStringLiteral("Failed to get ECO identification nets."));
        return res;
    }
    const QMap<QString, QString> values = EcoScripts::ParseResult(reply);
    foundEcoReg = values.value(QStringLiteral("foundEcoReg")) == QLatin1String("1");
    freshIpInsertion = values.value(QStringLiteral("freshIpInsertion")) == QLatin1String("1");
    nets = values.value(QStringLiteral("nets")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return res;
}

ZarRes EcoIdRegisters::CheckCompatibility(const QString& ipInstanceName, const QString& dbgCfgPath)
{
    ZarRes res;
    if (!EcoScripts::CheckIpInstanceName(ipInstanceName, res))
        return res;
    QStringList nets;
    res = ReadIdNets(ipInstanceName, nets);
    if (!res.HasError() && !foundEcoReg)
        AddFailure(res, 0x80010C14,
                   QStringLiteral("Failed to find the ECO identification registers.\nPlease re-run the Zarnith IP "
                                  "generation with the latest Kernwell"));
    const ZarDbgCfg dbgCfg = dbgCfgPath.isEmpty() ? ZarDbgCfg() : ZarDbgCfg(dbgCfgPath);
    if (dbgCfg.IgnoreEcoCompatible())
        res.DeleteMessages();
    return res;
}

ZarRes EcoIdRegisters::WriteId(const QString& ipInstanceName, quint16 newId)
{
    ZarRes res;
    if (!EcoScripts::CheckIpInstanceName(ipInstanceName, res))
        return res;
    QString script = EcoScripts::ResourceScript(QStringLiteral("SetEcoId.tcl"));
    script.replace(QStringLiteral("<ipInstanceName>"), ipInstanceName);
    script.replace(QStringLiteral("<newId>"), EcoScripts::EcoIdNetDict(newId));
    QString reply;
    if (!vivado || vivado->SourceScriptText(script, &reply) != 0) {
        AddFailure(res, 0x80010C12,
                   QStringLiteral("Failed to set ECO identification value to 0x%1.")
                       .arg(newId, 4, 16, QLatin1Char('0')));
        return res;
    }
    EcoScripts::ParseResult(reply);
    return res;
}

ZarRes EcoIdRegisters::UpdateId(const QString& ipInstanceName, quint16 newId)
{
    QStringList nets;
    ZarRes res = ReadIdNets(ipInstanceName, nets);
    if (!res.HasError())
        res.AddMessages(RemoveDebugAttributes(vivado, nets));
    if (!res.HasError())
        res.AddMessages(WriteId(ipInstanceName, newId));
    return res;
}

QStringList EcoProbeReconnection::PinNamesOf(const QList<EcoItemProbe*>& probes) const
{
    QStringList names;
    for (const EcoItemProbe* probe : probes) {
        int cu = -1;
        int dg = -1;
        if (!tree || !tree->FindProbe(probe, cu, dg))
            continue;
        int triggerOffset = -1;
        int dataOffset = -1;
        tree->DataGroupAt(cu, dg)->ProbePortOffsets(probe, triggerOffset, dataOffset);
        names << ProbePinNames(cu, dg, triggerOffset, dataOffset, probe->Width());
    }
    return names;
}

void EcoProbeReconnection::DropGroundPairs(QStringList& oldNets, QStringList& pinNames, QStringList& newNets)
{
    const int count = qMin(oldNets.size(), qMin(pinNames.size(), newNets.size()));
    for (int i = count - 1; i >= 0; --i) {
        if (IsGroundNet(oldNets.at(i)) && IsGroundNet(newNets.at(i))) {
            oldNets.removeAt(i);
            pinNames.removeAt(i);
            newNets.removeAt(i);
        }
    }
}

QString EcoProbeReconnection::ReconnectScript(const QString& ipInstanceName, int cu, int dg,
                                              const QStringList& oldNets, const QStringList& pinNames,
                                              const QStringList& newNets)
{
    QString script = EcoScripts::ResourceScript(QStringLiteral("ReconnectProbes.tcl"));
    script.replace(QStringLiteral("<ipInstanceName>"), ipInstanceName);
    script.replace(QStringLiteral("<cuIndex>"), QString::number(cu));
    script.replace(QStringLiteral("<dgIndex>"), QString::number(dg));
    script.replace(QStringLiteral("<oldNets>"), Joined(oldNets));
    script.replace(QStringLiteral("<pinNames>"), Joined(pinNames));
    script.replace(QStringLiteral("<newNets>"), Joined(newNets));
    return script;
}

ZarRes EcoProbeReconnection::RunReconnectScript(const QString& ipInstanceName, int cu, int dg, QStringList oldNets,
                                                QStringList pinNames, QStringList newNets, bool& conflict)
{
    ZarRes res;
    DropGroundPairs(oldNets, pinNames, newNets);
    const QString failed = QStringLiteral("Failed to reconnect nets '%1'.").arg(Joined(oldNets));
    if (!EcoScripts::CheckNetNames(oldNets, 0x80010417, failed, res))
        return res;
    QString reply;
    if (!vivado ||
        vivado->SourceScriptText(ReconnectScript(ipInstanceName, cu, dg, oldNets, pinNames, newNets), &reply) != 0) {
        AddFailure(res, 0x80010417, failed);
        return res;
    }
    const QMap<QString, QString> values = EcoScripts::ParseResult(reply);
    if (values.value(QStringLiteral("conflictCntr")).toInt() != 0)
        conflict = true;
    return res;
}

ZarRes EcoProbeReconnection::ReconnectDataGroup(const QString& ipInstanceName, int cu, int dg,
                                                const QList<EcoItemProbe*>& oldProbes,
                                                const QList<EcoItemProbe*>& newProbes, bool& conflict)
{
    ZarRes res;
    if (!EcoScripts::CheckIpInstanceName(ipInstanceName, res))
        return res;
    const QStringList oldNets = BitNamesOfProbes(oldProbes);
    const QStringList pinNames = PinNamesOf(newProbes);
    const QStringList newNets = BitNamesOfProbes(newProbes);
    res.AddMessages(RemoveDebugAttributes(vivado, newNets));
    if (res.HasError())
        return res;
    res.AddMessages(RunReconnectScript(ipInstanceName, cu, dg, oldNets, pinNames, newNets, conflict));
    return res;
}

QString EcoProbeSources::QueryScript(const QString& ipInstanceName, int cu, int dg, int nTrig, int nData)
{
    QString pins;
    for (int i = 0; i < nTrig; ++i)
        pins += QStringLiteral("*_%1/cu%2_dg%3_Trig[%4] ").arg(ipInstanceName).arg(cu).arg(dg).arg(i);
    for (int i = 0; i < nData; ++i)
        pins += QStringLiteral("*_%1/cu%2_dg%3_Data[%4] ").arg(ipInstanceName).arg(cu).arg(dg).arg(i);
    QString s;
    s += QStringLiteral("current_instance -quiet\n");
    s += QStringLiteral("set pins { %1 }\n").arg(pins);
    s += QStringLiteral("set probeCount [llength $pins]\n");
    s += QStringLiteral("set segments {}\n");
    s += QStringLiteral("for {set i 0} {$i < $probeCount} {incr i} {\n");
    s += QStringLiteral("    set pin [lindex $pins $i]\n");
    s += QStringLiteral("    set netSegments [get_nets -segments -of_objects [ get_pins $pin ] ]\n");
    s += QStringLiteral("    if {$netSegments eq \"\"} {\n");
    s += QStringLiteral("        set netSegments \" <NO_NETS_FOUND> \"\n");
    s += QStringLiteral("    }\n");
    s += QStringLiteral("    lappend segments $netSegments\n");
    s += QStringLiteral("}\n");
    s += QStringLiteral("return $segments\n");
    return s;
}

QStringList EcoProbeSources::ParseSegments(const QString& reply, int maxWidth, const QStringList& expected)
{
    QStringList sources;
    if (reply.isEmpty())
        return sources;
    const QStringList pieces = reply.split(QStringLiteral("} {"), Qt::SkipEmptyParts);
    for (int i = 0; i < maxWidth; ++i) {
        if (i >= pieces.size()) {
            sources << QStringLiteral("GND_net");
            continue;
        }
        QString piece = pieces.at(i);
        piece.remove(QLatin1Char('{'));
        piece.remove(QLatin1Char('}'));
        const QStringList words = piece.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty() || words.first() == QLatin1String("<NO_NETS_FOUND>")) {
            sources << QStringLiteral("GND_net");
            continue;
        }
        if (i < expected.size() && words.contains(expected.at(i)))
            sources << expected.at(i);
        else
            sources << words.first();
    }
    return sources;
}

void EcoProbeSources::NameGroundedSources(QStringList& sources, int cu, int dg, int nTrig)
{
    for (int i = 0; i < sources.size(); ++i) {
        if (!IsGroundNet(sources.at(i)))
            continue;
        if (i < nTrig)
            sources[i] = GroundPositionName(cu, dg, 1, i, -1);
        else
            sources[i] = GroundPositionName(cu, dg, 1, -1, i - nTrig);
    }
}

ZarRes EcoProbeSources::Query(int cu, int dg, QStringList& sources)
{
    ZarRes res;
    const EcoSourceDataGroup* group = source ? source->DataGroup(cu, dg) : nullptr;
    const QString unitName = group ? source->CaptureUnits().at(cu)->name : QString();
    const QString groupName = group ? group->name : QString();
    // "... capture unit %1 (%2), data group %3 (%4)." for both failures.
    const auto fail = [&](quint32 code, const QString& text) {
        AddFailure(res, code, text.arg(cu).arg(unitName).arg(dg).arg(groupName));
    };
    const QString failed = QStringLiteral("Failed to get probe sources for capture unit %1 (%2), data group %3 (%4).");
    const QString ipInstanceName = source ? source->IpInstanceName() : QString();
    if (!group) {
        fail(0x80010C09, failed);
        return res;
    }
    if (!EcoScripts::CheckIpInstanceName(ipInstanceName, res))
        return res;
    const int nTrig = group->TriggerWidth();
    const int nData = group->DataOnlyWidth();
    QString reply;
    if (!vivado || vivado->SourceScriptText(QueryScript(ipInstanceName, cu, dg, nTrig, nData), &reply) != 0) {
        fail(0x80010C09, failed);
        return res;
    }
    const CfgDBCaptureUnit* unit = project ? project->CoreInsertion()->CaptureUnits()->CaptureUnitAt(cu) : nullptr;
    const int maxWidth = unit ? unit->MaxDataGroupDataWidth() : 0;
    QStringList found = ParseSegments(reply, maxWidth, group->BitNames(true));
    NameGroundedSources(found, cu, dg, nTrig);
    if (found.isEmpty()) {
        fail(0x80010C0B, QStringLiteral("No probe sources found for capture unit %1 (%2), data group %3 (%4)."));
        return res;
    }
    sources = found;
    return res;
}
