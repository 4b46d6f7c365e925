#include "AdminFixture.h"

#include "admin/MemoryAllocationDialogs.h"
#include "admin/MemoryAllocationGraph.h"
#include "admin/MemoryAllocationUi.h"
#include "unitclient/MemoryAllocationEntry.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

QList<quint32> Sizes(const MemoryAllocationUi& ui)
{
    QList<quint32> sizes;
    for (const MemoryAllocationEntry& entry : ui.Entries())
        sizes << entry.Size();
    return sizes;
}

MemoryAllocationEntries ThreeUnits()
{
    return {{QStringLiteral("cu0"), 8, 100}, {QStringLiteral("cu1"), 24, 200}, {QStringLiteral("cu2"), 0, 300}};
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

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
        QCOMPARE(table->item(1, 3)->text(), QStringLiteral("418381824"));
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

    // The Distribute button, as the user picks a way in its dialog.
    void distribute_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<quint32>>("sizes");
        QTest::addColumn<QString>("free");
        QTest::newRow("by size leaves the remainder free")
            << "bySize_pushButton" << QList<quint32>{333, 333, 333} << ": 1 MByte";
        QTest::newRow("by samples follows the probes")
            << "bySamples_pushButton" << QList<quint32>{250, 750, 0} << ": 0 MByte";
        QTest::newRow("cancel changes nothing") << "cancel_pushButton" << QList<quint32>{100, 200, 300}
                                                << ": 400 MBytes";
    }
    void distribute()
    {
        QFETCH(QString, button);
        QFETCH(QList<quint32>, sizes);
        QFETCH(QString, free);
        MemoryAllocationUi ui;
        ui.SetTotalMemory(1000);
        ui.SetEntries(ThreeUnits());
        ui.Refresh();
        AdminFixture::ModalAnswerer answerer;
        answerer.On(QStringLiteral("DistributeEvenlyDialog"),
                    [button](QWidget* w) { w->findChild<QPushButton*>(button)->click(); });
        ui.findChild<QPushButton*>(QStringLiteral("distribute_pushButton"))->click();
        QCOMPARE(Sizes(ui), sizes);
        QCOMPARE(ui.findChild<QLabel*>(QStringLiteral("freeMemory_label"))->text(), free);
    }

    // Apply is offered for 1 up to the current size plus the free memory.
    void resizeBounds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("one") << "1" << true;
        QTest::newRow("current plus free") << "500" << true;
        QTest::newRow("one more") << "501" << false;
    }
    void resizeBounds()
    {
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        ResizeMemoryDialog dialog;
        dialog.SetAvailableMemory(400);
        dialog.SetCurrentSize(100);
        dialog.show();
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("newSize_lineEdit"));
        edit->setValidator(nullptr);
        edit->setText(QStringLiteral("7"));
        edit->setText(text);
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("apply_pushButton"))->isEnabled(), enabled);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("maximumSize_label"))->text(), QStringLiteral("500 MByte"));
    }

    // Resize through the panel: the chosen row takes the new size.
    void resizeThroughThePanel()
    {
        MemoryAllocationUi ui;
        ui.SetTotalMemory(1000);
        ui.SetEntries(ThreeUnits());
        ui.show();
        ui.findChild<QTableWidget*>(QStringLiteral("tableWidget"))->setCurrentCell(1, 0);
        AdminFixture::ModalAnswerer answerer;
        answerer.On(QStringLiteral("ResizeMemoryDialog"), [](QWidget* w) {
            w->findChild<QLineEdit*>(QStringLiteral("newSize_lineEdit"))->setText(QStringLiteral("600"));
            w->findChild<QPushButton*>(QStringLiteral("apply_pushButton"))->click();
        });
        ui.findChild<QPushButton*>(QStringLiteral("resize_pushButton"))->click();
        QCOMPARE(Sizes(ui), (QList<quint32>{100, 600, 300}));
        QCOMPARE(ui.Graph()->Highlighted(), 1);
    }

    // A saved file names its kind and loads back unchanged into a panel with
    // the same total and entry count.
    void saveAndLoad()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("alloc.mcfg"));
        MemoryAllocationUi saved;
        saved.SetTotalMemory(1000);
        saved.SetEntries(ThreeUnits());
        QVERIFY(!saved.SaveConfiguration(path).HasError());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument document;
        QVERIFY(document.setContent(file.readAll()));
        QCOMPARE(document.doctype().name(), QStringLiteral("HwUnits"));
        QCOMPARE(document.documentElement().attribute(QStringLiteral("id")),
                 QStringLiteral("54d86e18-1201-11ec-82a8-0242ac130003"));
        const QDomElement memory = document.documentElement().firstChildElement(QStringLiteral("Memory"));
        QCOMPARE(memory.attribute(QStringLiteral("memorySize")), QStringLiteral("1000"));
        QCOMPARE(memory.attribute(QStringLiteral("segments")), QStringLiteral("100,200,300"));

        MemoryAllocationUi loaded;
        loaded.SetTotalMemory(1000);
        MemoryAllocationEntries other = ThreeUnits();
        for (MemoryAllocationEntry& entry : other)
            entry.SetSize(1);
        loaded.SetEntries(other);
        QVERIFY(!loaded.LoadConfiguration(path).HasError());
        QCOMPARE(Sizes(loaded), (QList<quint32>{100, 200, 300}));
    }

    void suffix_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no suffix") << "/x/alloc" << "/x/alloc.mcfg";
        QTest::newRow("mcfg kept") << "/x/alloc.mcfg" << "/x/alloc.mcfg";
        QTest::newRow("xml gets mcfg after it") << "/x/alloc.xml" << "/x/alloc.xml.mcfg";
    }
    void suffix()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(MemoryAllocationUi::WithSuffix(chosen), written);
    }

    // Files that do not fit the panel are refused and change nothing.
    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<quint32>>("codes");
        const QByteArray id = "<Root id=\"54d86e18-1201-11ec-82a8-0242ac130003\">";
        QTest::newRow("segment of 0") << id + "<Memory memorySize=\"1000\" segments=\"0,200,300\"/></Root>"
                                      << QList<quint32>{0x90020007u};
        QTest::newRow("other total") << id + "<Memory memorySize=\"999\" segments=\"100,200,300\"/></Root>"
                                     << QList<quint32>{0x90020007u};
        QTest::newRow("other count") << id + "<Memory memorySize=\"1000\" segments=\"100,200\"/></Root>"
                                     << QList<quint32>{0x90020007u};
        QTest::newRow("other id") << QByteArray("<Root id=\"x\"><Memory memorySize=\"1000\" segments=\"1,2,3\"/></Root>")
                                  << QList<quint32>{0x90020006u};
        QTest::newRow("no XML") << QByteArray("not xml at all <") << QList<quint32>{0x90020005u, 0x90020006u};
        QTest::newRow("30,000 nested elements")
            << id + QByteArray("<a>").repeated(30000) << QList<quint32>{0x90020005u, 0x90020006u};
        QTest::newRow("second element refused after a good one")
            << id + "<Memory memorySize=\"1000\" segments=\"1,2,3\"/><Memory memorySize=\"5\" segments=\"1,2,3\"/></Root>"
            << QList<quint32>{0x90020007u};
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QList<quint32>, codes);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("bad.mcfg"));
        QVERIFY(Write(path, content));
        MemoryAllocationUi ui;
        ui.SetTotalMemory(1000);
        ui.SetEntries(ThreeUnits());
        const ZarRes res = ui.LoadConfiguration(path);
        QCOMPARE(res.Codes(), codes);
        QCOMPARE(Sizes(ui), (QList<quint32>{100, 200, 300}));
    }

    // Empty parts of the list are dropped; a missing file gives nothing.
    void lenientReading()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("gaps.mcfg"));
        QVERIFY(Write(path, "<Root id=\"54d86e18-1201-11ec-82a8-0242ac130003\"><Other/>"
                            "<Memory memorySize=\"1000\" segments=\"10,,20,30\"/></Root>"));
        MemoryAllocationUi ui;
        ui.SetTotalMemory(1000);
        ui.SetEntries(ThreeUnits());
        QVERIFY(!ui.LoadConfiguration(path).HasError());
        QCOMPARE(Sizes(ui), (QList<quint32>{10, 20, 30}));
        QVERIFY(ui.LoadConfiguration(folder.filePath(QStringLiteral("none.mcfg"))).IsEmpty());
        QCOMPARE(Sizes(ui), (QList<quint32>{10, 20, 30}));
        // A pipe (its open held the panel) or a device is refused with the
        // reason, and changes nothing.
        const QString pipe = folder.filePath(QStringLiteral("pipe.mcfg"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const ZarRes refused = ui.LoadConfiguration(pipe);
        QCOMPARE(refused.Codes(), QList<quint32>{0x90020005u});
        QCOMPARE(refused.Entry(0).text, QStringLiteral("Failed to open memory configuration file %1 for read.\n"
                                                       "It is a pipe, not a regular file. (ERROR : 0x90020005)")
                                            .arg(pipe));
        QVERIFY(ui.LoadConfiguration(QStringLiteral("/dev/zero")).HasError());
        QCOMPARE(Sizes(ui), (QList<quint32>{10, 20, 30}));
    }

    // Hovering a bar highlights it and selects its row; the space after the
    // bars is the free area.
    void graphHover()
    {
        MemoryAllocationGraph graph;
        graph.resize(1000, 80);
        graph.SetData(1000, ThreeUnits());
        QCOMPARE(graph.HitTest(50), 0);
        QCOMPARE(graph.HitTest(250), 1);
        MemoryAllocationEntries half{{QStringLiteral("cu0"), 8, 500}};
        graph.SetData(1000, half);
        QCOMPARE(graph.HitTest(800), int(MemoryAllocationGraph::FreeArea));
        graph.SetData(0, half);
        QCOMPARE(graph.HitTest(10), int(MemoryAllocationGraph::NoHighlight));
    }
};

ZAR_TEST(MemoryAllocationTest)
#include "tst_memoryallocation.moc"
