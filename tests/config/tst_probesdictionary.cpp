#include "CfgXmlTest.h"
#include "ZarTest.h"

#include "config/CfgDBProbesDictionary.h"

using namespace CfgXmlTest;

namespace {

struct ProbeRow
{
    QString name;
    qint32 id;
    qint32 width;
};

QList<ProbeRow> Rows(const CfgDBProbesDictionary& dict)
{
    QList<ProbeRow> rows;
    for (const CfgDBProbe* p : dict.Probes())
        rows.append({p->Name(), p->Id(), p->Width()});
    return rows;
}

QString Describe(const QList<ProbeRow>& rows)
{
    QStringList parts;
    for (const ProbeRow& r : rows)
        parts.append(QStringLiteral("%1:%2:%3").arg(r.name).arg(r.id).arg(r.width));
    return parts.join(QLatin1Char(' '));
}

void Read(CfgDBProbesDictionary& dict, const QString& xml)
{
    QDomDocument doc;
    const QDomElement e = Element(doc, xml);
    QVERIFY(!e.isNull());
    dict.ReadXml(e);
}

}  // namespace

class ProbesDictionaryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addProbeFindsOnlyTheLastOfAName()
    {
        CfgDBProbesDictionary dict;
        qint32 a8 = -1, a16 = -1, again = -1;
        dict.AddProbe(QStringLiteral("a"), 8, a8);
        dict.AddProbe(QStringLiteral("a"), 16, a16);
        dict.AddProbe(QStringLiteral("a"), 8, again);
        QCOMPARE(QList<qint32>({a8, a16, again}), QList<qint32>({0, 1, 2}));
        QCOMPARE(dict.NextId(), 3);
        // Width 0 finds whatever was stored last under the name.
        QCOMPARE(dict.FindProbe(QStringLiteral("a"), 0)->Id(), 2);
        QVERIFY(!dict.FindProbe(QStringLiteral("a"), 16));
        // A probe found is not added again.
        qint32 same = -1;
        dict.AddProbe(QStringLiteral("a"), 8, same);
        QCOMPARE(same, 2);
        QCOMPARE(dict.Count(), 3);
    }

    void read_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("probes");  // name:id:width, ascending id
        QTest::addColumn<qint32>("nextId");

        QTest::newRow("no width reads as 1")
            << R"(<ProbesDictionary><Probe Name="clk" Id="5"/></ProbesDictionary>)" << "clk:5:1" << 6;
        QTest::newRow("tags holding the word")
            << R"(<ProbesDictionary><ProbeX Name="x" Id="1" Width="2"/><MyProbes Name="y" Id="2" Width="3"/>)"
               R"(<Signal Name="z" Id="3" Width="4"/><probe Name="w" Id="4"/></ProbesDictionary>)"
            << "x:1:2 y:2:3" << 3;
        QTest::newRow("not numbers")
            << R"(<ProbesDictionary><Probe Name="n" Id="seven" Width="wide"/></ProbesDictionary>)" << "n:0:0" << 1;
        QTest::newRow("ids out of order")
            << R"(<ProbesDictionary><Probe Name="b" Id="9" Width="4"/><Probe Name="a" Id="2" Width="8"/></ProbesDictionary>)"
            << "a:2:8 b:9:4" << 10;
        QTest::newRow("a later id takes the place of the earlier")
            << R"(<ProbesDictionary><Probe Name="old" Id="1" Width="4"/><Probe Name="new" Id="1" Width="8"/></ProbesDictionary>)"
            << "new:1:8" << 2;
        QTest::newRow("empty") << "<ProbesDictionary/>" << "" << 0;
    }

    void read()
    {
        QFETCH(QString, xml);
        QFETCH(QString, probes);
        QFETCH(qint32, nextId);
        CfgDBProbesDictionary dict;
        Read(dict, xml);
        QCOMPARE(Describe(Rows(dict)), probes);
        QCOMPARE(dict.NextId(), nextId);
    }

    void readDoesNotClearAndNextIdFollows()
    {
        CfgDBProbesDictionary dict;
        dict.AddProbe(QStringLiteral("kept"), 4);
        Read(dict, R"(<ProbesDictionary><Probe Name="clk" Id="5"/></ProbesDictionary>)");
        QCOMPARE(Describe(Rows(dict)), QStringLiteral("kept:0:4 clk:5:1"));
        qint32 id = -1;
        dict.AddProbe(QStringLiteral("fresh"), 2, id);
        QCOMPARE(id, 6);
    }

    void replacedProbeLeavesNoNameBehind()
    {
        CfgDBProbesDictionary dict;
        Read(dict, R"(<ProbesDictionary><Probe Name="old" Id="1" Width="4"/><Probe Name="new" Id="1" Width="8"/></ProbesDictionary>)");
        QVERIFY(!dict.FindProbe(QStringLiteral("old"), 0));
        QCOMPARE(dict.FindProbe(QStringLiteral("new"), 8), dict.ProbeById(1));
        // Adding the old name again makes a new probe rather than finding a
        // deleted one.
        qint32 id = -1;
        dict.AddProbe(QStringLiteral("old"), 4, id);
        QCOMPARE(id, 2);
    }

    void writeAndReadBack()
    {
        CfgDBProbesDictionary dict;
        dict.AddProbe(QStringLiteral("data[7:0]"), 8);
        dict.AddProbe(QStringLiteral("valid"), 1);
        dict.AddProbe(QStringLiteral("name with \"quotes\" & <signs>"), 3);
        dict.AddProbe(QStringLiteral("data[7:0]"), 16);
        delete dict.RemoveProbe(1);

        const QString xml = Write(dict);
        QDomDocument doc;
        const QDomElement root = Element(doc, xml, QStringLiteral("ProbesDictionary"));
        QCOMPARE(root.parentNode().toElement().tagName(), QStringLiteral("Parent"));
        QDomElement first = root.firstChildElement();
        QCOMPARE(first.tagName(), QStringLiteral("Probe"));
        QCOMPARE(first.attribute(QStringLiteral("Name")), QStringLiteral("data[7:0]"));
        QCOMPARE(first.attribute(QStringLiteral("Id")), QStringLiteral("0"));
        QCOMPARE(first.attribute(QStringLiteral("Width")), QStringLiteral("8"));

        CfgDBProbesDictionary back;
        back.ReadXml(root);
        QVERIFY(back == dict);
        QCOMPARE(Describe(Rows(back)), Describe(Rows(dict)));
        QCOMPARE(back.NextId(), 4);
        QCOMPARE(back.FindProbe(QStringLiteral("data[7:0]"), 0)->Width(), 16);
    }

    void renameAndRemoveShareNames()
    {
        CfgDBProbesDictionary dict;
        const qint32 a = dict.AddProbe(QStringLiteral("a"), 1)->Id();
        const qint32 b = dict.AddProbe(QStringLiteral("b"), 1)->Id();
        dict.RenameProbe(a, QStringLiteral("b"));
        QCOMPARE(dict.FindProbe(QStringLiteral("b"), 0)->Id(), a);
        QVERIFY(!dict.FindProbe(QStringLiteral("a"), 0));
        QVERIFY(dict.ProbeById(b));  // still there by id
        dict.RenameProbe(42, QStringLiteral("nobody"));
        QCOMPARE(dict.Count(), 2);

        // Two probes share the name "b": removing either forgets the name.
        CfgDBProbe* removed = dict.RemoveProbe(b);
        QVERIFY(removed);
        delete removed;
        QVERIFY(!dict.FindProbe(QStringLiteral("b"), 0));
        QVERIFY(dict.ProbeById(a));
        QVERIFY(!dict.RemoveProbe(b));
    }

    void removeUnused()
    {
        CfgDBProbesDictionary dict;
        for (int i = 0; i < 4; ++i)
            dict.AddProbe(QStringLiteral("p%1").arg(i), 1);
        dict.RemoveUnused({1, 3, 17});
        QCOMPARE(dict.Ids(), QList<qint32>({1, 3}));
        QVERIFY(!dict.FindProbe(QStringLiteral("p0"), 0));
        dict.RemoveUnused({});
        QCOMPARE(dict.Count(), 0);
        QCOMPARE(dict.NextId(), 4);
    }

    void copyAndEquality()
    {
        CfgDBProbesDictionary dict;
        dict.AddProbe(QStringLiteral("a"), 8);
        dict.AddProbe(QStringLiteral("b"), 2);
        CfgDBProbesDictionary copy;
        copy.AddProbe(QStringLiteral("stale"), 1);
        copy = dict;
        QCOMPARE(copy.NextId(), 2);
        QVERIFY(copy == dict);
        QVERIFY(copy.ProbeById(0) != dict.ProbeById(0));  // deep
        QCOMPARE(copy.FindProbe(QStringLiteral("b"), 2), copy.ProbeById(1));

        // Next ids are not compared.
        delete dict.RemoveProbe(1);
        delete copy.RemoveProbe(1);
        dict.AddProbe(QStringLiteral("c"), 1);
        delete dict.RemoveProbe(2);
        QVERIFY(dict.NextId() != copy.NextId());
        QVERIFY(copy == dict);

        copy.RenameProbe(0, QStringLiteral("z"));
        QVERIFY(copy != dict);
        copy.Clear();
        QCOMPARE(copy.NextId(), 0);
        QVERIFY(copy != dict);
    }

    void syncFromKeepsSharedProbes()
    {
        CfgDBProbesDictionary mine;
        mine.AddProbe(QStringLiteral("keep"), 4);   // 0
        mine.AddProbe(QStringLiteral("drop"), 1);   // 1
        mine.AddProbe(QStringLiteral("rename"), 2); // 2
        CfgDBProbe* kept = mine.ProbeById(0);
        CfgDBProbe* renamed = mine.ProbeById(2);

        CfgDBProbesDictionary other;
        other = mine;
        delete other.RemoveProbe(1);
        other.RenameProbe(2, QStringLiteral("renamed"));
        other.AddProbe(QStringLiteral("added"), 8);  // 3
        other.AddProbe(QStringLiteral("added too"), 8);  // 4
        delete other.RemoveProbe(3);

        mine.SyncFrom(other);
        QVERIFY(mine == other);
        QCOMPARE(mine.ProbeById(0), kept);
        QCOMPARE(mine.ProbeById(2), renamed);
        QCOMPARE(renamed->Name(), QStringLiteral("renamed"));
        QVERIFY(!mine.FindProbe(QStringLiteral("rename"), 0));
        QCOMPARE(mine.FindProbe(QStringLiteral("renamed"), 2), renamed);
        QVERIFY(!mine.FindProbe(QStringLiteral("drop"), 0));
        QCOMPARE(mine.FindProbe(QStringLiteral("added too"), 8)->Id(), 4);
        // Ids brought in are never handed out again.
        qint32 id = -1;
        mine.AddProbe(QStringLiteral("new"), 1, id);
        QCOMPARE(id, 5);
    }
};

ZAR_TEST(ProbesDictionaryTest)
#include "tst_probesdictionary.moc"
