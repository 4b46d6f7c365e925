// The browsed netlist's records: full names, the filter keys of a cell's
// net lists, and the bus notation.
#include "ZarTest.h"

#include "insertion/NetEntry.h"

#include <QVariant>

#include <climits>

class NetEntryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { NetEntry::SetSeparator(QStringLiteral("/")); }

    void fullNames()
    {
        Cell top;
        top.name = QStringLiteral("design_top");
        Cell a(&top);
        a.name = QStringLiteral("a");
        Cell b(&a);
        b.name = QStringLiteral("b");
        Net net(&b);
        net.name = QStringLiteral("d[3..0]");
        // The top design's name never shows.
        QCOMPARE(top.FullName(), QString());
        QCOMPARE(a.FullName(), QStringLiteral("a"));
        QCOMPARE(b.FullName(), QStringLiteral("a/b"));
        QCOMPARE(net.FullName(), QStringLiteral("a/b/d[3..0]"));
        NetEntry::SetSeparator(QStringLiteral("."));
        QCOMPARE(net.FullName(), QStringLiteral("a.b.d[3..0]"));
        // A parent with an empty full name adds no separator.
        Cell unnamed(&top);
        Net below(&unnamed);
        below.name = QStringLiteral("n");
        QCOMPARE(below.FullName(), QStringLiteral("n"));
    }

    void filterKeys()
    {
        Cell cell;
        QVERIFY(!cell.HasNets());
        QCOMPARE(cell.Nets(), nullptr);
        cell.AddNet(new Net(&cell));
        QCOMPARE(cell.nets.keys(), QList<int>{0});

        cell.SetFilter(true, false, true, false);
        QCOMPARE(cell.FilterKey(), 5);
        QVERIFY(!cell.HasNets());
        cell.AddNet(new Net(&cell));
        cell.AddNet(new Net(&cell));
        QCOMPARE(cell.Nets()->size(), 2);

        // Discarding drops the list of the flags held before the change and
        // keeps the list of the new key.
        cell.SetFilter(false, false, false, true);
        QCOMPARE(cell.nets.keys(), QList<int>{0});
        QVERIFY(cell.HasNets());
        QCOMPARE(cell.Nets()->size(), 1);
        cell.SetFilter(false, true, false, false);
        QCOMPARE(cell.FilterKey(), 2);
        cell.AddNet(new Net(&cell));
        // A discard without a flag change empties the current key.
        cell.SetFilter(false, true, false, true);
        QVERIFY(!cell.HasNets());
        QCOMPARE(cell.nets.keys(), QList<int>{0});
    }

    // The nets of all eight keys go with the cell; its child cells stay.
    void deletingACellLeavesItsChildren()
    {
        auto* parent = new Cell;
        Cell child(parent);
        for (int key = 0; key < 8; ++key) {
            parent->SetFilter(key & 1, key & 2, key & 4, false);
            parent->AddNet(new Net(parent));
        }
        QCOMPARE(parent->nets.size(), 8);
        child.name = QStringLiteral("kept");
        delete parent;
        QCOMPARE(child.name, QStringLiteral("kept"));
    }

    void pointersTravelInVariants()
    {
        RegisterNetEntryMetaTypes();
        Cell cell;
        const QVariant value = QVariant::fromValue(&cell);
        QCOMPARE(value.value<Cell*>(), &cell);
        QCOMPARE(QMetaType::type("Cell*"), qMetaTypeId<Cell*>());
        QCOMPARE(QMetaType::type("Net*"), qMetaTypeId<Net*>());
    }

    void busWidths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::newRow("msb first") << "d[7..0]" << 8;
        QTest::newRow("one bit") << "d[3]" << 1;
        QTest::newRow("no brackets") << "d" << 1;
        QTest::newRow("empty brackets") << "d[]" << 1;
        QTest::newRow("lsb first counts negative") << "d[0..7]" << -6;
        QTest::newRow("three parts") << "d[1..2..3]" << 0;
        QTest::newRow("only the last brackets") << "a[2]/d[5..4]" << 2;
        // The design tool's names are not trusted: no int overflow.
        QTest::newRow("the whole int range") << "a[2147483647..-2147483648]" << INT_MAX;
        QTest::newRow("the whole int range, lsb first") << "a[-2147483648..2147483647]" << INT_MIN;
    }
    void busWidths()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        QCOMPARE(BusWidthFromName(name), width);
    }

    void busExpansion_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("indices");
        QTest::addColumn<QString>("base");
        QTest::newRow("bus") << "d[3..0]" << true << QStringList{"0", "1", "2", "3"} << "d";
        QTest::newRow("one bit") << "d[5]" << false << QStringList{"5"} << "d";
        QTest::newRow("lsb first gives nothing") << "d[0..3]" << false << QStringList{} << "d";
        QTest::newRow("plain name leaves the base alone") << "d" << false << QStringList{} << "untouched";
        QTest::newRow("empty brackets") << "d[]" << false << QStringList{} << "untouched";
        // Names that once ran the memory out: no bits beyond the widest bus.
        QTest::newRow("a hundred million bits") << "d[99999999..0]" << false << QStringList{} << "d";
        QTest::newRow("the whole int range") << "d[2147483647..-2147483648]" << false << QStringList{} << "d";
        QStringList widest;
        for (int i = 0; i < 65536; ++i)
            widest << QString::number(i);
        QTest::newRow("the widest bus") << "d[65535..0]" << true << widest << "d";
    }
    void busExpansion()
    {
        QFETCH(QString, name);
        QFETCH(bool, result);
        QFETCH(QStringList, indices);
        QFETCH(QString, base);
        QStringList gotIndices{QStringLiteral("stale")};
        QString gotBase = QStringLiteral("untouched");
        QCOMPARE(ExpandBusName(name, gotIndices, gotBase), result);
        QCOMPARE(gotIndices, indices);
        QCOMPARE(gotBase, base);
    }
};

ZAR_TEST(NetEntryTest)
#include "tst_netentry.moc"
