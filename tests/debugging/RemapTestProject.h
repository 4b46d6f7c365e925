// Projects for the probe remapping tests: capture units whose data groups
// hold named probes, and short texts of a group's rows so that a whole
// group is compared at once.
#pragma once

#include "ZarTest.h"

#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBDesignDebugging.h"
#include "config/CfgDBProbesDictionary.h"

#include <QFile>
#include <QStringList>

namespace RemapTestProject {

struct Probe
{
    QString name;
    int width;
    bool trigger;  // every probe is captured as data too
};

// 1-bit probes named prefix0, prefix1, ...
inline QList<Probe> Bits(const QString& prefix, int count, bool trigger)
{
    QList<Probe> probes;
    for (int i = 0; i < count; ++i)
        probes.append({prefix + QString::number(i), 1, trigger});
    return probes;
}

// Appends a capture unit with one data group per list and brings the
// design-debugging records in line.
inline CfgDBCaptureUnit* AddUnit(CfgDB& project, const QList<QList<Probe>>& groups, const QString& name = QString())
{
    CfgDBProbesDictionary* dict = project.ProbesDictionary();
    CfgDBCaptureUnits* units = project.CoreInsertion()->CaptureUnits();
    units->SetProbesDictionary(dict);
    CfgDBCaptureUnit* unit = units->AddCaptureUnit(false);
    unit->SetName(name);
    for (const QList<Probe>& probes : groups) {
        CfgDBDataGroup* group = unit->AddDataGroup();
        for (const Probe& probe : probes)
            group->AddSignal(new CfgDBCaptureUnitSignal(dict->AddProbe(probe.name, probe.width), true, probe.trigger));
    }
    unit->UpdateMaxGroupWidths();
    project.DesignDebugging()->SyncCaptureUnits(*units);
    return unit;
}

inline CfgDBDataGroup* Group(CfgDB& project, int unit, int group)
{
    return project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(unit)->DataGroupAt(group);
}

// "name:width" per row, with " T" for a trigger row and " D" for data-only.
inline QStringList Rows(const CfgDBDataGroup* group)
{
    QStringList rows;
    for (const CfgDBCaptureUnitSignal* signal : group->Signals())
        rows.append(QStringLiteral("%1:%2 %3")
                        .arg(signal->Probe() ? signal->Probe()->Name() : QStringLiteral("?"))
                        .arg(signal->ProbeWidth())
                        .arg(signal->Trigger() ? QStringLiteral("T") : QStringLiteral("D")));
    return rows;
}

// A remapping file of that name in the scratch folder; its path.
inline QString WriteScratchFile(const QString& name, const QByteArray& bytes)
{
    const QString path = ZarTest::ScratchDir() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The project as its file would hold it, taken from a copy so that saving
// drops nothing from the project itself; the dictionary is compared apart
// because saving drops unused probes.
struct Snapshot
{
    explicit Snapshot(const CfgDB& project) : dictionary(*project.ProbesDictionary())
    {
        CfgDB copy(project);
        bytes = copy.ToByteArray();
    }
    bool operator==(const Snapshot& other) const { return bytes == other.bytes && dictionary == other.dictionary; }

    QByteArray bytes;
    CfgDBProbesDictionary dictionary;
};

}  // namespace RemapTestProject

Q_DECLARE_METATYPE(RemapTestProject::Probe)
