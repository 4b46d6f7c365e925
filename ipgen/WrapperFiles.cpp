#include "WrapperFiles.h"

#include "IPGenVhdl.h"

#include "common/GigaText.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"

namespace {

// The line length up to which a Verilog declaration is padded.
constexpr int DeclarationLength = 51;

QString WithoutFinalBreak(QString text)
{
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------

void VerilogPortLists::SetConfiguration(CfgDB* root)
{
    coreInsertion = root ? root->CoreInsertion() : nullptr;
    captureUnits = coreInsertion ? coreInsertion->CaptureUnits() : nullptr;
}

QString VerilogPortLists::WritePortDeclaration(int direction, int width, const QString& name)
{
    QString line = QStringLiteral("   ") + (direction == 0 ? QStringLiteral("input  ") : QStringLiteral("output ")) +
                   QStringLiteral("wire");
    line += QString(qMax(0, DeclarationLength - line.size()), QLatin1Char(' '));
    if (width > 1) {
        const QString range = QStringLiteral("[%1:0] ").arg(width - 1);
        // The range replaces the last blanks; a range too long for them
        // keeps one blank after "wire".
        const int keep = qMax(QStringLiteral("   input  wire ").size(), line.size() - range.size());
        line = line.left(keep) + range;
    }
    return line + name + QStringLiteral(",\n");
}

QString VerilogPortLists::WriteScalarPortDeclaration(int direction, const QString& name)
{
    return WritePortDeclaration(direction, 1, name);
}

QString VerilogPortLists::WritePortConnection(const QString& name)
{
    return QStringLiteral("   .%1(%1),\n").arg(name);
}

QString VerilogPortLists::GroupPrefix(int group) const
{
    return coreInsertion && coreInsertion->IpType() == 1 ? QString() : QStringLiteral("dg%1_").arg(group);
}

QString VerilogPortLists::WritePortListCaptureUnits() const
{
    QString text;
    const bool standard = !coreInsertion || coreInsertion->IpType() == 0;
    for (int i = 0; captureUnits && i < captureUnits->Count(); ++i) {
        const CfgDBCaptureUnit* unit = captureUnits->CaptureUnitAt(i);
        const QString cu = QStringLiteral("cu%1_").arg(i);
        const int trigger = unit->MaxDataGroupTriggerWidth();
        const int dataOnly = unit->DataMinusTriggerWidth();
        text += WriteScalarPortDeclaration(0, cu + QStringLiteral("Clk"));
        for (int g = 0; g < unit->NrOfDataGroups(); ++g) {
            if (trigger > 0)
                text += WritePortDeclaration(0, trigger, cu + GroupPrefix(g) + QStringLiteral("Trig"));
            if (dataOnly > 0)
                text += WritePortDeclaration(0, dataOnly, cu + GroupPrefix(g) + QStringLiteral("Data"));
        }
        if (standard)
            text += WriteScalarPortDeclaration(0, cu + QStringLiteral("EventEn"));
        text += WriteScalarPortDeclaration(0, cu + QStringLiteral("EventIn"));
        text += WriteScalarPortDeclaration(1, cu + QStringLiteral("EventOut"));
    }
    return WithoutFinalBreak(text);
}

QString VerilogPortLists::WritePortConnectionsCaptureUnits() const
{
    QString text;
    const bool standard = !coreInsertion || coreInsertion->IpType() == 0;
    for (int i = 0; captureUnits && i < captureUnits->Count(); ++i) {
        const CfgDBCaptureUnit* unit = captureUnits->CaptureUnitAt(i);
        const QString cu = QStringLiteral("cu%1_").arg(i);
        text += WritePortConnection(cu + QStringLiteral("Clk"));
        for (int g = 0; g < unit->NrOfDataGroups(); ++g) {
            if (unit->MaxDataGroupTriggerWidth() > 0)
                text += WritePortConnection(cu + GroupPrefix(g) + QStringLiteral("Trig"));
            if (unit->DataMinusTriggerWidth() > 0)
                text += WritePortConnection(cu + GroupPrefix(g) + QStringLiteral("Data"));
        }
        text += WritePortConnection(cu + QStringLiteral("EventIn"));
        if (standard)
            text += WritePortConnection(cu + QStringLiteral("EventEn"));
        text += WritePortConnection(cu + QStringLiteral("EventOut"));
    }
    return WithoutFinalBreak(text);
}

bool VerilogPortLists::ExternalCrossTrigger() const
{
    return captureUnits && captureUnits->CrossTriggeringEnabled() &&
           captureUnits->CrossTriggerClock().CrossTrigTimeRefSource == -1;
}

QString VerilogPortLists::WritePortListCrossTrigger() const
{
    if (!ExternalCrossTrigger())
        return QString();
    QString text = WriteScalarPortDeclaration(0, QStringLiteral("timeClk_in")) +
                   WritePortDeclaration(0, 32, QStringLiteral("timeValue_in")) +
                   WriteScalarPortDeclaration(0, QStringLiteral("crossTrig_in")) +
                   WriteScalarPortDeclaration(1, QStringLiteral("crossTrig_out"));
    if (captureUnits->ClockGating())
        text += WriteScalarPortDeclaration(0, QStringLiteral("clkDisable_in"));
    return text;
}

QString VerilogPortLists::WritePortConnectionsCrossTrigger() const
{
    if (!ExternalCrossTrigger())
        return QString();
    QString text;
    for (const char* name : {"timeClk_in", "timeValue_in", "crossTrig_in", "crossTrig_out"})
        text += WritePortConnection(QLatin1String(name));
    if (captureUnits->ClockGating())
        text += WritePortConnection(QStringLiteral("clkDisable_in"));
    return text;
}

// ---------------------------------------------------------------------------

namespace WrapperFiles {

void Fill(QByteArray& text, const Values& values)
{
    for (const auto& value : values)
        text.replace(value.first, value.second.toLatin1());
}

InitClockDivider InitClockDividerFor(double refClockHz, quint64 lineRate)
{
    InitClockDivider divider;
    if (lineRate == 0)
        return divider;
    const quint64 upstreamClock = lineRate / quint64(CfgDBUpstream::UserDataWidth(lineRate));
    const quint64 downstreamClock = lineRate / quint64(CfgDBDownstream::UserDataWidth(lineRate));
    const quint64 slowest = qMin(upstreamClock, downstreamClock);
    const quint64 reference = refClockHz > 0 ? quint64(refClockHz) : 0;
    if (reference >= slowest) {
        // The smallest b from 2 with F / b below the user clock; the
        // quotient is computed in double and truncated.
        int b = 2;
        while (quint64(refClockHz / b) >= slowest)
            ++b;
        divider.ratio = b;
    }
    if (divider.ratio > 8) {
        divider.ratio = (divider.ratio + 1) / 2;
        divider.refClockRatio = 2;
        divider.ok = divider.ratio <= 8;
    }
    return divider;
}

QString TxChannelMapping(const std::array<bool, 4>& upstream, bool vhdl)
{
    QString text;
    int j = 0;
    for (int p = 0; p < 4; ++p) {
        if (!upstream[size_t(p)])
            continue;
        if (vhdl)
            text += QStringLiteral("gttxp_out(%1)       <= GT_Serial_gtx_p(%2);\n").arg(j).arg(p) +
                    QStringLiteral("gttxn_out(%1)       <= GT_Serial_gtx_n(%2);\n").arg(j).arg(p);
        else
            text += QStringLiteral("assign gttxp_out[%1]       = GT_Serial_gtx_p[%2];\n").arg(j).arg(p) +
                    QStringLiteral("assign gttxn_out[%1]       = GT_Serial_gtx_n[%2];\n").arg(j).arg(p);
        ++j;
    }
    return text;
}

QString RxChannelMapping(const std::array<bool, 4>& lanes, bool vhdl)
{
    QString text;
    for (int p = 0; p < 4; ++p) {
        if (!lanes[size_t(p)])
            continue;
        if (vhdl)
            text += QStringLiteral("GT_Serial_grx_p(%1) <= gtrxp_in;\n").arg(p) +
                    QStringLiteral("GT_Serial_grx_n(%1) <= gtrxn_in;\n\n").arg(p);
        else
            text += QStringLiteral("assign GT_Serial_grx_p[%1] = gtrxp_in;\n").arg(p) +
                    QStringLiteral("assign GT_Serial_grx_n[%1] = gtrxn_in;\n").arg(p);
    }
    return text;
}

QString UsedChannels(const std::array<bool, 4>& upstream)
{
    QString text = QStringLiteral("{");
    for (int n = 0; n < 4; ++n)
        if (upstream[size_t(n)])
            text += QStringLiteral(" %1").arg(n);
    return text + QStringLiteral(" }");
}

int FirstLane(const std::array<bool, 4>& lanes)
{
    for (int p = 0; p < 4; ++p)
        if (lanes[size_t(p)])
            return p;
    return 0;
}

int RxChannelPosition(const std::array<bool, 4>& upstream, const std::array<bool, 4>& lanes)
{
    const int lane = FirstLane(lanes);
    int position = 0;
    for (int p = 0; p < 4; ++p) {
        if (!upstream[size_t(p)])
            continue;
        if (p == lane)
            return position;
        ++position;
    }
    return 0;
}

int InsertionLoss(quint32 equalization, quint64 lineRate)
{
    if (equalization == 2)
        return 20;
    if (equalization != 0)
        return 4;
    return lineRate > ParseGigaText(QStringLiteral("6.6")) ? 20 : 4;
}

QString ModeText(int flow)
{
    if (flow == CfgDB::FlowNetlist)
        return QStringLiteral("\"netlist\"");
    if (flow == CfgDB::FlowRtl)
        return QStringLiteral("\"rtl\"");
    return QStringLiteral("\"\"");
}

QByteArray ResolveMarkers(const QByteArray& text, const QStringList& keep, const QStringList& drop)
{
    QString whole = QString::fromUtf8(text);
    whole.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = whole.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString& marker : keep)
        RemoveMatchingLines(marker, lines);
    for (const QString& marker : drop)
        RemoveBetweenMarkers(marker, lines);
    QString joined;
    for (const QString& line : lines)
        joined += line + QLatin1Char('\n');
    return joined.toUtf8();
}

QString OutputPath(const QString& templatePath)
{
    QString path = templatePath;
    return path.replace(QLatin1String("_x."), QLatin1String("."));
}

}  // namespace WrapperFiles

bool WrapperFiles::IsPlainInstanceName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
        if (!plain)
            return false;
    }
    return true;
}

bool WrapperFiles::IsSafeDesignName(const QString& name)
{
    for (const QChar c : name) {
        if (c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('\\') || c == QLatin1Char('"') ||
            c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}
