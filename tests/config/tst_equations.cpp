#include "CfgXmlTest.h"
#include "ZarTest.h"

#include "config/CfgDBDataGroup.h"
#include "config/CfgDBEquation.h"
#include "config/CfgDBProbesDictionary.h"

using namespace CfgXmlTest;

namespace {

// A condition on probe of dict with the given values.
CfgDBEquationSignal* Condition(CfgDBProbesDictionary& dict, CfgDBProbe* probe, int operation, const QString& v1,
                               const QString& radix1, const QString& v2 = QString(),
                               const QString& radix2 = QStringLiteral("hex"))
{
    auto* signal = new CfgDBEquationSignal(&dict);
    signal->SetProbe(probe);
    signal->SetOperation(operation);
    signal->SetValue1(v1);
    signal->SetValue1Radix(radix1);
    signal->SetValue2(v2);
    signal->SetValue2Radix(radix2);
    return signal;
}

QString WriteEquation(const CfgDBEquation& equation)
{
    return CfgXmlTest::Write(equation, QStringLiteral("TriggerSettings"));
}

void ReadEquation(CfgDBEquation& equation, const QString& xml)
{
    QDomDocument doc;
    equation.ReadXml(Element(doc, xml, equation.Name()));
}

}  // namespace

class EquationsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void operatorTexts()
    {
        const QStringList ops = CfgDBEquationSignal::Operations();
        QCOMPARE(ops, QStringList({"==", "!=", " >", " <", ">=", "<=", "[...]", "![...]"}));
    }

    void probeSetsDontCareValues_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("radix");
        QTest::newRow("1 bit") << 1 << "X" << "bin";
        QTest::newRow("5 bits") << 5 << "XX" << "hex";
        QTest::newRow("8 bits") << 8 << "XX" << "hex";
        QTest::newRow("9 bits") << 9 << "XXX" << "hex";
    }
    void probeSetsDontCareValues()
    {
        QFETCH(int, width);
        QFETCH(QString, value);
        QFETCH(QString, radix);
        CfgDBProbesDictionary dict;
        CfgDBEquationSignal signal(&dict);
        QCOMPARE(signal.Value1Radix(), QStringLiteral("hex"));
        QVERIFY(signal.Enable());
        signal.SetValue1(QStringLiteral("12"));
        signal.SetProbe(dict.AddProbe(QStringLiteral("p"), width));
        QCOMPARE(signal.Value1(), value);
        QCOMPARE(signal.Value2(), value);
        QCOMPARE(signal.Value1Radix(), radix);
        QCOMPARE(signal.Value2Radix(), radix);
    }

    void binaryValues_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("radix");
        QTest::addColumn<QString>("binary");
        QTest::newRow("hex range low") << 5 << "10" << "hex" << "10000";
        QTest::newRow("hex range high") << 5 << "1F" << "hex" << "11111";
        QTest::newRow("hex symbols") << 8 << "XR" << "hex" << "XXXXRRRR";
        QTest::newRow("dec") << 6 << "5" << "dec" << "000101";
        QTest::newRow("bin as it stands") << 4 << "1X0R" << "bin" << "1X0R";
        QTest::newRow("hex bad digit") << 8 << "G1" << "hex" << "";
        QTest::newRow("dec bad digit") << 8 << "1A" << "dec" << "";
        QTest::newRow("unknown radix") << 8 << "11" << "oct" << "";
        QTest::newRow("dec above 64 bits") << 65 << "1" << "dec" << "";
    }
    void binaryValues()
    {
        QFETCH(int, width);
        QFETCH(QString, value);
        QFETCH(QString, radix);
        QFETCH(QString, binary);
        CfgDBProbesDictionary dict;
        std::unique_ptr<CfgDBEquationSignal> signal(
            Condition(dict, dict.AddProbe(QStringLiteral("p"), width), CfgDBEquationSignal::InRange, value, radix,
                      value, radix));
        QCOMPARE(signal->Value1Binary(), binary);
        QCOMPARE(signal->Value2Binary(), binary);
    }

    void noProbeGivesNoBinary()
    {
        CfgDBEquationSignal signal;
        signal.SetValue1(QStringLiteral("1"));
        signal.SetValue1Radix(QStringLiteral("bin"));
        QCOMPARE(signal.Value1Binary(), QString());
    }

    void equationRoundTrip()
    {
        CfgDBProbesDictionary dict;
        CfgDBProbe* bus = dict.AddProbe(QStringLiteral("bus"), 5);
        CfgDBProbe* bit = dict.AddProbe(QStringLiteral("bit"), 1);
        CfgDBEquation eq(QStringLiteral("TriggerEquation"));
        eq.SetProbesDictionary(&dict);
        eq.AndTerm().AddSignal(Condition(dict, bus, 6, QStringLiteral("10"), QStringLiteral("hex"),
                                         QStringLiteral("1F"), QStringLiteral("hex")));
        CfgDBEquationSignal* off =
            Condition(dict, bit, 1, QStringLiteral("1"), QStringLiteral("bin"), QString(), QStringLiteral("bin"));
        off->SetEnable(false);
        eq.OrTerm().AddSignal(off);
        eq.OrTerm().SetOtherCaptureUnitsEnable(true);
        eq.OrTerm().SetShowLongNames(false);
        eq.OrTerm().SetCaptureUnitEnable(5);
        eq.OrTerm().SetCaptureUnitInvert(4);
        eq.SetEnableOrInput(true);
        eq.SetInvertCombined(true);
        eq.SetMaskWithQualification(true);
        eq.SetCombineWithAnd(false);

        const QString xml = WriteEquation(eq);
        QDomDocument doc;
        const QDomElement root = Element(doc, xml, QStringLiteral("TriggerEquation"));
        QStringList tags;
        for (QDomElement c = root.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            tags.append(c.tagName());
        QCOMPARE(tags, QStringList({"AndEquation", "OrEquation", "OutputEquation"}));
        const QDomElement sig = root.firstChildElement(QStringLiteral("AndEquation"))
                                    .firstChildElement(QStringLiteral("Signals"))
                                    .firstChildElement(QStringLiteral("Signal"));
        QCOMPARE(sig.attribute(QStringLiteral("ProbeId")), QString::number(bus->Id()));
        QCOMPARE(sig.attribute(QStringLiteral("Operation")), QStringLiteral("6"));
        QCOMPARE(sig.attribute(QStringLiteral("Value2")), QStringLiteral("1F"));

        CfgDBEquation back(QStringLiteral("TriggerEquation"));
        back.SetProbesDictionary(&dict);
        back.Clear();
        ReadEquation(back, xml);
        QVERIFY(back == eq);
        QCOMPARE(back.AndTerm().SignalAt(0)->Probe(), bus);
        QCOMPARE(back.OrTerm().EnabledSignalCount(), 0);
    }

    void readingDropsUnknownProbesAndForcesBinaryForOneBit()
    {
        CfgDBProbesDictionary dict;
        CfgDBProbe* bit = dict.AddProbe(QStringLiteral("bit"), 1);
        CfgDBEquation eq(QStringLiteral("QualificationEquation"));
        eq.SetProbesDictionary(&dict);
        ReadEquation(eq, QStringLiteral(
                             R"(<QualificationEquation><AndEquation><Signals>)"
                             R"(<Signal Enable="1" ProbeId="%1" Operation="0" Value1="1" Value1Radix="hex" Value2="" Value2Radix="dec"/>)"
                             R"(<Signal Enable="1" ProbeId="42" Operation="0" Value1="1" Value1Radix="hex"/>)"
                             R"(<Signal ProbeId="%1"/>)"
                             R"(</Signals></AndEquation></QualificationEquation>)")
                             .arg(bit->Id()));
        QCOMPARE(eq.AndTerm().SignalCount(), 2);
        const CfgDBEquationSignal* first = eq.AndTerm().SignalAt(0);
        QCOMPARE(first->Value1Radix(), QStringLiteral("bin"));
        QCOMPARE(first->Value2Radix(), QStringLiteral("bin"));
        // Missing attributes: disabled, empty texts.
        const CfgDBEquationSignal* bare = eq.AndTerm().SignalAt(1);
        QVERIFY(!bare->Enable());
        QCOMPARE(bare->Value1(), QString());
    }

    void outputEquationWithoutAttributesIsAllFalse()
    {
        CfgDBEquation fresh(QStringLiteral("TriggerEquation"));
        QVERIFY(fresh.EnableAndInput());
        QVERIFY(fresh.CombineWithAnd());
        CfgDBEquation eq(QStringLiteral("TriggerEquation"));
        ReadEquation(eq, QStringLiteral("<TriggerEquation><OutputEquation/></TriggerEquation>"));
        QCOMPARE(eq.Output(), CfgDBOutputEquation({false, false, false, false, false, false, false}));
        eq.Clear();
        QCOMPARE(eq.Output(), CfgDBOutputEquation());
    }

    void equalityRules()
    {
        CfgDBProbesDictionary dict;
        CfgDBProbe* p = dict.AddProbe(QStringLiteral("p"), 8);
        CfgDBProbe twin(*p);  // an equal but distinct probe object

        CfgDBEquationTerm a(QStringLiteral("AndEquation"));
        CfgDBEquationTerm b(QStringLiteral("OrEquation"));
        a.AddSignal(Condition(dict, p, 0, QStringLiteral("AA"), QStringLiteral("hex")));
        b.AddSignal(Condition(dict, p, 0, QStringLiteral("AA"), QStringLiteral("hex")));
        QVERIFY(a == b);  // names do not count

        CfgDBEquationTerm c(QStringLiteral("AndEquation"));
        c.AddSignal(Condition(dict, &twin, 0, QStringLiteral("AA"), QStringLiteral("hex")));
        QVERIFY(a != c);  // one dictionary: the same probe object is needed

        // Across dictionaries (a project and its saved state) the same id does.
        CfgDBProbesDictionary copy = dict;
        CfgDBEquationTerm d(QStringLiteral("AndEquation"));
        d.AddSignal(Condition(copy, copy.ProbeById(p->Id()), 0, QStringLiteral("AA"), QStringLiteral("hex")));
        QVERIFY(a == d);
        // The dictionaries' own comparison covers a renamed probe.
        copy.RenameProbe(p->Id(), QStringLiteral("renamed"));
        QVERIFY(a == d);
        CfgDBEquationTerm e(QStringLiteral("AndEquation"));
        e.AddSignal(Condition(copy, copy.AddProbe(QStringLiteral("p"), 8), 0, QStringLiteral("AA"),
                              QStringLiteral("hex")));
        QVERIFY(a != e);

        b.SetCaptureUnitInvert(1);
        QVERIFY(a != b);
    }

    void bindingFollowsIdsAndDropsMissingProbes()
    {
        CfgDBProbesDictionary dict;
        CfgDBProbe* kept = dict.AddProbe(QStringLiteral("kept"), 4);
        CfgDBProbe* gone = dict.AddProbe(QStringLiteral("gone"), 4);
        CfgDBEquationTerm term(QStringLiteral("AndEquation"));
        term.SetProbesDictionary(&dict);
        term.AddSignal(Condition(dict, kept, 0, QStringLiteral("3"), QStringLiteral("hex")));
        term.AddSignal(Condition(dict, gone, 0, QStringLiteral("4"), QStringLiteral("hex")));

        CfgDBProbesDictionary other = dict;
        delete other.RemoveProbe(gone->Id());
        CfgDBEquationTerm copy = term;
        copy.BindToDictionary(&other);
        QCOMPARE(copy.SignalCount(), 1);
        QCOMPARE(copy.SignalAt(0)->Probe(), other.ProbeById(kept->Id()));
        QCOMPARE(copy.SignalAt(0)->ProbesDictionary(), &other);
        QCOMPARE(copy.SignalAt(0)->Value1(), QStringLiteral("3"));
        // The source still names its own probes.
        QCOMPARE(term.SignalAt(0)->Probe(), kept);
    }

    void pruning()
    {
        CfgDBProbesDictionary dict;
        CfgDBProbe* a = dict.AddProbe(QStringLiteral("a"), 4);
        CfgDBProbe* b = dict.AddProbe(QStringLiteral("b"), 8);
        CfgDBProbe* c = dict.AddProbe(QStringLiteral("c"), 1);
        CfgDBEquationTerm term(QStringLiteral("AndEquation"));
        for (CfgDBProbe* p : {a, b, c})
            term.AddSignal(Condition(dict, p, 0, QString(), QStringLiteral("hex")));
        QCOMPARE(term.FindSignalByProbe(b), term.SignalAt(1));

        // By group: only the group's probes stay.
        CfgDBDataGroup group;
        group.AddSignal(new CfgDBCaptureUnitSignal(a));
        group.AddSignal(new CfgDBCaptureUnitSignal(b));
        CfgDBEquationTerm byGroup = term;
        byGroup.PruneByGroup(group);
        QCOMPARE(byGroup.SignalCount(), 2);

        // By probes: ids and widths must match.
        CfgDBProbe wider(QStringLiteral("b"), b->Id(), 16);
        CfgDBEquationTerm byProbes = term;
        byProbes.PruneByProbes({a, &wider});
        QCOMPARE(byProbes.SignalCount(), 1);
        QCOMPARE(byProbes.SignalAt(0)->Probe(), a);

        CfgDBEquationTerm byIds = term;
        byIds.PruneByIds({c->Id()});
        QCOMPARE(byIds.SignalCount(), 1);
        QCOMPARE(byIds.SignalAt(0)->Probe(), c);
    }
};

ZAR_TEST(EquationsTest)
#include "tst_equations.moc"
