#include "CfgXmlTest.h"
#include "ZarTest.h"

#include "common/ZarRes.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBProbesDictionary.h"
#include "config/FpgaDb.h"

using namespace CfgXmlTest;

namespace {

const QUuid IpUuid(QStringLiteral("{4d1f3c2a-9b8e-4f70-a1b2-c3d4e5f60718}"));

// A section with every stored field away from its default, on dict.
void Fill(CfgDBCoreInsertion& section, CfgDBProbesDictionary& dict)
{
    section.SetProbesDictionary(&dict);
    if (section.LinkSettings()->Fpga().SetPart(QStringLiteral("xczu9eg-ffvb1156-2-e")) != 0)
        qFatal("the shipped device database has no xczu9eg-ffvb1156-2-e");
    section.LinkSettings()->Fpga().SetFamily(QStringLiteral("Zynq UltraScale+"));
    section.LinkSettings()->Upstream().SetMGTType(QStringLiteral("GTH"));
    section.LinkSettings()->Upstream().SetMgtEnabled(3, false);
    section.LinkSettings()->Upstream().TxDiffCtrl().SetFamily(false, true, false, QStringLiteral("GTH"));
    section.LinkSettings()->Downstream().SetMGTType(QStringLiteral("GTH"));
    section.LinkSettings()->Downstream().TxDiffCtrl().SetFamily(false, true, false, QStringLiteral("GTH"));
    section.LinkSettings()->RefClock().SetLineRate(Q_UINT64_C(10312500000));
    section.LinkSettings()->Downstream().SetLinkRateDivision(4);
    CfgDBCaptureUnits* units = section.CaptureUnits();
    units->SetCrossTriggeringEnabled(true);
    units->SetIpTopology(1);
    units->SetClock(Q_UINT64_C(100000000));
    for (int u = 0; u < 2; ++u) {
        CfgDBCaptureUnit* unit = units->AddCaptureUnit(true);
        unit->SetName(QStringLiteral("cu%1").arg(u));
        unit->SetSamplingClock(QStringLiteral("clk%1").arg(u));
        unit->SetSamplingFrequency(Q_UINT64_C(156250000));
        unit->SetNrOfPipes(2);
        unit->DataGroupAt(0)->SetName(QStringLiteral("dg"));
        unit->DataGroupAt(0)->AddSignal(new CfgDBCaptureUnitSignal(dict.AddProbe(QStringLiteral("bus%1").arg(u), 12)));
        unit->DataGroupAt(0)->AddSignal(new CfgDBCaptureUnitSignal(dict.AddProbe(QStringLiteral("trig"), 1), false, true));
        unit->UpdateMaxGroupWidths();
    }
    CfgDBRunInsertion* run = section.RunInsertion();
    run->SetEdaToolPath(QStringLiteral("/tools/vivado"));
    run->SetIpInstanceName(QStringLiteral("dbg_core"));
    run->SetOutputFolder(QStringLiteral("gen"));
    run->Implementation().SetEnable(true);
    run->Implementation().SetAllRuns({QStringLiteral("impl_1")});
    run->Implementation().SetCurrent(QStringLiteral("impl_1"));
    section.EcoFlow()->SetBitstreamEnable(false);
    section.EcoFlow()->SetBitstreamFileName(QStringLiteral("eco.bit"));
    section.EcoFlow()->SetDesignCheckpointEnable(true);
    section.SetUuid(IpUuid);
    section.SetEcoId(5);
    section.SetEnable(false);
}

QString Write(const CfgDBCoreInsertion& section)
{
    return CfgXmlTest::Write(section, QStringLiteral("Cfg"));
}

int Read(CfgDBCoreInsertion& section, const QString& xml)
{
    QDomDocument doc;
    return section.ReadXml(Element(doc, xml, QStringLiteral("CoreInsertion")));
}

QStringList ChildTags(const QDomElement& e)
{
    QStringList tags;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        tags.append(c.tagName());
    return tags;
}

}  // namespace

class CoreInsertionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (FpgaDb::Instance()->Families().isEmpty())
            FpgaDb::Instance()->OpenFolder(ZarTest::BinaryDir() + QStringLiteral("/bin"));
        QVERIFY(!FpgaDb::Instance()->Families().isEmpty());
    }

    void newSectionIsWritten()
    {
        const CfgDBCoreInsertion section;
        QDomDocument doc;
        const QDomElement e = Element(doc, Write(section), QStringLiteral("CoreInsertion"));
        QCOMPARE(ChildTags(e), QStringList({"LinkSettings", "CaptureUnits", "RunInsertion", "EcoFlow"}));
        QCOMPARE(e.attribute(QStringLiteral("IpType")), QStringLiteral("0"));
        QCOMPARE(e.attribute(QStringLiteral("Uuid")), QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
        QVERIFY(!e.hasAttribute(QStringLiteral("EcoId")));
        QVERIFY(!e.hasAttribute(QStringLiteral("Enable")));
        const QDomElement bitstream = e.firstChildElement(QStringLiteral("EcoFlow")).firstChildElement();
        QCOMPARE(bitstream.attribute(QStringLiteral("Enable")), QStringLiteral("1"));
        const QDomElement run = e.firstChildElement(QStringLiteral("RunInsertion"));
        QCOMPARE(run.attribute(QStringLiteral("IpInstanceName")), QStringLiteral("zri_top"));
    }

    void writeAndReadBack()
    {
        CfgDBProbesDictionary dict;
        CfgDBCoreInsertion section;
        Fill(section, dict);
        section.SetIpType(1);
        const QString xml = Write(section);
        QDomDocument doc;
        const QDomElement e = Element(doc, xml, QStringLiteral("CoreInsertion"));
        QCOMPARE(e.attribute(QStringLiteral("Enable")), QStringLiteral("false"));
        QCOMPARE(e.attribute(QStringLiteral("EcoId")), QStringLiteral("5"));
        QCOMPARE(e.attribute(QStringLiteral("Uuid")), IpUuid.toString());

        CfgDBProbesDictionary backDict;
        backDict.ReadXml(Element(doc, CfgXmlTest::Write(dict), QStringLiteral("ProbesDictionary")));
        CfgDBCoreInsertion back;
        back.SetProbesDictionary(&backDict);
        QCOMPARE(Read(back, xml), 0);
        // Not read back as written: UseCache (off), the link rate division
        // (chosen again on the link page), and DataOnlyProbesEnable, which
        // comes with the extended width IP.
        QVERIFY(section.RunInsertion()->UseCache());
        QVERIFY(!back.RunInsertion()->UseCache());
        back.RunInsertion()->SetUseCache(true);
        QCOMPARE(back.LinkSettings()->Downstream().LinkRateDivision(), 1u);
        back.LinkSettings()->Downstream().SetLinkRateDivision(4);
        for (int i = 0; i < section.CaptureUnits()->Count(); ++i)
            section.CaptureUnits()->CaptureUnitAt(i)->SetDataOnlyProbesEnable(true);
        QVERIFY(*back.LinkSettings() == *section.LinkSettings());
        QVERIFY(*back.CaptureUnits() == *section.CaptureUnits());
        QVERIFY(*back.RunInsertion() == *section.RunInsertion());
        QVERIFY(back == section);
        QVERIFY(*back.EcoFlow() == *section.EcoFlow());
        QCOMPARE(back.CaptureUnits()->CaptureUnitAt(1)->DataGroupAt(0)->SignalAt(0)->Probe(), backDict.ProbeById(2));
    }

    void readAttributes_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<quint32>("ipType");
        QTest::addColumn<int>("ecoId");
        QTest::addColumn<bool>("enable");
        QTest::addColumn<QUuid>("uuid");
        QTest::newRow("none") << "" << 0u << 0 << true << IpUuid;
        QTest::newRow("all") << R"(IpType="1" EcoId="12" Enable="false" Uuid="{00000000-0000-0000-0000-000000000001}")"
                             << 1u << 12 << false << QUuid(QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
        QTest::newRow("not numbers") << R"(IpType="wide" EcoId="x")" << 0u << 0 << true << IpUuid;
        QTest::newRow("EcoId in 16 bits") << R"(EcoId="65537")" << 0u << 1 << true << IpUuid;
        QTest::newRow("only the exact text disables") << R"(Enable="False")" << 0u << 0 << true << IpUuid;
        QTest::newRow("unparsable uuid") << R"(Uuid="not a uuid")" << 0u << 0 << true << QUuid();
    }

    void readAttributes()
    {
        QFETCH(QString, attributes);
        QFETCH(quint32, ipType);
        QFETCH(int, ecoId);
        QFETCH(bool, enable);
        QFETCH(QUuid, uuid);
        CfgDBCoreInsertion section;
        section.SetIpType(7);
        section.SetEcoId(3);
        section.SetUuid(IpUuid);
        QCOMPARE(Read(section, QStringLiteral("<CoreInsertion %1/>").arg(attributes)), 0);
        QCOMPARE(section.IpType(), ipType);
        QCOMPARE(int(section.EcoId()), ecoId);
        QCOMPARE(section.Enable(), enable);
        QCOMPARE(section.Uuid(), uuid);
    }

    void enableIsNeverSetByReading()
    {
        CfgDBCoreInsertion enabled;
        enabled.LinkSettings()->Fpga().SetPartText(QStringLiteral("xc7a35tcsg324-1"));
        CfgDBCoreInsertion section;
        section.SetEnable(false);
        QCOMPARE(Read(section, Write(enabled)), 0);
        QVERIFY(!section.Enable());
        section.Clear();
        QVERIFY(section.Enable());
    }

    void extendedWidthIpForcesDataOnlyProbes()
    {
        CfgDBProbesDictionary dict;
        const QString units = QStringLiteral(
            R"(<CaptureUnits><CaptureUnit Name="a"><Data NrOfDataGroups="1"/></CaptureUnit>)"
            R"(<CaptureUnit Name="b"><Data DataOnlyProbesEnable="0"/><Triggering NrOfPipes="0"/></CaptureUnit></CaptureUnits>)");
        for (quint32 ipType : {0u, 1u}) {
            CfgDBCoreInsertion section;
            section.SetProbesDictionary(&dict);
            QCOMPARE(Read(section, QStringLiteral(R"(<CoreInsertion IpType="%1">%2</CoreInsertion>)").arg(ipType).arg(units)), 0);
            QCOMPARE(section.CaptureUnits()->Count(), 2);
            for (int i = 0; i < 2; ++i) {
                const CfgDBCaptureUnit* unit = section.CaptureUnits()->CaptureUnitAt(i);
                QCOMPARE(unit->DataOnlyProbesEnable(), ipType == 1);
                QCOMPARE(unit->NrOfPipes(), ipType == 1 ? 1 : 0);
            }
        }
    }

    void rejectedLinkSettingsStopTheRead()
    {
        CfgDBCoreInsertion section;
        section.SetUuid(IpUuid);
        section.SetEcoId(3);
        ZarRes warnings;
        QDomDocument doc;
        const int result = section.ReadXml(Element(doc, QStringLiteral(
            R"(<CoreInsertion Uuid="{00000000-0000-0000-0000-000000000009}" EcoId="9" Enable="false">)"
            R"(<LinkSettings><Fpga Family="Artix-7"/></LinkSettings>)"
            R"(<CaptureUnits><CaptureUnit Name="late"/></CaptureUnits>)"
            R"(<RunInsertion IpInstanceName="late_ip"/><EcoFlow><Bitstream Enable="0"/></EcoFlow></CoreInsertion>)")),
            &warnings);
        QVERIFY(result != 0);
        QCOMPARE(section.CaptureUnits()->Count(), 0);
        QCOMPARE(section.RunInsertion()->IpInstanceName(), QStringLiteral("zri_top"));
        QVERIFY(section.EcoFlow()->BitstreamEnable());
        QCOMPARE(section.Uuid(), IpUuid);
        QCOMPARE(int(section.EcoId()), 3);
        QVERIFY(section.Enable());
    }

    void unknownPartIsAWarningOnly()
    {
        CfgDBCoreInsertion section;
        ZarRes warnings;
        QDomDocument doc;
        QCOMPARE(section.ReadXml(Element(doc, QStringLiteral(
                     R"(<CoreInsertion EcoId="4"><LinkSettings><Fpga Part="xcnothing-ff1-1"/></LinkSettings>)"
                     R"(<CaptureUnits><CaptureUnit Name="u"/></CaptureUnits></CoreInsertion>)")),
                                     &warnings),
                 0);
        QVERIFY(!warnings.IsEmpty());
        QCOMPARE(section.CaptureUnits()->Count(), 1);
        QCOMPARE(int(section.EcoId()), 4);
    }

    void copyLeavesTheEcoFlow()
    {
        CfgDBProbesDictionary dict;
        CfgDBCoreInsertion source;
        Fill(source, dict);
        source.SetIpType(1);

        CfgDBCoreInsertion copy;
        copy.EcoFlow()->SetBitstreamFileName(QStringLiteral("mine.bit"));
        copy = source;
        QVERIFY(copy == source);
        QCOMPARE(copy.Uuid(), IpUuid);
        QCOMPARE(int(copy.EcoId()), 5);
        QVERIFY(!copy.Enable());
        QCOMPARE(copy.EcoFlow()->BitstreamFileName(), QStringLiteral("mine.bit"));
        QVERIFY(copy.EcoFlow()->BitstreamEnable());
        QVERIFY(*copy.EcoFlow() != *source.EcoFlow());
        // The copied units ask the copy and use its link settings.
        CfgDBCaptureUnit* unit = copy.CaptureUnits()->CaptureUnitAt(1);
        QCOMPARE(unit->LinkSettings(), copy.LinkSettings());
        copy.SetIpType(0);
        QCOMPARE(unit->IpType(), 0);
        QCOMPARE(source.CaptureUnits()->CaptureUnitAt(1)->IpType(), 1);
        QCOMPARE(unit->SamplingFrequency(), Q_UINT64_C(156250000));
        QCOMPARE(copy.CaptureUnits()->Clock(), Q_UINT64_C(100000000));

        copy.SetIpType(1);
        QVERIFY(copy == source);
        // A section constructed as a copy is a duplicate, ECO flow included,
        // and its units ask it.
        const CfgDBCoreInsertion duplicate(source);
        QVERIFY(duplicate == source);
        QVERIFY(*duplicate.EcoFlow() == *source.EcoFlow());
        QCOMPARE(duplicate.CaptureUnits()->CaptureUnitAt(0)->LinkSettings(), duplicate.LinkSettings());
        source.SetIpType(0);
        QCOMPARE(duplicate.CaptureUnits()->CaptureUnitAt(0)->IpType(), 1);
        source.SetIpType(1);
        copy.RunInsertion()->SetIpInstanceName(QStringLiteral("changed"));
        QVERIFY(copy != source);
        copy = source;
        copy.SetUuid(QUuid());
        QVERIFY(copy != source);
        QVERIFY(copy.SameIpConfiguration(source));
    }

    void sameIpConfiguration()
    {
        CfgDBProbesDictionary dict;
        CfgDBCoreInsertion one;
        Fill(one, dict);
        CfgDBCoreInsertion two;
        two = one;
        two.SetEcoId(9);
        two.SetEnable(true);
        two.RunInsertion()->SetIpInstanceName(QStringLiteral("other"));
        QVERIFY(two.SameIpConfiguration(one));
        two.SetIpType(1);
        QVERIFY(!two.SameIpConfiguration(one));
        two.SetIpType(0);
        two.CaptureUnits()->CaptureUnitAt(0)->DataGroupAt(0)->RemoveSignalAt(1);
        QVERIFY(!two.SameIpConfiguration(one));
        two = one;
        two.LinkSettings()->Upstream().SetMgtEnabled(0, false);
        QVERIFY(!two.SameIpConfiguration(one));
    }

    void clearKeepsUuidAndEcoFlow()
    {
        CfgDBProbesDictionary dict;
        CfgDBCoreInsertion section;
        Fill(section, dict);
        section.SetIpType(1);
        section.Clear();
        QVERIFY(section.Enable());
        QCOMPARE(section.IpType(), 0u);
        QCOMPARE(int(section.EcoId()), 0);
        QCOMPARE(section.Uuid(), IpUuid);
        QVERIFY(!section.EcoFlow()->BitstreamEnable());
        QCOMPARE(section.CaptureUnits()->Count(), 0);
        QCOMPARE(section.CaptureUnits()->IpTopology(), -1);
        QCOMPARE(section.LinkSettings()->Fpga().Part(), QString());
        QCOMPARE(section.RunInsertion()->IpInstanceName(), QStringLiteral("zri_top"));
        QVERIFY(section.RunInsertion()->UseCache());
        QCOMPARE(section.CaptureUnits()->ProbesDictionary(), &dict);
    }

    void unitsAskTheirSection()
    {
        CfgDBCoreInsertion section;
        CfgDBCaptureUnit* unit = section.CaptureUnits()->AddCaptureUnit(false);
        QCOMPARE(unit->IpType(), 0);
        QCOMPARE(unit->NrOfPipes(), 0);
        section.SetIpType(1);
        QCOMPARE(unit->IpType(), 1);
        QCOMPARE(section.CaptureUnits()->AddCaptureUnit(false)->NrOfPipes(), 1);
        QCOMPARE(section.CaptureUnits()->CaptureUnitAt(1)->Index(), 1);
        section.SetIpType(2);
        QCOMPARE(unit->MaxDataProbes(), -1);
    }

    void rebindAndDictionary()
    {
        CfgDBProbesDictionary dict;
        CfgDBCoreInsertion edited;
        Fill(edited, dict);
        CfgDBProbesDictionary mine;
        mine = dict;
        CfgDBCoreInsertion project;
        project = edited;
        project.SetProbesDictionary(&mine);
        const CfgDBDataGroup* group = project.CaptureUnits()->CaptureUnitAt(1)->DataGroupAt(0);
        QCOMPARE(group->SignalAt(0)->Probe(), mine.ProbeById(2));

        edited.CaptureUnits()->CaptureUnitAt(1)->DataGroupAt(0)->RemoveSignalAt(0);
        project.RebindGroupSignals(edited);
        QCOMPARE(group->NrOfSignals(), 1);
        QCOMPARE(group->SignalAt(0)->Probe(), mine.ProbeById(1));
    }
};

ZAR_TEST(CoreInsertionTest)
#include "tst_coreinsertion.moc"
