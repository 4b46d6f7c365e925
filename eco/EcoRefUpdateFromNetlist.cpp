#include "EcoRefUpdateFromNetlist.h"

#include "EcoScripts.h"
#include "EcoSourceProbes.h"

#include "common/ZarHelpers.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"

EcoRefUpdateFromNetlist::EcoRefUpdateFromNetlist(const CfgDB* project, VivadoIntf* vivado, EcoSourceProbes* reference,
                                                 EcoItemTree* tree, QObject* parent)
    : QObject(parent),
      project(project),
      vivado(vivado),
      reference(reference),
      tree(tree),
      sources(new EcoProbeSources(project, vivado, reference))
{
}

EcoRefUpdateFromNetlist::~EcoRefUpdateFromNetlist()
{
    delete sources;
}

ZarRes EcoRefUpdateFromNetlist::UpdateFromNetlist(bool* updatedOut)
{
    if (updatedOut)
        *updatedOut = false;
    ZarRes collected;
    const EcoSourceCaptureUnits& units = reference->CaptureUnits();
    for (int cu = 0; cu < units.size(); ++cu) {
        for (int dg = 0; dg < units.at(cu)->dataGroups.size(); ++dg) {
            QStringList names;
            collected.Append(sources->Query(cu, dg, names));
            if (collected.HasError())
                return collected;
            UpdateDataGroup(cu, dg, names);
        }
    }
    if (updatedOut)
        *updatedOut = updated;
    return collected;
}

ZarRes EcoRefUpdateFromNetlist::UpdateDataGroup(int cu, int dg, QStringList names)
{
    EcoSourceDataGroup* group = reference->DataGroup(cu, dg);
    if (!group)
        return ZarRes();
    group->DeleteProbes();
    const CfgDBCaptureUnit* unit =
        project ? project->CoreInsertion()->CaptureUnits()->CaptureUnitAt(cu) : nullptr;
    const int maxWidth = unit ? unit->MaxDataGroupDataWidth() : 0;
    int sum = 0;
    while (!names.isEmpty()) {
        auto* probe = new EcoSourceProbe;
        probe->type = sum < maxWidth ? EcoDataAndTrigger : EcoDataOnly;
        probe->available = IsGroundNet(names.first()) ? 1 : 0;
        QString busName;
        QStringList taken;
        if (TakeBusFromList(names, busName, taken)) {
            probe->name = busName;
            probe->width = taken.size();
        } else {
            probe->name = names.takeFirst();
            probe->width = 1;
        }
        probe->offset = sum;
        group->AppendProbe(probe);
        sum += probe->width;
    }
    EcoOperation reset;
    reset.type = EcoOpTypeResetDataGroup;
    reset.captureUnit = cu;
    reset.dataGroup = dg;
    reset.sourceProbes = &reference->CaptureUnits();
    Q_EMIT EcoEvent(reset);
    updated = true;
    return ZarRes();
}
