#include "CfgXmlTest.h"
#include "ZarTest.h"

#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBLinkSettings.h"
#include "config/CfgDBProbesDictionary.h"

using namespace CfgXmlTest;

namespace {

// A capture units list on its own dictionary and link settings, whose IP
// type question is answered by ipType.
struct Fixture
{
    CfgDBProbesDictionary dict;
    CfgDBLinkSettings link;
    CfgDBCaptureUnits units{&link};
    quint32 ipType = 0;

    Fixture()
    {
        for (int i = 0; i < 4; ++i)
            dict.AddProbe(QStringLiteral("p%1").arg(i), 8 << i);  // widths 8, 16, 32, 64
        units.SetProbesDictionary(&dict);
        QObject::connect(&units, &CfgDBCaptureUnits::RequestIpType, [this](quint32* type) { *type = ipType; });
    }
};

// Every stored field of the unit away from its default.
void FillUnit(CfgDBCaptureUnit* unit, CfgDBProbesDictionary& dict, int variant)
{
    unit->SetName(QStringLiteral("unit %1").arg(variant));
    unit->SetNrOfTriggerUnits(2 + variant);
    unit->SetTriggerUnitType(qint8(-3 - variant));
    unit->SetSequencerDepth(4 + variant);
    unit->SetCounterWidth(16 + variant);
    unit->SetStorageQualification(true);
    unit->SetNrOfPipes(3);
    unit->SetFifoDepth(4096 << variant);
    unit->SetDataOnlyProbesEnable(variant == 0);
    unit->SetDataResync(true);
    unit->SetExtendedSamplingFrequency(variant == 1);
    unit->SetLinkBandwidthOptimization(true);
    unit->SetTimeStamping(variant == 0);
    unit->SetLostTriggers(variant == 1);
    unit->SetSamplingClock(QStringLiteral("clk_%1/O").arg(variant));
    unit->SetSamplingFrequency(Q_UINT64_C(250000000) + quint64(variant));
    for (int g = 0; g < 2 + variant; ++g) {
        CfgDBDataGroup* group = unit->AddDataGroup();
        group->SetName(QStringLiteral("group %1.%2").arg(variant).arg(g));
        for (int id = 0; id <= g; ++id)
            group->AddSignal(new CfgDBCaptureUnitSignal(dict.ProbeById(id), id != 1, id != 2));
    }
    unit->UpdateMaxGroupWidths();
}

QDomElement CrossTriggering(QDomDocument& doc, const CfgDBCaptureUnits& units)
{
    return Element(doc, Write(units, QStringLiteral("CoreInsertion")), QStringLiteral("CrossTriggering"));
}

}  // namespace

class CaptureUnitsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writeAndReadBack()
    {
        Fixture source;
        source.units.SetCrossTriggeringEnabled(true);
        source.units.SetIpTopology(1);
        source.units.SetClock(Q_UINT64_C(125000000));
        source.units.SetClockGating(true);
        FillUnit(source.units.AddCaptureUnit(false), source.dict, 0);
        FillUnit(source.units.AddCaptureUnit(false), source.dict, 1);
        const QString xml = Write(source.units, QStringLiteral("CoreInsertion"));

        Fixture target;
        target.dict = source.dict;
        QDomDocument doc;
        target.units.ReadXml(Element(doc, xml, QStringLiteral("CaptureUnits")));
        QCOMPARE(target.units.Count(), 2);
        QVERIFY(target.units == source.units);
        const CfgDBCaptureUnit* unit = target.units.CaptureUnitAt(1);
        QCOMPARE(unit->TriggerUnitType(), qint8(-4));
        QCOMPARE(unit->SamplingFrequency(), Q_UINT64_C(250000001));
        QCOMPARE(unit->DataGroupAt(2)->Signals().size(), 3);
        QCOMPARE(unit->DataGroupAt(2)->SignalAt(1)->Probe(), target.dict.ProbeById(1));
        QCOMPARE(unit->MaxDataWidth(), 8 + 32);
        QCOMPARE(unit->DataMinusTriggerWidth(), 40 - 24);
        QCOMPARE(unit->LinkSettings(), &target.link);
        QCOMPARE(target.units.CrossTriggeringEnabled(), true);
        QCOMPARE(target.units.Clock(), Q_UINT64_C(125000000));
    }

    void optionalAttributes()
    {
        Fixture f;
        CfgDBCaptureUnit* unit = f.units.AddCaptureUnit(true);
        QDomDocument doc;
        const QString plain = Write(f.units);
        QDomElement data = Element(doc, plain, QStringLiteral("Data"));
        for (const char* name : {"DataOnlyProbesEnable", "TimeStamping", "LostTriggers"})
            QVERIFY2(!data.hasAttribute(QLatin1String(name)), name);
        QCOMPARE(data.attribute(QStringLiteral("DataResync")), QStringLiteral("0"));
        QCOMPARE(data.attribute(QStringLiteral("NrOfDataGroups")), QStringLiteral("1"));
        QVERIFY(!Element(doc, plain, QStringLiteral("Sampling")).hasAttribute(QStringLiteral("SamplingFrequency")));
        // The unit's number is not stored: the list numbers units as it reads.
        QCOMPARE(Element(doc, plain, QStringLiteral("CaptureUnit")).attributes().size(), 1);

        unit->SetDataOnlyProbesEnable(true);
        unit->SetTimeStamping(true);
        unit->SetLostTriggers(true);
        data = Element(doc, Write(f.units), QStringLiteral("Data"));
        for (const char* name : {"DataOnlyProbesEnable", "TimeStamping", "LostTriggers"})
            QCOMPARE(data.attribute(QLatin1String(name)), QStringLiteral("1"));

        // Absent, they leave the unit's values alone.
        CfgDBCaptureUnit back;
        back.SetTimeStamping(true);
        back.ReadXml(Element(doc, plain, QStringLiteral("CaptureUnit")));
        QVERIFY(back.TimeStamping());
        QVERIFY(!back.LostTriggers());
        back.ReadXml(Element(doc, Write(f.units), QStringLiteral("CaptureUnit")));
        QVERIFY(back.LostTriggers() && back.DataOnlyProbesEnable());
    }

    void ipTopology_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("text");
        QTest::newRow("not set") << -1 << "4294967295" << "";
        QTest::newRow("single") << 0 << "0" << "single_ip";
        QTest::newRow("multiple") << 1 << "1" << "multiple_ips";
        QTest::newRow("other") << 7 << "7" << "";
    }

    void ipTopology()
    {
        QFETCH(int, value);
        QFETCH(QString, written);
        QFETCH(QString, text);
        Fixture f;
        f.units.SetIpTopology(value);
        QCOMPARE(f.units.IpTopologyText(), text);
        QDomDocument doc;
        const QDomElement cross = CrossTriggering(doc, f.units);
        QCOMPARE(cross.attribute(QStringLiteral("IpTopology")), written);
        Fixture back;
        back.units.SetIpTopology(5);
        back.units.ReadXml(cross.parentNode().toElement());
        QCOMPARE(back.units.IpTopology(), value);
        if (!text.isEmpty()) {
            back.units.SetIpTopology(-1);
            QCOMPARE(back.units.SetIpTopology(text), 0);
            QCOMPARE(back.units.IpTopology(), value);
        }
    }

    void ipTopologyTexts()
    {
        Fixture f;
        f.units.SetIpTopology(1);
        QCOMPARE(f.units.SetIpTopology(QStringLiteral("Single_IP")), -1);
        QCOMPARE(f.units.SetIpTopology(QString()), -1);
        QCOMPARE(f.units.IpTopology(), 1);
        QCOMPARE(CfgDBCaptureUnits::CrossTrigTimeRefSourceText(0), QStringLiteral("CU_CLK"));
        QCOMPARE(CfgDBCaptureUnits::CrossTrigTimeRefSourceText(1), QStringLiteral("GT_REFCLK"));
        QCOMPARE(CfgDBCaptureUnits::CrossTrigTimeRefSourceText(2), QStringLiteral("GT_TXUSRCLK"));
        QCOMPARE(CfgDBCaptureUnits::CrossTrigTimeRefSourceText(-1), QString());
    }

    void crossTriggeringRead_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<quint64>("clock");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("topology");
        QTest::newRow("MHz of older files") << R"(Clock="125")" << Q_UINT64_C(125000000) << false << 3;
        QTest::newRow("Hz") << R"(Clock="125000000" Enabled="1")" << Q_UINT64_C(125000000) << true << 3;
        QTest::newRow("999 MHz") << R"(Clock="999")" << Q_UINT64_C(999000000) << false << 3;
        QTest::newRow("1000 Hz") << R"(Clock="1000")" << Q_UINT64_C(1000) << false << 3;
        QTest::newRow("nothing") << "" << Q_UINT64_C(0) << false << 3;
        QTest::newRow("topology") << R"(IpTopology="0" Enabled="x")" << Q_UINT64_C(0) << false << 0;
    }

    void crossTriggeringRead()
    {
        QFETCH(QString, attributes);
        QFETCH(quint64, clock);
        QFETCH(bool, enabled);
        QFETCH(int, topology);
        Fixture f;
        f.units.SetIpTopology(3);
        f.units.SetCrossTriggeringEnabled(true);
        f.units.SetClockGating(true);
        QDomDocument doc;
        f.units.ReadXml(Element(doc, QStringLiteral("<CaptureUnits><CrossTriggering %1/></CaptureUnits>").arg(attributes)));
        QCOMPARE(f.units.Clock(), clock);
        QCOMPARE(f.units.CrossTriggeringEnabled(), enabled);
        QCOMPARE(f.units.IpTopology(), topology);
        QVERIFY(!f.units.ClockGating());
    }

    void generatedNamesAndNumbers()
    {
        Fixture f;
        f.units.AddCaptureUnit(true);
        f.units.AddCaptureUnit(true);
        CfgDBCaptureUnit* third = f.units.AddCaptureUnit(true);
        f.units.RemoveCaptureUnit(f.units.CaptureUnitAt(0));
        QCOMPARE(f.units.CaptureUnitAt(0)->Number(), 2);  // no renumbering
        QCOMPARE(third->DisplayName(), QStringLiteral("Capture Unit 3"));
        QCOMPARE(f.units.IndexOfCaptureUnit(QStringLiteral("Capture Unit 3")), 1);
        QCOMPARE(f.units.CaptureUnitById(3), third);
        QVERIFY(!f.units.CaptureUnitById(1));
        third->DataGroupAt(0)->SetNumber(2);
        const QString xml = Write(f.units);
        QDomDocument doc;
        const QDomElement unitElement = Element(doc, xml, QStringLiteral("CaptureUnit")).nextSiblingElement();
        QCOMPARE(unitElement.attribute(QStringLiteral("Name")), QStringLiteral("Capture Unit 3"));

        // Read back, the generated names become the units' names, and the
        // numbers come from the list.
        Fixture back;
        back.units.ReadXml(Element(doc, xml, QStringLiteral("CaptureUnits")));
        QCOMPARE(back.units.CaptureUnitAt(1)->Name(), QStringLiteral("Capture Unit 3"));
        QCOMPARE(back.units.CaptureUnitAt(1)->Number(), 2);
        QCOMPARE(back.units.CaptureUnitAt(1)->DataGroupAt(0)->Name(), QStringLiteral("Data Group 2"));
        QCOMPARE(back.units.CaptureUnitAt(1)->DataGroupAt(0)->Number(), 1);
        // Reading again does not restart the numbering.
        back.units.ReadXml(Element(doc, xml, QStringLiteral("CaptureUnits")));
        QCOMPARE(back.units.Count(), 2);
        QCOMPARE(back.units.CaptureUnitAt(0)->Number(), 3);
        // Removing the last unit does.
        back.units.RemoveAllCaptureUnits();
        QCOMPARE(back.units.AddCaptureUnit(false)->Number(), 1);
    }

    void dataGroupsOfAUnit()
    {
        Fixture f;
        CfgDBCaptureUnit* unit = f.units.AddCaptureUnit(true);
        QCOMPARE(unit->NrOfDataGroups(), 1);
        unit->SetNrOfDataGroups(3);
        QCOMPARE(unit->DataGroupAt(2)->Number(), 3);
        QCOMPARE(unit->DataGroupAt(2)->ProbesDictionary(), &f.dict);
        QCOMPARE(unit->DataGroupById(2), unit->DataGroupAt(1));
        QCOMPARE(unit->IndexOfDataGroup(QStringLiteral("Data Group 3")), 2);
        QCOMPARE(unit->IndexOfDataGroup(QStringLiteral("Data Group 4")), -1);
        QVERIFY(!unit->DataGroupAt(3));
        unit->RemoveDataGroup(unit->DataGroupAt(0));
        QCOMPARE(unit->AddDataGroup()->Number(), 4);
        unit->SetNrOfDataGroups(-2);
        QCOMPARE(unit->NrOfDataGroups(), 0);
        QCOMPARE(unit->AddDataGroup()->Number(), 1);
    }

    void dataGroupsReadByTheirOwnPosition()
    {
        Fixture f;
        QDomDocument doc;
        f.units.ReadXml(Element(doc, QStringLiteral(
            R"(<CaptureUnits><CaptureUnit Name="u"><Data NrOfDataGroups="2" FifoDepth="2048"/>)"
            R"(<DataGroups><!-- note --><Other/><DataGroup Name="first"><Probe ProbeId="1" Data="1" Trigger="1"/></DataGroup>)"
            R"(<DataGroup Name="second"/><DataGroup Name="beyond"/></DataGroups></CaptureUnit></CaptureUnits>)")));
        const CfgDBCaptureUnit* unit = f.units.CaptureUnitAt(0);
        QCOMPARE(unit->NrOfDataGroups(), 2);
        QCOMPARE(unit->DataGroupAt(0)->Name(), QStringLiteral("first"));
        QCOMPARE(unit->DataGroupAt(1)->Name(), QStringLiteral("second"));
        QCOMPARE(unit->MaxDataWidth(), 16);
        QCOMPARE(unit->FifoDepth(), 2048);
        // Missing attributes read as 0.
        QCOMPARE(unit->NrOfTriggerUnits(), 1);  // no Triggering element: untouched
        f.units.ReadXml(Element(doc, QStringLiteral(R"(<CaptureUnits><CaptureUnit><Triggering/></CaptureUnit></CaptureUnits>)")));
        QCOMPARE(f.units.CaptureUnitAt(0)->NrOfTriggerUnits(), 0);
        QCOMPARE(f.units.CaptureUnitAt(0)->TriggerUnitType(), qint8(0));
    }

    // The file's count of groups is bounded by what a unit can hold: a
    // damaged count must not make the reader allocate without end.
    void dataGroupCountFromTheFile_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("groups");
        QTest::newRow("as written") << "3" << 3;
        QTest::newRow("the most a unit holds") << "16" << 16;
        QTest::newRow("one too many") << "17" << 16;
        QTest::newRow("damaged") << "2147483647" << 16;
        QTest::newRow("negative") << "-5" << 0;
        QTest::newRow("not a number") << "many" << 0;
    }
    void dataGroupCountFromTheFile()
    {
        QFETCH(QString, count);
        QFETCH(int, groups);
        Fixture f;
        QDomDocument doc;
        f.units.ReadXml(Element(doc, QStringLiteral(R"(<CaptureUnits><CaptureUnit Name="u"><Data NrOfDataGroups="%1"/>)"
                                                    R"(</CaptureUnit></CaptureUnits>)")
                                         .arg(count)));
        QCOMPARE(f.units.CaptureUnitAt(0)->NrOfDataGroups(), groups);
    }

    void groupWidths()
    {
        Fixture f;
        CfgDBCaptureUnit* unit = f.units.AddCaptureUnit(false);
        QCOMPARE(unit->MaxDataWidth(), -1);
        unit->UpdateMaxGroupWidths();
        QCOMPARE(unit->MaxDataWidth(), 0);
        QCOMPARE(unit->MaxDataGroupDataWidth(), 0);
        CfgDBDataGroup* g1 = unit->AddDataGroup();
        g1->AddSignal(new CfgDBCaptureUnitSignal(f.dict.ProbeById(2), true, false));  // 32 data
        CfgDBDataGroup* g2 = unit->AddDataGroup();
        g2->AddSignal(new CfgDBCaptureUnitSignal(f.dict.ProbeById(1), true, true));   // 16 both
        g2->AddSignal(new CfgDBCaptureUnitSignal(f.dict.ProbeById(0), false, true));  // 8 trigger
        unit->UpdateMaxGroupWidths();
        QCOMPARE(unit->MaxDataWidth(), 32);
        QCOMPARE(unit->DataMinusTriggerWidth(), 32 - 24);
        QCOMPARE(unit->MaxDataGroupTriggerWidth(), 24);
        // A flag changed in place: recounted at once, kept sums later.
        g1->SignalAt(0)->SetTrigger(true);
        QCOMPARE(unit->MaxDataGroupTriggerWidth(), 32);
        unit->UpdateMaxGroupWidths();
        QCOMPARE(unit->DataMinusTriggerWidth(), 8);
        g1->RecomputeWidths();
        unit->UpdateMaxGroupWidths();
        QCOMPARE(unit->DataMinusTriggerWidth(), 0);

        QList<qint32> ids{99};
        FillUnit(f.units.AddCaptureUnit(false), f.dict, 1);
        f.units.CollectProbeIds(ids);
        QCOMPARE(ids, QList<qint32>({2, 1, 0}));
    }

    void limitsByIpType()
    {
        Fixture f;
        f.link.RefClock().SetLineRate(Q_UINT64_C(12500000000));  // 64 bits per lane
        f.link.Upstream().SetMgtEnabled(3, false);                // 3 lanes
        CfgDBCaptureUnit* unit = f.units.AddCaptureUnit(false);
        CfgDBDataGroup* group = unit->AddDataGroup();
        group->AddSignal(new CfgDBCaptureUnitSignal(f.dict.ProbeById(3), true, false));  // 64 data
        group->AddSignal(new CfgDBCaptureUnitSignal(f.dict.ProbeById(1), true, true));   // 16 both
        unit->UpdateMaxGroupWidths();

        QCOMPARE(unit->IpType(), 0);
        QCOMPARE(unit->MaxDataProbes(), 2048);
        QCOMPARE(unit->MaxTriggerProbes(), 2048);
        unit->SetExtendedSamplingFrequency(true);
        QCOMPARE(unit->MaxDataProbes(), 1024);
        QCOMPARE(unit->MaxTriggerProbes(), 1024);
        qint32 min = 7, max = 7;
        unit->DataInputRange(min, max);
        QCOMPARE(min, 7);

        f.ipType = 1;
        QCOMPARE(unit->MaxDataProbes(), 3 * 64 * 128 - 16);
        QCOMPARE(unit->MaxTriggerProbes(), 2048);
        unit->DataInputRange(min, max);
        QCOMPARE(min, 3 * 64 - 16);
        QCOMPARE(max, 3 * 64 * 128 - 16);
        unit->TriggerInputRange(min, max);
        QCOMPARE(min, 1);
        QCOMPARE(max, 2048);
        // Units added under the extended width IP get a pipeline stage.
        QCOMPARE(f.units.AddCaptureUnit(false)->NrOfPipes(), 1);

        f.ipType = 5;
        QCOMPARE(unit->MaxDataProbes(), -1);
        QCOMPARE(unit->MaxTriggerProbes(), -1);
        unit->PerformanceMap().SetMaxProbes(CfgDBPerformanceMode(), 77);
        unit->ComputePerformance(4, Q_UINT64_C(12500000000), 128, 100000000);
        QCOMPARE(PerformanceMaxProbes(unit->PerformanceMap(), CfgDBPerformanceMode()), qint64(77));

        // A unit outside any list is never answered.
        CfgDBCaptureUnit alone;
        QCOMPARE(alone.IpType(), -1);
        QCOMPARE(alone.MaxDataProbes(), -1);
        QCOMPARE(alone.Index(), 0);
        alone.FixNrOfPipes();
        QCOMPARE(alone.NrOfPipes(), 0);
    }

    void copyCarriesEverythingStored()
    {
        Fixture source;
        source.units.SetCrossTriggeringEnabled(true);
        source.units.SetIpTopology(0);
        source.units.SetClock(Q_UINT64_C(200000000));
        source.units.SetClockGating(true);
        FillUnit(source.units.AddCaptureUnit(false), source.dict, 0);
        FillUnit(source.units.AddCaptureUnit(false), source.dict, 1);
        source.units.CaptureUnitAt(0)->ComputePerformance(4, Q_UINT64_C(12500000000), 128, 100000000);

        Fixture target;
        target.ipType = 1;
        CrossTriggerClockSetting clockSetting;
        clockSetting.CrossTrigTimeRefSource = 2;
        target.units.SetCrossTriggerClock(clockSetting);
        target.units.AddCaptureUnit(true);
        target.units = source.units;
        QVERIFY(target.units == source.units);
        QCOMPARE(target.units.Count(), 2);
        QCOMPARE(target.units.NextUnitNumber(), 3);
        QCOMPARE(target.units.ProbesDictionary(), &source.dict);
        QCOMPARE(target.units.CrossTriggerClock(), clockSetting);
        QCOMPARE(target.units.IpTopology(), 0);
        QCOMPARE(target.units.Clock(), Q_UINT64_C(200000000));
        QVERIFY(target.units.CrossTriggeringEnabled() && target.units.ClockGating());

        CfgDBCaptureUnit* unit = target.units.CaptureUnitAt(1);
        QCOMPARE(unit->SamplingFrequency(), Q_UINT64_C(250000001));
        // Copied units belong to the target list: its link settings, its IP
        // type, their position in it.
        QCOMPARE(unit->LinkSettings(), &target.link);
        QCOMPARE(unit->IpType(), 1);
        QCOMPARE(unit->Index(), 1);
        QVERIFY(unit->DataGroupAt(0) != source.units.CaptureUnitAt(1)->DataGroupAt(0));
        QCOMPARE(unit->DataGroupAt(0)->SignalAt(0)->Probe(),
                 source.units.CaptureUnitAt(1)->DataGroupAt(0)->SignalAt(0)->Probe());
        // The performance map is not copied.
        QVERIFY(target.units.CaptureUnitAt(0)->PerformanceMap() == CfgDBPerformanceMap());

        // A unit copied on its own keeps the source's link settings.
        CfgDBCaptureUnit alone;
        alone = *source.units.CaptureUnitAt(0);
        QCOMPARE(alone.LinkSettings(), &source.link);
        QVERIFY(alone == *source.units.CaptureUnitAt(0));
    }

    void equalityAndConfiguration()
    {
        Fixture one;
        Fixture two;
        FillUnit(one.units.AddCaptureUnit(false), one.dict, 0);
        FillUnit(two.units.AddCaptureUnit(false), two.dict, 0);
        QVERIFY(one.units == two.units);
        QVERIFY(one.units.SameConfiguration(two.units));

        // Same widths, other signals: another project, the same IP.
        CfgDBDataGroup* group = two.units.CaptureUnitAt(0)->DataGroupAt(0);
        group->SignalAt(0)->SetProbe(two.dict.AddProbe(QStringLiteral("other"), 8));
        QVERIFY(one.units != two.units);
        QVERIFY(one.units.SameConfiguration(two.units));
        two.units = one.units;

        two.units.CaptureUnitAt(0)->SetSamplingFrequency(1);
        QVERIFY(one.units != two.units);
        QVERIFY(one.units.SameConfiguration(two.units));
        two.units = one.units;

        two.units.SetClockGating(true);
        QVERIFY(one.units != two.units);
        QVERIFY(one.units.SameConfiguration(two.units));
        two.units = one.units;

        two.units.CaptureUnitAt(0)->SetFifoDepth(1);
        QVERIFY(!one.units.SameConfiguration(two.units));
        two.units = one.units;
        two.units.AddCaptureUnit(false);
        QVERIFY(one.units != two.units);
        QVERIFY(!one.units.SameConfiguration(two.units));
    }

    void clearKeepsLinksAndClockSetting()
    {
        Fixture f;
        FillUnit(f.units.AddCaptureUnit(false), f.dict, 0);
        f.units.SetIpTopology(1);
        f.units.SetClock(5);
        f.units.SetCrossTriggeringEnabled(true);
        CrossTriggerClockSetting setting;
        setting.WithCrossTrigTimeRef = true;
        f.units.SetCrossTriggerClock(setting);
        f.units.Clear();
        QCOMPARE(f.units.Count(), 0);
        QCOMPARE(f.units.IpTopology(), -1);
        QCOMPARE(f.units.Clock(), Q_UINT64_C(0));
        QVERIFY(!f.units.CrossTriggeringEnabled());
        QCOMPARE(f.units.CrossTriggerClock(), setting);
        QCOMPARE(f.units.ProbesDictionary(), &f.dict);
        QCOMPARE(f.units.AddCaptureUnit(false)->Number(), 1);

        CfgDBCaptureUnit* unit = f.units.CaptureUnitAt(0);
        FillUnit(unit, f.dict, 1);
        unit->Clear();
        CfgDBCaptureUnit fresh;
        fresh.SetLinkSettings(&f.link);
        fresh.SetProbesDictionary(&f.dict);
        QVERIFY(*unit == fresh);
        QCOMPARE(unit->FifoDepth(), 1024);
        QCOMPARE(unit->TriggerUnitType(), qint8(1));
        QCOMPARE(unit->LinkSettings(), &f.link);
    }

    void rebindAcrossLists()
    {
        Fixture mine;
        Fixture other;
        FillUnit(mine.units.AddCaptureUnit(false), mine.dict, 0);
        FillUnit(mine.units.AddCaptureUnit(false), mine.dict, 0);
        FillUnit(other.units.AddCaptureUnit(false), other.dict, 1);
        // The other list has fewer units, and its unit has more groups.
        QCOMPARE(mine.units.RebindGroupSignals(other.units), 1);
        const CfgDBDataGroup* rebound = mine.units.CaptureUnitAt(0)->DataGroupAt(1);
        QCOMPARE(rebound->NrOfSignals(), 2);
        QCOMPARE(rebound->SignalAt(1)->Probe(), mine.dict.ProbeById(1));
        QVERIFY(!rebound->SignalAt(1)->Data());

        mine.units.SetProbesDictionary(&other.dict);
        QCOMPARE(mine.units.CaptureUnitAt(1)->DataGroupAt(0)->SignalAt(0)->Probe(), other.dict.ProbeById(0));
    }
};

ZAR_TEST(CaptureUnitsTest)

class CaptureUnitPerformanceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void standardIp_data()
    {
        QTest::addColumn<quint32>("lanes");
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<quint32>("width");
        QTest::addColumn<quint64>("sampling");
        QTest::addColumn<bool>("extendedFlag");  // the unit's own option
        // Columns 0 to 3: (clock, probes) each.
        QTest::addColumn<QList<qint64>>("expected");

        // 12.5 Gb/s, 4 lanes: c = 32, U = 390,625,000, T = 8.
        QTest::newRow("12.5G x4, 128 bits, 100 MHz")
            << 4u << Q_UINT64_C(12500000000) << 128u << Q_UINT64_C(100000000) << false
            << QList<qint64>{378787878, 384, 378787878, 448, 378787878, 496, 378787878, 496};
        // F = 4 < T: link bandwidth optimisation alone is not possible.
        QTest::newRow("12.5G x4, 64 bits")
            << 4u << Q_UINT64_C(12500000000) << 64u << Q_UINT64_C(100000000) << false
            << QList<qint64>{378787878, 384, 735294117, 448, 0, 496, 735294117, 496};
        // A sampling frequency at which the packet overhead costs a word.
        QTest::newRow("12.5G x4, overhead costs a word")
            << 4u << Q_UINT64_C(12500000000) << 128u << Q_UINT64_C(129533678) << false
            << QList<qint64>{378787878, 256, 378787878, 320, 378787878, 368, 378787878, 368};
        // 5 Gb/s, 1 lane: c = 16, U = 312,500,000, T = 1.
        QTest::newRow("5G x1, 8 bits")
            << 1u << Q_UINT64_C(5000000000) << 8u << Q_UINT64_C(100000000) << false
            << QList<qint64>{312500000, 48, 625000000, 48, 312500000, 48, 625000000, 48};
        // The lane word width changes only above 6.6 and 16.375 Gb/s.
        QTest::newRow("6.6G: 16-bit lane words")
            << 1u << Q_UINT64_C(6600000000) << 16u << Q_UINT64_C(0) << false
            << QList<qint64>{412500000, -1, 412500000, -1, 412500000, -1, 412500000, -1};
        QTest::newRow("just above 6.6G: 32-bit lane words")
            << 1u << Q_UINT64_C(6600000001) << 16u << Q_UINT64_C(0) << false
            << QList<qint64>{200000000, -1, 388235294, -1, 0, -1, 388235294, -1};
        QTest::newRow("16.375G: 32-bit lane words")
            << 1u << Q_UINT64_C(16375000000) << 32u << Q_UINT64_C(0) << false
            << QList<qint64>{496212121, -1, 496212121, -1, 496212121, -1, 496212121, -1};
        // Slow sampling: the probe limit of the IP caps the width.
        QTest::newRow("capped by the probe limit")
            << 4u << Q_UINT64_C(12500000000) << 128u << Q_UINT64_C(1000000) << false
            << QList<qint64>{378787878, 2048, 378787878, 2048, 378787878, 2048, 378787878, 2048};
        QTest::newRow("capped, extended sampling frequency set")
            << 4u << Q_UINT64_C(12500000000) << 128u << Q_UINT64_C(1000000) << true
            << QList<qint64>{378787878, 1024, 378787878, 1024, 378787878, 1024, 378787878, 1024};
        QTest::newRow("no data width") << 4u << Q_UINT64_C(12500000000) << 0u << Q_UINT64_C(100000000) << false
                                       << QList<qint64>{-1, 384, -1, 448, -1, 496, -1, 496};
        QTest::newRow("no sampling frequency") << 1u << Q_UINT64_C(5000000000) << 8u << Q_UINT64_C(0) << false
                                               << QList<qint64>{312500000, -1, 625000000, -1, 312500000, -1, 625000000, -1};
        // Only the low 32 bits of the frequency count: 2^32 reads as none.
        QTest::newRow("frequency of 2^32") << 1u << Q_UINT64_C(5000000000) << 8u << Q_UINT64_C(0x100000000) << false
                                           << QList<qint64>{312500000, -1, 625000000, -1, 312500000, -1, 625000000, -1};
        QTest::newRow("no lanes") << 0u << Q_UINT64_C(5000000000) << 8u << Q_UINT64_C(100000000) << false
                                  << QList<qint64>{-1, -1, -1, -1, -1, -1, -1, -1};
    }

    void standardIp()
    {
        QFETCH(quint32, lanes);
        QFETCH(quint64, lineRate);
        QFETCH(quint32, width);
        QFETCH(quint64, sampling);
        QFETCH(bool, extendedFlag);
        QFETCH(QList<qint64>, expected);
        Fixture f;
        CfgDBCaptureUnit* unit = f.units.AddCaptureUnit(false);
        unit->SetExtendedSamplingFrequency(extendedFlag);
        unit->ComputePerformance(lanes, lineRate, width, sampling);
        QList<qint64> actual;
        for (int column = 0; column < 4; ++column) {
            const CfgDBPerformanceMode mode = CfgDBPerformanceMode::OfColumn(column);
            actual << PerformanceMaxUserClock(unit->PerformanceMap(), mode)
                   << PerformanceMaxProbes(unit->PerformanceMap(), mode);
        }
        QCOMPARE(actual, expected);
    }

    void extendedWidthIp_data()
    {
        QTest::addColumn<quint32>("lanes");
        QTest::addColumn<quint32>("width");
        QTest::addColumn<quint64>("sampling");
        QTest::addColumn<qint64>("clock");
        QTest::addColumn<qint64>("probes");
        // 12.5 Gb/s: 64 bits per lane; 1000 bits over 4 lanes: q = 3.
        QTest::newRow("fits") << 4u << 1000u << Q_UINT64_C(30000000) << qint64(32552083) << qint64(1000);
        QTest::newRow("too fast") << 4u << 1000u << Q_UINT64_C(40000000) << qint64(32552083) << qint64(0);
        QTest::newRow("no width") << 4u << 0u << Q_UINT64_C(0) << qint64(11) << qint64(0);
        QTest::newRow("no lanes") << 0u << 1000u << Q_UINT64_C(1) << qint64(0) << qint64(0);
    }

    void extendedWidthIp()
    {
        QFETCH(quint32, lanes);
        QFETCH(quint32, width);
        QFETCH(quint64, sampling);
        QFETCH(qint64, clock);
        QFETCH(qint64, probes);
        Fixture f;
        f.ipType = 1;
        CfgDBCaptureUnit* unit = f.units.AddCaptureUnit(false);
        unit->PerformanceMap().SetAllMaxUserClockUnknown();
        unit->ComputePerformance(lanes, Q_UINT64_C(12500000000), width, sampling);
        const CfgDBPerformanceMap& map = unit->PerformanceMap();
        QCOMPARE(PerformanceMaxUserClock(map, CfgDBPerformanceMode()), clock);
        QCOMPARE(PerformanceMaxProbes(map, CfgDBPerformanceMode()), probes);
        for (int column = 1; column < 4; ++column)
            QCOMPARE(map.Entries().value(CfgDBPerformanceMode::OfColumn(column)), CfgDBPerformanceLimits(0, 0));
    }

    void fromTheLinkSettings()
    {
        Fixture f;
        f.link.RefClock().SetLineRate(Q_UINT64_C(12500000000));
        CfgDBCaptureUnit* unit = f.units.AddCaptureUnit(false);
        unit->SetSamplingFrequency(100000000);
        CfgDBDataGroup* group = unit->AddDataGroup();
        group->AddSignal(new CfgDBCaptureUnitSignal(f.dict.ProbeById(3), true, true));
        group->AddSignal(new CfgDBCaptureUnitSignal(f.dict.ProbeById(3), true, true));
        unit->ComputePerformance();
        QCOMPARE(PerformanceMaxUserClock(unit->PerformanceMap(), CfgDBPerformanceMode()), qint64(378787878));
        QCOMPARE(PerformanceMaxProbes(unit->PerformanceMap(), CfgDBPerformanceMode()), qint64(384));
        CfgDBPerformanceMode nearest;
        QVERIFY(PerformanceNearestMode(unit->PerformanceMap(), CfgDBPerformanceMode{true, true}, &nearest));
    }
};

ZAR_TEST(CaptureUnitPerformanceTest)
#include "tst_captureunits.moc"
