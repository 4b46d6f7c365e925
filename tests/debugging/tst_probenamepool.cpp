// The probe name pool rewrites a data group from a wanted list, reusing the
// dictionary's probes of the same name and width.
#include "ZarTest.h"

#include "RemapTestProject.h"

#include "debugging/ProbeNamePool.h"

using namespace RemapTestProject;

class ProbeNamePoolTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void groupHoldsExactlyTheWantedProbes()
    {
        CfgDB project;
        AddUnit(project, {{{QStringLiteral("t0"), 1, true}, {QStringLiteral("d0"), 1, false}}});
        CfgDBProbesDictionary* dict = project.ProbesDictionary();
        CfgDBDataGroup* group = Group(project, 0, 0);
        const qint32 t0 = dict->FindProbe(QStringLiteral("t0"), 1)->Id();
        const int probesBefore = dict->Count();

        ProbeNamePool pool(dict, group);
        pool.SetNames({{QStringLiteral("ignored"), 1, true}});
        pool.SetNames({{QStringLiteral("t0"), 1, true},
                       {QStringLiteral("d0"), 4, false},
                       {QStringLiteral("d1"), 1, false}});
        pool.Update();
        QCOMPARE(Rows(group), (QStringList{"t0:1 T", "d0:4 D", "d1:1 D"}));
        // Same name and width: the same probe; another width: a new one.
        QCOMPARE(group->SignalAt(0)->Probe()->Id(), t0);
        QCOMPARE(dict->Count(), probesBefore + 2);
        QVERIFY(!dict->FindProbe(QStringLiteral("ignored"), 0));
        for (const CfgDBCaptureUnitSignal* signal : group->Signals())
            QVERIFY(signal->Data());
        QCOMPARE(group->DataWidth(), 6);
        QCOMPARE(group->TriggerWidth(), 1);
        QCOMPARE(pool.Previous().size(), 2);
        QCOMPARE(pool.Previous().at(1).name, QStringLiteral("d0"));
        QVERIFY(!pool.Previous().at(1).trigger);
    }

    void emptyWantedListEmptiesTheGroup()
    {
        CfgDB project;
        AddUnit(project, {Bits(QStringLiteral("p"), 3, true)});
        CfgDBDataGroup* group = Group(project, 0, 0);
        ProbeNamePool pool(project.ProbesDictionary(), group);
        pool.Update();
        QCOMPARE(group->NrOfSignals(), 0);
        QCOMPARE(group->DataWidth(), 0);
        QCOMPARE(group->TriggerWidth(), 0);
        // The probes stay in the dictionary.
        QVERIFY(project.ProbesDictionary()->FindProbe(QStringLiteral("p1"), 1));
    }
};

ZAR_TEST(ProbeNamePoolTest)
#include "tst_probenamepool.moc"
