// The port fragments of the core top level and its wrappers, and the three
// template fillers that receive them.
#include "IPGenShell.h"
#include "IPGenVhdl.h"

#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/FpgaFamilyRules.h"

#include <QFileInfo>

namespace {

constexpr int TopOpenFailed = int(0x80030418u);
constexpr int TopWriteFailed = int(0x80030419u);

// Widths of the name column.
constexpr int PortColumn = 21;
constexpr int AssignColumn = 19;
constexpr int CrossPortColumn = 19;
constexpr int CrossMapColumn = 21;
constexpr int AttributeColumn = 48;

QString WithoutLastBreak(QString text)
{
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// The user's ports of unit i: the clock, per group its trigger bits and
// (with a data-only bus) its data bits, then the event lines; the port maps
// list EventIn before EventEn, the declarations the other way round.
QStringList UnitPortNames(int i, const CfgDBCaptureUnit& unit, bool eventInFirst)
{
    const QString cu = QString::number(i);
    QStringList names{QStringLiteral("cu%1_Clk").arg(cu)};
    for (int j = 0; j < unit.NrOfDataGroups(); ++j) {
        names << QStringLiteral("cu%1_dg%2_Trig").arg(cu).arg(j);
        if (unit.DataMinusTriggerWidth() != 0)
            names << QStringLiteral("cu%1_dg%2_Data").arg(cu).arg(j);
    }
    if (eventInFirst)
        names << QStringLiteral("cu%1_EventIn").arg(cu) << QStringLiteral("cu%1_EventEn").arg(cu);
    else
        names << QStringLiteral("cu%1_EventEn").arg(cu) << QStringLiteral("cu%1_EventIn").arg(cu);
    names << QStringLiteral("cu%1_EventOut").arg(cu);
    return names;
}

QString VectorDeclaration(const char* direction, qint32 width)
{
    // A width of 0 gives the range (-1 downto 0): written as it is.
    return QStringLiteral(": %1 std_logic_vector(%2 downto 0);\n").arg(QLatin1String(direction)).arg(width - 1);
}

}  // namespace

QString IPGenVhdl::CaptureUnitPorts(int indent) const
{
    QString text;
    for (int i = 0; captureUnits && i < captureUnits->Count(); ++i) {
        const CfgDBCaptureUnit* unit = captureUnits->CaptureUnitAt(i);
        const qint32 trigger = unit->MaxDataGroupTriggerWidth();
        const qint32 dataOnly = unit->DataMinusTriggerWidth();
        const QString cu = QString::number(i);
        text += PadColumn(QStringLiteral("cu%1_Clk").arg(cu), PortColumn, indent) + QStringLiteral(": in  std_logic;\n");
        for (int j = 0; j < unit->NrOfDataGroups(); ++j) {
            text += PadColumn(QStringLiteral("cu%1_%2Trig").arg(cu, GroupPrefix(j)), PortColumn, indent) +
                    VectorDeclaration("in ", trigger);
            if (dataOnly != 0)
                text += PadColumn(QStringLiteral("cu%1_%2Data").arg(cu, GroupPrefix(j)), PortColumn, indent) +
                        VectorDeclaration("in ", dataOnly);
        }
        text += PadColumn(QStringLiteral("cu%1_EventEn").arg(cu), PortColumn, indent) + QStringLiteral(": in  std_logic;\n");
        text += PadColumn(QStringLiteral("cu%1_EventIn").arg(cu), PortColumn, indent) + QStringLiteral(": in  std_logic;\n");
        text += PadColumn(QStringLiteral("cu%1_EventOut").arg(cu), PortColumn, indent) + QStringLiteral(": out std_logic;\n");
    }
    return WithoutLastBreak(text);
}

QString IPGenVhdl::CaptureUnitPortMap(int indent) const
{
    QString text;
    for (int i = 0; captureUnits && i < captureUnits->Count(); ++i)
        for (const QString& name : UnitPortNames(i, *captureUnits->CaptureUnitAt(i), true))
            text += PadColumn(name, PortColumn, indent) + QStringLiteral("=> %1,\n").arg(name);
    return WithoutLastBreak(text);
}

QString IPGenVhdl::CaptureUnitAssignments(int indent) const
{
    QString text;
    auto line = [&](const QString& target, const QString& source) {
        text += PadColumn(target, AssignColumn, indent) + QStringLiteral("<= %1;\n").arg(source);
    };
    for (int i = 0; captureUnits && i < captureUnits->Count(); ++i) {
        const CfgDBCaptureUnit* unit = captureUnits->CaptureUnitAt(i);
        const QString cu = QString::number(i);
        line(QStringLiteral("cu_Clk(%1)").arg(cu), QStringLiteral("cu%1_Clk").arg(cu));
        for (int j = 0; j < unit->NrOfDataGroups(); ++j) {
            const QString index = QStringLiteral("(%1)").arg(j);
            line(QStringLiteral("cu%1_Trig%2").arg(cu, index), QStringLiteral("cu%1_%2Trig").arg(cu, GroupPrefix(j)));
            if (unit->DataMinusTriggerWidth() != 0)
                line(QStringLiteral("cu%1_Data%2").arg(cu, index), QStringLiteral("cu%1_%2Data").arg(cu, GroupPrefix(j)));
        }
        line(QStringLiteral("cu_UserEventEn(%1)").arg(cu), QStringLiteral("cu%1_EventEn").arg(cu));
        line(QStringLiteral("cu_UserEventIn(%1)").arg(cu), QStringLiteral("cu%1_EventIn").arg(cu));
        line(QStringLiteral("cu%1_EventOut").arg(cu), QStringLiteral("cu_EventOut(%1)").arg(cu));
    }
    return WithoutLastBreak(text);
}

QString IPGenVhdl::I2cPorts(int indent) const
{
    if (!I2cDownstream())
        return QString();
    return WithoutLastBreak(PadColumn(QStringLiteral("SCL"), PortColumn, indent) + QStringLiteral(": in   std_logic;\n") +
                            PadColumn(QStringLiteral("SDA"), PortColumn, indent) + QStringLiteral(": inout std_logic;\n"));
}

QString IPGenVhdl::I2cPortMap(int indent) const
{
    if (!I2cDownstream())
        return QString();
    return WithoutLastBreak(PadColumn(QStringLiteral("SCL"), PortColumn, indent) + QStringLiteral("=> SCL,\n") +
                            PadColumn(QStringLiteral("SDA"), PortColumn, indent) + QStringLiteral("=> SDA,\n"));
}

QString IPGenVhdl::I2cPortMapTop(int indent) const
{
    if (!I2cDownstream())
        return WithoutLastBreak(PadColumn(QStringLiteral("SCL"), PortColumn, indent) + QStringLiteral("=> '0',\n") +
                                PadColumn(QStringLiteral("SDA"), PortColumn, indent) + QStringLiteral("=> open,\n"));
    return I2cPortMap(indent);
}

QString IPGenVhdl::I2cAttributes(int indent) const
{
    if (!I2cDownstream())
        return QString();
    const QString none = QStringLiteral(": signal is \"none\";\n");
    return PadColumn(QStringLiteral("attribute %1 of SCL").arg(QStringLiteral("buffer_type")), AttributeColumn, indent) +
           none +
           PadColumn(QStringLiteral("attribute %1 of SDA").arg(QStringLiteral("buffer_type")), AttributeColumn, indent) +
           none;
}

// ---------------------------------------------------------------------------

QString IPGenVhdlXil::CrossTriggerPorts(int indent) const
{
    if (!MultiIpCrossTriggering())
        return QString();
    QString text = PadColumn(QStringLiteral("timeClk_in"), CrossPortColumn, indent) + QStringLiteral(": in std_logic;\n") +
                   PadColumn(QStringLiteral("timeValue_in"), CrossPortColumn, indent) +
                   QStringLiteral(": in std_logic_vector(31 downto 0);\n") +
                   PadColumn(QStringLiteral("crossTrig_in"), CrossPortColumn, indent) + QStringLiteral(": in std_logic;\n") +
                   PadColumn(QStringLiteral("crossTrig_out"), CrossPortColumn, indent) + QStringLiteral(": out std_logic;\n");
    if (captureUnits->ClockGating())
        text += PadColumn(QStringLiteral("clkDisable_in"), CrossPortColumn, indent) + QStringLiteral(": in std_logic;");
    return text;
}

QString IPGenVhdlXil::CrossTriggerPortMap(int indent) const
{
    if (!MultiIpCrossTriggering())
        return QString();
    QString text;
    for (const char* name : {"timeClk_in", "timeValue_in", "crossTrig_in", "crossTrig_out"})
        text += PadColumn(QLatin1String(name), CrossMapColumn, indent) + QStringLiteral("=> %1,\n").arg(QLatin1String(name));
    if (captureUnits->ClockGating())
        text += PadColumn(QStringLiteral("clkDisable_in"), CrossMapColumn, indent) + QStringLiteral("=> clkDisable_in,");
    return text;
}

QString IPGenVhdlXil::CrossTriggerAssignments(int indent) const
{
    if (!MultiIpCrossTriggering())
        return QString();
    QString text = PadColumn(QStringLiteral("timeClk"), AssignColumn, indent) + QStringLiteral("<= timeClk_in;\n") +
                   PadColumn(QStringLiteral("timeValue"), AssignColumn, indent) + QStringLiteral("<= timeValue_in;\n") +
                   PadColumn(QStringLiteral("crossTrig_i"), AssignColumn, indent) + QStringLiteral("<= crossTrig_in;\n") +
                   PadColumn(QStringLiteral("crossTrig_out"), AssignColumn, indent) + QStringLiteral("<= crossTrig_o;\n");
    if (captureUnits->ClockGating())
        text += PadColumn(QStringLiteral("clkDisable_i"), AssignColumn, indent) + QStringLiteral("<= clkDisable_in;");
    return text;
}

QString IPGenVhdlXil::CrossTriggerClockAttribute(int indent) const
{
    if (!MultiIpCrossTriggering())
        return QString();
    return PadColumn(QStringLiteral("attribute clock_buffer_type of timeClk_in       : signal is \"NONE\";"), AssignColumn,
                     indent);
}

QString IPGenVhdlXil::BufferAttributeName()
{
    const QString modern = QStringLiteral("io_buffer_type");
    if (!shell)
        return modern;
    QString version;
    shell->CheckVivadoVersion(&version);
    bool isNumber = false;
    int year = version.left(4).toInt(&isNumber);
    if (!isNumber)
        year = 0;
    const int release = version.isEmpty() ? 0 : version.right(1).toInt();
    return year > 2017 || (year == 2017 && release > 0) ? modern : QStringLiteral("buffer_type");
}

QString IPGenVhdlXil::CaptureUnitAttributes(int indent)
{
    const QString name = BufferAttributeName();
    const QString none = QStringLiteral(": signal is \"none\";\n");
    QString text = PadColumn(QStringLiteral("attribute %1").arg(name), AttributeColumn, indent) + QStringLiteral(": string;\n");
    auto line = [&](const QString& port) {
        text += PadColumn(QStringLiteral("attribute %1 of %2").arg(name, port), AttributeColumn, indent) + none;
    };
    for (int i = 0; captureUnits && i < captureUnits->Count(); ++i)
        for (const QString& port : UnitPortNames(i, *captureUnits->CaptureUnitAt(i), false))
            line(port);
    if (MultiIpCrossTriggering()) {
        for (const char* port : {"timeClk_in", "timeValue_in", "crossTrig_in", "crossTrig_out"})
            line(QLatin1String(port));
        if (captureUnits->ClockGating())
            line(QStringLiteral("clkDisable_in"));
    }
    const bool versal = IsVersalFamily(Family());
    if (!versal)
        for (const char* port : {"gt_RefClkBufOut", "gt_RefClkODiv2Out", "gt_RefClkCESyncOut", "gt_RefClkClrSyncOut"})
            line(QLatin1String(port));
    if (I2cDownstream()) {
        line(QStringLiteral("SCL"));
        line(QStringLiteral("SDA"));
    }
    if (!versal)
        for (const char* port : {"gt_RefClk_p", "gt_RefClk_n", "gt_TX_p", "gt_TX_n", "gt_RX_p", "gt_RX_n",
                                 "gt_RefClk_buf_o", "gt_RefClk_buf_odiv2", "gt_txdiffctrl_in", "gt_txdiffctrl_ovrd"})
            line(QLatin1String(port));
    return WithoutLastBreak(text);
}

// ---------------------------------------------------------------------------

int IPGenVhdl::FillTopLevel(const QString& templatePath)
{
    QByteArray text;
    if (const int result = ReadTemplate(templatePath, &text, TopOpenFailed))
        return result;
    auto* xil = qobject_cast<IPGenVhdlXil*>(this);
    Replace(text, "<WithDiagnostic>", QStringLiteral("0"));
    Replace(text, "<WithErrorGenerator>", errorGenerator ? QStringLiteral("1") : QStringLiteral("0"));
    Replace(text, "<TriggerAndDataEntity>", CaptureUnitPorts(6));
    Replace(text, "<CrossTriggerEntity>", xil ? xil->CrossTriggerPorts(6) : QString());
    Replace(text, "<I2cEntity>", I2cPorts(6));
    const QString attributes = CaptureUnitAttributes(3);
    Replace(text, "<TriggerAndDataAttributes>", attributes);
    // Before Vivado 2017.1 both lists name buffer_type on SCL and SDA; VHDL
    // allows one value of an attribute per port.
    const bool sameAttribute = attributes.contains(QLatin1String("attribute buffer_type of SCL"));
    Replace(text, "<I2cAttributes>", sameAttribute ? QString() : I2cAttributes(3));
    // The Versal core is its core wrapper: its top level keeps the token.
    if (!IsVersalFamily(Family()))
        Replace(text, "<Connections>", CaptureUnitAssignments(3));
    Replace(text, "<CrossTriggerConnections>", xil ? xil->CrossTriggerAssignments(3) : QString());
    Replace(text, "<CrossTriggerTimeClkBufferType>", xil ? xil->CrossTriggerClockAttribute(3) : QString());
    Replace(text, "<TriggerAndDataInstance>", CaptureUnitPortMap(9));
    Replace(text, "<CrossTriggerInstance>", xil ? xil->CrossTriggerPortMap(9) : QString());
    Replace(text, "<I2cInstance>", I2cPortMapTop(9));
    QString output = templatePath;
    output.replace(QStringLiteral("_x.vhd"), QStringLiteral(".vhd"));
    return WriteOutput(output, text, TopWriteFailed);
}

int IPGenVhdl::FillCoreWrapper(const QString& templatePath)
{
    QByteArray text;
    if (const int result = ReadTemplate(templatePath, &text, TopOpenFailed))
        return result;
    auto* xil = qobject_cast<IPGenVhdlXil*>(this);
    Replace(text, "<InstanceName>", InstanceName());
    Replace(text, "<TriggerAndDataEntity>", CaptureUnitPorts(6));
    Replace(text, "<CrossTriggerEntity>", xil ? xil->CrossTriggerPorts(6) : QString());
    Replace(text, "<BufferAttributes>", CaptureUnitAttributes(3));
    Replace(text, "<Connections>", CaptureUnitAssignments(3));
    Replace(text, "<CrossTriggerConnections>", xil ? xil->CrossTriggerAssignments(3) : QString());
    Replace(text, "<CrossTriggerTimeClkBufferType>", xil ? xil->CrossTriggerClockAttribute(3) : QString());
    QString output = templatePath;
    output.replace(QStringLiteral("_x.vhd"), QStringLiteral(".vhd"));
    return WriteOutput(output, text, TopWriteFailed);
}

int IPGenVhdl::FillWrapper(const QString& templatePath)
{
    QByteArray text;
    if (const int result = ReadTemplate(templatePath, &text, TopOpenFailed))
        return result;
    auto* xil = qobject_cast<IPGenVhdlXil*>(this);
    const CfgDBLinkSettings* link = coreInsertion->LinkSettings();
    const QString instance = InstanceName();
    Replace(text, "<FullDuplex>", link->Connector().Type() == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    Replace(text, "<NrLinks>", QString::number(link->Upstream().NrOfEnabledMgts()));
    Replace(text, "<InstanceName>", instance);
    Replace(text, "<EntityName>", QStringLiteral("%1_wrapper").arg(instance));
    Replace(text, "<TriggerAndDataEntity>", CaptureUnitPorts(6));
    Replace(text, "<CrossTriggerEntity>", xil ? xil->CrossTriggerPorts(6) : QString());
    Replace(text, "<I2cEntity>", I2cPorts(6));
    Replace(text, "<TriggerAndDataComponent>", CaptureUnitPorts(9));
    Replace(text, "<CrossTriggerComponent>", xil ? xil->CrossTriggerPorts(9) : QString());
    Replace(text, "<I2cComponent>", I2cPorts(9));
    Replace(text, "<TriggerAndDataInstance>", CaptureUnitPortMap(9));
    Replace(text, "<CrossTriggerInstance>", xil ? xil->CrossTriggerPortMap(9) : QString());
    Replace(text, "<I2cInstance>", I2cPortMap(9));
    Replace(text, "<BufferAttributes>", CaptureUnitAttributes(3));
    const int hook = WrapperHook(text);
    const QString series = templatePath.section(QLatin1Char('/'), 0, 0);
    const QString output = QStringLiteral("/%1/%2.%3")
                               .arg(series, QStringLiteral("%1_wrapper").arg(instance), QFileInfo(templatePath).suffix());
    if (const int result = WriteOutput(output.mid(1), text, TopWriteFailed))
        return result;
    return hook;
}
