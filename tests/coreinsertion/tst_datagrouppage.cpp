// The data group page: net names turned into the group's signals under the
// capture unit's limits, the trigger toggles it keeps count of, and the RTL
// flow's explanation.
#include "CaptureFixture.h"

#include "coreinsertion/DataGroup.h"
#include "coreinsertion/DgSignalList.h"

#include "common/ZarLog.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace {

struct PageFixture : CaptureFixture
{
    explicit PageFixture(int flow = 0)
    {
        project.SetFlow(flow);
        page.resize(300, 400);
        page.show();
        page.SetDataGroup(project.ProbesDictionary(), project.CoreInsertion(), unit, group, flow);
    }
    DataGroup page;
};

}  // namespace

class DataGroupPageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void namesBecomeSignals()
    {
        PageFixture f;
        QSignalSpy updated(&f.page, &DataGroup::CfgUpdated);
        f.page.ApplySignalNames({"a", "bus[7..0]", "b"});
        QCOMPARE(f.Names(), (QStringList{"a", "bus[7..0]", "b"}));
        QCOMPARE(f.group->DataWidth(), 10);
        QCOMPARE(f.group->TriggerWidth(), 10);
        QCOMPARE(f.unit->MaxDataWidth(), 10);
        QCOMPARE(updated.size(), 1);
        QCOMPARE(f.page.SignalList()->model()->rowCount(), 3);

        // Kept signals keep their place and flags; new names go behind.
        f.group->SignalAt(2)->SetTrigger(false);
        f.page.ApplySignalNames({"c", "b", "a"});
        QCOMPARE(f.Names(), (QStringList{"a", "b", "c"}));
        QVERIFY(!f.group->SignalAt(1)->Trigger());
        QCOMPARE(updated.size(), 2);

        f.page.ApplySignalNames({});
        QCOMPARE(f.group->NrOfSignals(), 0);
        QCOMPARE(f.page.SignalList()->model()->rowCount(), 0);
    }

    void probesPastTheLimitAreDiscarded()
    {
        PageFixture f;
        f.unit->SetExtendedSamplingFrequency(true);  // 1024 data probes
        QSignalSpy logs(&f.page, &DataGroup::Log);
        f.page.ApplySignalNames({"a[500..0]", "b", "c"});
        QCOMPARE(logs.size(), 0);
        // The group counts 1006 (data and trigger): d's 10 still fit, e
        // does not, and nothing behind it is taken.
        f.page.ApplySignalNames({"a[500..0]", "b", "c", "d[9..0]", "e", "f"});
        QCOMPARE(f.Names(), (QStringList{"a[500..0]", "b", "c", "d[9..0]"}));
        QCOMPARE(logs.size(), 1);
        QCOMPARE(logs.first().at(0).toString(),
                 QStringLiteral("Discarded the last signals to fit into the maximum of 1024 probes."));
        QCOMPARE(logs.first().at(1).toUInt(), quint32(ZarLog::Warning));
    }

    void aFullGroupKeepsItsOwnNames()
    {
        PageFixture f;
        f.unit->SetExtendedSamplingFrequency(true);
        f.page.ApplySignalNames({"a[511..0]"});
        QSignalSpy logs(&f.page, &DataGroup::Log);
        QSignalSpy updated(&f.page, &DataGroup::CfgUpdated);
        f.page.ApplySignalNames({"a[511..0]"});
        QCOMPARE(f.Names(), QStringList{"a[511..0]"});
        QCOMPARE(logs.size(), 0);
        QCOMPARE(updated.size(), 1);
        f.page.ApplySignalNames({"a[511..0]", "b"});
        QCOMPARE(f.Names(), QStringList{"a[511..0]"});
        QCOMPARE(logs.size(), 1);
    }

    void scriptOperations()
    {
        PageFixture f;
        QCOMPARE(f.page.AddProbe(QStringLiteral("n1")), 0);
        QCOMPARE(f.page.AddProbe(QStringLiteral("n2")), 0);
        QCOMPARE(f.page.AddProbe(QStringLiteral("n1")), 0);
        QStringList names;
        QCOMPARE(f.page.ProbeNames(names), 0);
        QCOMPARE(names, (QStringList{"n1", "n2"}));
        QCOMPARE(f.page.RemoveProbe(QStringLiteral("zz")), -1);
        QCOMPARE(f.page.RemoveProbe(QStringLiteral("n1")), 0);
        QCOMPARE(f.Names(), QStringList{"n2"});
        QCOMPARE(f.page.SelectSignal(QStringLiteral("n2")), 0);
        QString selected;
        f.page.SelectedProbeName(selected);
        QCOMPARE(selected, QStringLiteral("n2"));
        QCOMPARE(f.page.SetSelectedProbeTrigger(false), 0);
        bool trigger = true;
        f.page.SelectedProbeTrigger(trigger);
        QVERIFY(!trigger);
    }

    void triggerClickMovesTheUnitsWidths()
    {
        PageFixture f;
        f.page.ApplySignalNames({"a[3..0]", "b"});
        QCOMPARE(f.unit->DataMinusTriggerWidth(), 0);
        DgSignalList* list = f.page.SignalList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(0, 2)).center());
        QVERIFY(!f.group->SignalAt(0)->Trigger());
        QCOMPARE(f.unit->DataMinusTriggerWidth(), 4);
        QCOMPARE(f.group->TriggerWidth(), 1);
    }

    void rtlFlowExplainsInstead()
    {
        PageFixture f(1);
        f.AddSignals(2, 4);
        f.page.Refresh();
        QVERIFY(!f.page.findChild<QPushButton*>(QStringLiteral("EditProbes_pushButton"))->isVisible());
        QVERIFY(!f.page.SignalList()->isVisible());
        auto* label = f.page.findChild<QLabel*>(QStringLiteral("ManualFlow_label"));
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), QStringLiteral("The RTL flow doesn't require signals to be selected in the user "
                                               "design.\nOnly the number of probes must be defined.\n\nNumber of "
                                               "nodes currently defined for this capture unit: 8.\n"));
        QCOMPARE(f.page.findChild<QLabel*>(QStringLiteral("title_label"))->text(), QStringLiteral("Data Group 1"));
    }
};

ZAR_TEST(DataGroupPageTest)
#include "tst_datagrouppage.moc"
