#include "CfgXmlTest.h"
#include "ZarTest.h"

#include "config/CfgDBDataGroup.h"
#include "config/CfgDBProbesDictionary.h"

using namespace CfgXmlTest;

namespace {

// A dictionary with probes 0 "a" (8 bits), 1 "b" (4 bits), 2 "c" (1 bit).
void Fill(CfgDBProbesDictionary& dict)
{
    dict.AddProbe(QStringLiteral("a"), 8);
    dict.AddProbe(QStringLiteral("b"), 4);
    dict.AddProbe(QStringLiteral("c"), 1);
}

CfgDBCaptureUnitSignal* Sig(CfgDBProbesDictionary& dict, qint32 id, bool data, bool trigger)
{
    return new CfgDBCaptureUnitSignal(dict.ProbeById(id), data, trigger);
}

// "id:D T" per signal, for comparisons of whole lists.
QString Describe(const CfgDBDataGroup& group)
{
    QStringList parts;
    for (const CfgDBCaptureUnitSignal* s : group.Signals())
        parts.append(QStringLiteral("%1:%2%3").arg(s->ProbeId()).arg(s->Data() ? "D" : "-").arg(s->Trigger() ? "T" : "-"));
    return parts.join(QLatin1Char(' '));
}

}  // namespace

class DataGroupTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void widthsFollowTheSignals()
    {
        CfgDBProbesDictionary dict;
        Fill(dict);
        CfgDBDataGroup group;
        group.SetProbesDictionary(&dict);
        group.AddSignal(Sig(dict, 0, true, false));
        group.AddSignal(Sig(dict, 0, true, true));
        group.AddSignal(Sig(dict, 2, false, true));
        QCOMPARE(group.DataWidth(), 16);
        QCOMPARE(group.TriggerWidth(), 9);
        QCOMPARE(group.BitOffsetOfProbe(2), 16);
        QCOMPARE(group.BitOffsetOfProbe(0), 0);
        QCOMPARE(group.BitOffsetOfProbe(1), -1);
        QCOMPARE(group.TriggerSignals().size(), 2);
        QVERIFY(group.SignalAt(0)->IsDataOnly());
        QVERIFY(!group.SignalAt(1)->IsDataOnly());

        group.InsertSignal(0, Sig(dict, 1, true, true));
        QCOMPARE(group.BitOffsetOfProbe(2), 20);
        QCOMPARE(group.DataWidth(), 20);
        QCOMPARE(group.TriggerWidth(), 13);

        CfgDBCaptureUnitSignal* taken = group.TakeSignalAt(1);
        QVERIFY(taken);
        QCOMPARE(taken->ProbeId(), 0);
        delete taken;
        QCOMPARE(group.DataWidth(), 12);
        QCOMPARE(group.TriggerWidth(), 13);
        QVERIFY(!group.TakeSignalAt(3));
        QVERIFY(!group.SignalAt(3));
        group.RemoveSignalAt(-1);
        QCOMPARE(group.NrOfSignals(), 3);

        // A flag changed in place counts only after RecomputeWidths.
        group.SignalAt(2)->SetData(true);
        QCOMPARE(group.DataWidth(), 12);
        QCOMPARE(group.CountDataWidth(), 13);
        group.RecomputeWidths();
        QCOMPARE(group.DataWidth(), 13);
    }

    // Widths past 32 bits are summed in 64 and told held at the largest
    // 32-bit number; taking the signals out again brings the sums back.
    void sumsBeyond32Bits()
    {
        CfgDBProbesDictionary dict;
        dict.AddProbe(QStringLiteral("widest"), CfgDBProbe::MaxWidth);
        CfgDBDataGroup group;
        for (int i = 0; i < 40000; ++i)  // 40,000 x 65,536 = 2,621,440,000 bits
            group.AddSignal(Sig(dict, 0, true, i % 2 == 0));
        QCOMPARE(group.DataWidth(), 2147483647);
        QCOMPARE(group.CountDataWidth(), 2147483647);
        QCOMPARE(group.TriggerWidth(), 1310720000);
        QCOMPARE(group.BitOffsetOfProbe(1), -1);
        while (group.Signals().size() > 2)
            group.RemoveSignalAt(0);
        QCOMPARE(group.DataWidth(), 131072);
        QCOMPARE(group.TriggerWidth(), 65536);
    }

    void collectProbeIds()
    {
        CfgDBProbesDictionary dict;
        Fill(dict);
        CfgDBDataGroup group;
        group.AddSignal(Sig(dict, 2, true, true));
        group.AddSignal(Sig(dict, 0, true, true));
        group.AddSignal(Sig(dict, 1, false, false));
        QList<qint32> ids{0, 7};
        group.CollectProbeIds(ids);
        QCOMPARE(ids, QList<qint32>({0, 7, 2, 1}));
    }

    void writeNamesUnnamedGroups()
    {
        CfgDBProbesDictionary dict;
        Fill(dict);
        CfgDBDataGroup group;
        group.SetNumber(2);
        group.AddSignal(Sig(dict, 1, true, false));
        QDomDocument doc;
        const QDomElement e = Element(doc, Write(group), QStringLiteral("DataGroup"));
        QCOMPARE(e.attribute(QStringLiteral("Name")), QStringLiteral("Data Group 2"));
        const QDomElement probe = e.firstChildElement();
        QCOMPARE(probe.tagName(), QStringLiteral("Probe"));
        QCOMPARE(probe.attribute(QStringLiteral("ProbeId")), QStringLiteral("1"));
        QCOMPARE(probe.attribute(QStringLiteral("Data")), QStringLiteral("1"));
        QCOMPARE(probe.attribute(QStringLiteral("Trigger")), QStringLiteral("0"));

        // The generated name comes back as the group's own name.
        CfgDBDataGroup back;
        back.SetProbesDictionary(&dict);
        back.SetNumber(5);
        back.ReadXml(e);
        QCOMPARE(back.Name(), QStringLiteral("Data Group 2"));
        QCOMPARE(back.DisplayName(), QStringLiteral("Data Group 2"));
    }

    void read_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("signalList");
        QTest::addColumn<qint32>("dataWidth");
        QTest::addColumn<qint32>("triggerWidth");

        QTest::newRow("flags") << R"(<DataGroup Name="g"><Probe ProbeId="0" Data="1" Trigger="0"/>)"
                                  R"(<Probe ProbeId="1" Data="0" Trigger="1"/><Probe ProbeId="2" Data="1" Trigger="1"/></DataGroup>)"
                               << "g" << "0:D- 1:-T 2:DT" << 9 << 5;
        QTest::newRow("no flags read as neither")
            << R"(<DataGroup Name="g"><Probe ProbeId="0"/></DataGroup>)" << "g" << "0:--" << 0 << 0;
        QTest::newRow("unknown id skipped")
            << R"(<DataGroup Name="g"><Probe ProbeId="9" Data="1" Trigger="1"/><Probe ProbeId="2" Data="1" Trigger="1"/></DataGroup>)"
            << "g" << "2:DT" << 1 << 1;
        QTest::newRow("tags holding the word")
            << R"(<DataGroup><MyProbe ProbeId="1" Data="2" Trigger="1"/><Net ProbeId="0" Data="1"/></DataGroup>)"
            << "" << "1:DT" << 4 << 4;
    }

    void read()
    {
        QFETCH(QString, xml);
        QFETCH(QString, name);
        QFETCH(QString, signalList);
        QFETCH(qint32, dataWidth);
        QFETCH(qint32, triggerWidth);
        CfgDBProbesDictionary dict;
        Fill(dict);
        CfgDBDataGroup group;
        group.SetProbesDictionary(&dict);
        QDomDocument doc;
        group.ReadXml(Element(doc, xml));
        QCOMPARE(group.Name(), name);
        QCOMPARE(Describe(group), signalList);
        QCOMPARE(group.DataWidth(), dataWidth);
        QCOMPARE(group.TriggerWidth(), triggerWidth);
        for (const CfgDBCaptureUnitSignal* s : group.Signals())
            QCOMPARE(s->Probe(), dict.ProbeById(s->ProbeId()));
    }

    void readAddsToSignalsPresent()
    {
        CfgDBProbesDictionary dict;
        Fill(dict);
        CfgDBDataGroup group;
        group.SetProbesDictionary(&dict);
        group.AddSignal(Sig(dict, 0, true, true));
        QDomDocument doc;
        group.ReadXml(Element(doc, R"(<DataGroup><Probe ProbeId="1" Data="1" Trigger="0"/></DataGroup>)"));
        QCOMPARE(Describe(group), QStringLiteral("0:DT 1:D-"));
        // The sums stay true to the whole list.
        QCOMPARE(group.DataWidth(), 12);
        QCOMPARE(group.TriggerWidth(), 8);
    }

    void writeAndReadBack()
    {
        CfgDBProbesDictionary dict;
        Fill(dict);
        CfgDBDataGroup group;
        group.SetProbesDictionary(&dict);
        group.SetNumber(1);
        group.SetName(QStringLiteral("bus & <ctl>"));
        group.AddSignal(Sig(dict, 2, true, true));
        group.AddSignal(Sig(dict, 0, true, false));
        group.AddSignal(Sig(dict, 1, false, true));
        group.AddSignal(Sig(dict, 1, false, false));

        CfgDBDataGroup back;
        back.SetProbesDictionary(&dict);
        back.SetNumber(1);
        QDomDocument doc;
        back.ReadXml(Element(doc, Write(group), QStringLiteral("DataGroup")));
        QVERIFY(back == group);
    }

    void copyKeepsKeptSums()
    {
        CfgDBProbesDictionary dict;
        Fill(dict);
        CfgDBDataGroup group;
        group.SetProbesDictionary(&dict);
        group.SetNumber(3);
        group.SetName(QStringLiteral("g"));
        group.AddSignal(Sig(dict, 0, true, true));
        group.SignalAt(0)->SetTrigger(false);  // sums now stale

        CfgDBDataGroup copy;
        copy.AddSignal(Sig(dict, 1, true, true));
        copy = group;
        QCOMPARE(copy.Number(), 3);
        QCOMPARE(copy.ProbesDictionary(), &dict);
        QCOMPARE(copy.TriggerWidth(), 8);
        QVERIFY(copy.SignalAt(0) != group.SignalAt(0));
        QCOMPARE(copy.SignalAt(0)->Probe(), group.SignalAt(0)->Probe());
        QVERIFY(copy == group);
        QVERIFY(copy.SameWidths(group));

        copy.RecomputeWidths();
        QVERIFY(copy != group);
        QVERIFY(!copy.SameWidths(group));
        copy = group;
        copy.SignalAt(0)->SetData(false);
        QVERIFY(copy != group);
        QVERIFY(copy.SameWidths(group));

        copy.Clear();
        QCOMPARE(copy.Number(), -1);
        QCOMPARE(copy.NrOfSignals(), 0);
        QCOMPARE(copy.ProbesDictionary(), &dict);
    }

    void signalEqualityUsesProbeContents()
    {
        CfgDBProbesDictionary one;
        CfgDBProbesDictionary two;
        Fill(one);
        Fill(two);
        QVERIFY(CfgDBCaptureUnitSignal(one.ProbeById(0)) == CfgDBCaptureUnitSignal(two.ProbeById(0)));
        QVERIFY(CfgDBCaptureUnitSignal(one.ProbeById(0)) != CfgDBCaptureUnitSignal(two.ProbeById(0), true, false));
        QVERIFY(CfgDBCaptureUnitSignal(one.ProbeById(0)) != CfgDBCaptureUnitSignal(two.ProbeById(1)));
        QVERIFY(CfgDBCaptureUnitSignal(one.ProbeById(0)) != CfgDBCaptureUnitSignal(nullptr));

        CfgDBDataGroup group;
        group.AddSignal(new CfgDBCaptureUnitSignal(one.ProbeById(1)));
        QVERIFY(group.ContainsProbe(two.ProbeById(1)));
        two.RenameProbe(1, QStringLiteral("other"));
        QVERIFY(!group.ContainsProbe(two.ProbeById(1)));
    }

    void movingToAnotherDictionary()
    {
        CfgDBProbesDictionary old;
        Fill(old);
        CfgDBDataGroup group;
        group.SetProbesDictionary(&old);
        group.AddSignal(Sig(old, 0, true, true));
        group.AddSignal(Sig(old, 2, true, false));

        CfgDBProbesDictionary fresh;
        fresh.AddProbe(QStringLiteral("a"), 8);
        group.SetProbesDictionary(&fresh);
        QCOMPARE(group.SignalAt(0)->Probe(), fresh.ProbeById(0));
        QCOMPARE(group.SignalAt(1)->Probe(), old.ProbeById(2));  // not found: kept

        // Rebinding takes the other group's signals, bound to this group's
        // dictionary; ids it lacks are dropped.
        CfgDBDataGroup source;
        source.AddSignal(Sig(old, 2, true, true));
        source.AddSignal(Sig(old, 0, false, true));
        group.RebindSignals(source);
        QCOMPARE(Describe(group), QStringLiteral("0:-T"));
        QCOMPARE(group.SignalAt(0)->Probe(), fresh.ProbeById(0));
        QCOMPARE(group.DataWidth(), 0);
        QCOMPARE(group.TriggerWidth(), 8);
        group.RebindSignals(group);
        QCOMPARE(group.NrOfSignals(), 1);
    }
};

ZAR_TEST(DataGroupTest)
#include "tst_datagroup.moc"
