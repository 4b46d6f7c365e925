// Projects for the capture tests: capture units whose data groups probe the
// stand-in unit's design by name, and a trigger condition on a probe.
#pragma once

#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBDesignDebugging.h"
#include "config/CfgDBEquation.h"
#include "config/CfgDBProbesDictionary.h"
#include "config/CfgDBTriggerSettings.h"
#include "debugging/CaptureProgress.h"

#include <QStringList>

namespace CaptureTestProject {

struct FixtureSignal
{
    QString name;
    int width;
    bool data;
    bool trigger;
};

// Adds capture units, each with one data group of the given signals, and
// brings the design-debugging records in line; each unit's record names
// the unit by serialNumber, logicalUnit and its own index.
inline void AddCaptureUnits(CfgDB& project, int count, const QList<FixtureSignal>& fixtureSignals,
                            const QString& serialNumber, qint32 logicalUnit)
{
    CfgDBProbesDictionary* dict = project.ProbesDictionary();
    CfgDBCaptureUnits* units = project.CoreInsertion()->CaptureUnits();
    for (int u = 0; u < count; ++u) {
        CfgDBCaptureUnit* unit = units->AddCaptureUnit(true);
        for (const FixtureSignal& entry : fixtureSignals)
            unit->DataGroupAt(0)->AddSignal(
                new CfgDBCaptureUnitSignal(dict->AddProbe(entry.name, entry.width), entry.data, entry.trigger));
        unit->UpdateMaxGroupWidths();
    }
    CfgDBDesignDebugging* dd = project.DesignDebugging();
    dd->SyncCaptureUnits(*units);
    for (int u = 0; u < dd->Count(); ++u)
        dd->CaptureUnitSettingsAt(u)->SetTarget(CaptureTarget(serialNumber, logicalUnit, u));
}

// An enabled condition on the probe of that name in the trigger equation's
// AND term of the capture unit's first data group.
inline CfgDBEquationSignal* AddTriggerCondition(CfgDB& project, int captureUnit, const QString& probeName, int operation,
                                                const QString& value, const QString& radix)
{
    CfgDBProbesDictionary* dict = project.ProbesDictionary();
    CfgDBEquationSignal* condition = new CfgDBEquationSignal(dict);
    condition->SetProbe(dict->FindProbe(probeName, 0));
    condition->SetOperation(operation);
    condition->SetValue1(value);
    condition->SetValue1Radix(radix);
    project.DesignDebugging()
        ->CaptureUnitSettingsAt(captureUnit)
        ->TriggerSettings()
        .TriggerSettingsAt(0)
        ->TriggerEquation()
        .AndTerm()
        .AddSignal(condition);
    return condition;
}

// A progress report as the tracking sends it to the panels.
inline CaptureProgress Report(int state, quint64 captureNr, quint64 sampleNr, quint8 percent = 0)
{
    CaptureProgress progress;
    progress.state = state;
    progress.captureNr = captureNr;
    progress.sampleNr = sampleNr;
    progress.progress = percent;
    return progress;
}

}  // namespace CaptureTestProject
