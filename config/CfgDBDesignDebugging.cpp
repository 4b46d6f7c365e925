#include "CfgDBDesignDebugging.h"

#include "CfgDBCaptureUnit.h"
#include "CfgDBCaptureUnitSettings.h"
#include "CfgDBCaptureUnits.h"
#include "CfgDBDataGroup.h"

#include <QDomDocument>
#include <QDomElement>

CfgDBDesignDebugging::CfgDBDesignDebugging(const CfgDBDesignDebugging& other)
{
    *this = other;
}

CfgDBDesignDebugging::~CfgDBDesignDebugging()
{
    Clear();
}

CfgDBDesignDebugging& CfgDBDesignDebugging::operator=(const CfgDBDesignDebugging& other)
{
    if (&other == this)
        return *this;
    Clear();
    for (const CfgDBCaptureUnitSettings* source : other.records) {
        auto* record = new CfgDBCaptureUnitSettings(probesDictionary);
        *record = *source;
        records.append(record);
    }
    probesDictionary = other.probesDictionary;
    // An archive or an edited copy knows nothing of the unit connected now.
    if (!targetSerialNr.isEmpty())
        RetargetRecords();
    return *this;
}

void CfgDBDesignDebugging::CopyWhole(const CfgDBDesignDebugging& other)
{
    *this = other;
    for (int i = 0; i < records.size() && i < other.records.size(); ++i)
        records.at(i)->CopyUnitSetupFrom(*other.records.at(i));
}

bool CfgDBDesignDebugging::operator==(const CfgDBDesignDebugging& other) const
{
    if (records.size() != other.records.size())
        return false;
    for (int i = 0; i < records.size(); ++i)
        if (*records.at(i) != *other.records.at(i))
            return false;
    return true;
}

void CfgDBDesignDebugging::SetProbesDictionary(CfgDBProbesDictionary* dictionary)
{
    probesDictionary = dictionary;
    for (CfgDBCaptureUnitSettings* record : records)
        record->SetProbesDictionary(dictionary);
}

void CfgDBDesignDebugging::BindToDictionary(CfgDBProbesDictionary* dictionary)
{
    probesDictionary = dictionary;
    for (CfgDBCaptureUnitSettings* record : records)
        record->BindToDictionary(dictionary);
}

CfgDBCaptureUnitSettings* CfgDBDesignDebugging::CaptureUnitSettingsAt(int index) const
{
    return index >= 0 && index < records.size() ? records.at(index) : nullptr;
}

int CfgDBDesignDebugging::SyncCaptureUnits(const CfgDBCaptureUnits& units)
{
    const int count = units.Count();
    while (records.size() < count) {
        auto* record = new CfgDBCaptureUnitSettings(probesDictionary);
        record->SetTarget(CaptureTarget(targetSerialNr, targetLogicalUnit, records.size()));
        record->SetCaptureUnitNumber(units.CaptureUnitAt(records.size())->Number());
        records.append(record);
    }
    if (records.size() > count) {
        for (int i = records.size() - 1; i >= 0; --i)
            if (!units.CaptureUnitById(records.at(i)->CaptureUnitNumber()))
                delete records.takeAt(i);
        // The records after a removed one moved up: their targets name
        // their new positions.
        RetargetRecords();
    }
    for (int i = 0; i < qMin(records.size(), count); ++i)
        records.at(i)->SyncDataGroups(*units.CaptureUnitAt(i));
    return count;
}

void CfgDBDesignDebugging::SetCaptureTargets(const QString& deviceSerialNr, qint32 logicalUnit)
{
    targetSerialNr = deviceSerialNr;
    targetLogicalUnit = deviceSerialNr.isEmpty() ? -1 : logicalUnit;
    RetargetRecords();
}

void CfgDBDesignDebugging::RetargetRecords()
{
    for (int i = 0; i < records.size(); ++i)
        records.at(i)->SetTarget(CaptureTarget(targetSerialNr, targetLogicalUnit, i));
}

void CfgDBDesignDebugging::PruneEquationSignals(const CfgDBCaptureUnits& units)
{
    for (int i = 0; i < qMin(records.size(), units.Count()); ++i) {
        const CfgDBCaptureUnit* unit = units.CaptureUnitAt(i);
        CfgDBTriggerSettingsList& list = records.at(i)->TriggerSettings();
        for (int g = 0; g < qMin(list.Count(), unit->NrOfDataGroups()); ++g) {
            QList<CfgDBProbe*> probes;
            for (const CfgDBCaptureUnitSignal* signal : unit->DataGroupAt(g)->Signals())
                if (signal->Probe())
                    probes.append(signal->Probe());
            list.At(g)->ForEachTerm([&probes](CfgDBEquationTerm& term) { term.PruneByProbes(probes); });
        }
    }
}

void CfgDBDesignDebugging::PruneEquationSignalsToIds(const QList<qint32>& idList)
{
    const QSet<qint32> ids(idList.cbegin(), idList.cend());
    for (CfgDBCaptureUnitSettings* record : records) {
        CfgDBTriggerSettingsList& list = record->TriggerSettings();
        for (int g = 0; g < list.Count(); ++g)
            list.At(g)->ForEachTerm([&ids](CfgDBEquationTerm& term) { term.PruneByIdSet(ids); });
    }
}

void CfgDBDesignDebugging::Clear()
{
    qDeleteAll(records);
    records.clear();
}

void CfgDBDesignDebugging::WriteXml(QDomDocument& doc, QDomElement& parent) const
{
    QDomElement root = doc.createElement(QStringLiteral("DesignDebugging"));
    for (const CfgDBCaptureUnitSettings* record : records)
        record->WriteXml(doc, root);
    parent.appendChild(root);
}

void CfgDBDesignDebugging::ReadXml(const QDomElement& element)
{
    Clear();
    // One record per capture unit: a file with more is damaged.
    for (QDomElement e = element.firstChildElement(QStringLiteral("CaptureUnitSettings"));
         !e.isNull() && records.size() < CfgDBCaptureUnits::MaxCaptureUnits;
         e = e.nextSiblingElement(QStringLiteral("CaptureUnitSettings"))) {
        auto* record = new CfgDBCaptureUnitSettings(probesDictionary);
        record->ReadXml(e);
        record->SetTarget(CaptureTarget(targetSerialNr, targetLogicalUnit, records.size()));
        record->SetCaptureUnitNumber(records.size() + 1);
        records.append(record);
    }
}
