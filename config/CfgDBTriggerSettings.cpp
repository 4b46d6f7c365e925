#include "CfgDBTriggerSettings.h"

#include "CfgDBCaptureUnit.h"

#include <QDomDocument>
#include <QDomElement>

// --- CfgDBTriggerSettings ---

CfgDBTriggerSettings::CfgDBTriggerSettings(CfgDBProbesDictionary* dictionary)
{
    SetProbesDictionary(dictionary);
}

void CfgDBTriggerSettings::Reset()
{
    dataGroupId = -1;
    triggerEquation.Clear();
    qualificationEquation.Clear();
    waveViewer.Clear();
}

void CfgDBTriggerSettings::ForEachTerm(const std::function<void(CfgDBEquationTerm&)>& fn)
{
    fn(triggerEquation.AndTerm());
    fn(triggerEquation.OrTerm());
    fn(qualificationEquation.AndTerm());
    fn(qualificationEquation.OrTerm());
}

void CfgDBTriggerSettings::SetProbesDictionary(CfgDBProbesDictionary* dictionary)
{
    triggerEquation.SetProbesDictionary(dictionary);
    qualificationEquation.SetProbesDictionary(dictionary);
}

void CfgDBTriggerSettings::BindToDictionary(CfgDBProbesDictionary* dictionary)
{
    triggerEquation.BindToDictionary(dictionary);
    qualificationEquation.BindToDictionary(dictionary);
}

void CfgDBTriggerSettings::WriteXml(QDomDocument& doc, QDomElement& parent) const
{
    QDomElement group = doc.createElement(QStringLiteral("DataGroup"));
    QDomElement settings = doc.createElement(QStringLiteral("TriggerSettings"));
    triggerEquation.WriteXml(doc, settings);
    qualificationEquation.WriteXml(doc, settings);
    group.appendChild(settings);
    waveViewer.WriteXml(doc, group);
    parent.appendChild(group);
}

void CfgDBTriggerSettings::ReadXml(const QDomElement& element)
{
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("TriggerSettings")) {
            triggerEquation.Clear();
            qualificationEquation.Clear();
            for (QDomElement eq = e.firstChildElement(); !eq.isNull(); eq = eq.nextSiblingElement()) {
                if (eq.tagName() == QLatin1String("TriggerEquation"))
                    triggerEquation.ReadXml(eq);
                else if (eq.tagName() == QLatin1String("QualificationEquation"))
                    qualificationEquation.ReadXml(eq);
            }
        } else if (tag == QLatin1String("WaveViewer")) {
            waveViewer.ReadXml(e);
        }
    }
}

// --- CfgDBTriggerSettingsList ---

CfgDBTriggerSettingsList::CfgDBTriggerSettingsList(const CfgDBTriggerSettingsList& other)
{
    *this = other;
}

CfgDBTriggerSettingsList::~CfgDBTriggerSettingsList()
{
    Clear();
}

CfgDBTriggerSettingsList& CfgDBTriggerSettingsList::operator=(const CfgDBTriggerSettingsList& other)
{
    if (&other == this)
        return *this;
    Clear();
    for (const CfgDBTriggerSettings* source : other.records) {
        auto* record = new CfgDBTriggerSettings(probesDictionary);
        record->SetDataGroupId(source->DataGroupId());
        record->TriggerEquation() = source->TriggerEquation();
        record->QualificationEquation() = source->QualificationEquation();
        record->WaveViewer() = source->WaveViewer();
        records.append(record);
    }
    SetProbesDictionary(other.probesDictionary);
    return *this;
}

bool CfgDBTriggerSettingsList::operator==(const CfgDBTriggerSettingsList& other) const
{
    if (records.size() != other.records.size())
        return false;
    for (int i = 0; i < records.size(); ++i) {
        const CfgDBTriggerSettings* a = records.at(i);
        const CfgDBTriggerSettings* b = other.records.at(i);
        if (a->TriggerEquation() != b->TriggerEquation() ||
            a->QualificationEquation() != b->QualificationEquation() || a->WaveViewer() != b->WaveViewer())
            return false;
    }
    return true;
}

void CfgDBTriggerSettingsList::SetProbesDictionary(CfgDBProbesDictionary* dictionary)
{
    probesDictionary = dictionary;
    for (CfgDBTriggerSettings* record : records)
        record->SetProbesDictionary(dictionary);
}

void CfgDBTriggerSettingsList::BindToDictionary(CfgDBProbesDictionary* dictionary)
{
    probesDictionary = dictionary;
    for (CfgDBTriggerSettings* record : records)
        record->BindToDictionary(dictionary);
}

CfgDBTriggerSettings* CfgDBTriggerSettingsList::TriggerSettingsAt(int index)
{
    if (index < 0)
        return nullptr;
    while (records.size() <= index)
        AddTriggerSettings();
    return records.at(index);
}

CfgDBTriggerSettings* CfgDBTriggerSettingsList::At(int index) const
{
    return index >= 0 && index < records.size() ? records.at(index) : nullptr;
}

CfgDBTriggerSettings* CfgDBTriggerSettingsList::AddTriggerSettings()
{
    auto* record = new CfgDBTriggerSettings(probesDictionary);
    records.append(record);
    return record;
}

void CfgDBTriggerSettingsList::RemoveAt(int index)
{
    if (index >= 0 && index < records.size())
        delete records.takeAt(index);
}

void CfgDBTriggerSettingsList::Clear()
{
    qDeleteAll(records);
    records.clear();
}

void CfgDBTriggerSettingsList::ResetAll()
{
    for (CfgDBTriggerSettings* record : records)
        record->Reset();
}

void CfgDBTriggerSettingsList::WriteXml(QDomDocument& doc, QDomElement& parent) const
{
    QDomElement groups = doc.createElement(QStringLiteral("DataGroups"));
    for (const CfgDBTriggerSettings* record : records)
        record->WriteXml(doc, groups);
    parent.appendChild(groups);
}

void CfgDBTriggerSettingsList::ReadXml(const QDomElement& element)
{
    // One record per data group of the capture unit: a file with more is
    // damaged.
    qint32 number = 0;
    for (QDomElement e = element.firstChildElement(QStringLiteral("DataGroup"));
         !e.isNull() && number < CfgDBCaptureUnit::MaxDataGroups;
         e = e.nextSiblingElement(QStringLiteral("DataGroup"))) {
        CfgDBTriggerSettings* record = AddTriggerSettings();
        record->SetDataGroupId(++number);
        record->ReadXml(e);
    }
}
