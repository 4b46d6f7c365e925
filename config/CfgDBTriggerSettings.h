// The per-data-group part of the design debugging section: for every data
// group of a capture unit its trigger and qualification equations and its
// wave viewer record (a "DataGroup" element inside "DataGroups"). The data
// group is known by position; its number is kept in memory only. Used on the
// GUI thread only.
#pragma once

#include "CfgDBEquation.h"
#include "CfgDBWaveViewer.h"

#include <QList>

class CfgDBProbesDictionary;
class QDomDocument;
class QDomElement;

class CfgDBTriggerSettings
{
public:
    explicit CfgDBTriggerSettings(CfgDBProbesDictionary* dictionary = nullptr);

    // Number of the data group (in its capture unit); -1 when not known.
    qint32 DataGroupId() const { return dataGroupId; }
    void SetDataGroupId(qint32 id) { dataGroupId = id; }

    CfgDBEquation& TriggerEquation() { return triggerEquation; }
    const CfgDBEquation& TriggerEquation() const { return triggerEquation; }
    CfgDBEquation& QualificationEquation() { return qualificationEquation; }
    const CfgDBEquation& QualificationEquation() const { return qualificationEquation; }
    CfgDBWaveViewer& WaveViewer() { return waveViewer; }
    const CfgDBWaveViewer& WaveViewer() const { return waveViewer; }

    // Group number -1, both equations to their defaults, no capture file.
    void Reset();
    // Applies fn to the four AND/OR terms.
    void ForEachTerm(const std::function<void(CfgDBEquationTerm&)>& fn);

    void SetProbesDictionary(CfgDBProbesDictionary* dictionary);
    void BindToDictionary(CfgDBProbesDictionary* dictionary);

    // Appends a "DataGroup" element (equations, then wave viewer).
    void WriteXml(QDomDocument& doc, QDomElement& parent) const;
    // Reads a "DataGroup" element.
    void ReadXml(const QDomElement& element);

private:
    qint32 dataGroupId = -1;
    CfgDBEquation triggerEquation{QStringLiteral("TriggerEquation")};
    CfgDBEquation qualificationEquation{QStringLiteral("QualificationEquation")};
    CfgDBWaveViewer waveViewer;
};

class CfgDBTriggerSettingsList
{
public:
    explicit CfgDBTriggerSettingsList(CfgDBProbesDictionary* dictionary = nullptr) : probesDictionary(dictionary) {}
    CfgDBTriggerSettingsList(const CfgDBTriggerSettingsList& other);
    ~CfgDBTriggerSettingsList();

    // Records (group number, equations with the same probe objects, wave
    // viewer file) and the dictionary pointer of the source.
    CfgDBTriggerSettingsList& operator=(const CfgDBTriggerSettingsList& other);
    // Pairwise equal equations and wave viewers; group numbers do not count.
    bool operator==(const CfgDBTriggerSettingsList& other) const;
    bool operator!=(const CfgDBTriggerSettingsList& other) const { return !(*this == other); }

    CfgDBProbesDictionary* ProbesDictionary() const { return probesDictionary; }
    // New records get this dictionary; existing ones keep their conditions.
    void SetProbesDictionary(CfgDBProbesDictionary* dictionary);
    // Every condition of every record bound to the probe of the same id.
    void BindToDictionary(CfgDBProbesDictionary* dictionary);

    // The record at index, appending new ones up to it first; null for a
    // negative index.
    CfgDBTriggerSettings* TriggerSettingsAt(int index);
    // Without creating; null outside the list.
    CfgDBTriggerSettings* At(int index) const;
    CfgDBTriggerSettings* AddTriggerSettings();
    void RemoveAt(int index);
    int Count() const { return records.size(); }

    void Clear();
    // Every record reset; the records stay.
    void ResetAll();

    // Appends a "DataGroups" element.
    void WriteXml(QDomDocument& doc, QDomElement& parent) const;
    // Appends one record per "DataGroup" child, numbered from 1.
    void ReadXml(const QDomElement& element);

private:
    CfgDBProbesDictionary* probesDictionary = nullptr;  // not owned
    QList<CfgDBTriggerSettings*> records;               // owned
};
