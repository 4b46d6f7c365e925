#include "CaptureCfg.h"

#include "common/XmlDomText.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBDesignDebugging.h"
#include "config/CfgDBEquation.h"
#include "config/CfgDBProbesDictionary.h"
#include "config/CfgDBTriggerSettings.h"
#include "unitclient/DruneIntf.h"

#include <QDomDocument>

const char* const CaptureCfg::DocumentId = "f569471c-7a85-11eb-9439-0242ac130002";

namespace {

QString XmlFlag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

CaptureCfg::CaptureCfg(CfgDBCoreInsertion* coreInsertion, CfgDBDesignDebugging* designDebugging, DruneIntf* druneIntf)
    : coreInsertion(coreInsertion), designDebugging(designDebugging), druneIntf(druneIntf)
{
}

quint32 CaptureCfg::TriggerLatency(quint32 ipType, qint32 nrOfPipes, bool dataResync)
{
    quint32 latency = ipType == 0 ? 19 : (ipType == 1 ? 13 : 0);
    latency += quint32(nrOfPipes);
    if (ipType == 1 && dataResync)
        latency += 2;
    return latency;
}

ZarRes CaptureCfg::Configure(const CaptureTarget& target)
{
    ZarRes res;
    for (int i = 0; i < target.CaptureUnitIndexCount(); ++i) {
        const CaptureTarget one(target.getDeviceSerialNr(), target.getLogicalUnit(), target.CaptureUnitIndex(i));
        QByteArray document;
        CaptureConfigDrune record;
        // The pages build targets from the project's own capture units; an
        // index the project lacks sends nothing.
        if (!Write(one.CaptureUnitIndex(0), document, record) || !druneIntf)
            continue;
        res.AddMessages(druneIntf->SetCaptureConfig(one, document, record));
    }
    return res;
}

bool CaptureCfg::Write(qint32 index, QByteArray& document, CaptureConfigDrune& record)
{
    if (!SelectCaptureUnit(index))
        return false;
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("CaptureCfg"));
    root.setAttribute(QStringLiteral("id"), QString::fromLatin1(DocumentId));
    doc.appendChild(root);
    WriteCaptureUnitConfig(doc, root);
    document = XmlDomBytes(doc, 1);
    FillDruneConfig(record);
    return true;
}

bool CaptureCfg::SelectCaptureUnit(qint32 index)
{
    captureUnitIndex = index;
    unitSettings = designDebugging ? designDebugging->CaptureUnitSettingsAt(index) : nullptr;
    if (!unitSettings || !coreInsertion)
        return false;
    dataGroupIndex = unitSettings->DataGroup();
    captureUnits = coreInsertion->CaptureUnits();
    captureUnit = captureUnits->CaptureUnitAt(index);
    dataGroup = captureUnit ? captureUnit->DataGroupAt(dataGroupIndex) : nullptr;
    if (!dataGroup)
        return false;
    groupSignals = dataGroup->Signals();
    captureSettings = &unitSettings->CaptureSettings();
    return true;
}

void CaptureCfg::WriteCaptureUnitConfig(QDomDocument& doc, QDomElement& parent)
{
    QDomElement e = doc.createElement(QStringLiteral("CaptureUnitConfig"));
    e.setAttribute(QStringLiteral("ipType"), QString::number(coreInsertion->IpType()));
    e.setAttribute(QStringLiteral("nrOfCaptureUnits"), QString::number(captureUnits->Count()));
    e.setAttribute(QStringLiteral("nrOfTriggerUnits"), QString::number(captureUnit->StorageQualification() ? 2 : 1));
    e.setAttribute(QStringLiteral("triggerUnitType"), QString::number(int(captureUnit->TriggerUnitType())));
    e.setAttribute(QStringLiteral("counterWidth"), QString::number(captureUnit->CounterWidth()));
    e.setAttribute(QStringLiteral("storageQualification"), XmlFlag(captureUnit->StorageQualification()));
    e.setAttribute(QStringLiteral("index"), QString::number(quint32(captureUnitIndex)));
    e.setAttribute(QStringLiteral("fifoDepth"), QString::number(captureUnit->FifoDepth()));
    e.setAttribute(QStringLiteral("nrOfProbes"), QString::number(captureUnit->MaxDataGroupDataWidth()));
    e.setAttribute(QStringLiteral("nrOfTriggers"), QString::number(captureUnit->MaxDataGroupTriggerWidth()));
    e.setAttribute(QStringLiteral("timeStamping"), XmlFlag(captureUnit->TimeStamping()));
    e.setAttribute(QStringLiteral("lostTriggers"), XmlFlag(captureUnit->LostTriggers()));
    parent.appendChild(e);
    WriteDataGroupSettings(doc, e);
    WriteCaptureControlSettings(doc, e);
}

void CaptureCfg::WriteDataGroupSettings(QDomDocument& doc, QDomElement& parent)
{
    QDomElement e = doc.createElement(QStringLiteral("DataGroupSettings"));
    e.setAttribute(QStringLiteral("index"), QString::number(dataGroupIndex));
    // Counted before the record of the selected group is made.
    e.setAttribute(QStringLiteral("nrOfDataGroups"), QString::number(unitSettings->TriggerSettings().Count()));
    parent.appendChild(e);
    WriteTriggerSettings(doc, e);
}

void CaptureCfg::WriteTriggerSettings(QDomDocument& doc, QDomElement& parent)
{
    QDomElement e = doc.createElement(QStringLiteral("TriggerSettings"));
    parent.appendChild(e);
    const CfgDBTriggerSettings* settings = unitSettings->TriggerSettings().TriggerSettingsAt(dataGroupIndex);
    if (!settings)
        return;
    WriteTriggerEquation(doc, e, settings->TriggerEquation());
    WriteQualificationEquation(doc, e, settings->QualificationEquation());
}

void CaptureCfg::WriteTriggerEquation(QDomDocument& doc, QDomElement& parent, const CfgDBEquation& equation)
{
    QDomElement e = doc.createElement(QStringLiteral("TriggerEquation"));
    parent.appendChild(e);
    WriteEquation(doc, e, equation);
}

void CaptureCfg::WriteQualificationEquation(QDomDocument& doc, QDomElement& parent, const CfgDBEquation& equation)
{
    QDomElement e = doc.createElement(QStringLiteral("QualificationEquation"));
    parent.appendChild(e);
    WriteEquation(doc, e, equation);
}

void CaptureCfg::WriteEquation(QDomDocument& doc, QDomElement& element, const CfgDBEquation& equation)
{
    WriteEquationTerm(doc, element, QStringLiteral("AndEquation"), equation.AndTerm());
    WriteEquationTerm(doc, element, QStringLiteral("OrEquation"), equation.OrTerm());
    WriteOutputEquation(doc, element, equation);
}

void CaptureCfg::WriteEquationTerm(QDomDocument& doc, QDomElement& parent, const QString& name,
                                   const CfgDBEquationTerm& term)
{
    QDomElement e = doc.createElement(name);
    parent.appendChild(e);
    // The offset counts the trigger bits of the group, in group order.
    qint64 offset = 0;
    for (const CfgDBCaptureUnitSignal* signal : groupSignals) {
        if (!signal->Trigger())
            continue;
        const CfgDBProbe* probe = signal->Probe();
        const qint32 width = signal->ProbeWidth();
        const CfgDBEquationSignal* condition = probe ? term.FindSignalByProbe(probe) : nullptr;
        if (condition && condition->Enable()) {
            QDomElement s = doc.createElement(QStringLiteral("Signal"));
            s.setAttribute(QStringLiteral("name"), probe->Name());
            s.setAttribute(QStringLiteral("width"), QString::number(width));
            s.setAttribute(QStringLiteral("offset"), QString::number(offset));
            s.setAttribute(QStringLiteral("enable"), QStringLiteral("1"));
            s.setAttribute(QStringLiteral("operation"), QString::number(condition->Operation()));
            s.setAttribute(QStringLiteral("value1"), condition->Value1Binary());
            s.setAttribute(QStringLiteral("value2"), condition->Value2Binary());
            e.appendChild(s);
        }
        offset += width;
    }
    if (term.OtherCaptureUnitsEnable()) {
        QDomElement o = doc.createElement(QStringLiteral("OtherCaptureUnits"));
        o.setAttribute(QStringLiteral("enable"), QStringLiteral("1"));
        o.setAttribute(QStringLiteral("use"), QString::number(quint32(term.CaptureUnitEnable())));
        o.setAttribute(QStringLiteral("invert"), QString::number(quint32(term.CaptureUnitInvert())));
        o.setAttribute(QStringLiteral("sync"), QString::number(captureSettings->OtherCaptureUnitsCommonClock()));
        e.appendChild(o);
    }
}

void CaptureCfg::WriteOutputEquation(QDomDocument& doc, QDomElement& parent, const CfgDBEquation& equation)
{
    QDomElement e = doc.createElement(QStringLiteral("OutputEquation"));
    e.setAttribute(QStringLiteral("enableAndInput"), XmlFlag(equation.EnableAndInput()));
    e.setAttribute(QStringLiteral("invertAndInput"), XmlFlag(equation.InvertAndInput()));
    e.setAttribute(QStringLiteral("enableOrInput"), XmlFlag(equation.EnableOrInput()));
    e.setAttribute(QStringLiteral("invertOrInput"), XmlFlag(equation.InvertOrInput()));
    e.setAttribute(QStringLiteral("combineWithAnd"), XmlFlag(equation.CombineWithAnd()));
    e.setAttribute(QStringLiteral("invertCombined"), XmlFlag(equation.InvertCombined()));
    e.setAttribute(QStringLiteral("maskWithQualification"), XmlFlag(equation.MaskWithQualification()));
    parent.appendChild(e);
}

void CaptureCfg::WriteCaptureControlSettings(QDomDocument& doc, QDomElement& parent)
{
    const CfgDBCaptureSettings& c = *captureSettings;
    QDomElement e = doc.createElement(QStringLiteral("CaptureControlSettings"));
    parent.appendChild(e);

    QDomElement data = doc.createElement(QStringLiteral("Data"));
    // The project's 0 burst, anything else stream; the document's 1, 2.
    data.setAttribute(QStringLiteral("transferMode"), QString::number(c.TransferMode() == 0 ? 1 : 2));
    nrOfCaptures = c.NumberOfSegments();
    data.setAttribute(QStringLiteral("nrOfCaptures"), QString::number(nrOfCaptures));
    data.setAttribute(
        QStringLiteral("samplesPerCapture"),
        QString::number(c.TransferMode() != 0 ? c.SamplesPerSegmentStream() : c.SamplesPerSegmentBurst()));
    data.setAttribute(QStringLiteral("crossTriggering"), QString::number(c.CrossTriggering()));
    data.setAttribute(QStringLiteral("crossTriggeringFrequency"), QString::number(captureUnits->Clock()));
    manualDataDownload = c.ManualDataDownload();
    disableWaveEncoding = c.DisableWaveEncoding();
    e.appendChild(data);

    QDomElement tq = doc.createElement(QStringLiteral("TriggerAndQualification"));
    triggerPosition = c.TriggerPosition();
    tq.setAttribute(QStringLiteral("triggerPosition"), QString::number(triggerPosition));
    tq.setAttribute(QStringLiteral("otherCaptureUnitsCommonClock"), QString::number(c.OtherCaptureUnitsCommonClock()));
    tq.setAttribute(QStringLiteral("triggerCounterEnable"), XmlFlag(c.TriggerCounterEnable()));
    tq.setAttribute(QStringLiteral("triggerCounterValue"), QString::number(c.TriggerCounterValue()));
    tq.setAttribute(QStringLiteral("triggerCounterContiguous"), XmlFlag(c.TriggerCounterContiguous()));
    tq.setAttribute(QStringLiteral("qualificationCounterEnable"), XmlFlag(c.QualificationCounterEnable()));
    tq.setAttribute(QStringLiteral("qualificationCounterValue"), QString::number(c.QualificationCounterValue()));
    tq.setAttribute(QStringLiteral("qualificationCounterContiguous"), XmlFlag(c.QualificationCounterContiguous()));
    tq.setAttribute(QStringLiteral("triggerDelay"), QString::number(c.TriggerDelay()));
    e.appendChild(tq);
}

void CaptureCfg::FillDruneConfig(CaptureConfigDrune& record)
{
    record.probes.clear();
    qint64 widthSum = 0;
    for (const CfgDBCaptureUnitSignal* signal : groupSignals) {
        ProbeInfo probe;
        probe.name = signal->Probe() ? signal->Probe()->Name() : QString();
        probe.width = signal->ProbeWidth();
        probe.isTrigger = signal->Trigger();
        record.probes.append(probe);
        widthSum += probe.width;
    }
    record.dataPadding = qint32(captureUnit->MaxDataGroupDataWidth() - widthSum);
    record.nrOfCaptures = nrOfCaptures;
    record.manualDataDownload = manualDataDownload;
    record.disableWaveEncoding = disableWaveEncoding;
    record.triggerPosition = triggerPosition;
    record.samplingFrequency = captureUnit->SamplingFrequency();
    record.crossTriggerFrequency = captureUnits->Clock();
    record.triggerLatency =
        TriggerLatency(coreInsertion->IpType(), captureUnit->NrOfPipes(), captureUnit->DataResync());
    record.samplesFile = QStringLiteral("cu%1_dg%2.sdf").arg(captureUnitIndex).arg(dataGroupIndex);
}
