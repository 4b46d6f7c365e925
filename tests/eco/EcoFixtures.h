// Small item trees and projects for the ECO tests.
#pragma once

#include "eco/EcoItems.h"

#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBDataGroup.h"

#include <QString>

struct FixtureProbe
{
    int type;
    int width;
    int state;
    const char* name;
};

// A data group of the given probes, offsets the running sums.
inline EcoItemDataGroup* MakeGroup(std::initializer_list<FixtureProbe> entries, const QString& name = QString())
{
    auto* group = new EcoItemDataGroup(name);
    int offset = 0;
    for (const FixtureProbe& entry : entries) {
        auto* probe = new EcoItemProbe;
        probe->SetType(entry.type);
        probe->SetWidth(entry.width);
        probe->SetState(entry.state);
        probe->SetName(QString::fromLatin1(entry.name));
        probe->SetOffset(offset);
        offset += entry.width;
        group->AppendProbe(probe);
    }
    return group;
}

// A tree of one capture unit per list of groups.
inline void AddUnit(EcoItemTree& tree, std::initializer_list<EcoItemDataGroup*> groups,
                    const QString& name = QStringLiteral("CU"))
{
    auto* unit = new EcoItemCaptureUnit(name);
    for (EcoItemDataGroup* group : groups)
        unit->AppendDataGroup(group);
    tree.AppendCaptureUnit(unit);
}

// A project signal: probe name, width, data and trigger flags.
struct FixtureSignal
{
    const char* name;
    int width;
    bool data;
    bool trigger;
};

inline CfgDBDataGroup* AddProjectGroup(CfgDB& project, CfgDBCaptureUnit* unit, std::initializer_list<FixtureSignal> entries)
{
    CfgDBDataGroup* group = unit->AddDataGroup();
    for (const FixtureSignal& entry : entries) {
        CfgDBProbe* probe = project.ProbesDictionary()->AddProbe(QString::fromLatin1(entry.name), entry.width);
        group->AddSignal(new CfgDBCaptureUnitSignal(probe, entry.data, entry.trigger));
    }
    return group;
}
