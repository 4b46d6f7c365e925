// The source reference: how the probes of the inserted debug core are
// connected before an ECO change, per capture unit and data group, as the
// project records them (or as read back from the netlist). The reset
// operations copy it into the ECO item tree; the pending-task comparison
// and the probe-source query read it.
#pragma once

#include "EcoItems.h"

#include <QList>
#include <QString>
#include <QStringList>

class CfgDB;

class EcoSourceProbe
{
public:
    int type = EcoDataAndTrigger;
    // 1 when the entry stands for core bits tied to ground.
    int available = 0;
    QString name;
    int width = -1;
    int offset = -1;
};

class EcoSourceDataGroup
{
public:
    EcoSourceDataGroup() = default;
    ~EcoSourceDataGroup();
    EcoSourceDataGroup(const EcoSourceDataGroup&) = delete;
    EcoSourceDataGroup& operator=(const EcoSourceDataGroup&) = delete;

    // Widths of the DataAndTrigger and TriggerOnly entries, of the
    // DataOnly entries.
    int TriggerWidth() const;
    int DataOnlyWidth() const;
    // The entries' names, one per bit with expand.
    QStringList BitNames(bool expand) const;
    void AppendProbe(EcoSourceProbe* probe) { probes.append(probe); }
    void DeleteProbes();

    QString name;
    QList<EcoSourceProbe*> probes;
};

class EcoSourceCaptureUnit
{
public:
    EcoSourceCaptureUnit() = default;
    ~EcoSourceCaptureUnit();
    EcoSourceCaptureUnit(const EcoSourceCaptureUnit&) = delete;
    EcoSourceCaptureUnit& operator=(const EcoSourceCaptureUnit&) = delete;

    QString name;
    QList<EcoSourceDataGroup*> dataGroups;
};

using EcoSourceCaptureUnits = QList<EcoSourceCaptureUnit*>;

class EcoSourceProbes
{
public:
    EcoSourceProbes() = default;
    ~EcoSourceProbes();
    EcoSourceProbes(const EcoSourceProbes&) = delete;
    EcoSourceProbes& operator=(const EcoSourceProbes&) = delete;

    // Clear, then the reference of the project's core insertion section.
    void Build(const CfgDB* project);
    void Clear();

    QStringList CaptureUnitNames() const;
    QStringList DataGroupNames(int cu) const;
    QList<EcoSourceProbe*> ProbesOf(int cu, int dg) const;
    EcoSourceDataGroup* DataGroup(int cu, int dg) const;
    // -1 where the place does not exist.
    int TriggerWidth(int cu, int dg) const;
    int DataOnlyWidth(int cu, int dg) const;
    QStringList BitNames(int cu, int dg, bool expand) const;

    const EcoSourceCaptureUnits& CaptureUnits() const { return captureUnits; }
    EcoSourceCaptureUnits& CaptureUnits() { return captureUnits; }
    const QString& IpInstanceName() const { return ipInstanceName; }
    int InsertionNumber() const { return insertionNumber; }
    bool IsValid() const { return valid; }

private:
    EcoSourceCaptureUnits captureUnits;
    QString ipInstanceName;
    int insertionNumber = 0;
    bool valid = false;
};
