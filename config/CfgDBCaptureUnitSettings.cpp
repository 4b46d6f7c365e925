#include "CfgDBCaptureUnitSettings.h"

#include "CfgDBCaptureUnit.h"
#include "CfgDBDataGroup.h"
#include "CfgDBXml.h"

#include <QDomDocument>
#include <QDomElement>

// --- CfgDBCaptureSettings ---

quint64 CfgDBCaptureSettings::SamplesPerSegment() const
{
    return transferMode != 0 ? samplesPerSegmentStream : samplesPerSegmentBurst;
}

void CfgDBCaptureSettings::SetSamplesPerSegment(quint64 value)
{
    if (transferMode != 0)
        samplesPerSegmentStream = value;
    else
        samplesPerSegmentBurst = value;
}

void CfgDBCaptureSettings::CopyOptionsFrom(const CfgDBCaptureSettings& other)
{
    const quint64 memory = captureMemory;
    const int role = crossTriggering;
    *this = other;
    captureMemory = memory;
    crossTriggering = role;
}

bool CfgDBCaptureSettings::SameOptions(const CfgDBCaptureSettings& other) const
{
    return transferMode == other.transferMode && numberOfSegments == other.numberOfSegments &&
           samplesPerSegmentBurst == other.samplesPerSegmentBurst &&
           samplesPerSegmentStream == other.samplesPerSegmentStream &&
           manualDataDownload == other.manualDataDownload && disableWaveEncoding == other.disableWaveEncoding &&
           triggerPosition == other.triggerPosition && triggerDelay == other.triggerDelay &&
           otherCaptureUnitsCommonClock == other.otherCaptureUnitsCommonClock &&
           triggerCounterEnable == other.triggerCounterEnable && triggerCounterValue == other.triggerCounterValue &&
           triggerCounterContiguous == other.triggerCounterContiguous &&
           qualificationCounterEnable == other.qualificationCounterEnable &&
           qualificationCounterValue == other.qualificationCounterValue &&
           qualificationCounterContiguous == other.qualificationCounterContiguous &&
           autoExportEnable == other.autoExportEnable && autoExportFileFormat == other.autoExportFileFormat &&
           autoExportRadix == other.autoExportRadix;
}

void CfgDBCaptureSettings::WriteXml(QDomDocument& doc, QDomElement& parent) const
{
    QDomElement e = doc.createElement(QStringLiteral("CaptureUnit"));
    e.setAttribute(QStringLiteral("CaptureMemory"), QString::number(captureMemory));
    e.setAttribute(QStringLiteral("TransferMode"), QString::number(transferMode));
    e.setAttribute(QStringLiteral("NumberOfSegments"), QString::number(numberOfSegments));
    e.setAttribute(QStringLiteral("SamplesPerSegmentBurst"), QString::number(samplesPerSegmentBurst));
    e.setAttribute(QStringLiteral("SamplesPerSegmentStream"), QString::number(samplesPerSegmentStream));
    e.setAttribute(QStringLiteral("ManualDataDownload"), CfgDBFlagText(manualDataDownload));
    e.setAttribute(QStringLiteral("DisableWaveEncoding"), CfgDBFlagText(disableWaveEncoding));
    e.setAttribute(QStringLiteral("TriggerPosition"), QString::number(triggerPosition));
    if (triggerDelay != 0)
        e.setAttribute(QStringLiteral("TriggerDelay"), QString::number(triggerDelay));
    e.setAttribute(QStringLiteral("OtherCaptureUnitsCommonClock"), QString::number(otherCaptureUnitsCommonClock));
    e.setAttribute(QStringLiteral("TriggerCounterEnable"), CfgDBFlagText(triggerCounterEnable));
    e.setAttribute(QStringLiteral("TriggerCounterValue"), QString::number(triggerCounterValue));
    e.setAttribute(QStringLiteral("TriggerCounterContiguous"), CfgDBFlagText(triggerCounterContiguous));
    e.setAttribute(QStringLiteral("QualificationCounterEnable"), CfgDBFlagText(qualificationCounterEnable));
    e.setAttribute(QStringLiteral("QualificationCounterValue"), QString::number(qualificationCounterValue));
    e.setAttribute(QStringLiteral("QualificationCounterContiguous"), CfgDBFlagText(qualificationCounterContiguous));
    e.setAttribute(QStringLiteral("CrossTriggering"), QString::number(crossTriggering));

    QDomElement exportElement = doc.createElement(QStringLiteral("AutoExport"));
    exportElement.setAttribute(QStringLiteral("Enable"), CfgDBFlagText(autoExportEnable));
    exportElement.setAttribute(QStringLiteral("FileFormat"), QString::number(autoExportFileFormat));
    exportElement.setAttribute(QStringLiteral("Radix"), QString::number(autoExportRadix));
    e.appendChild(exportElement);

    parent.appendChild(e);
}

void CfgDBCaptureSettings::ReadXml(const QDomElement& e)
{
    auto unsigned64 = [&e](const char* name) { return e.attribute(QLatin1String(name)).toULongLong(); };
    auto integer = [&e](const char* name) { return e.attribute(QLatin1String(name)).toInt(); };
    auto flag = [&e](const char* name) { return CfgDBFlagAttr(e, QLatin1String(name)); };

    captureMemory = unsigned64("CaptureMemory");
    transferMode = e.attribute(QStringLiteral("TransferMode")).toUInt();
    numberOfSegments = unsigned64("NumberOfSegments");
    samplesPerSegmentBurst = unsigned64("SamplesPerSegmentBurst");
    samplesPerSegmentStream = unsigned64("SamplesPerSegmentStream");
    triggerPosition = unsigned64("TriggerPosition");
    if (e.hasAttribute(QStringLiteral("ManualDataDownload")))
        manualDataDownload = flag("ManualDataDownload");
    if (e.hasAttribute(QStringLiteral("DisableWaveEncoding")))
        disableWaveEncoding = flag("DisableWaveEncoding");
    triggerDelay = integer("TriggerDelay");
    otherCaptureUnitsCommonClock = integer("OtherCaptureUnitsCommonClock");
    triggerCounterEnable = flag("TriggerCounterEnable");
    triggerCounterValue = unsigned64("TriggerCounterValue");
    triggerCounterContiguous = flag("TriggerCounterContiguous");
    qualificationCounterEnable = flag("QualificationCounterEnable");
    qualificationCounterValue = unsigned64("QualificationCounterValue");
    qualificationCounterContiguous = flag("QualificationCounterContiguous");
    crossTriggering = e.attribute(QStringLiteral("CrossTriggering"), QStringLiteral("2")).toInt();
    // Files from before the two transfer modes had their own segment sizes.
    if (samplesPerSegmentBurst == 0)
        samplesPerSegmentBurst = 32;
    if (samplesPerSegmentStream == 0)
        samplesPerSegmentStream = 2048;

    const QDomElement exportElement = e.firstChildElement(QStringLiteral("AutoExport"));
    if (!exportElement.isNull()) {
        if (exportElement.hasAttribute(QStringLiteral("Enable")))
            autoExportEnable = CfgDBFlagAttr(exportElement, QStringLiteral("Enable"));
        if (exportElement.hasAttribute(QStringLiteral("FileFormat")))
            autoExportFileFormat = exportElement.attribute(QStringLiteral("FileFormat")).toInt();
        if (exportElement.hasAttribute(QStringLiteral("Radix")))
            autoExportRadix = exportElement.attribute(QStringLiteral("Radix")).toInt();
    }
}

// --- CfgDBCaptureUnitSettings ---

CfgDBCaptureUnitSettings::CfgDBCaptureUnitSettings(CfgDBProbesDictionary* dictionary) : triggerSettings(dictionary)
{
}

CfgDBCaptureUnitSettings::CfgDBCaptureUnitSettings(const CfgDBCaptureUnitSettings& other)
{
    *this = other;
}

CfgDBCaptureUnitSettings& CfgDBCaptureUnitSettings::operator=(const CfgDBCaptureUnitSettings& other)
{
    if (&other == this)
        return *this;
    target = other.target;
    captureUnitNumber = other.captureUnitNumber;
    runtimeHandle = other.runtimeHandle;
    triggerSettings = other.triggerSettings;
    captureSettings.CopyOptionsFrom(other.captureSettings);
    return *this;
}

void CfgDBCaptureUnitSettings::CopyUnitSetupFrom(const CfgDBCaptureUnitSettings& other)
{
    dataGroup = other.dataGroup;
    captureSettings.SetCaptureMemory(other.captureSettings.CaptureMemory());
    captureSettings.SetCrossTriggering(other.captureSettings.CrossTriggering());
    for (int i = 0; i < triggerSettings.Count() && i < other.triggerSettings.Count(); ++i)
        triggerSettings.At(i)->WaveViewer().CopyWhole(other.triggerSettings.At(i)->WaveViewer());
}

bool CfgDBCaptureUnitSettings::operator==(const CfgDBCaptureUnitSettings& other) const
{
    return triggerSettings == other.triggerSettings && captureSettings.SameOptions(other.captureSettings);
}

void CfgDBCaptureUnitSettings::Clear()
{
    target = CaptureTarget();
    captureUnitNumber = -1;
    runtimeHandle = 0;
    dataGroup = 0;
    triggerSettings.ResetAll();
    captureSettings = CfgDBCaptureSettings();
}

void CfgDBCaptureUnitSettings::SyncDataGroups(const CfgDBCaptureUnit& unit)
{
    const int groups = unit.NrOfDataGroups();
    for (int i = triggerSettings.Count(); i < groups; ++i)
        triggerSettings.TriggerSettingsAt(i)->SetDataGroupId(unit.DataGroupAt(i)->Number());
    if (triggerSettings.Count() > groups) {
        for (int i = triggerSettings.Count() - 1; i >= 0; --i)
            if (!unit.DataGroupById(triggerSettings.At(i)->DataGroupId()))
                triggerSettings.RemoveAt(i);
    }
    for (int i = 0; i < qMin(triggerSettings.Count(), groups); ++i) {
        const CfgDBDataGroup& group = *unit.DataGroupAt(i);
        triggerSettings.At(i)->ForEachTerm([&group](CfgDBEquationTerm& term) { term.PruneByGroup(group); });
    }
}

void CfgDBCaptureUnitSettings::WriteXml(QDomDocument& doc, QDomElement& parent) const
{
    QDomElement e = doc.createElement(QStringLiteral("CaptureUnitSettings"));
    e.setAttribute(QStringLiteral("DataGroup"), QString::number(dataGroup));
    triggerSettings.WriteXml(doc, e);
    captureSettings.WriteXml(doc, e);
    parent.appendChild(e);
}

void CfgDBCaptureUnitSettings::ReadXml(const QDomElement& element)
{
    if (element.hasAttribute(QStringLiteral("DataGroup")))
        dataGroup = element.attribute(QStringLiteral("DataGroup")).toInt();
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("DataGroups"))
            triggerSettings.ReadXml(e);
        else if (e.tagName() == QLatin1String("CaptureUnit"))
            captureSettings.ReadXml(e);
    }
}
