#include "HIpProject.h"

#include "HalvernCfg.h"

#include "common/ZarSaveFile.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBProbesDictionary.h"

namespace HIpProject {

ZarRes Load(HIp* ip)
{
    ZarRes res;
    CfgDB project;
    project.Clear();
    // Quiet: the engine reports through its result, never with a box.
    if (project.Load(ip->ProjectFile(), true, false) != 0) {
        ip->SetProjectLoaded(false);
        ip->SetProjectRead(false);
        if (!ip->ProjectFile().isEmpty())
            res.AddEntry(ErrRead,
                         ZarWithReason(QStringLiteral("Failed to read '%1'.").arg(ip->ProjectFile()),
                                       project.LoadFailureReason()),
                         ZarRes::SevError);
        return res;
    }
    ip->ClearCaptureUnits();
    const CfgDBCaptureUnits* units = project.CoreInsertion()->CaptureUnits();
    for (int u = 0; u < units->Count(); ++u) {
        const CfgDBCaptureUnit* from = units->CaptureUnitAt(u);
        auto* unit = new HCaptureUnit(ip, true);
        unit->SetName(from->DisplayName());
        unit->SetDescription(from->SamplingClock());
        unit->SetSamplingFrequency(from->SamplingFrequency());
        for (int g = 0; g < from->NrOfDataGroups(); ++g) {
            const CfgDBDataGroup* fromGroup = from->DataGroupAt(g);
            auto* group = new HDataGroup(unit, true);
            group->SetName(fromGroup->DisplayName());
            qint32 offset = 0;
            for (const CfgDBCaptureUnitSignal* fromSignal : fromGroup->Signals()) {
                const CfgDBProbe* probe = fromSignal->Probe();
                auto* signal = new HSignal(group);
                signal->SetSigId(probe ? probe->Id() : -1);
                signal->SetName(probe ? probe->Name() : QString());
                signal->SetWidth(probe ? probe->Width() : 0);
                signal->SetDataOnly(fromSignal->IsDataOnly() ? 1 : 0);
                signal->SetBitOffset(offset);
                offset += signal->Width();
                group->AddSignal(signal);
            }
            unit->AddDataGroup(group);
        }
        ip->AddCaptureUnit(unit);
    }
    ip->SetProjectLoaded(true);
    ip->SetProjectRead(true);
    return res;
}

ZarRes LoadAll(HDrunes& drunes)
{
    ZarRes res;
    for (HDrune* unit : drunes.Selected()) {
        for (HIp* ip : unit->Ips().Items()) {
            if (!ip->IsProjectRead())
                res.AddMessages(Load(ip));
        }
    }
    return res;
}

bool AllLoaded(const HDrunes& drunes, QStringList* missing)
{
    bool all = true;
    for (const HDrune* unit : drunes.Selected()) {
        for (const HIp* ip : unit->Ips().Items()) {
            if (ip->IsProjectRead())
                continue;
            all = false;
            if (missing)
                missing->append(ip->ProjectFile());
        }
    }
    return all;
}

}  // namespace HIpProject
