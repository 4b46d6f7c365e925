// The fusion run's log texts.

#include "ZarTest.h"

#include "halvern/HFusionRun.h"
#include "halvern/HMergentCfg.h"
#include "halvern/HSession.h"
#include "halvern/HSignal.h"
#include "halvern/HalvernCfg.h"

#include <QBuffer>
#include <QXmlStreamReader>

namespace {

HIp* ReadIp(int id, const QString& name, const QString& projectFile)
{
    auto* ip = new HIp(true);
    QXmlStreamReader reader(QStringLiteral("<IP id=\"%1\" name=\"%2\" projectFile=\"%3\"/>")
                                .arg(id)
                                .arg(name, projectFile));
    reader.readNextStartElement();
    ip->ReadXml(reader, QStringLiteral("/"));
    return ip;
}

HSignal* AddSignal(HCaptureUnit* cu, int group, const QString& name, int width, int offset)
{
    while (cu->DataGroups().size() <= group)
        cu->AddDataGroup(new HDataGroup(cu, true));
    auto* signal = new HSignal(cu->DataGroupAt(group));
    signal->SetName(name);
    signal->SetWidth(width);
    signal->SetBitOffset(offset);
    cu->DataGroupAt(group)->AddSignal(signal);
    return signal;
}

}  // namespace

class FusionRunTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void byteSizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("below a KByte stays in bytes") << qint64(1023) << "1023 Bytes";
        QTest::newRow("zero") << qint64(0) << "0 Bytes";
        QTest::newRow("negative counts as bytes") << qint64(-5) << "-5 Bytes";
        QTest::newRow("one KByte") << qint64(1024) << "1.000 KBytes";
        QTest::newRow("just below a MByte") << qint64(1048575) << "1023.999 KBytes";
        QTest::newRow("one MByte") << qint64(1048576) << "1.000 MBytes";
        QTest::newRow("one and a half GBytes") << qint64(1610612736) << "1.500 GBytes";
        QTest::newRow("two TBytes") << qint64(2199023255552) << "2.000 TBytes";
    }
    void byteSizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(ByteSizeText(bytes), text);
    }

    // Unit A holds IP 3 with capture units [Bypass, Master, Slave], unit B
    // IP 4 with one slave; the selected signals list B's first.
    void fusionConfiguration()
    {
        HalvernCfg project;
        HSessions sessions;
        auto* unitA = new HDrune(true);
        auto* unitB = new HDrune(true);
        project.Drunes().All() << unitA << unitB;
        project.Drunes().Selected() << unitA << unitB;
        HIp* ip3 = ReadIp(3, QStringLiteral("ipA"), QStringLiteral("/designs/alpha.v2.dpf"));
        HIp* ip4 = ReadIp(4, QStringLiteral("ipB"), QStringLiteral("/designs/beta.dpf"));
        unitA->Ips().Items() << ip3;
        unitB->Ips().Items() << ip4;
        const CrossTriggeringTypes types[] = {Bypass, Master, Slave};
        for (CrossTriggeringTypes type : types) {
            auto* cu = new HCaptureUnit(ip3, true);
            cu->SetCrossTriggering(type);
            ip3->AddCaptureUnit(cu);
        }
        auto* slaveB = new HCaptureUnit(ip4, true);
        slaveB->SetCrossTriggering(Slave);
        ip4->AddCaptureUnit(slaveB);

        AddSignal(ip3->CaptureUnits()[1], 0, QStringLiteral("unused"), 1, 0);
        HSignal* clk = AddSignal(ip3->CaptureUnits()[1], 1, QStringLiteral("clk"), 1, 0);
        HSignal* bus = AddSignal(ip3->CaptureUnits()[2], 0, QStringLiteral("bus"), 8, 1);
        HSignal* data = AddSignal(slaveB, 0, QStringLiteral("data"), 4, 2);
        clk->SetSelected(true);
        bus->SetSelected(true);
        data->SetSelected(true);
        project.SelectedSignals().Items() << data << bus << clk << bus;

        for (HIp* ip : {ip3, ip4}) {
            auto* session = new HSession(&project);
            session->SetIp(ip);
            session->SetProjectFolder(QStringLiteral("/home/u/%1").arg(ip->Name()));
            sessions.Add(session);
        }

        HMergentCfg cfg(&project, &sessions);
        QBuffer out;
        QVERIFY(out.open(QIODevice::WriteOnly));
        cfg.Write(&out);
        QCOMPARE(cfg.OutputFileName(), QStringLiteral("/home/u/ipA/alpha.v2/merged.sdf"));
        const QString xml = QString::fromUtf8(out.data());
        // Skipped units keep the positions of the others.
        QVERIFY2(xml.contains(QStringLiteral(
                     "<RawFile id=\"769\" title=\"ipA\">\n"
                     "      <Config label=\"ipA\" name=\"/home/u/ipA/alpha.v2/cu1_dg1.rawi\" prefixSignals=\"true\" "
                     "selectAllSignals=\"true\"/>\n"
                     "      <CrossTriggering master=\"true\"/>\n"
                     "      <Alignment offsetValue=\"0\" offsetUnit=\"ns\"/>\n"
                     "    </RawFile>")),
                 qPrintable(xml));
        QVERIFY(xml.contains(QStringLiteral("<RawFile id=\"770\" title=\"ipA\">")));
        QVERIFY(xml.contains(QStringLiteral("<RawFile id=\"1024\" title=\"ipB\">")));
        QVERIFY(!xml.contains(QStringLiteral("id=\"768\"")));
        QVERIFY(xml.contains(QStringLiteral("cu2_dg0.rawi")));
        // Grouped by unit and IP, in the selected order inside an IP, once.
        QVERIFY2(xml.contains(QStringLiteral(
                     "<Signals alignOnClocks=\"true\" alignResolution=\"ns\" useCrossTriggering=\"true\">\n"
                     "      <Signal name=\"bus\" width=\"8\" offset=\"1\" source=\"770\"/>\n"
                     "      <Signal name=\"clk\" width=\"1\" offset=\"0\" source=\"769\"/>\n"
                     "      <Signal name=\"data\" width=\"4\" offset=\"2\" source=\"1024\"/>\n"
                     "    </Signals>")),
                 qPrintable(xml));
        QVERIFY(xml.contains(QStringLiteral("<Mergent uuid=\"1554e12f-ab65-44e3-ac6d-114c99102a48\">")));

        QString saved;
        QVERIFY(cfg.Save(saved).IsEmpty());
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), xml);
        file.close();
        QVERIFY(QFile::remove(saved));
    }
};

ZAR_TEST(FusionRunTest)
#include "tst_fusionrun.moc"
