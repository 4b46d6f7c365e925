#include "ZarTest.h"

#include "coreinsertion/ClockingTable.h"

#include "common/ReturnMessages.h"
#include "common/ZarRes.h"

#include <QDir>
#include <QFile>

#include <limits>

namespace {

const quint64 NoLimit = std::numeric_limits<quint64>::max();

// A program folder of its own for each case.
QString ProgramFolder(const QString& name)
{
    const QString folder = ZarTest::ScratchDir() + QStringLiteral("/clocking-") + name;
    QDir().mkpath(folder);
    return folder;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A table file with the given body under a root of the right kind.
QByteArray TableFile(const QByteArray& body, const QByteArray& id = "cf7ecfc3-854a-4090-8fc0-5199b1edbc6f")
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE Clocksing>\n<Root id=\"" + id + "\">" + body + "</Root>\n";
}

ClockingTable ShippedTable()
{
    ClockingTable table;
    const ZarRes res = LoadClockingTable(table, ProgramFolder(QStringLiteral("shipped")));
    if (res.HasError())
        qWarning("The built-in clocking table did not load.");
    return table;
}

// One set, as a table that another load must leave alone.
ClockingTable OneSet()
{
    RefClockSet set;
    set.freqs = {200.0};
    set.rateSets = {LineRateSet{{8.0}, {1}}};
    return ClockingTable{set};
}

}  // namespace

class ClockingTableTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shippedTableOffersItsReferenceClocks()
    {
        // No clocking.cfg beside the program: the built-in table.
        QCOMPARE(RefClockFrequencies(ShippedTable()),
                 (QList<double>{100, 125, 156.25, 161.1328125, 250, 312.5, 322.265625, 480, 644.53125}));
    }

    void lineRatesOfAReferenceClock_data()
    {
        QTest::addColumn<double>("refClock");
        QTest::addColumn<quint64>("maximum");
        QTest::addColumn<QList<double>>("rates");
        QTest::newRow("capped at the platform's 12.5 Gb/s")
            << 156.25 << quint64(12500000000) << QList<double>{12.5, 10, 8.125, 6.25, 5};
        QTest::newRow("all ones is no limit")
            << 156.25 << NoLimit << QList<double>{28.125, 25, 16.25, 15, 12.5, 10, 8.125, 6.25, 5};
        QTest::newRow("a rate just above the cap goes")
            << 100.0 << quint64(12499999999) << QList<double>{10, 8, 6.25, 6, 5};
        QTest::newRow("the second clock of a set")
            << 644.53125 << quint64(10312500000) << QList<double>{10.3125, 8.056640625, 6.2841796875, 5.15625};
        QTest::newRow("a clock no set lists") << 200.0 << NoLimit << QList<double>{};
        QTest::newRow("no rate below the cap") << 480.0 << quint64(5000000000) << QList<double>{};
    }
    void lineRatesOfAReferenceClock()
    {
        QFETCH(double, refClock);
        QFETCH(quint64, maximum);
        QFETCH(QList<double>, rates);
        QCOMPARE(LineRatesForRefClock(ShippedTable(), refClock, maximum), rates);
    }

    void downDividersOfALineRate()
    {
        const ClockingTable table = ShippedTable();
        QCOMPARE(DownDividersForLineRate(table, 28.125), QList<qint8>{1});
        QCOMPARE(DownDividersForLineRate(table, 5.04), QList<qint8>{1});
        QCOMPARE(DownDividersForLineRate(table, 7.5), QList<qint8>{});
    }

    void fileBesideTheProgramReplacesTheBuiltInTable()
    {
        const QString folder = ProgramFolder(QStringLiteral("beside"));
        WriteFile(folder + QStringLiteral("/clocking.cfg"),
                  TableFile("<Default><Clocks freqs=\"200\"><Rates gbps=\"10,8\" downDiv=\"1,2\"/></Clocks></Default>"));
        ClockingTable table;
        QVERIFY(!LoadClockingTable(table, folder).HasError());
        QCOMPARE(RefClockFrequencies(table), QList<double>{200});
        QCOMPARE(LineRatesForRefClock(table, 200, NoLimit), (QList<double>{10, 8}));
        QCOMPARE(LineRatesForRefClock(table, 156.25, NoLimit), QList<double>{});
    }

    void numberListsDropWhatDoesNotRead_data()
    {
        QTest::addColumn<QByteArray>("rates");
        QTest::addColumn<QList<double>>("gbps");
        QTest::addColumn<QList<qint8>>("dividers");
        QTest::newRow("rates sorted largest first, dividers smallest first")
            << QByteArray("gbps=\"5,10,5\" downDiv=\"4,1,2\"") << QList<double>{10, 5, 5} << QList<qint8>{1, 2, 4};
        QTest::newRow("a divider is truncated toward zero")
            << QByteArray("gbps=\"10\" downDiv=\"2.9,-2.9\"") << QList<double>{10} << QList<qint8>{-2, 2};
        QTest::newRow("a divider keeps its low eight bits")
            << QByteArray("gbps=\"10\" downDiv=\"300\"") << QList<double>{10} << QList<qint8>{44};
        QTest::newRow("pieces that are not numbers are dropped")
            << QByteArray("gbps=\" 10 ,,abc,nan\" downDiv=\"x, 3\"") << QList<double>{10} << QList<qint8>{3};
        QTest::newRow("missing attributes are empty lists") << QByteArray() << QList<double>{} << QList<qint8>{};
    }
    void numberListsDropWhatDoesNotRead()
    {
        QFETCH(QByteArray, rates);
        QFETCH(QList<double>, gbps);
        QFETCH(QList<qint8>, dividers);
        const QString folder = ProgramFolder(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        WriteFile(folder + QStringLiteral("/clocking.cfg"),
                  TableFile("<Default><Clocks freqs=\"156.25,, abc, 312.5\"><Rates " + rates + "/></Clocks></Default>"));
        ClockingTable table;
        QVERIFY(!LoadClockingTable(table, folder).HasError());
        QCOMPARE(table.size(), 1);
        QCOMPARE(table.first().freqs, (QList<double>{156.25, 312.5}));
        QCOMPARE(table.first().rateSets.size(), 1);
        QCOMPARE(table.first().rateSets.first().gbps, gbps);
        QCOMPARE(table.first().rateSets.first().downDiv, dividers);
    }

    void onlyDefaultSectionsAreRead()
    {
        const QString folder = ProgramFolder(QStringLiteral("sections"));
        WriteFile(folder + QStringLiteral("/clocking.cfg"),
                  TableFile("<Clocks freqs=\"1\"/>"
                            "<Default><Clocks freqs=\"100\"><Rates gbps=\"10\"/><Other/></Clocks><Rates gbps=\"3\"/></Default>"
                            "<Specifics><Default><Clocks freqs=\"2\"/></Default></Specifics>"
                            "<Default><Clocks freqs=\"300\"/></Default>"));
        ClockingTable table;
        QVERIFY(!LoadClockingTable(table, folder).HasError());
        // A second Default adds its sets after those of the first; clocks
        // directly under the root and inside other sections are ignored.
        QCOMPARE(table.size(), 2);
        QCOMPARE(table.at(0).freqs, QList<double>{100});
        QCOMPARE(table.at(0).rateSets.size(), 1);
        QCOMPARE(table.at(1).freqs, QList<double>{300});
        QCOMPARE(table.at(1).rateSets.size(), 0);
    }

    void lookupsTakeTheFirstMatch()
    {
        const QString folder = ProgramFolder(QStringLiteral("first"));
        WriteFile(folder + QStringLiteral("/clocking.cfg"),
                  TableFile("<Default>"
                            "<Clocks freqs=\"100\"><Rates gbps=\"10\"/><Rates gbps=\"12,5\" downDiv=\"\"/></Clocks>"
                            "<Clocks freqs=\"100,200\"><Rates gbps=\"20,12\" downDiv=\"3,2\"/></Clocks>"
                            "</Default>"));
        ClockingTable table;
        QVERIFY(!LoadClockingTable(table, folder).HasError());
        // The first set that lists the clock answers alone, its rate lists
        // merged.
        QCOMPARE(LineRatesForRefClock(table, 100, NoLimit), (QList<double>{12, 10, 5}));
        QCOMPARE(LineRatesForRefClock(table, 200, NoLimit), (QList<double>{20, 12}));
        // A rate list without dividers is passed over, also into later sets.
        QCOMPARE(DownDividersForLineRate(table, 12), (QList<qint8>{2, 3}));
        QCOMPARE(DownDividersForLineRate(table, 10), QList<qint8>{});
    }

    void refusedFilesLeaveTheTableAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<quint32>("code");
        const QByteArray set = "<Default><Clocks freqs=\"100\"><Rates gbps=\"10\"/></Clocks></Default>";
        QTest::newRow("an id in upper case is not the document kind")
            << TableFile(set, "CF7ECFC3-854A-4090-8FC0-5199B1EDBC6F") << false << quint32(0x80010a03);
        QTest::newRow("a root without id")
            << QByteArray("<Root>" + set + "</Root>") << false << quint32(0x80010a03);
        QTest::newRow("an empty file, with the built-in table not tried instead")
            << QByteArray() << false << quint32(0x80010a02);
        QTest::newRow("a file that is not well-formed")
            << QByteArray("<Root id=\"cf7ecfc3-854a-4090-8fc0-5199b1edbc6f\"><Default>") << false << quint32(0x80010a02);
        QTest::newRow("a clocking.cfg that cannot be opened") << QByteArray() << true << quint32(0x80010a01);
        // The fuzz target's kept input, which once exhausted the stack.
        QFile deep(ZarTest::SourceDir() + QStringLiteral("/tests/coreinsertion/data/fuzz-clocking/deep-nesting.cfg"));
        QVERIFY(deep.open(QIODevice::ReadOnly));
        QTest::newRow("30,000 nested elements") << deep.readAll() << false << quint32(0x80010a02);
    }
    void refusedFilesLeaveTheTableAlone()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, folder);
        QFETCH(quint32, code);
        const QString program =
            ProgramFolder(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        const QString path = program + QStringLiteral("/clocking.cfg");
        if (folder)
            QVERIFY(QDir().mkpath(path));  // exists, but does not open as a file
        else
            WriteFile(path, content);

        ClockingTable table = OneSet();
        const ZarRes res = LoadClockingTable(table, program);
        QVERIFY(res.HasError());
        QCOMPARE(res.Count(), 1);
        const ZarResEntry& entry = res.Entry(0);
        QCOMPARE(entry.code, code);
        QCOMPARE(entry.text, ReturnMessages::Instance()->DetailText(code));
        QVERIFY(entry.text.endsWith(QStringLiteral("\nMessage id : 0x%1").arg(code, 8, 16, QLatin1Char('0'))));
        QCOMPARE(entry.severity, 4);
        QVERIFY(!entry.shown);
        QVERIFY(!entry.msgBox);
        QCOMPARE(table.size(), 1);
        QCOMPARE(RefClockFrequencies(table), QList<double>{200});
    }
};

ZAR_TEST(ClockingTableTest)
#include "tst_clockingtable.moc"
