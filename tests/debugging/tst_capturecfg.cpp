#include "ZarTest.h"

#include "CaptureTestProject.h"

#include "debugging/CaptureCfg.h"

#include <QDomDocument>

using namespace CaptureTestProject;

namespace {

QDomElement Child(const QDomElement& parent, const QString& path)
{
    QDomElement e = parent;
    for (const QString& name : path.split(QLatin1Char('/')))
        e = e.firstChildElement(name);
    return e;
}

struct Written
{
    QDomDocument doc;
    CaptureConfigDrune record;
    QDomElement Root() const { return doc.documentElement(); }
};

bool Write(CfgDB& project, qint32 index, Written& out)
{
    CaptureCfg writer(project.CoreInsertion(), project.DesignDebugging(), nullptr);
    QByteArray bytes;
    if (!writer.Write(index, bytes, out.record))
        return false;
    return out.doc.setContent(bytes);
}

}  // namespace

class CaptureCfgTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Trigger signals of widths 8, 1 and 4 with conditions on the first and
    // the third: offsets 0 and 9; a data-only signal between them moves no
    // offset, and its condition is not written.
    void offsetsCountTriggerBitsInGroupOrder()
    {
        CfgDB project;
        AddCaptureUnits(project, 1,
                        {{"a", 8, true, true}, {"d", 5, true, false}, {"b", 1, true, true}, {"c", 4, true, true}},
                        QStringLiteral("SN"), 1);
        AddTriggerCondition(project, 0, QStringLiteral("a"), CfgDBEquationSignal::Equal, QStringLiteral("55"),
                            QStringLiteral("hex"));
        AddTriggerCondition(project, 0, QStringLiteral("d"), CfgDBEquationSignal::Equal, QStringLiteral("3"),
                            QStringLiteral("dec"));
        AddTriggerCondition(project, 0, QStringLiteral("c"), CfgDBEquationSignal::NotEqual, QStringLiteral("-2"),
                            QStringLiteral("sdec"));
        Written w;
        QVERIFY(Write(project, 0, w));
        const QDomElement term =
            Child(w.Root(), "CaptureUnitConfig/DataGroupSettings/TriggerSettings/TriggerEquation/AndEquation");
        QDomElement first = term.firstChildElement(QStringLiteral("Signal"));
        QDomElement second = first.nextSiblingElement(QStringLiteral("Signal"));
        QCOMPARE(first.attribute("name"), QStringLiteral("a"));
        QCOMPARE(first.attribute("offset"), QStringLiteral("0"));
        QCOMPARE(first.attribute("value1"), QStringLiteral("01010101"));
        QCOMPARE(second.attribute("name"), QStringLiteral("c"));
        QCOMPARE(second.attribute("offset"), QStringLiteral("9"));
        QCOMPARE(second.attribute("operation"), QStringLiteral("1"));
        QCOMPARE(second.attribute("value1"), QStringLiteral("1110"));
        QVERIFY(second.nextSiblingElement(QStringLiteral("Signal")).isNull());

        // The record lists every probe in group order with its trigger flag.
        QCOMPARE(w.record.probes.size(), 4);
        QCOMPARE(w.record.probes.at(1).name, QStringLiteral("d"));
        QCOMPARE(w.record.probes.at(1).isTrigger, false);
        QCOMPARE(w.record.dataPadding, 0);
        const QDomElement unit = Child(w.Root(), "CaptureUnitConfig");
        QCOMPARE(unit.attribute("nrOfProbes"), QStringLiteral("18"));
        QCOMPARE(unit.attribute("nrOfTriggers"), QStringLiteral("13"));
        QCOMPARE(w.Root().attribute("id"), QStringLiteral("f569471c-7a85-11eb-9439-0242ac130002"));
    }

    void transferModeAndSamples_data()
    {
        QTest::addColumn<int>("projectMode");
        QTest::addColumn<QString>("documentMode");
        QTest::addColumn<QString>("samples");
        QTest::newRow("burst is 1, burst samples") << 0 << "1" << "64";
        QTest::newRow("stream is 2, stream samples") << 1 << "2" << "4096";
        QTest::newRow("any other mode streams") << 7 << "2" << "4096";
    }
    void transferModeAndSamples()
    {
        QFETCH(int, projectMode);
        QFETCH(QString, documentMode);
        QFETCH(QString, samples);
        CfgDB project;
        AddCaptureUnits(project, 1, {{"bus", 8, true, true}}, QStringLiteral("SN"), 1);
        CfgDBCaptureSettings& s = project.DesignDebugging()->CaptureUnitSettingsAt(0)->CaptureSettings();
        s.SetTransferMode(quint32(projectMode));
        s.SetSamplesPerSegmentBurst(64);
        s.SetSamplesPerSegmentStream(4096);
        s.SetNumberOfSegments(3);
        s.SetTriggerPosition(10);
        Written w;
        QVERIFY(Write(project, 0, w));
        const QDomElement data = Child(w.Root(), "CaptureUnitConfig/CaptureControlSettings/Data");
        QCOMPARE(data.attribute("transferMode"), documentMode);
        QCOMPARE(data.attribute("samplesPerCapture"), samples);
        QCOMPARE(data.attribute("nrOfCaptures"), QStringLiteral("3"));
        QCOMPARE(w.record.nrOfCaptures, quint64(3));
        QCOMPARE(w.record.triggerPosition, quint64(10));
    }

    // The samples file names the capture unit and the selected data group;
    // a data group without trigger signals writes terms without conditions.
    void samplesFileAndGroupWithoutTriggers()
    {
        CfgDB project;
        AddCaptureUnits(project, 3, {{"x", 3, true, false}, {"y", 2, true, false}}, QStringLiteral("SN"), 1);
        Written w;
        QVERIFY(Write(project, 2, w));
        QCOMPARE(w.record.samplesFile, QStringLiteral("cu2_dg0.sdf"));
        QCOMPARE(Child(w.Root(), "CaptureUnitConfig").attribute("index"), QStringLiteral("2"));
        const QDomElement eq =
            Child(w.Root(), "CaptureUnitConfig/DataGroupSettings/TriggerSettings/QualificationEquation");
        QVERIFY(eq.firstChildElement("AndEquation").firstChildElement("Signal").isNull());
        QCOMPARE(eq.firstChildElement("OutputEquation").attribute("combineWithAnd"), QStringLiteral("1"));
        QCOMPARE(w.record.probes.size(), 2);
        QVERIFY(!w.record.probes.at(0).isTrigger);
        // No settings at that index: nothing is written.
        Written none;
        QVERIFY(!Write(project, 3, none));
    }

    void triggerLatency_data()
    {
        QTest::addColumn<int>("ipType");
        QTest::addColumn<int>("pipes");
        QTest::addColumn<bool>("resync");
        QTest::addColumn<int>("latency");
        QTest::newRow("extended-width with resync") << 1 << 3 << true << 18;
        QTest::newRow("extended-width without") << 1 << 3 << false << 16;
        QTest::newRow("standard ignores resync") << 0 << 3 << true << 22;
        QTest::newRow("unknown type") << 5 << 3 << true << 3;
    }
    void triggerLatency()
    {
        QFETCH(int, ipType);
        QFETCH(int, pipes);
        QFETCH(bool, resync);
        QFETCH(int, latency);
        QCOMPARE(int(CaptureCfg::TriggerLatency(quint32(ipType), pipes, resync)), latency);
    }
};

ZAR_TEST(CaptureCfgTest)
#include "tst_capturecfg.moc"
