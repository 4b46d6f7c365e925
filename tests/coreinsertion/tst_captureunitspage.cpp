// The capture configuration step inside the core-insertion page: binding a
// project, the tree driving the pages, the IP type, and the cross-triggering
// settings with the counter frequency choice.
#include "CaptureFixture.h"

#include "coreinsertion/CaptureUnit.h"
#include "coreinsertion/CaptureUnits.h"
#include "coreinsertion/CoreInsertion.h"
#include "coreinsertion/DataGroup.h"
#include "coreinsertion/DgSignalList.h"
#include "coreinsertion/IPTree.h"
#include "coreinsertion/SingleIpCrossTriggerClockFreq.h"

#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/ScriptCmd.h"

#include <QCheckBox>
#include <memory>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>

namespace {

struct StepPage
{
    explicit StepPage(int flow = 1, int platform = 3)
    {
        project.SetFlow(flow);
        project.SetTargetPlatform(platform);
        page.SetCfg(&project, true);
        page.RefreshCaptureUnits();
        page.resize(1200, 800);
        page.show();
        units = page.CaptureUnitsPage();
    }
    template <class W>
    W* Child(const char* name)
    {
        return units->findChild<W*>(QLatin1String(name));
    }
    CfgDBCaptureUnits* Records() { return project.CoreInsertion()->CaptureUnits(); }
    QStringList CounterItems()
    {
        QStringList items;
        QComboBox* combo = Child<QComboBox>("crossTriggeringCounterFreq_comboBox");
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        return items;
    }

    CfgDB project;
    CoreInsertion page;
    CaptureUnits* units = nullptr;
};

// One scripted command on the core_insertion context; the result, or the
// message of a refusal.
QString Run(CoreInsertion& page, const QString& verb, const QString& path, const QString& args = QString(),
            int* code = nullptr)
{
    ScriptCmd cmd(verb, QStringLiteral("core_insertion.") + path, args);
    ScriptCmdReply reply;
    page.ScriptContext()->Handle(cmd, reply);
    if (code)
        *code = reply.code();
    return reply.code() == 0 ? reply.result() : reply.message();
}

}  // namespace

class CaptureUnitsPageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void aNewProjectGetsItsFirstCaptureUnit()
    {
        StepPage f;
        QCOMPARE(f.Records()->Count(), 1);
        QCOMPARE(f.Records()->CaptureUnitAt(0)->NrOfDataGroups(), 1);
        // Loaded into the widgets, the step shows the first capture unit.
        QCOMPARE(f.units->Pages()->currentIndex(), 0);
        QCOMPARE(f.units->CaptureUnitPage()->Unit(), f.Records()->CaptureUnitAt(0));
        QCOMPARE(f.units->DataGroupPage()->CurrentDataGroup(), f.Records()->CaptureUnitAt(0)->DataGroupAt(0));
    }

    void anotherProjectReplacesTheShownRecords()
    {
        StepPage f;
        f.units->Tree()->AddCaptureUnitNamed(QStringLiteral("old"));
        f.units->Tree()->setCurrentItem(f.units->Tree()->topLevelItem(1)->child(0));
        // The old project goes, as the main window replaces it on load.
        auto next = std::make_unique<CfgDB>();
        f.page.ResetPages();
        f.project.CoreInsertion()->CaptureUnits()->RemoveAllCaptureUnits();
        f.page.SetCfg(next.get(), false);
        f.page.RefreshCaptureUnits();
        QCOMPARE(next->CoreInsertion()->CaptureUnits()->Count(), 0);
        QVERIFY(!f.units->DataGroupPage()->CurrentDataGroup());
        QVERIFY(!f.units->CaptureUnitPage()->Unit());
        QCOMPARE(f.units->Tree()->topLevelItemCount(), 1);
        f.page.ResetPages();
        f.page.SetCfg(&f.project, false);
    }

    // Remapping and archive restores replace the capture unit records: the
    // tree's rows and the panes drop the old ones at once and show the new
    // ones as soon as events run, so no row points at a deleted record.
    void replacedRecordsAreShownAfresh()
    {
        StepPage f(0);
        IPTree* tree = f.units->Tree();
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        f.units->DataGroupPage()->ApplySignalNames({"a", "b"});
        QCOMPARE(f.units->DataGroupPage()->SignalList()->model()->rowCount(), 2);
        CfgDB other;
        other.CoreInsertion()->CaptureUnits()->AddCaptureUnit(true)->SetName(QStringLiteral("left"));
        other.CoreInsertion()->CaptureUnits()->AddCaptureUnit(true)->SetName(QStringLiteral("right"));
        f.project.ApplyCoreInsertionFrom(other);
        QVERIFY(!f.units->DataGroupPage()->CurrentDataGroup());
        QCOMPARE(f.units->DataGroupPage()->SignalList()->model()->rowCount(), 0);
        QVERIFY(!f.units->CaptureUnitPage()->Unit());
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(tree->CaptureUnitNames(), QStringLiteral("\"left\" \"right\""));
        QCOMPARE(f.units->CaptureUnitPage()->Unit(), f.Records()->CaptureUnitAt(0));
        // The rows work on the new records.
        QCOMPARE(tree->SelectCaptureUnitNamed(QStringLiteral("right")), 0);
        QCOMPARE(f.units->CaptureUnitPage()->Unit(), f.Records()->CaptureUnitAt(1));
        QCOMPARE(tree->RemoveCaptureUnitNamed(QStringLiteral("left")), 0);
        QCOMPARE(f.Records()->Count(), 1);
    }

    void restoredArchiveIsShownAfresh()
    {
        StepPage f(0);
        f.Records()->CaptureUnitAt(0)->SetName(QStringLiteral("archived"));
        QCOMPARE(f.project.ArchiveCurrent(false), 1);
        QCOMPARE(f.units->Tree()->AddCaptureUnitNamed(QStringLiteral("later")), 0);
        QVERIFY(f.project.RestoreArchive(0));
        QCOMPARE(f.units->Tree()->topLevelItemCount(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(f.units->Tree()->CaptureUnitNames(), QStringLiteral("\"archived\""));
        QCOMPARE(f.units->CaptureUnitPage()->Unit(), f.Records()->CaptureUnitAt(0));
    }

    // A refresh of the page from the project (each unit connection and
    // archive restore runs one) keeps the unit or data group the user
    // chose, found again by position and name, also when the records
    // behind the rows were replaced; the first unit when it is gone.
    void refreshKeepsTheChosenRow_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the same records: the unit") << false << QStringList() << "beta";
        QTest::newRow("the same records: the data group") << true << QStringList() << "beta/g2";
        QTest::newRow("replaced records: found by name elsewhere")
            << false << QStringList{"gamma", "delta", "beta"} << "beta";
        QTest::newRow("replaced records: its group by name")
            << true << QStringList{"gamma", "beta+g0+g2"} << "beta/g2";
        QTest::newRow("replaced records without it: the first unit")
            << false << QStringList{"gamma", "delta"} << "gamma";
        QTest::newRow("its group gone: the unit") << true << QStringList{"alpha", "beta"} << "beta";
    }
    void refreshKeepsTheChosenRow()
    {
        QFETCH(bool, group);
        QFETCH(QStringList, after);
        QFETCH(QString, shown);
        StepPage f(0);
        IPTree* tree = f.units->Tree();
        f.Records()->CaptureUnitAt(0)->SetName(QStringLiteral("alpha"));
        QCOMPARE(tree->AddCaptureUnitNamed(QStringLiteral("beta")), 0);
        QCOMPARE(tree->SelectCaptureUnitNamed(QStringLiteral("beta")), 0);
        QCOMPARE(tree->AddDataGroupNamed(QStringLiteral("g2")), 0);
        f.page.RefreshCaptureUnits();
        if (group)
            tree->setCurrentItem(tree->topLevelItem(1)->child(1));
        else
            tree->setCurrentItem(tree->topLevelItem(1));
        if (!after.isEmpty()) {
            // Records of another copy of the project take their place, as a
            // restored archive's do: "name+group+group" adds data groups
            // after the first one.
            CfgDB other;
            for (const QString& entry : after) {
                const QStringList names = entry.split(QLatin1Char('+'));
                CfgDBCaptureUnit* unit = other.CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
                unit->SetName(names.first());
                for (const QString& groupName : names.mid(1))
                    unit->AddDataGroup()->SetName(groupName);
            }
            f.project.ApplyCoreInsertionFrom(other);
        }
        f.page.RefreshCaptureUnits();
        QCoreApplication::processEvents();

        const QList<QTreeWidgetItem*> selected = tree->selectedItems();
        QCOMPARE(selected.size(), 1);
        QTreeWidgetItem* row = selected.first();
        const QString rowText = row->parent() ? tree->RowWidget(row->parent())->Name() + QLatin1Char('/') +
                                                    tree->RowWidget(row)->Name()
                                              : tree->RowWidget(row)->Name();
        QCOMPARE(rowText, shown);
        const QStringList parts = shown.split(QLatin1Char('/'));
        const CfgDBCaptureUnit* unit = f.Records()->CaptureUnitAt(f.Records()->IndexOfCaptureUnit(parts.first()));
        QVERIFY(unit);
        QCOMPARE(f.units->CaptureUnitPage()->Unit(), unit);
        QCOMPARE(f.units->CurrentCaptureUnit(), f.Records()->IndexOfCaptureUnit(parts.first()) + 1);
        QCOMPARE(f.units->Pages()->currentIndex(), parts.size() > 1 ? 1 : 0);
        if (parts.size() > 1)
            QCOMPARE(f.units->DataGroupPage()->CurrentDataGroup(),
                     unit->DataGroupAt(unit->IndexOfDataGroup(parts.last())));
    }

    void theStepButtonShowsThePage()
    {
        StepPage f;
        f.page.findChild<QPushButton*>(QStringLiteral("captureUnits_pushButton"))->click();
        QCOMPARE(f.page.Steps()->currentWidget(), f.units);
        f.page.on_linkCfg_pushButton_clicked();
        f.units->Select();
        QCOMPARE(f.page.Steps()->currentWidget(), f.units);
    }

    void treeSelectionPicksThePage()
    {
        StepPage f;
        IPTree* tree = f.units->Tree();
        QCOMPARE(tree->AddCaptureUnitNamed(QStringLiteral("second")), 0);
        QCOMPARE(f.Child<QLabel>("nrCaptureUnits_label")->text(), QStringLiteral("(2 out of max. 16)"));
        tree->setCurrentItem(tree->topLevelItem(1));
        QCOMPARE(f.units->Pages()->currentIndex(), 0);
        QCOMPARE(f.units->CaptureUnitPage()->Unit(), f.Records()->CaptureUnitAt(1));
        tree->setCurrentItem(tree->topLevelItem(1)->child(0));
        QCOMPARE(f.units->Pages()->currentIndex(), 1);
        QCOMPARE(f.units->DataGroupPage()->CurrentDataGroup(), f.Records()->CaptureUnitAt(1)->DataGroupAt(0));
    }

    void rtlCountsMakeProbesInEveryGroup()
    {
        StepPage f(1);
        IPTree* tree = f.units->Tree();
        tree->setCurrentItem(tree->topLevelItem(0));
        CaptureUnit* unitPage = f.units->CaptureUnitPage();
        QCOMPARE(unitPage->SetNrOfDataProbes(4), 0);
        QCOMPARE(unitPage->SetNrOfDataGroups(3), 0);
        CfgDBCaptureUnit* unit = f.Records()->CaptureUnitAt(0);
        QCOMPARE(unit->NrOfDataGroups(), 3);
        QCOMPARE(tree->topLevelItem(0)->childCount(), 4);
        for (int g = 0; g < 3; ++g)
            QCOMPARE(unit->DataGroupAt(g)->CountDataWidth(), 4);
        QCOMPARE(unit->DataGroupAt(2)->SignalAt(3)->Probe()->Name(), QStringLiteral("cu0_dg2_Trig[3]"));
    }

    void extendedWidthIpFromTheRadioButton()
    {
        StepPage f;
        IPTree* tree = f.units->Tree();
        tree->setCurrentItem(tree->topLevelItem(0));
        tree->AddDataGroupNamed(QStringLiteral("b"));
        f.Child<QRadioButton>("extendedWidthIp_radioButton")->click();
        QCOMPARE(f.project.CoreInsertion()->IpType(), 1u);
        QCOMPARE(f.Records()->CaptureUnitAt(0)->NrOfDataGroups(), 1);
        QVERIFY(f.Child<QLabel>("nrCaptureUnits_label")->isHidden());
        QVERIFY(f.units->CaptureUnitPage()->IsExtendedWidthLayout());
        f.Child<QRadioButton>("standardIp_radioButton")->click();
        QCOMPARE(f.project.CoreInsertion()->IpType(), 0u);
        QVERIFY(!f.units->CaptureUnitPage()->IsExtendedWidthLayout());
        QCOMPARE(f.units->SetIpType(2), -1);
    }

    void topologyFollowsFlowAndPlatform_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<int>("platform");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("netlist flow: single IP only") << 0 << 3 << false;
        QTest::newRow("a USB probe platform: single IP only") << 1 << 1 << false;
        QTest::newRow("RTL flow on the capture unit") << 1 << 3 << true;
    }
    void topologyFollowsFlowAndPlatform()
    {
        QFETCH(int, flow);
        QFETCH(int, platform);
        QFETCH(bool, enabled);
        StepPage f(flow, platform);
        f.project.CoreInsertion()->LinkSettings()->Fpga().SetFamily(QStringLiteral("Kintex UltraScale+"));
        f.Records()->SetIpTopology(1);
        f.page.RefreshCaptureUnits();
        QCOMPARE(f.units->SetCrossTriggering(true), 0);
        auto* topology = f.Child<QComboBox>("crossTriggeringIpTopology_comboBox");
        QCOMPARE(topology->isEnabled(), enabled);
        if (flow == 0) {
            QCOMPARE(f.Records()->IpTopology(), 0);
            // The page's own control says why, and so does its refusal.
            QCOMPARE(topology->toolTip(),
                     QStringLiteral("The netlist flow has the single_ip cross-triggering topology only."));
            QCOMPARE(f.units->SetCrossTriggeringTopology(QStringLiteral("multiple_ips")), -1);
            QCOMPARE(f.Records()->IpTopology(), 0);
        }
    }

    // A 7-series device has no cross-triggering: the box goes off (the
    // record is left alone) and is disabled with the reason; switching it
    // on is refused.
    void sevenSeriesHasNoCrossTriggering()
    {
        StepPage f;
        f.project.CoreInsertion()->LinkSettings()->Fpga().SetFamily(QStringLiteral("Kintex UltraScale"));
        f.units->DeviceChanged();
        QCOMPARE(f.units->SetCrossTriggering(true), 0);
        f.project.CoreInsertion()->LinkSettings()->Fpga().SetFamily(QStringLiteral("Kintex-7"));
        f.units->DeviceChanged();
        QCheckBox* enable = f.Child<QCheckBox>("crossTriggeringEnable_checkBox");
        QVERIFY(!enable->isChecked());
        QVERIFY(!enable->isEnabled());
        QCOMPARE(enable->toolTip(), QStringLiteral("Cross-triggering is not available for the Kintex-7 family: it "
                                                   "needs an UltraScale, UltraScale+ or Versal device."));
        QCOMPARE(f.units->SetCrossTriggering(true), -1);
        QVERIFY(!enable->isChecked());
        QCOMPARE(f.units->SetCrossTriggering(false), 0);
        QVERIFY(!f.Records()->CrossTriggeringEnabled());
    }

    void counterChoiceForASingleIp()
    {
        StepPage f;
        CfgDBLinkSettings* link = f.project.CoreInsertion()->LinkSettings();
        link->RefClock().SetFrequency(156.25e6);
        link->RefClock().SetLineRate(5000000000);  // link clock 156.25 MHz
        f.Records()->CaptureUnitAt(0)->SetSamplingFrequency(100000000);
        f.units->RefClockChanged();
        // The link clock and the first PLL output read alike: shown once.
        QCOMPARE(f.CounterItems(), (QStringList{"100.000", "156.250", "312.500 (PLL)", "468.750 (PLL)",
                                                "625.000 (PLL)"}));
        // A lone unit keeps its own clock.
        QCOMPARE(f.Records()->Clock(), quint64(100000000));
        QCOMPARE(f.Records()->CrossTriggerClock(), (CrossTriggerClockSetting{true, 0, 0, true, 0}));
        QCOMPARE(f.units->SetCrossTriggerCounter(312500000), 0);
        QCOMPARE(f.Records()->Clock(), quint64(312500000));
        QCOMPARE(f.Records()->CrossTriggerClock(), (CrossTriggerClockSetting{true, 1, 0, false, 1}));
        QCOMPARE(f.units->SetCrossTriggerCounter(123000000), -1);
    }

    void multipleIpsTakeATypedFrequency()
    {
        StepPage f;
        f.units->SetCrossTriggering(true);
        QCOMPARE(f.units->SetCrossTriggeringTopology(QStringLiteral("multiple_ips")), 0);
        QComboBox* counter = f.Child<QComboBox>("crossTriggeringCounterFreq_comboBox");
        QVERIFY(counter->isEditable());
        QCOMPARE(f.Records()->CrossTriggerClock(), (CrossTriggerClockSetting{false, -1, 0, true, 0}));
        QCOMPARE(f.units->SetCrossTriggerCounter(250000000), 0);
        QCOMPARE(f.Records()->Clock(), quint64(250000000));
        QString topology;
        f.units->GetCrossTriggeringTopology(topology);
        QCOMPARE(topology, QStringLiteral("multiple_ips"));
        QCOMPARE(f.units->SetCrossTriggeringTopology(QStringLiteral("ring")), -1);
        QCOMPARE(f.units->SetGatedClockSupport(true), 0);
        QVERIFY(f.Records()->ClockGating());
    }

    void scriptedCaptureConfiguration()
    {
        StepPage f(1);
        // The core_insertion contexts answer only while a project is open.
        AppState::Instance()->setValue(AppKey::ProjectName, QStringLiteral("p"));
        auto closed = qScopeGuard([] { AppState::Instance()->setValue(AppKey::ProjectName, QString()); });
        int code = 0;
        Run(f.page, "set_property", "capture_configuration.capture_unit.nr_of_data_probes", "8", &code);
        QCOMPARE(code, 0);
        Run(f.page, "set_property", "capture_configuration.capture_unit.nr_of_data_only_probes", "2", &code);
        QCOMPARE(code, 0);
        QStringList names;
        for (const CfgDBCaptureUnitSignal* signal : f.Records()->CaptureUnitAt(0)->DataGroupAt(0)->Signals())
            names.append(signal->Probe()->Name());
        QCOMPARE(names, (QStringList{"cu0_dg0_Trig[0]", "cu0_dg0_Trig[1]", "cu0_dg0_Trig[2]", "cu0_dg0_Trig[3]",
                                     "cu0_dg0_Trig[4]", "cu0_dg0_Trig[5]", "cu0_dg0_Data[0]", "cu0_dg0_Data[1]"}));
        QCOMPARE(Run(f.page, "get_property", "capture_configuration.capture_unit.nr_of_data_probes"),
                 QStringLiteral("8"));
        Run(f.page, "set_property", "capture_configuration.capture_unit.nr_of_data_probes", "-4", &code);
        QCOMPARE(code, -1);
        QCOMPARE(f.Records()->CaptureUnitAt(0)->DataGroupAt(0)->NrOfSignals(), 8);

        Run(f.page, "set_property", "capture_configuration.capture_unit.link_bandwith_optimization", "true", &code);
        QCOMPARE(code, 0);
        QVERIFY(f.Records()->CaptureUnitAt(0)->LinkBandwidthOptimization());
        Run(f.page, "set_property", "capture_configuration.capture_units.cross_triggering_topology", "multiple_ips",
            &code);
        QCOMPARE(code, 0);
        QCOMPARE(f.Records()->IpTopology(), 1);
        Run(f.page, "set_property", "capture_configuration.ip_type", "extended_width_ip", &code);
        QCOMPARE(f.project.CoreInsertion()->IpType(), 1u);
        Run(f.page, "set_property", "capture_configuration.ip_type", "7", &code);
        QCOMPARE(code, -1);
        f.page.on_linkCfg_pushButton_clicked();
        Run(f.page, "execute", "capture_configuration.select", QString(), &code);
        QCOMPARE(f.page.Steps()->currentWidget(), f.units);
    }
};

ZAR_TEST(CaptureUnitsPageTest)
#include "tst_captureunitspage.moc"
