#include "ZarTest.h"

#include "admin/MemoryAllocationUi.h"
#include "unitclient/MemoryAllocationEntry.h"

#include <QLabel>
#include <QTableWidget>

class MemoryAllocationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void samples_data()
    {
        QTest::addColumn<quint32>("size");
        QTest::addColumn<quint32>("probes");
        QTest::addColumn<quint64>("samples");
        QTest::newRow("4 GByte, 64 probes") << 4096u << 64u << quint64(536870912);
        QTest::newRow("rounded down") << 1u << 3u << quint64(2796202);
        QTest::newRow("size 0") << 0u << 8u << quint64(0);
        // The product needs more than 32 bits.
        QTest::newRow("largest") << 0xffffffffu << 1u << quint64(0xffffffffu) * 8388608u;
    }
    void samples()
    {
        QFETCH(quint32, size);
        QFETCH(quint32, probes);
        QFETCH(quint64, samples);
        MemoryAllocationEntry entry;
        entry.SetProbeCount(probes);
        entry.SetSize(size);
        QCOMPARE(entry.MaxSamples(), samples);
        // Either order of setting gives the same.
        MemoryAllocationEntry other(QStringLiteral("cu"), probes, size);
        QCOMPARE(other.MaxSamples(), samples);
    }

    // A probe count of 0 keeps the samples as they were.
    void zeroProbesKeepSamples()
    {
        MemoryAllocationEntry entry;
        entry.SetSize(100);
        QCOMPARE(entry.MaxSamples(), quint64(0));
        entry.SetProbeCount(8);
        QCOMPARE(entry.MaxSamples(), quint64(104857600));
        entry.SetProbeCount(0);
        QCOMPARE(entry.MaxSamples(), quint64(104857600));
        entry.SetSize(10);
        QCOMPARE(entry.MaxSamples(), quint64(104857600));
        QCOMPARE(entry.Size(), 10u);
    }

    // The editor keeps its own copy; the display follows on refresh.
    void editorShowsItsEntries()
    {
        MemoryAllocationUi ui;
        auto* table = ui.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
        auto* total = ui.findChild<QLabel*>(QStringLiteral("totalMemory_label"));
        auto* free = ui.findChild<QLabel*>(QStringLiteral("freeMemory_label"));
        QVERIFY(table && total && free);
        QCOMPARE(total->text(), QStringLiteral("-"));

        MemoryAllocationEntries entries{{QStringLiteral("Capture Unit 0"), 32, 600},
                                        {QStringLiteral("Capture Unit 1"), 8, 399}};
        ui.SetTotalMemory(1000);
        ui.SetEntries(entries);
        entries[0].SetSize(1);
        QCOMPARE(ui.Entries().at(0).Size(), 600u);
        QCOMPARE(table->rowCount(), 0);

        ui.Refresh();
        QCOMPARE(total->text(), QStringLiteral(": 1000 MBytes"));
        QCOMPARE(free->text(), QStringLiteral(": 1 MByte"));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("Capture Unit 1"));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("8"));
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("399"));
        QCOMPARE(table->item(1, 3)->text(), QString::number(399ull * 8388608 / 8));
        QCOMPARE(table->item(0, 3)->toolTip(), table->item(0, 3)->text());

        // More than the total: a negative free memory.
        ui.SetTotalMemory(500);
        ui.Refresh();
        QCOMPARE(ui.FreeMemory(), -499);
        QCOMPARE(free->text(), QStringLiteral(": -499 MByte"));
        ui.SetEntries({});
        ui.Refresh();
        QCOMPARE(free->text(), QStringLiteral(": 500 MBytes"));
        QCOMPARE(table->rowCount(), 0);
    }
};

ZAR_TEST(MemoryAllocationTest)
#include "tst_memoryallocation.moc"
