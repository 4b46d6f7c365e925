// The slot table a unit's session report gives: sessions grouped by slot in
// ascending order, connectors in report order, unplaced sessions left out.

#include "ZarTest.h"

#include "halvern/HalvernCfg.h"
#include "unitclient/DcCfg.h"

#include <QtTest>

namespace {

// "s<session>:<logical unit>@<slot>/<connector>", or "s<session>:-" for a
// session without logical unit, "s<session>:<logical unit>@-" for one
// whose logical unit names no place.
QList<DcCfgSession*> MakeReport(const QStringList& entries)
{
    QList<DcCfgSession*> report;
    for (const QString& entry : entries) {
        auto* session = new DcCfgSession;
        const QStringList parts = entry.mid(1).split(QLatin1Char(':'));
        session->uuid = parts[0].toUInt();
        if (parts[1] != QLatin1String("-")) {
            auto* logical = new DcCfgLogicalUnit;
            const QStringList unitAndPlace = parts[1].split(QLatin1Char('@'));
            logical->uuid = unitAndPlace[0].toUInt();
            if (unitAndPlace[1] != QLatin1String("-")) {
                const QStringList place = unitAndPlace[1].split(QLatin1Char('/'));
                logical->connectorIds.append({quint16(place[0].toUInt()), quint16(place[1].toUInt())});
                // Only the first place of the first logical unit counts.
                logical->connectorIds.append({quint16(99), quint16(99)});
            }
            session->AddLogicalUnit(logical);
        }
        report.append(session);
    }
    return report;
}

// "<slot>: <connector>=<session>/<logical unit> ...; ..."
QString Dump(const HSlotTable& table)
{
    QStringList slots;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        QStringList connectors;
        for (const HSlotConnector& c : it.value())
            connectors << QStringLiteral("%1=%2/%3").arg(c.connector).arg(c.sessionId).arg(c.logicalUnitId);
        slots << QStringLiteral("%1: %2").arg(it.key()).arg(connectors.join(QLatin1Char(' ')));
    }
    return slots.join(QStringLiteral("; "));
}

}  // namespace

class SlotTableTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rebuild_data()
    {
        QTest::addColumn<QStringList>("report");
        QTest::addColumn<QString>("table");
        QTest::newRow("two sessions on one slot keep report order")
            << QStringList{"s7:17@1/2", "s8:18@1/0"} << QString("1: 2=7/17 0=8/18");
        QTest::newRow("slots come out ascending") << QStringList{"s3:30@3/0", "s1:10@1/0", "s2:20@2/1"}
                                                  << QString("1: 0=1/10; 2: 1=2/20; 3: 0=3/30");
        QTest::newRow("an empty report empties the table") << QStringList{} << QString();
        QTest::newRow("sessions without a place are left out")
            << QStringList{"s1:-", "s2:20@-", "s3:30@4/1"} << QString("4: 1=3/30");
    }
    void rebuild()
    {
        QFETCH(QStringList, report);
        QFETCH(QString, table);
        HSlotTable slots;
        // Whatever was there before goes.
        slots[5].append(HSlotConnector{0, 1, 1});
        QList<DcCfgSession*> sessions = MakeReport(report);
        RebuildSlotTable(slots, sessions);
        qDeleteAll(sessions);
        QCOMPARE(Dump(slots), table);
    }

    void unitKeepsItsTable()
    {
        HDrune unit(true);
        QVERIFY(unit.SlotTable().isEmpty());
        QVERIFY(!unit.SlotTable().contains(3));
        HSlotTable slots;
        slots[3].append(HSlotConnector{1, 7, 17});
        unit.SetSlotTable(slots);
        QCOMPARE(unit.SlotTable().value(3).size(), 1);
        QVERIFY(!unit.SlotTable().contains(2));
    }
};

ZAR_TEST(SlotTableTest)
#include "tst_slottable.moc"
