// The port rules shared by the templates and the declarations, and the
// file naming and line writing of the templates.
#include "IPMakeTemplate.h"

#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/FpgaFamilyRules.h"

#include <QFile>
#include <QTextStream>

void IPMakePortRules::Bind(CfgDB* project)
{
    root = project;
    coreInsertion = root ? root->CoreInsertion() : nullptr;
    linkSettings = coreInsertion ? coreInsertion->LinkSettings() : nullptr;
    captureUnits = coreInsertion ? coreInsertion->CaptureUnits() : nullptr;
    runInsertion = coreInsertion ? coreInsertion->RunInsertion() : nullptr;
}

QString IPMakePortRules::Family() const
{
    return linkSettings ? linkSettings->Fpga().Family() : QString();
}

bool IPMakePortRules::Versal() const
{
    return IsVersalFamily(Family());
}

bool IPMakePortRules::ProbesShown() const
{
    return !Versal() || !root || root->Flow() != 0;
}

bool IPMakePortRules::UltraScaleSyncOutputs() const
{
    return IsUltraScaleFamily(Family()) || IsUltraScalePlusFamily(Family());
}

bool IPMakePortRules::ExternalCrossTrigger() const
{
    return captureUnits && captureUnits->CrossTriggeringEnabled() &&
           captureUnits->CrossTriggerClock().CrossTrigTimeRefSource == -1;
}

bool IPMakePortRules::GatedClock() const
{
    return ExternalCrossTrigger() && captureUnits->ClockGating();
}

bool IPMakePortRules::TransceiverDownstreamByLink() const
{
    return linkSettings && linkSettings->Downstream().LinkType() == 1;
}

bool IPMakePortRules::TransceiverDownstreamByConnector() const
{
    return linkSettings && linkSettings->Connector().Type() != 0;
}

bool IPMakePortRules::EventFromMaster() const
{
    return coreInsertion && coreInsertion->IpType() == 1;
}

int IPMakePortRules::Units() const
{
    return captureUnits ? captureUnits->Count() : 0;
}

int IPMakePortRules::Groups(int unit) const
{
    return captureUnits->CaptureUnitAt(unit)->NrOfDataGroups();
}

int IPMakePortRules::TriggerWidth(int unit) const
{
    return captureUnits->CaptureUnitAt(unit)->MaxDataGroupTriggerWidth();
}

int IPMakePortRules::DataOnlyWidth(int unit) const
{
    return captureUnits->CaptureUnitAt(unit)->DataMinusTriggerWidth();
}

int IPMakePortRules::Lanes() const
{
    return linkSettings ? linkSettings->Upstream().NrOfEnabledMgts() : 0;
}

QString IPMakePortRules::CoreInstance() const
{
    return runInsertion ? runInsertion->CoreInstanceName() : QString();
}

QString IPMakePortRules::OutputFolder() const
{
    return runInsertion ? runInsertion->OutputFolderPath() : QString();
}

void IPMakeTemplate::SetConfiguration(CfgDB* root)
{
    rules.Bind(root);
    transceiverType = rules.LinkSettings() ? rules.LinkSettings()->Upstream().MGTType() : QString();
}

QString IPMakeTemplate::PadRight(const QString& text, int width)
{
    return text.size() >= width ? text : text + QString(width - text.size(), QLatin1Char(' '));
}

void IPMakeTemplate::WriteLines(const QStringList& lines, QTextStream& stream, bool withIndent)
{
    for (const QString& line : lines) {
        if (withIndent)
            stream << indent;
        stream << line << '\n';
    }
}

QString IPMakeTemplate::UnitName() const
{
    return rules.Versal() ? name + QStringLiteral("_wrapper") : name;
}

quint32 IPMakeTemplate::WriteFile()
{
    const QString folder = outputFolder.isEmpty() ? rules.OutputFolder() : outputFolder;
    QFile file(QStringLiteral("%1/%2.%3").arg(folder, UnitName(), extension));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
        return 0x80030425u;
    Write(&file);
    file.close();
    return 0;
}

quint32 IPMakeVerilogTemplateXil::WriteFile()
{
    SetName(rules.RunInsertion() ? rules.RunInsertion()->WrapperName() : QString());
    SetExtension(QStringLiteral("vo"));
    return IPMakeTemplate::WriteFile();
}

quint32 IPMakeVhdlTemplateXil::WriteFile()
{
    SetName(rules.RunInsertion() ? rules.RunInsertion()->WrapperName() : QString());
    SetExtension(QStringLiteral("vho"));
    return IPMakeTemplate::WriteFile();
}
