// A populated project for the project file tests: every field that the file
// carries back unchanged is away from its default, and the sections refer to
// the project's own probes.
#pragma once

#include "ZarTest.h"

#include "common/AppPersistentSettings.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBRunInsertion.h"
#include "config/FpgaDb.h"

namespace CfgDBTestProject {

const QUuid IpUuid(QStringLiteral("{4d1f3c2a-9b8e-4f70-a1b2-c3d4e5f60718}"));
const QString ToolPathKey = QStringLiteral("Vivado/Path");

inline void OpenDeviceDatabase()
{
    if (FpgaDb::Instance()->Families().isEmpty())
        FpgaDb::Instance()->OpenFolder(ZarTest::BinaryDir() + QStringLiteral("/bin"));
}

inline QString StoredToolPath()
{
    return AppPersistentSettings().value(ToolPathKey).toString();
}

inline void SetStoredToolPath(const QString& path)
{
    AppPersistentSettings settings;
    if (path.isEmpty())
        settings.remove(ToolPathKey);
    else
        settings.setValue(ToolPathKey, path);
}

// The tool path of the record alone: the record's setter also stores it as
// the persisted setting, which is put back.
inline void SetRecordToolPath(CfgDBRunInsertion* run, const QString& path)
{
    const QString stored = StoredToolPath();
    run->SetEdaToolPath(path);
    SetStoredToolPath(stored);
}

// A condition on probe with a range value.
inline CfgDBEquationSignal* RangeCondition(CfgDBProbesDictionary* dict, CfgDBProbe* probe, const QString& low,
                                           const QString& high)
{
    auto* signal = new CfgDBEquationSignal(dict);
    signal->SetProbe(probe);
    signal->SetOperation(CfgDBEquationSignal::InRange);
    signal->SetValue1(low);
    signal->SetValue2(high);
    return signal;
}

inline void Fill(CfgDB& project)
{
    OpenDeviceDatabase();
    project.SetVendorName(QStringLiteral("AMD"));
    project.SetTargetPlatform(CfgDB::PlatformZp3);
    project.SetFlow(CfgDB::FlowRtl);

    CfgDBProbesDictionary* dict = project.ProbesDictionary();
    CfgDBCoreInsertion* core = project.CoreInsertion();
    if (core->LinkSettings()->Fpga().SetPart(QStringLiteral("xczu9eg-ffvb1156-2-e")) != 0)
        qFatal("the shipped device database has no xczu9eg-ffvb1156-2-e");
    core->LinkSettings()->Fpga().SetFamily(QStringLiteral("Zynq UltraScale+"));
    core->LinkSettings()->Upstream().SetMGTType(QStringLiteral("GTH"));
    core->LinkSettings()->Upstream().SetMgtEnabled(3, false);
    core->LinkSettings()->Upstream().TxDiffCtrl().SetFamily(false, true, false, QStringLiteral("GTH"));
    core->LinkSettings()->Downstream().SetMGTType(QStringLiteral("GTH"));
    core->LinkSettings()->Downstream().TxDiffCtrl().SetFamily(false, true, false, QStringLiteral("GTH"));
    core->LinkSettings()->RefClock().SetLineRate(Q_UINT64_C(10312500000));

    CfgDBCaptureUnits* units = core->CaptureUnits();
    units->SetCrossTriggeringEnabled(true);
    units->SetIpTopology(1);
    units->SetClock(Q_UINT64_C(100000000));
    for (int u = 0; u < 2; ++u) {
        CfgDBCaptureUnit* unit = units->AddCaptureUnit(true);
        unit->SetName(QStringLiteral("cu%1").arg(u));
        unit->SetSamplingClock(QStringLiteral("clk%1").arg(u));
        unit->SetSamplingFrequency(Q_UINT64_C(156250000));
        unit->SetNrOfPipes(2);
        unit->DataGroupAt(0)->SetName(QStringLiteral("dg"));
        unit->DataGroupAt(0)->AddSignal(
            new CfgDBCaptureUnitSignal(dict->AddProbe(QStringLiteral("bus%1").arg(u), 5)));
        unit->DataGroupAt(0)->AddSignal(new CfgDBCaptureUnitSignal(dict->AddProbe(QStringLiteral("trig"), 1), false, true));
        CfgDBDataGroup* extra = unit->AddDataGroup();
        extra->SetName(QStringLiteral("extra"));  // unnamed groups are written with a generated name
        extra->AddSignal(
            new CfgDBCaptureUnitSignal(dict->AddProbe(QStringLiteral("Zähler_µ%1").arg(u), 16)));
        unit->UpdateMaxGroupWidths();
    }
    CfgDBRunInsertion* run = core->RunInsertion();
    SetRecordToolPath(run, QStringLiteral("/tools/vivado"));
    run->SetUseCache(false);  // always off after a load
    run->SetIpInstanceName(QStringLiteral("dbg_core"));
    run->SetOutputFolder(QStringLiteral("gen"));
    run->Implementation().SetEnable(true);
    run->Implementation().SetAllRuns({QStringLiteral("impl_1")});
    run->Implementation().SetCurrent(QStringLiteral("impl_1"));
    core->EcoFlow()->SetBitstreamEnable(false);
    core->EcoFlow()->SetBitstreamFileName(QStringLiteral("eco.bit"));
    core->EcoFlow()->SetDesignCheckpointEnable(true);
    core->SetUuid(IpUuid);
    core->SetEcoId(5);
    core->SetEnable(false);

    CfgDBDesignDebugging* dd = project.DesignDebugging();
    dd->SyncCaptureUnits(*units);
    for (int u = 0; u < 2; ++u) {
        CfgDBCaptureUnitSettings* r = dd->CaptureUnitSettingsAt(u);
        r->SetDataGroup(1);
        CfgDBCaptureSettings& s = r->CaptureSettings();
        s.SetCaptureMemory(Q_UINT64_C(1) << 33);
        s.SetTransferMode(1);
        s.SetNumberOfSegments(4);
        s.SetSamplesPerSegmentStream(4096);
        s.SetTriggerPosition(16 + u);
        s.SetTriggerDelay(2);
        s.SetTriggerCounterEnable(true);
        s.SetTriggerCounterValue(3);
        s.SetCrossTriggering(u);
        s.SetAutoExportEnable(true);
        CfgDBTriggerSettings* group = r->TriggerSettings().At(0);
        const CfgDBDataGroup* dataGroup = units->CaptureUnitAt(u)->DataGroupAt(0);
        group->TriggerEquation().AndTerm().AddSignal(
            RangeCondition(dict, dataGroup->SignalAt(0)->Probe(), QStringLiteral("10"), QStringLiteral("1F")));
        group->TriggerEquation().OrTerm().SetOtherCaptureUnitsEnable(true);
        group->TriggerEquation().SetEnableOrInput(true);
        auto* bit = new CfgDBEquationSignal(dict);
        bit->SetProbe(dataGroup->SignalAt(1)->Probe());
        bit->SetValue1(QStringLiteral("R"));
        group->QualificationEquation().OrTerm().AddSignal(bit);
        group->QualificationEquation().SetMaskWithQualification(true);
        group->WaveViewer().SetSdfFile(QStringLiteral("/captures/cu%1.sdf").arg(u), u == 1);
    }

    project.Archives()->SetMaxArchives(3);
    project.ArchiveCurrent(true);
    project.Archives()->At(0)->SetName(QStringLiteral("first run"));
}

// Whether every section that the file carries equals the other project's;
// the first difference is named in the test log.
inline bool SameContent(const CfgDB& a, const CfgDB& b)
{
    const QList<QPair<const char*, bool>> parts{
        {"vendor", a.VendorName() == b.VendorName()},
        {"platform", a.TargetPlatform() == b.TargetPlatform()},
        {"flow", a.Flow() == b.Flow()},
        {"probes", *a.ProbesDictionary() == *b.ProbesDictionary()},
        {"link settings", *a.CoreInsertion()->LinkSettings() == *b.CoreInsertion()->LinkSettings()},
        {"capture units", *a.CoreInsertion()->CaptureUnits() == *b.CoreInsertion()->CaptureUnits()},
        {"run insertion", *a.CoreInsertion()->RunInsertion() == *b.CoreInsertion()->RunInsertion()},
        {"core insertion", *a.CoreInsertion() == *b.CoreInsertion()},
        {"eco flow", *a.CoreInsertion()->EcoFlow() == *b.CoreInsertion()->EcoFlow()},
        {"design debugging", *a.DesignDebugging() == *b.DesignDebugging()},
        {"system", *a.System() == *b.System()},
        {"archives", *a.Archives() == *b.Archives()},
    };
    for (const auto& part : parts) {
        if (!part.second) {
            qWarning("projects differ in: %s", part.first);
            return false;
        }
    }
    return true;
}

}  // namespace CfgDBTestProject
