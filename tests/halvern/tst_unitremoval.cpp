// Removing a unit's IPs or one IP through the handler: their signals leave
// the trigger and selected lists first, the IP list follows, and the unit
// itself is left to the window's unit handler.

#include "HCaptureFixture.h"
#include "ZarTest.h"

#include "halvern/HActionHandler.h"
#include "halvern/HProjectActions.h"

class UnitRemovalTest : public QObject
{
    Q_OBJECT

    static QStringList Names(const HSignalList& list)
    {
        QStringList names;
        for (const HSignal* signal : list.Items())
            names << signal->Name();
        return names;
    }

private Q_SLOTS:
    void removeUnitIpsOfSelectedColumn()
    {
        HCaptureFixture fx;
        fx.project.RebuildIpList();
        HActionHandler handler(nullptr, &fx.project, nullptr, nullptr, nullptr);
        QList<qint32> emitted;
        connect(&handler, &HActionHandler::Action, this, [&](HAction* action) {
            emitted << action->Type();
            delete action;
        });
        HDruneAction remove(HActionType::DruneRemove);
        remove.column = 1;
        remove.index = 0;  // Alpha: IP 1 with A, B and D
        handler.Handle(&remove);
        QVERIFY(!remove.Done());
        QCOMPARE(Names(*fx.project.TriggerSignals()), QStringList());
        QCOMPARE(Names(fx.project.SelectedSignals()), QStringList({"sC"}));
        QCOMPARE(fx.project.Drunes().All().first()->Ips().Items().size(), 0);
        QCOMPARE(fx.project.Ips().Items(), QList<HIp*>({fx.ip2}));
        QCOMPARE(emitted, QList<qint32>({HActionType::RefreshSignalViews}));
    }

    void removeOneIpAndOutOfRangeIndex()
    {
        HCaptureFixture fx;
        fx.project.RebuildIpList();
        HActionHandler handler(nullptr, &fx.project, nullptr, nullptr, nullptr);
        connect(&handler, &HActionHandler::Action, this, [](HAction* action) { delete action; });
        HDruneAction outside(HActionType::DruneRemove);
        outside.column = 0;
        outside.index = 5;
        handler.Handle(&outside);
        QCOMPARE(fx.project.SelectedSignals().Count(), 3);

        HIpAction remove(HActionType::IpRemove);
        remove.ip = fx.ip2;
        handler.Handle(&remove);
        QVERIFY(!remove.Done());
        QCOMPARE(Names(fx.project.SelectedSignals()), QStringList({"sA", "sB"}));
        QCOMPARE(fx.project.Drunes().All().last()->Ips().Items().size(), 0);
    }
};

ZAR_TEST(UnitRemovalTest)
#include "tst_unitremoval.moc"
