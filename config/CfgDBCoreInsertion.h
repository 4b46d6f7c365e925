// The core insertion section ("CoreInsertion" under the project root): the
// debug IP to generate and insert, with its link settings, capture units,
// run insertion and ECO flow options, its kind (standard or extended width
// IP), its identity and its ECO revision. It answers the IP-type question of
// every capture unit of the section. Used on the GUI thread only.
#pragma once

#include "CfgDBCaptureUnits.h"
#include "CfgDBEcoFlow.h"
#include "CfgDBLinkSettings.h"
#include "CfgDBRunInsertion.h"

#include <QObject>
#include <QUuid>

class CfgDBProbesDictionary;
class ZarRes;

class CfgDBCoreInsertion : public QObject
{
    Q_OBJECT
public:
    CfgDBCoreInsertion();
    // A duplicate, the ECO flow options included.
    CfgDBCoreInsertion(const CfgDBCoreInsertion& other);

    // Takes everything from the other section but the ECO flow options,
    // which stay as they are.
    CfgDBCoreInsertion& operator=(const CfgDBCoreInsertion& other);
    // Everything but the ECO flow options.
    bool operator==(const CfgDBCoreInsertion& other) const;
    bool operator!=(const CfgDBCoreInsertion& other) const { return !(*this == other); }
    // Whether an IP generated for the other section serves this one: link
    // settings, capture units and IP type.
    bool SameIpConfiguration(const CfgDBCoreInsertion& other) const;

    // Enabled, standard IP, no ECO revision, link settings, capture units and
    // run insertion reset. The Uuid and the ECO flow options stay.
    void Clear();

    bool Enable() const { return enable; }
    void SetEnable(bool flag) { enable = flag; }
    // 0 standard IP, 1 extended width IP.
    quint32 IpType() const { return ipType; }
    void SetIpType(quint32 value) { ipType = value; }
    const QUuid& Uuid() const { return uuid; }
    void SetUuid(const QUuid& value) { uuid = value; }
    // The ECO revision applied to the inserted IP; 0 for none.
    quint16 EcoId() const { return ecoId; }
    void SetEcoId(quint16 value) { ecoId = value; }

    CfgDBLinkSettings* LinkSettings() { return &linkSettings; }
    const CfgDBLinkSettings* LinkSettings() const { return &linkSettings; }
    CfgDBCaptureUnits* CaptureUnits() { return &captureUnits; }
    const CfgDBCaptureUnits* CaptureUnits() const { return &captureUnits; }
    CfgDBRunInsertion* RunInsertion() { return &runInsertion; }
    const CfgDBRunInsertion* RunInsertion() const { return &runInsertion; }
    CfgDBEcoFlow* EcoFlow() { return &ecoFlow; }
    const CfgDBEcoFlow* EcoFlow() const { return &ecoFlow; }

    // Hands the dictionary to the capture units and their data groups.
    void SetProbesDictionary(CfgDBProbesDictionary* dictionary);
    // Replaces the signals of every data group by those of the group at the
    // same unit and group index in other, bound to this section's probes.
    void RebindGroupSignals(const CfgDBCoreInsertion& other);

    // Appends a "CoreInsertion" element to the parent.
    void WriteXml(QDomDocument& doc, QDomElement& parent) const;
    // 0, or the non-zero result of the link settings reader, in which case
    // nothing after the "LinkSettings" element is read. Warnings of the link
    // settings reader go to warnings when given.
    int ReadXml(const QDomElement& element, ZarRes* warnings = nullptr);

public Q_SLOTS:
    void RequestIpType(quint32* ipType);

private:
    void ResetFields();

    bool enable = true;
    CfgDBLinkSettings linkSettings;
    CfgDBCaptureUnits captureUnits{&linkSettings};
    CfgDBRunInsertion runInsertion;
    CfgDBEcoFlow ecoFlow;
    quint32 ipType = 0;
    QUuid uuid;
    quint16 ecoId = 0;
};
