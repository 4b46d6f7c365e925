#include "ZarTest.h"

#include "common/BusBits.h"

#include <climits>

class BusBitsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void indices_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("upwards") << 4 << 7 << QList<int>{4, 5, 6, 7};
        QTest::newRow("downwards") << 7 << 4 << QList<int>{7, 6, 5, 4};
        QTest::newRow("one bit") << 3 << 3 << QList<int>{3};
        QTest::newRow("across zero") << -1 << 1 << QList<int>{-1, 0, 1};
        QTest::newRow("the last int") << INT_MAX - 1 << INT_MAX << QList<int>{INT_MAX - 1, INT_MAX};
        QTest::newRow("the first int") << INT_MIN + 1 << INT_MIN << QList<int>{INT_MIN + 1, INT_MIN};
        // Names from the design tool that once ran the memory out or
        // overflowed an int.
        QTest::newRow("[99999999..0]") << 0 << 99999999 << QList<int>();
        QTest::newRow("[2147483647..-2147483648]") << INT_MIN << INT_MAX << QList<int>();
        QTest::newRow("one past the cap") << 0 << 65536 << QList<int>();
    }
    void indices()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QList<int>, expected);
        QCOMPARE(BusBitIndices(first, last), expected);
    }

    void theWidestBus()
    {
        const QList<int> indices = BusBitIndices(65535, 0);
        QCOMPARE(indices.size(), MaxBusBits);
        QCOMPARE(indices.first(), 65535);
        QCOMPARE(indices.last(), 0);
    }
};

ZAR_TEST(BusBitsTest)
#include "tst_busbits.moc"
