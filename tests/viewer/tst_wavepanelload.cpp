#include "ZarTest.h"

#include "PanelFixture.h"

#include "viewer/model/SdfAction.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/WaveDataBase.h"

#include <QSignalSpy>

#include <memory>

namespace {

const QByteArray OtherType = "(other type)";

// A database of signals s1 .. s<count> (ids 1 .. count, one bit each) and
// beside it a configuration whose derived signals form one chain: s<k+1>
// is the bus made of s<k>, every step recorded as a CreateBus action and
// shown as a bus row with its member. The database holds every derived
// signal already, as after the user made them. The actions are written
// last first, the order that kept the producers-first sort longest.
QString ChainedBuses(int count)
{
    using namespace SdfProducerTestUtil;
    const QString path = FreshPath(QStringLiteral("chain%1.sdf"));
    QList<QByteArray> names;
    for (int id = 1; id <= count; ++id)
        names.append("s" + QByteArray::number(id));
    QVector<FixtureSignal> layout;
    for (int id = 1; id <= count; ++id)
        layout.append({id, 1, names[id - 1].constData(), 1, id - 1});
    const int sampleBytes = (count + 7) / 8;
    if (EncodeSamples(path, layout, sampleBytes, QByteArray(4 * sampleBytes, '\x55')) != 0)
        return QString();

    QByteArray actions;
    QByteArray waves;
    for (int id = count - 1; id >= 1; --id) {
        const QByteArray source = QByteArray::number(id);
        const QByteArray bus = QByteArray::number(id + 1);
        actions += "  <SdfAction Type=\"CreateBus\" SrcIds=\"" + source + "\" DstId=\"" + bus + "\"/>\n";
    }
    for (int id = 2; id <= count; ++id) {
        const QByteArray source = QByteArray::number(id - 1);
        const QByteArray bus = QByteArray::number(id);
        waves += " <Wave Name=\"s" + bus + "\" SignalId=\"" + bus + "\"><Wave Name=\"s" + source +
                 "\" SignalId=\"" + source + "\"/></Wave>\n";
    }
    const QByteArray cfg = CfgDocument(" <SdfActionList>\n" + actions + " </SdfActionList>\n" + waves);
    if (!WriteFile(SdfIntf::WaveConfigPath(path), cfg))
        return QString();
    return path;
}

}  // namespace

class tst_WavePanelLoad : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void storedSampleRange_data()
    {
        QTest::addColumn<quint64>("storedFirst");
        QTest::addColumn<quint64>("storedLast");
        QTest::addColumn<quint64>("samples");
        QTest::addColumn<quint64>("first");
        QTest::addColumn<quint64>("last");
        QTest::newRow("nothing stored: whole file") << quint64(0) << quint64(0) << quint64(100) << quint64(0)
                                                    << quint64(99);
        QTest::newRow("stored range inside the file kept")
            << quint64(10) << quint64(50) << quint64(100) << quint64(10) << quint64(50);
        QTest::newRow("last equal to samples: whole file")
            << quint64(10) << quint64(100) << quint64(100) << quint64(0) << quint64(99);
        QTest::newRow("last beyond samples: whole file")
            << quint64(10) << quint64(500) << quint64(100) << quint64(0) << quint64(99);
        QTest::newRow("first within the last two samples becomes 0")
            << quint64(98) << quint64(99) << quint64(100) << quint64(0) << quint64(99);
        QTest::newRow("pair in wrong order is ordered")
            << quint64(50) << quint64(10) << quint64(100) << quint64(10) << quint64(50);
        QTest::newRow("equal pair widened to three samples")
            << quint64(5) << quint64(5) << quint64(100) << quint64(4) << quint64(6);
        QTest::newRow("equal pair near the end widened")
            << quint64(97) << quint64(97) << quint64(100) << quint64(96) << quint64(98);
        QTest::newRow("first only stored: to the end") << quint64(7) << quint64(0) << quint64(100) << quint64(7)
                                                       << quint64(99);
        QTest::newRow("one sample database") << quint64(0) << quint64(0) << quint64(1) << quint64(0) << quint64(0);
        QTest::newRow("two sample database") << quint64(0) << quint64(0) << quint64(2) << quint64(0) << quint64(1);
        QTest::newRow("two sample database, stored 1..1")
            << quint64(1) << quint64(1) << quint64(2) << quint64(0) << quint64(1);
        QTest::newRow("empty database") << quint64(3) << quint64(9) << quint64(0) << quint64(0) << quint64(0);
    }
    void storedSampleRange()
    {
        QFETCH(quint64, storedFirst);
        QFETCH(quint64, storedLast);
        QFETCH(quint64, samples);
        QFETCH(quint64, first);
        QFETCH(quint64, last);
        const WaveSampleRange range = StoredSampleRange(storedFirst, storedLast, samples);
        QCOMPARE(range.first, first);
        QCOMPARE(range.last, last);
    }

    void loadBuildsRowsFromSignals()
    {
        const QString path = NewSdf();
        QVERIFY(!path.isEmpty());
        WaveDataBase base;
        QCOMPARE(base.Load(new SdfFileLocal(path)), 0);
        QVERIFY(base.IsOpen());
        QCOMPARE(base.FileName(), path);
        QCOMPARE(RowNames(base.Cfg()), QStringList({"data", "a", "b", "c", "nib"}));
        QCOMPARE(base.Cfg().NrOfSamples(), quint64(64));
        QCOMPARE(base.SampleRange(), (WaveSampleRange{0, 63}));
    }

    // Opening a configuration of 10,000 chained derived signals finishes:
    // the actions are put in producer order without comparing every pair,
    // each below the action that made its source.
    void aLongChainOfDerivedSignalsOpens()
    {
        const int signalCount = 10001;
        const QString path = ChainedBuses(signalCount);
        QVERIFY(!path.isEmpty());
        const QByteArray cfg = ReadFile(SdfIntf::WaveConfigPath(path));
        PanelFixture f;
        QCOMPARE(f.panel.OpenFile(path), 0);
        f.panel.WaitIdle();
        QCOMPARE(f.panel.DataBase(), path);
        QVERIFY(f.messages.isEmpty());

        WavesCfg& opened = f.panel.DataBaseState().Cfg();
        QCOMPARE(opened.DisplayList().size(), signalCount - 1);
        QCOMPARE(opened.DisplayList().first()->Name(), QStringLiteral("s2"));
        // One chain, the first bus at the top, nothing left to replay.
        const SdfActionNode* node = &opened.Actions();
        int depth = 0;
        while (node->ChildCount() == 1) {
            node = node->ChildAt(0);
            ++depth;
            const auto* bus = static_cast<const SdfActionCreateBus*>(node->Action());
            QCOMPARE(bus->SourceIds(), QVector<quint32>{quint32(depth)});
            QCOMPARE(bus->DstId(), quint32(depth + 1));
            QVERIFY(!node->Pending());
        }
        QCOMPARE(node->ChildCount(), 0);
        QCOMPARE(depth, signalCount - 1);
        // Nothing was dropped: the file is as it was.
        opened.FlushPendingWrite();
        QCOMPARE(ReadFile(SdfIntf::WaveConfigPath(path)), cfg);
    }

    void loadWithSeparatorOnlyCfgBuildsRowsFromSignals()
    {
        const QString path = NewSdf();
        QVERIFY(WriteFile(SdfIntf::WaveConfigPath(path), CfgDocument(" <Separator Name=\"s\"/>\n")));
        WaveDataBase base;
        QCOMPARE(base.Load(new SdfFileLocal(path)), 0);
        QCOMPARE(RowNames(base.Cfg()), QStringList({"data", "a", "b", "c", "nib"}));
    }

    void loadKeepsStoredRangeOfCfg()
    {
        const QString path = NewSdf();
        QVERIFY(WriteFile(SdfIntf::WaveConfigPath(path),
                          CfgDocument(" <Global FirstSample=\"40\" LastSample=\"20\"/>\n" + AllFixtureWaves)));
        WaveDataBase base;
        QCOMPARE(base.Load(new SdfFileLocal(path)), 0);
        QCOMPARE(RowNames(base.Cfg()), QStringList({"data", "a", "b", "c", "nib"}));
        QCOMPARE(base.SampleRange(), (WaveSampleRange{20, 40}));
    }

    // Changed display defaults reach the rows that still carry the old ones.
    void defaultsReachRowsThatKeptThem()
    {
        WaveDataBase base;
        QCOMPARE(base.Load(new SdfFileLocal(NewSdf())), 0);
        const QVector<CfgObject*> rows = base.Cfg().DisplayList();
        QCOMPARE(rows.size(), 5);
        for (CfgObject* row : rows)
            row->SetHeight(18);
        rows[1]->SetHeight(30);
        rows[2]->SetHeight(3);
        auto* red = dynamic_cast<WaveCfg*>(rows[3]);
        auto* plain = dynamic_cast<WaveCfg*>(rows[4]);
        QVERIFY(red && plain);
        red->SetWaveColor(Qt::red);
        plain->SetWaveColor(Qt::green);

        DefaultWaveSettings old;
        old.height = 18;
        old.spacing = 4;
        old.color = Qt::green;
        DefaultWaveSettings now;
        now.height = 24;
        now.spacing = 2;
        now.color = Qt::yellow;
        ApplyWaveDefaults(base.Cfg(), old, now);
        // Old default height: the new one; others follow the spacing, not below 0.
        QCOMPARE(rows[0]->Height(), 24u);
        QCOMPARE(rows[1]->Height(), 28u);
        QCOMPARE(rows[2]->Height(), 1u);
        QCOMPARE(red->WaveColor(), QColor(Qt::red));
        QCOMPARE(plain->WaveColor(), QColor(Qt::yellow));
    }

    // The reader's codes as the viewer tells them: every refusal is one of
    // not a database, damaged, newer, or unreadable.
    void openResults_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("shown");
        QTest::newRow("opened") << 0 << qint64(900) << 0;
        QTest::newRow("not a database") << -10 << qint64(900) << -10;
        QTest::newRow("damaged") << -20 << qint64(900) << -20;
        QTest::newRow("newer") << -30 << qint64(900) << -30;
        QTest::newRow("missing, or on a unit that does not answer") << -1 << qint64(-1) << -1;
        QTest::newRow("an empty file is no database") << -1 << qint64(0) << -10;
        QTest::newRow("bytes the reader cannot read are damage") << -1 << qint64(900) << -20;
        QTest::newRow("header: uuid cut") << -2 << qint64(900) << -10;
        QTest::newRow("header: version cut") << -3 << qint64(900) << -10;
        QTest::newRow("header: info offset") << -5 << qint64(900) << -10;
        QTest::newRow("header: unknown tag") << -6 << qint64(900) << -10;
        QTest::newRow("any other failure is damage") << -4 << qint64(900) << -20;
    }
    void openResults()
    {
        QFETCH(int, reader);
        QFETCH(qint64, size);
        QFETCH(int, shown);
        QCOMPARE(WaveOpenResult(reader, size), shown);
    }

    // Opening a file that does not open changes nothing: the database open
    // before stays open with its rows.
    void aFailedLoadKeepsTheDatabaseOpenBefore_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("result");
        QTest::newRow("missing file") << QByteArray() << -1;
        QTest::newRow("not a signal database") << OtherType << -10;
        QTest::newRow("damaged") << QByteArray("plain text, no database\n").repeated(20) << -20;
        QTest::newRow("empty") << QByteArray("(empty)") << -10;
    }
    void aFailedLoadKeepsTheDatabaseOpenBefore()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, result);
        const QString good = NewSdf();
        const QString path = FreshPath(QStringLiteral("bad%1.sdf"));
        if (!bytes.isEmpty())
            QVERIFY(WriteFile(path, bytes == OtherType ? OtherTypeFile() : bytes == "(empty)" ? QByteArray() : bytes));
        WaveDataBase base;
        QCOMPARE(base.Load(new SdfFileLocal(good)), 0);
        const QVector<CfgObject*> rows = base.Cfg().DisplayList();
        QCOMPARE(base.Load(new SdfFileLocal(path)), result);
        QVERIFY(base.IsOpen());
        QCOMPARE(base.FileName(), good);
        QCOMPARE(base.Cfg().DisplayList(), rows);
        QCOMPARE(base.Sdf().Signals().size(), 5);

        // With nothing open before, nothing is open after.
        WaveDataBase fresh;
        QCOMPARE(fresh.Load(new SdfFileLocal(path)), result);
        QVERIFY(!fresh.IsOpen());
        QVERIFY(fresh.FileName().isEmpty());
        QVERIFY(fresh.Cfg().DisplayList().isEmpty());
    }

    // Through the panel, as File > Load reaches it.
    void openLocalSdf()
    {
        PanelFixture f;
        const QString path = NewSdf();
        QSignalSpy changed(&f.panel, &WavePanel::DataBaseChanged);
        QCOMPARE(f.panel.OpenFile(path), 0);
        f.panel.WaitIdle();
        QCOMPARE(f.panel.DataBase(), path);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), path);
        QCOMPARE(changed.at(0).at(1).toBool(), false);
        QCOMPARE(f.settings.SdfFile(), path);
        QCOMPARE(f.panel.VisibleRange(), (WaveSampleRange{0, 63}));
        QVERIFY(ZarTest::WaitFor([&] { return f.target.Trace() == "lock0 unlock0"; }));
        QVERIFY(f.messages.isEmpty());
        QVERIFY(!f.waitCursor.Busy());
    }

    void openRefused_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("trace");
        QTest::newRow("missing file: no box, no lock")
            << QString("missing%1.sdf") << QByteArray() << -1 << QString() << QString();
        QTest::newRow("capital suffix is unsupported")
            << QString("x%1.SDF") << QByteArray("anything") << -1
            << QString("Files with a .SDF suffix are not supported.") << QString("lock0 unlock0");
        QTest::newRow("not a database: refresh 0 unlocks")
            << QString("other%1.sdf") << OtherType << -10
            << QString("File %1 isn't a valid signal database file.") << QString("lock0 unlock0");
        QTest::newRow("rsdf without unit")
            << QString("ptr%1.rsdf") << QByteArray("<Root/>") << -30 << QString("Zarnith Drune is not connected.")
            << QString("lock0 unlock0");
    }
    void openRefused()
    {
        QFETCH(QString, pattern);
        QFETCH(QByteArray, bytes);
        QFETCH(int, result);
        QFETCH(QString, message);
        QFETCH(QString, trace);
        PanelFixture f;
        const QString path = FreshPath(pattern);
        if (!bytes.isEmpty())
            QVERIFY(WriteFile(path, bytes == OtherType ? OtherTypeFile() : bytes));
        QSignalSpy changed(&f.panel, &WavePanel::DataBaseChanged);
        QCOMPARE(f.panel.OpenFile(path), result);
        f.panel.WaitIdle();
        QVERIFY(f.panel.DataBase().isEmpty());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.messages, message.isEmpty() ? QStringList() : QStringList{message.contains("%1") ? message.arg(path) : message});
        QVERIFY(ZarTest::WaitFor([&] { return f.target.Trace() == trace; }));
    }

    // The stored range goes with the .cfg file; the rows are built again.
    void resetSettingsRebuildsConfiguration()
    {
        PanelFixture f;
        const QString path = NewSdf();
        QVERIFY(WriteFile(SdfIntf::WaveConfigPath(path),
                          CfgDocument(" <Global FirstSample=\"20\" LastSample=\"40\"/>\n" + AllFixtureWaves)));
        QCOMPARE(f.panel.OpenFile(path), 0);
        f.panel.WaitIdle();
        QCOMPARE(f.panel.VisibleRange(), (WaveSampleRange{20, 40}));
        f.panel.ResetSettings();
        f.panel.WaitIdle();
        QCOMPARE(f.panel.DataBase(), path);
        QCOMPARE(f.settings.SdfFile(), path);
        QCOMPARE(f.panel.VisibleRange(), (WaveSampleRange{0, 63}));
        QCOMPARE(RowNames(f.panel.DataBaseState().Cfg()), QStringList({"data", "a", "b", "c", "nib"}));
    }

    void closeAndReload()
    {
        PanelFixture f;
        const QString path = NewSdf();
        QCOMPARE(f.panel.OpenFile(path), 0);
        QCOMPARE(f.panel.Reload(true), 0);
        f.panel.WaitIdle();
        QCOMPARE(f.panel.DataBase(), path);
        QCOMPARE(RowNames(f.panel.DataBaseState().Cfg()).size(), 5);
        f.panel.CloseFile(true);
        f.panel.WaitIdle();
        QVERIFY(f.panel.DataBase().isEmpty());
        QVERIFY(f.panel.DataBaseState().Cfg().DisplayList().isEmpty());
        QCOMPARE(f.panel.Reload(true), 0);
        QVERIFY(ZarTest::WaitFor(
            [&] { return f.target.Trace() == "lock0 unlock0 lock1 unlock1 lock2 unlock2"; }));
    }
};

ZAR_TEST(tst_WavePanelLoad)
#include "tst_wavepanelload.moc"
