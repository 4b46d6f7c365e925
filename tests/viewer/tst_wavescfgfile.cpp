// The wave configuration file as the viewer writes and reads it: which
// attributes a row writes, how the tree is read back (levels, members,
// ids, the global values), and what counts as no configuration.
#include "WavesCfgFixture.h"

#include "sdf/CfgFileReader.h"
#include "viewer/model/CfgTextWriter.h"
#include "sdf/SdfSignal.h"
#include "viewer/model/WavesCfg.h"

#include <QDomDocument>
#include <QXmlStreamWriter>

namespace {

// Every object below the root in pre-order, as "name#id@level", then the
// hidden waves as "hidden name#id".
QString Describe(const WavesCfg& cfg)
{
    QStringList parts;
    std::function<void(const CfgObject*)> walk = [&](const CfgObject* object) {
        for (const CfgObject* child : object->Children()) {
            parts << QStringLiteral("%1#%2@%3").arg(child->Name()).arg(child->Id()).arg(child->Level());
            walk(child);
        }
    };
    walk(&cfg);
    for (const WaveCfg* wave : const_cast<WavesCfg&>(cfg).HiddenWaves().Waves())
        parts << QStringLiteral("hidden %1#%2").arg(wave->Name()).arg(wave->Id());
    return parts.join(QLatin1Char(' '));
}

// Every element below the root in document order.
QStringList ElementsOf(const QByteArray& xml)
{
    QDomDocument document;
    document.setContent(xml);
    QStringList elements;
    std::function<void(const QDomElement&)> walk = [&](const QDomElement& parent) {
        for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            elements << ElementText(e);
            walk(e);
        }
    };
    walk(document.documentElement());
    return elements;
}

CfgSignalList SignalList(const SdfIntf& sdf)
{
    CfgSignalList list;
    for (const SdfSignal* signal : sdf.Signals())
        list.append(CfgSignalEntry(signal->id, signal->name, quint32(signal->width)));
    return list;
}

}  // namespace

class WavesCfgFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A 1-bit wave has no Width, a renamed wave keeps its database name;
    // without actions and hidden waves the file holds Global and the rows.
    void writtenRowsReadBackAndPassTheCheck()
    {
        const QString path = NewSdf();
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        WavesCfg cfg(&sdf);
        AddWave(cfg, &cfg, 2, QStringLiteral("a"), 1);
        WaveCfg* renamed = AddWave(cfg, &cfg, 1, QStringLiteral("data"), 8);
        renamed->SetName(QStringLiteral("payload"));
        renamed->SetRadix(WaveCfg::Unsigned);
        renamed->SetNameColor(QColor(1, 2, 3, 255));
        renamed->AnalogSettings().rangeMaximum = 200;
        AddWave(cfg, &cfg, 5, QStringLiteral("nib"), 4)->SetExpanded(true);
        QCOMPARE(cfg.StoreCfgFile(true), 0);

        const QString cfgPath = SdfIntf::WaveConfigPath(path);
        const QByteArray text = ReadFile(cfgPath);
        QVERIFY2(text.startsWith("<!DOCTYPE SdbCfg>\n<Root>\n <Global ShortSignalNames=\"0\"/>\n"), text.constData());
        QCOMPARE(ElementsOf(text),
                 (QStringList{"Global ShortSignalNames=0", "Wave Name=a SignalId=2",
                              "Wave Name=payload NameColor=1,2,3,255 Radix=3 SdfName=data SignalId=1 Width=8",
                              "Analog RangeMaximum=200", "Wave Expanded=1 Name=nib SignalId=5 Width=4"}));

        QString error;
        QVERIFY2(CfgFileReader().ReadAndCheck(SignalList(sdf), cfgPath, &error), qPrintable(error));

        WavesCfg again(&sdf);
        QCOMPARE(again.ReadCfgFile(), 0);
        const WaveCfg* back = again.FindWaveBySignalId(1);
        QVERIFY(back);
        QCOMPARE(back->Name(), QStringLiteral("payload"));
        QCOMPARE(back->SdfName(), QStringLiteral("data"));
        QCOMPARE(back->Radix(), qint32(WaveCfg::Unsigned));
        QCOMPARE(back->NameColor(), QColor(1, 2, 3, 255));
        QCOMPARE(back->AnalogSettings().rangeMaximum, quint64(200));
        QCOMPARE(back->Width(), 8u);
        QVERIFY(back->NameWidth() > 0);  // measured for the name column
        const WaveCfg* bit = again.FindWaveBySignalId(2);
        QCOMPARE(bit->Width(), 1u);
        QCOMPARE(bit->WidthBytes(), 1u);
        QVERIFY(again.FindWaveBySignalId(5)->Expanded());
    }

    void widthIsWrittenAboveOneBit_data()
    {
        QTest::addColumn<quint32>("width");
        QTest::addColumn<QString>("attribute");  // empty: none
        QTest::newRow("0 bits") << 0u << QString();
        QTest::newRow("1 bit") << 1u << QString();
        QTest::newRow("12 bits") << 12u << QStringLiteral("12");
    }

    void widthIsWrittenAboveOneBit()
    {
        QFETCH(quint32, width);
        QFETCH(QString, attribute);
        WaveCfg wave;
        wave.SetType(CfgObject::Wave);
        wave.SetWidth(width);
        // Through the writer of the file: the row's record, streamed.
        std::vector<CfgRecord> records(1);
        const CfgRecordDefaults defaults(nullptr);
        wave.FillRecord(records.front(), defaults);
        QByteArray bytes;
        CfgTextWriter writer(bytes);
        writer.StartElement(QLatin1String("Root"));
        size_t index = 0;
        WriteCfgRecords(writer, records, index, defaults);
        writer.EndDocument();
        QDomDocument document;
        QVERIFY(document.setContent(bytes));
        QCOMPARE(document.documentElement().firstChildElement(QStringLiteral("Wave")).attribute(QStringLiteral("Width")),
                 attribute);
    }

    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("tree");

        QTest::newRow("only Global is no configuration") << QByteArray(" <Global ShortSignalNames=\"1\"/>\n") << -1
                                                         << QString();
        QTest::newRow("separators and empty groups are no configuration")
            << QByteArray(" <Separator Name=\"s\"/>\n <Group Name=\"g\"><Group Name=\"h\"/></Group>\n") << -1
            << QStringLiteral("s#1@0 g#2@0 h#3@1");
        QTest::newRow("a separator in a group has level 0, a wave one more than the group")
            << QByteArray(" <Group Name=\"g\"><Separator Name=\"s\"/><Wave Name=\"a\" SignalId=\"2\"/></Group>\n") << 0
            << QStringLiteral("g#1@0 s#2@0 a#3@1");
        // Unknown elements are skipped whole, inside a wave too.
        QTest::newRow("waves in a wave are members, its Analog and unknown elements are not")
            << QByteArray(" <Wave Name=\"data\" SignalId=\"1\" Width=\"8\"><Analog Radix=\"3\"/>"
                          "<Wave Name=\"a\" SignalId=\"2\"/><Member Name=\"b\" SignalId=\"3\"/></Wave>\n")
            << 0 << QStringLiteral("data#1@0 a#2@1");
        QTest::newRow("hidden waves last take ids above the rows")
            << QByteArray(" <Wave Name=\"a\" SignalId=\"2\"/>\n <Group Name=\"g\"/>\n"
                          " <HiddenWaves><Wave Name=\"b\" SignalId=\"3\"/><Other/><Wave Name=\"c\" SignalId=\"4\"/>"
                          "</HiddenWaves>\n")
            << 0 << QStringLiteral("a#1@0 g#2@0 hidden b#3 hidden c#4");
        QTest::newRow("hidden waves alone are a configuration")
            << QByteArray(" <HiddenWaves><Wave Name=\"b\" SignalId=\"3\"/></HiddenWaves>\n") << 0
            << QStringLiteral("hidden b#1");
        QTest::newRow("unknown elements are passed over")
            << QByteArray(" <Marker Name=\"m\"/>\n <Wave Name=\"a\" SignalId=\"2\"/>\n") << 0 << QStringLiteral("a#1@0");
    }

    void readingRules()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, result);
        QFETCH(QString, tree);
        const QString path = NewSdf();
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        QVERIFY(WriteFile(SdfIntf::WaveConfigPath(path), CfgDocument(body)));
        WavesCfg cfg(&sdf);
        QCOMPARE(cfg.ReadCfgFile(), result);
        QCOMPARE(Describe(cfg), tree);
        QVERIFY(cfg.NextId() > quint32(tree.count(QLatin1Char('#'))));
    }

    void unreadableFilesLeaveTheConfigurationAsItWas_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not XML") << QByteArray("<Root><Wave Name=\"a\"");
        // Kept inputs of the fuzz target, which once exhausted the stack of
        // the viewer's load thread.
        for (const char* name : {"deep-nesting.cfg", "deep-waves.cfg"}) {
            QFile file(ZarTest::SourceDir() + QStringLiteral("/tests/viewer/data/fuzz-wavescfg/") + QLatin1String(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QTest::newRow(name) << file.readAll();
        }
    }

    void unreadableFilesLeaveTheConfigurationAsItWas()
    {
        QFETCH(QByteArray, content);
        const QString path = NewSdf();
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        WavesCfg cfg(&sdf);
        AddWave(cfg, &cfg, 2, QStringLiteral("kept"), 1);
        QVERIFY(WriteFile(SdfIntf::WaveConfigPath(path), content));
        QCOMPARE(cfg.ReadCfgFile(), -1);
        QCOMPARE(cfg.Children().size(), 1);
    }

    void globalValuesAreReadWhenPresent_data()
    {
        QTest::addColumn<QByteArray>("global");
        QTest::addColumn<bool>("shortNames");
        QTest::addColumn<quint64>("first");
        QTest::addColumn<quint64>("last");
        QTest::addColumn<QString>("unit");  // empty: the database's
        QTest::newRow("none") << QByteArray("<Global/>") << false << quint64(0) << quint64(0) << QString();
        QTest::newRow("all") << QByteArray("<Global ShortSignalNames=\"1\" FirstSample=\"5\" LastSample=\"9\" "
                                           "ViewerUnit=\"us\"/>")
                             << true << quint64(5) << quint64(9) << QStringLiteral("us");
    }

    void globalValuesAreReadWhenPresent()
    {
        QFETCH(QByteArray, global);
        QFETCH(bool, shortNames);
        QFETCH(quint64, first);
        QFETCH(quint64, last);
        QFETCH(QString, unit);
        const QString path = NewSdf();
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        QVERIFY(WriteFile(SdfIntf::WaveConfigPath(path), CfgDocument(" " + global + "\n" + AllFixtureWaves)));
        WavesCfg cfg(&sdf);
        QCOMPARE(cfg.ReadCfgFile(), 0);
        QCOMPARE(cfg.ShortSignalNames(), shortNames);
        QCOMPARE(cfg.FirstSample(), first);
        QCOMPARE(cfg.LastSample(), last);
        QCOMPARE(cfg.ViewerUnit(), unit.isEmpty() ? sdf.Unit() : unit);
        QCOMPARE(cfg.NrOfSamples(), sdf.NrOfSamples());
    }

    // The tree reader skips the empty part of a list; the check at the
    // next open refuses the file and deletes it.
    void anEmptyPartOfSrcIdsIsSkippedByTheTreeButRefusedByTheCheck()
    {
        const QString path = NewSdf();
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        const QString cfgPath = SdfIntf::WaveConfigPath(path);
        QVERIFY(WriteFile(cfgPath, CfgDocument(" <SdfActionList><SdfAction Type=\"CreateBus\" SrcIds=\"3,,4\" "
                                               "DstId=\"40\"/></SdfActionList>\n" +
                                               AllFixtureWaves)));
        WavesCfg cfg(&sdf);
        QCOMPARE(cfg.ReadCfgFile(), 0);
        QList<SdfAction*> actions;
        cfg.Actions().CollectActions(actions);
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions[0]->SourceIds(), (QVector<quint32>{3, 4}));

        QCOMPARE(sdf.Reopen(), 0);
        QVERIFY(!QFile::exists(cfgPath));
    }

    void aCollapsedGroupHidesItsMembersFromRowsAndSelection()
    {
        const QString path = NewSdf();
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        QVERIFY(WriteFile(SdfIntf::WaveConfigPath(path),
                          CfgDocument(" <Wave Name=\"a\" SignalId=\"2\"/>\n"
                                      " <Group Name=\"g\"><Wave Name=\"b\" SignalId=\"3\"/></Group>\n")));
        WavesCfg cfg(&sdf);
        QCOMPARE(cfg.ReadCfgFile(), 0);
        WaveCfg* member = static_cast<WaveCfg*>(cfg.Children()[1]->Children()[0]);
        member->SetSelected(true);
        cfg.Children()[1]->SetSelected(true);
        QCOMPARE(cfg.DisplayList().size(), 2);
        QVERIFY(!cfg.DisplayList().contains(member));
        QCOMPARE(cfg.SelectedObjects(), (QVector<CfgObject*>{cfg.Children()[1]}));
        QVERIFY(cfg.SelectedWaves().isEmpty());  // the group is no wave
        QCOMPARE(cfg.FindWaveBySignalId(3), member);  // one level inside a row still counts
        QCOMPARE(cfg.FindWave(QStringLiteral("b")), member);
        QCOMPARE(cfg.FindWave(QStringLiteral("g")), nullptr);  // a group of that name is no wave
        QCOMPARE(cfg.FindWave(QStringLiteral("a")), cfg.Children()[0]);
    }
};

ZAR_TEST(WavesCfgFileTest)
#include "tst_wavescfgfile.moc"
