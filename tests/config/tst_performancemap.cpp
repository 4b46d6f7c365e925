#include "ZarTest.h"

#include "config/CfgDBPerformanceMap.h"

namespace {

// A map whose modes in the listed columns are available (maximum user clock
// 1); the others are present but not possible.
CfgDBPerformanceMap WithAvailable(const QList<int>& columns)
{
    CfgDBPerformanceMap map;
    for (int column : columns)
        map.SetMaxUserClock(CfgDBPerformanceMode::OfColumn(column), 1);
    return map;
}

}  // namespace

class PerformanceMapTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void modesAndColumns()
    {
        for (int column = 0; column < 4; ++column)
            QCOMPARE(CfgDBPerformanceMode::OfColumn(column).Column(), column);
        QCOMPARE((CfgDBPerformanceMode{true, false}).Column(), 2);
        QCOMPARE((CfgDBPerformanceMode{false, true}).Column(), 1);

        const CfgDBPerformanceMap map;
        QCOMPARE(map.Entries().size(), 4);
        QCOMPARE(map.Entries().firstKey().Column(), 0);
        QCOMPARE(map.Entries().lastKey().Column(), 3);
        for (const CfgDBPerformanceLimits& limits : map.Entries())
            QCOMPARE(limits, CfgDBPerformanceLimits(0, 0));
        QCOMPARE(PerformanceModeOfColumn(map, 2), (CfgDBPerformanceMode{true, false}));
        QCOMPARE(PerformanceModeOfColumn(map, 7), CfgDBPerformanceMode());
    }

    void absentModes()
    {
        CfgDBPerformanceMap map;
        const CfgDBPerformanceMode both{true, true};
        map.Remove(both);
        QCOMPARE(PerformanceMaxUserClock(map, both), qint64(-1));
        QCOMPARE(PerformanceMaxProbes(map, both), qint64(-1));
        QVERIFY(!map.Contains(both));  // reading does not add it
        QCOMPARE(PerformanceModeOfColumn(map, 3), CfgDBPerformanceMode());

        // Setting one value of an absent mode adds it with the other unknown.
        map.SetMaxProbes(both, 64);
        QCOMPARE(PerformanceMaxUserClock(map, both), qint64(-1));
        QCOMPARE(PerformanceMaxProbes(map, both), qint64(64));

        map.SetAllMaxProbesUnknown();
        QCOMPARE(PerformanceMaxProbes(map, CfgDBPerformanceMode()), qint64(-1));
        QCOMPARE(PerformanceMaxUserClock(map, CfgDBPerformanceMode()), qint64(0));
        map.ResetAll();
        QVERIFY(map == CfgDBPerformanceMap());
    }

    void nearestMode_data()
    {
        QTest::addColumn<QList<int>>("available");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("result");

        QTest::newRow("nothing available") << QList<int>{} << 2 << 2 << true;
        QTest::newRow("itself") << QList<int>{1, 2} << 1 << 1 << true;
        QTest::newRow("lowest higher column") << QList<int>{0, 2, 3} << 1 << 2 << false;
        QTest::newRow("plain before a lower column") << QList<int>{0, 2} << 3 << 0 << false;
        QTest::newRow("highest lower column") << QList<int>{1, 2} << 3 << 2 << false;
        QTest::newRow("only the last") << QList<int>{3} << 1 << 3 << false;
        QTest::newRow("plain from above") << QList<int>{0} << 2 << 0 << false;
        QTest::newRow("only a lower one") << QList<int>{1} << 2 << 1 << false;
    }

    void nearestMode()
    {
        QFETCH(QList<int>, available);
        QFETCH(int, requested);
        QFETCH(int, answer);
        QFETCH(bool, result);
        const CfgDBPerformanceMap map = WithAvailable(available);
        CfgDBPerformanceMode nearest = CfgDBPerformanceMode::OfColumn((requested + 1) % 4);
        QCOMPARE(PerformanceNearestMode(map, CfgDBPerformanceMode::OfColumn(requested), &nearest), result);
        QCOMPARE(nearest.Column(), answer);
        QCOMPARE(PerformanceNearestMode(map, CfgDBPerformanceMode::OfColumn(requested)), result);
    }

    void unknownCountsAsAvailable()
    {
        CfgDBPerformanceMap map;
        map.SetAllMaxUserClockUnknown();
        for (int column = 0; column < 4; ++column) {
            CfgDBPerformanceMode nearest;
            QVERIFY(PerformanceNearestMode(map, CfgDBPerformanceMode::OfColumn(column), &nearest));
            QCOMPARE(nearest.Column(), column);
        }
    }
};

ZAR_TEST(PerformanceMapTest)
#include "tst_performancemap.moc"
