// Keeping the wave configuration file in step: the write cache's timing,
// what a snapshot holds, writing on the unit, and the read that
// reconciles a file with its database and replays its derived signals.
#include "CfgReadTrace.h"
#include "FileSizeLimit.h"
#include "WavesCfgFixture.h"

#include "tests/sdf/FakeRemoteFile.h"
#include "sdf/SdfSignal.h"
#include "viewer/model/CfgTextWriter.h"
#include "viewer/model/WavesCfg.h"
#include "viewer/model/WavesCfgRead.h"
#include "viewer/model/WavesCfgWriteCache.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QXmlStreamWriter>

#include <atomic>
#include <memory>

namespace {

// The unit's file operations on a slow link: a write waits until let go,
// and tells when one has begun.
class SlowUnit : public FakeRemoteFile
{
public:
    ZarRes Write(qint32 handle, const char* data, qint64& count) override
    {
        ++begun;
        go.acquire();
        return FakeRemoteFile::Write(handle, data, count);
    }
    std::atomic<int> begun{0};
    QSemaphore go;
};

// The threads of this process that write layouts (named so for the tools).
int WriterThreads()
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "WavesCfgWriter")
            ++count;
    }
    return count;
}

QStringList RowNames(const WavesCfg& cfg)
{
    QStringList names;
    for (const CfgObject* object : cfg.Children())
        names << object->Name();
    return names;
}

// Rows of every kind and attribute the file has, and the global values.
void BuildRichConfiguration(WavesCfg& cfg)
{
    cfg.SetFirstSample(5);
    cfg.SetLastSample(40);
    cfg.SetShortSignalNames(true);
    cfg.SetViewerUnit(QStringLiteral("us"));
    WaveCfg* data = AddWave(cfg, &cfg, 1, QStringLiteral("data <&\"'>"), 8);
    data->SetSdfName(QStringLiteral("data"));
    data->SetRadix(WaveCfg::Unsigned);
    data->SetHeight(30);
    data->SetNameColor(QColor(1, 2, 3, 255));
    data->AnalogSettings().rangeAutomatic = false;
    data->AnalogSettings().rangeMaximum = 200;
    data->AnalogSettings().radix = 4;
    data->SetAnalog(true);
    WaveCfg* member = AddWave(cfg, data, 2, QStringLiteral("data[0]"));
    member->SetValueColor(QColor(9, 8, 7, 128));
    auto* separator = new SeparatorCfg(&cfg.Shared());
    separator->SetType(CfgObject::Separator);
    separator->SetId(separator->NextId());
    separator->SetLevel(0);
    separator->SetName(QStringLiteral("- section -"));
    separator->SetParent(&cfg);
    cfg.AddChild(separator);
    auto* group = new GroupCfg(&cfg.Shared());
    group->SetType(CfgObject::Group);
    group->SetId(group->NextId());
    group->SetLevel(0);
    group->SetName(QStringLiteral("grp"));
    group->SetExpanded(true);
    group->SetParent(&cfg);
    cfg.AddChild(group);
    WaveCfg* a = AddWave(cfg, group, 2, QStringLiteral("a"));
    a->SetWaveColor(QColor(200, 10, 10, 255));
    a->SetSwappedBus(true);
    auto* inner = new GroupCfg(&cfg.Shared());
    inner->SetType(CfgObject::Group);
    inner->SetId(inner->NextId());
    inner->SetLevel(1);
    inner->SetName(QStringLiteral("inner"));
    inner->SetParent(group);
    group->AddChild(inner);
    AddWave(cfg, inner, 3, QStringLiteral("b"))->SetHeight(7);
    WaveCfg* nib = AddWave(cfg, &cfg, 5, QStringLiteral("nib"), 4);
    nib->SetExpanded(true);
    nib->AnalogSettings().rangeMinimum = 3;
    WaveCfg* hidden = NewWave(&cfg.Shared(), 4, QStringLiteral("c"));
    hidden->SetRadix(WaveCfg::Binary);
    hidden->AnalogSettings().radix = 5;
    cfg.HiddenWaves().Add(hidden);
    cfg.HiddenWaves().Add(NewWave(&cfg.Shared(), 9, QStringLiteral("gone")));
    // Shown and hidden: written among the hidden waves only.
    AddWave(cfg, &cfg, 4, QStringLiteral("c shown"));
}

// That configuration on an open fixture database.
struct RichConfiguration
{
    RichConfiguration() : path(NewSdf()), cfgPath(SdfIntf::WaveConfigPath(path))
    {
        opened = sdf.Open(new SdfFileLocal(path)) == 0;
        cfg = std::make_unique<WavesCfg>(&sdf);
        BuildRichConfiguration(*cfg);
    }
    ~RichConfiguration() { cfg.reset(); }

    QString path;
    QString cfgPath;
    SdfIntf sdf;
    bool opened = false;
    std::unique_ptr<WavesCfg> cfg;
};

// The file of that configuration, as the writer before this one (which
// built a document of the whole file in memory) wrote it.
const char* const RichConfigurationFile =
    "<!DOCTYPE SdbCfg>\n"
    "<Root>\n"
    " <Global FirstSample=\"5\" LastSample=\"40\" ShortSignalNames=\"1\" ViewerUnit=\"us\"/>\n"
    " <Wave Analog=\"1\" Height=\"30\" Name=\"data &lt;&amp;&quot;'&gt;\" NameColor=\"1,2,3,255\" Radix=\"3\" SdfName=\"data\" SignalId=\"1\" Width=\"8\">\n"
    "  <Analog Radix=\"4\" RangeAutomatic=\"0\" RangeMaximum=\"200\"/>\n"
    "  <Wave Name=\"data[0]\" SignalId=\"2\" ValueColor=\"9,8,7,128\"/>\n"
    " </Wave>\n"
    " <Separator Name=\"- section -\"/>\n"
    " <Group Expanded=\"1\" Name=\"grp\">\n"
    "  <Wave Name=\"a\" SignalId=\"2\" SwappedBus=\"1\" WaveColor=\"200,10,10,255\"/>\n"
    "  <Group Name=\"inner\">\n"
    "   <Wave Height=\"7\" Name=\"b\" SignalId=\"3\"/>\n"
    "  </Group>\n"
    " </Group>\n"
    " <Wave Expanded=\"1\" Name=\"nib\" SignalId=\"5\" Width=\"4\">\n"
    "  <Analog RangeMinimum=\"3\"/>\n"
    " </Wave>\n"
    " <HiddenWaves>\n"
    "  <Wave Name=\"c\" Radix=\"1\" SignalId=\"4\">\n"
    "   <Analog Radix=\"5\"/>\n"
    "  </Wave>\n"
    "  <Wave Name=\"gone\" SignalId=\"9\"/>\n"
    " </HiddenWaves>\n"
    "</Root>\n";

}  // namespace

class WavesCfgStorageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The file's own writer lays out and escapes what Qt's stream writer
    // does with the file's formatting (the form every earlier file has):
    // names of every kind of character, nested, empty and ended elements.
    void theTextWriterWritesWhatTheStreamWriterWrites_data()
    {
        QTest::addColumn<QString>("name");
        QString controls;
        for (ushort c = 1; c < 0x20; ++c)
            controls += QChar(c);
        controls += QChar(0x7F);
        controls += QChar(0xFFFE);
        controls += QChar(0xFFFF);
        QString plane;
        for (int c = 1; c < 0x10000; ++c)
            plane += QChar(ushort(c));
        QTest::newRow("plain") << QStringLiteral("/top/m12/s34");
        QTest::newRow("empty") << QString();
        QTest::newRow("quotes and entities") << QStringLiteral("a\"b&c<d>e'f&amp;");
        QTest::newRow("tab, line feed, carriage return") << QStringLiteral("a\tb\nc\rd");
        QTest::newRow("control characters and non-characters") << controls;
        QTest::newRow("beyond ASCII") << QString::fromUtf8("é ü ß µs 漢字");
        QTest::newRow("beyond the basic plane") << QString::fromUcs4(U"bus \U0001F600 [3..0]");
        QTest::newRow("every character of the basic plane") << plane;
    }
    void theTextWriterWritesWhatTheStreamWriterWrites()
    {
        QFETCH(QString, name);
        QString text;
        QXmlStreamWriter qt(&text);
        qt.setAutoFormatting(true);
        qt.setAutoFormattingIndent(1);
        QByteArray bytes;
        CfgTextWriter ours(bytes);
        qt.writeDTD(QStringLiteral("<!DOCTYPE SdbCfg>"));
        ours.DocumentType(QLatin1String("<!DOCTYPE SdbCfg>"));
        qt.writeStartElement(QStringLiteral("Root"));
        ours.StartElement(QLatin1String("Root"));
        qt.writeEmptyElement(QStringLiteral("Global"));
        ours.EmptyElement(QLatin1String("Global"));
        qt.writeAttribute(QStringLiteral("FirstSample"), QString::number(18446744073709551615ull));
        ours.Attribute(QLatin1String("FirstSample"), quint64(18446744073709551615ull));
        qt.writeStartElement(QStringLiteral("Group"));
        ours.StartElement(QLatin1String("Group"));
        qt.writeAttribute(QStringLiteral("Name"), name);
        ours.Attribute(QLatin1String("Name"), name);
        qt.writeStartElement(QStringLiteral("Wave"));
        ours.StartElement(QLatin1String("Wave"));
        qt.writeAttribute(QStringLiteral("Name"), name);
        ours.Attribute(QLatin1String("Name"), name);
        qt.writeEmptyElement(QStringLiteral("Analog"));
        ours.EmptyElement(QLatin1String("Analog"));
        qt.writeAttribute(QStringLiteral("Radix"), QStringLiteral("3"));
        ours.Attribute(QLatin1String("Radix"), QLatin1String("3"));
        qt.writeEmptyElement(QStringLiteral("Wave"));
        ours.EmptyElement(QLatin1String("Wave"));
        qt.writeAttribute(QStringLiteral("SdfName"), name + name);
        ours.Attribute(QLatin1String("SdfName"), name + name);
        qt.writeEndElement();
        ours.EndElement();
        qt.writeEndElement();
        ours.EndElement();
        // Started and ended with nothing inside.
        qt.writeStartElement(QStringLiteral("HiddenWaves"));
        ours.StartElement(QLatin1String("HiddenWaves"));
        qt.writeEndElement();
        ours.EndElement();
        qt.writeStartElement(QStringLiteral("SdfActionList"));
        ours.StartElement(QLatin1String("SdfActionList"));
        qt.writeEmptyElement(QStringLiteral("SdfAction"));
        ours.EmptyElement(QLatin1String("SdfAction"));
        qt.writeEndDocument();
        ours.EndDocument();
        QCOMPARE(bytes, text.toUtf8());
    }

    // What the writer writes, names of every kind of character included,
    // the reader of the plain form takes, and reads as the general XML
    // reader does.
    void thePlainReaderTakesWhatTheTextWriterWrites_data() { theTextWriterWritesWhatTheStreamWriterWrites_data(); }
    void thePlainReaderTakesWhatTheTextWriterWrites()
    {
        QFETCH(QString, name);
        QByteArray bytes;
        CfgTextWriter writer(bytes);
        writer.DocumentType(QLatin1String("<!DOCTYPE SdbCfg>"));
        writer.StartElement(QLatin1String("Root"));
        writer.StartElement(QLatin1String("Group"));
        writer.Attribute(QLatin1String("Name"), name);
        writer.StartElement(QLatin1String("Wave"));
        writer.Attribute(QLatin1String("Name"), name);
        writer.Attribute(QLatin1String("SignalId"), quint64(7));
        writer.EmptyElement(QLatin1String("Wave"));
        writer.Attribute(QLatin1String("SdfName"), name + name);
        writer.EndDocument();
        const CfgReadTrace viewer = ReadCfgTrace(bytes, nullptr, false);
        QVERIFY(viewer.plain);
        QCOMPARE(viewer.text, ReadCfgTrace(bytes, nullptr, true).text);
        QVERIFY(viewer.text.startsWith(QLatin1String("outcome 1 ")));
    }

    // Stores within the delay restart it; one write, of the last state.
    void storesWithinTheDelayGiveOneWriteOfTheLastState()
    {
        const QString path = NewSdf();
        const QString cfgPath = SdfIntf::WaveConfigPath(path);
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        WavesCfg cfg(&sdf);
        WaveCfg* wave = AddWave(cfg, &cfg, 2, QStringLiteral("first"));
        WavesCfgWriteCache& cache = cfg.WriteCache();

        cfg.StoreCfgFile(false);
        QVERIFY(cache.TimerActive());
        QVERIFY(cache.RemainingTime() > 4000);  // the real delay: 5 s after the last change
        cache.SetDelay(600);
        for (const char* name : {"second", "third"}) {
            cfg.StoreCfgFile(false);
            QVERIFY(ZarTest::WaitFor([&] { return cache.RemainingTime() <= 400; }, 5000));
            QVERIFY(!QFile::exists(cfgPath));
            wave->SetName(QString::fromLatin1(name));
        }
        cfg.StoreCfgFile(false);
        QVERIFY(cache.RemainingTime() > 400);  // restarted by the last store
        QVERIFY(!QFile::exists(cfgPath));
        QVERIFY(ZarTest::WaitFor([&] { return cache.WriteCount() == 1; }, 5000));
        QVERIFY(ReadFile(cfgPath).contains("Name=\"third\""));
        QVERIFY(!cache.TimerActive());
        QVERIFY(!cache.Pending());
    }

    // The viewer's action worker stores too: the timer is started in its
    // own thread, and a flush from the worker writes there at once.
    void storesFromAWorkerThreadReachTheTimer()
    {
        const QString path = NewSdf();
        const QString cfgPath = SdfIntf::WaveConfigPath(path);
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        WavesCfg cfg(&sdf);
        cfg.WriteCache().SetDelay(200);
        WaveCfg* wave = AddWave(cfg, &cfg, 2, QStringLiteral("from the worker"));
        std::unique_ptr<QThread> worker(QThread::create([&cfg] { cfg.StoreCfgFile(false); }));
        worker->start();
        QVERIFY(worker->wait(5000));
        QVERIFY(ZarTest::WaitFor([&] { return cfg.WriteCache().WriteCount() == 1; }, 5000));
        QVERIFY(ReadFile(cfgPath).contains("from the worker"));

        wave->SetName(QStringLiteral("flushed"));
        worker.reset(QThread::create([&cfg] {
            cfg.StoreCfgFile(false);
            cfg.FlushPendingWrite();
        }));
        worker->start();
        QVERIFY(worker->wait(5000));
        QCOMPARE(cfg.WriteCache().WriteCount(), 2);
        QVERIFY(ReadFile(cfgPath).contains("flushed"));
        QVERIFY(ZarTest::WaitFor([&] { return !cfg.WriteCache().TimerActive(); }, 5000));
        QCOMPARE(cfg.WriteCache().WriteCount(), 2);
    }

    void aStoreThatWaitsWritesAtOnceAndLeavesNoTimer()
    {
        const QString path = NewSdf();
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        WavesCfg cfg(&sdf);
        AddWave(cfg, &cfg, 2, QStringLiteral("a"));
        cfg.StoreCfgFile(false);
        cfg.StoreCfgFile(true);
        QVERIFY(!cfg.WriteCache().TimerActive());
        QCOMPARE(cfg.WriteCache().WriteCount(), 1);
        QVERIFY(QFile::exists(SdfIntf::WaveConfigPath(path)));
    }

    void destroyingTheConfigurationWritesWhatWaits()
    {
        const QString path = NewSdf();
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        {
            WavesCfg cfg(&sdf);
            AddWave(cfg, &cfg, 2, QStringLiteral("a"));
            cfg.StoreCfgFile(false);
        }
        QVERIFY(ReadFile(SdfIntf::WaveConfigPath(path)).contains("Name=\"a\""));
    }

    void aWaveThatIsAlsoHiddenIsWrittenOnlyAmongTheHiddenWaves()
    {
        const QString path = NewSdf();
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        WavesCfg cfg(&sdf);
        AddWave(cfg, &cfg, 2, QStringLiteral("a"));
        cfg.HiddenWaves().Add(NewWave(&cfg.Shared(), 3, QStringLiteral("b")));
        AddWave(cfg, &cfg, 3, QStringLiteral("b"));  // shown again, still in the list
        cfg.StoreCfgFile(true);
        const QByteArray text = ReadFile(SdfIntf::WaveConfigPath(path));
        QCOMPARE(text.count("Name=\"b\""), 1);
        QVERIFY(text.indexOf("<HiddenWaves>") < text.indexOf("Name=\"b\""));
    }

    void withoutAConfigurationHandleNothingIsWritten()
    {
        SdfIntf sdf;  // nothing open
        WavesCfg cfg(&sdf);
        AddWave(cfg, &cfg, 2, QStringLiteral("a"));
        QCOMPARE(cfg.StoreCfgFile(true), 0);
        QCOMPARE(cfg.WriteCache().WriteCount(), 0);
        QVERIFY(!cfg.CfgFileExists());
        QCOMPARE(cfg.ReadCfgFile(), -1);
    }

    // A database on the unit has its configuration written by the unit's
    // file operations, beside the database.
    void aDatabaseOnTheUnitHasItsFileWrittenOnTheUnit()
    {
        const QString path = NewSdf();
        FakeRemoteFile unit;
        unit.writable = true;
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileRemote(path, &unit)), 0);
        WavesCfg cfg(&sdf);
        AddWave(cfg, &cfg, 2, QStringLiteral("on the unit"));
        QVERIFY(!cfg.CfgFileExists());
        cfg.StoreCfgFile(true);
        QCOMPARE(cfg.WriteCache().WriteCount(), 1);
        QVERIFY(cfg.CfgFileExists());
        QVERIFY(ReadFile(SdfIntf::WaveConfigPath(path)).contains("Name=\"on the unit\""));
        WavesCfg again(&sdf);
        QCOMPARE(again.ReadCfgFile(), 0);
        QCOMPARE(RowNames(again), QStringList{"on the unit"});
    }

    // A layout on the unit is not checked against its database, but it is
    // bounded as a local one is: one with more actions than the database
    // can have, or larger than a layout may be, is not read (the default
    // layout shows) and stays on the unit as it is.
    void aLayoutOnTheUnitIsBounded_data()
    {
        QTest::addColumn<bool>("manyActions");  // else a file over the size bound
        QTest::addColumn<QString>("reason");    // %1: the file
        QTest::newRow("more actions than the database can have")
            << true
            << "File '%1' holds more than 65536 actions, more than a layout of a database of 5 signals may have.";
        QTest::newRow("larger than a layout may be")
            << false
            << "File '%1' is 1073741825 bytes long, more than the 1073741824 bytes a wave configuration may have.";
    }
    void aLayoutOnTheUnitIsBounded()
    {
        QFETCH(bool, manyActions);
        QFETCH(QString, reason);
        const QString path = NewSdf();
        const QString file = SdfIntf::WaveConfigPath(path);
        if (manyActions) {
            QByteArray body(" <SdfActionList>\n");
            for (int i = 0; i < 70000; ++i)
                body += "  <SdfAction DstId=\"5\" SrcId=\"1\" Type=\"SwapBus\"/>\n";
            body += " </SdfActionList>\n <Wave Name=\"data\" SignalId=\"1\" Width=\"8\"/>\n";
            QVERIFY(WriteFile(file, CfgDocument(body)));
        } else {
            // Sparse: its size is what counts, not its bytes.
            QFile big(file);
            QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(CfgFileReader::MaxFileBytes + 1));
        }
        const QByteArray before = manyActions ? ReadFile(file) : QByteArray();
        FakeRemoteFile unit;
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileRemote(path, &unit)), 0);
        WavesCfg cfg(&sdf);
        CfgFileFate fate;
        QCOMPARE(cfg.ReadCfgFile(false, &fate), -1);
        QCOMPARE(fate.reason, reason.arg(file));
        QVERIFY(fate.setAsideAs.isEmpty());
        if (manyActions)
            QCOMPARE(ReadFile(file), before);
        else
            QCOMPARE(QFileInfo(file).size(), CfgFileReader::MaxFileBytes + 1);
        QVERIFY(QFile::remove(file));
    }

    // A refused write counts as none; the snapshot waits for the next store.
    void aRefusedWriteIsNotCounted()
    {
        const QString path = NewSdf();
        FakeRemoteFile unit;  // refuses writes
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileRemote(path, &unit)), 0);
        WavesCfg cfg(&sdf);
        AddWave(cfg, &cfg, 2, QStringLiteral("a"));
        cfg.StoreCfgFile(true);
        QCOMPARE(cfg.WriteCache().WriteCount(), 0);
        QVERIFY(cfg.WriteCache().Pending());
        unit.writable = true;
        cfg.StoreCfgFile(true);
        QCOMPARE(cfg.WriteCache().WriteCount(), 1);
        QVERIFY(!cfg.WriteCache().Pending());
    }

    // A store onto a full disk (a file size limit below the file's size)
    // leaves the file written before whole; the snapshot waits for the next
    // store.
    void aFullDiskKeepsTheEarlierFile()
    {
        const QString path = NewSdf();
        const QString cfgPath = SdfIntf::WaveConfigPath(path);
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        WavesCfg cfg(&sdf);
        WaveCfg* wave = AddWave(cfg, &cfg, 2, QStringLiteral("before"));
        cfg.StoreCfgFile(true);
        const QByteArray before = ReadFile(cfgPath);
        QVERIFY(before.contains("Name=\"before\""));
        wave->SetName(QStringLiteral("after"));
        {
            ZarTest::FileSizeLimit limit(64);
            cfg.StoreCfgFile(true);
        }
        QCOMPARE(ReadFile(cfgPath), before);
        QCOMPARE(cfg.WriteCache().WriteCount(), 1);
        QCOMPARE(QDir(QFileInfo(cfgPath).path()).entryList({QFileInfo(cfgPath).fileName() + "*"},
                                                            QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(cfgPath).fileName()});
        cfg.StoreCfgFile(true);
        QVERIFY(ReadFile(cfgPath).contains("Name=\"after\""));
    }

    // The file streamed from the snapshot's records is the one the earlier
    // writer made, byte for byte: escaped names, attributes in name order,
    // analog settings, members, nested groups, the hidden waves.
    void theFileIsWrittenByteForByteAsBefore()
    {
        RichConfiguration rich;
        QVERIFY(rich.opened);
        WavesCfg& cfg = *rich.cfg;
        QCOMPARE(cfg.StoreCfgFile(true), 0);
        QCOMPARE(ReadFile(rich.cfgPath), QByteArray(RichConfigurationFile));
        QByteArray shown;
        QString why;
        QCOMPARE(cfg.ShownCfg(&shown, &why), 0);
        QCOMPARE(shown, QByteArray(RichConfigurationFile));
    }

    // A store of the range alone (a zoom, a scroll) takes the rows from the
    // snapshot still waiting or from the file last written; the file is
    // the one a whole store gives, also once the rows changed since.
    void aStoreOfTheRangeAloneWritesWhatAWholeStoreWould_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("after a write") << "written";
        QTest::newRow("while a snapshot waits") << "waiting";
        QTest::newRow("rows added since the write") << "rows added";
        QTest::newRow("a row renamed and stored since") << "renamed";
        QTest::newRow("nothing stored yet") << "nothing";
    }
    void aStoreOfTheRangeAloneWritesWhatAWholeStoreWould()
    {
        QFETCH(QString, before);
        RichConfiguration rich;
        QVERIFY(rich.opened);
        WavesCfg& cfg = *rich.cfg;
        const QString& cfgPath = rich.cfgPath;
        if (before != QLatin1String("nothing"))
            cfg.StoreCfgFile(before != QLatin1String("waiting"));
        if (before == QLatin1String("rows added")) {
            AddWave(cfg, &cfg, 3, QStringLiteral("added"));
        } else if (before == QLatin1String("renamed")) {
            cfg.Children().first()->SetName(QStringLiteral("renamed"));
            cfg.StoreCfgFile(true);
        }
        cfg.SetFirstSample(7);
        cfg.SetLastSample(30);
        cfg.StoreCfgGlobals();
        cfg.FlushPendingWrite();
        WavesCfgWriteCache whole;
        const QByteArray expected = whole.DocumentOf(&cfg);
        QVERIFY(expected.contains("<Global FirstSample=\"7\" LastSample=\"30\""));
        QCOMPARE(ReadFile(cfgPath), expected);
        // Again from the rows just written.
        cfg.SetLastSample(31);
        cfg.StoreCfgGlobals();
        cfg.FlushPendingWrite();
        QCOMPARE(ReadFile(cfgPath), WavesCfgWriteCache().DocumentOf(&cfg));
        QVERIFY(ReadFile(cfgPath).contains("LastSample=\"31\""));
    }

    // The timed write runs on a thread of its own; a flush on the thread
    // that stored waits for it, and the file is then whole. The thread
    // ends with the configuration.
    void theTimedWriteRunsOnAThreadOfItsOwn()
    {
        const int writersBefore = WriterThreads();
        {
            RichConfiguration rich;
            QVERIFY(rich.opened);
            WavesCfg& cfg = *rich.cfg;
            cfg.WriteCache().SetDelay(1);
            cfg.StoreCfgFile(false);
            QVERIFY(ZarTest::WaitFor([&] { return !cfg.WriteCache().TimerActive(); }));
            cfg.FlushPendingWrite();
            QCOMPARE(cfg.WriteCache().WriteCount(), 1);
            QCOMPARE(ReadFile(rich.cfgPath), QByteArray(RichConfigurationFile));
            QCOMPARE(WriterThreads(), writersBefore + 1);
        }
        QVERIFY(ZarTest::WaitFor([&] { return WriterThreads() == writersBefore; }));
    }

    // A zoom while the write of an edit is still under way (the unit is
    // slow): the file written after it holds the edit and the new range,
    // not the rows of the write before the edit.
    void aZoomDuringTheWriteOfAnEditKeepsTheEdit()
    {
        const QString path = NewSdf();
        const QString cfgPath = SdfIntf::WaveConfigPath(path);
        SlowUnit unit;
        unit.writable = true;
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileRemote(path, &unit)), 0);
        WavesCfg cfg(&sdf);
        // Whatever happens, no write waits for ever.
        const auto letGo = qScopeGuard([&unit] { unit.go.release(1000); });
        WaveCfg* wave = AddWave(cfg, &cfg, 2, QStringLiteral("before"));
        unit.go.release();
        cfg.StoreCfgFile(true);
        QCOMPARE(unit.begun.load(), 1);
        QCOMPARE(cfg.WriteCache().WriteCount(), 1);

        cfg.WriteCache().SetDelay(1);
        wave->SetName(QStringLiteral("after"));
        cfg.StoreCfgFile(false);
        // The timed write of the edit is inside the unit's write.
        QVERIFY(ZarTest::WaitFor([&] { return unit.begun.load() == 2; }, 10000));
        cfg.SetFirstSample(3);
        cfg.SetLastSample(30);
        cfg.StoreCfgGlobals();
        unit.go.release(1000);
        QVERIFY(ZarTest::WaitFor([&] { return cfg.WriteCache().WriteCount() >= 2; }, 10000));
        cfg.FlushPendingWrite();
        const QByteArray text = ReadFile(cfgPath);
        QVERIFY2(text.contains("Name=\"after\""), text.constData());
        QVERIFY2(text.contains("FirstSample=\"3\" LastSample=\"30\""), text.constData());
    }

    // ----- reading on open

    void aFileThatFailsTheCheckIsDeletedAtOpenAndGivesNoConfiguration()
    {
        const QString path = NewSdf();
        const QString cfgPath = SdfIntf::WaveConfigPath(path);
        QVERIFY(WriteFile(cfgPath, CfgDocument(" <Wave Name=\"x\" SdfName=\"a\" SignalId=\"7\"/>\n"
                                               " <Wave Name=\"y\" SdfName=\"b\" SignalId=\"7\"/>\n")));
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        QVERIFY(!QFile::exists(cfgPath));
        WavesCfg cfg(&sdf);
        WavesCfgRead read(&sdf, sdf.File(), &cfg);
        QCOMPARE(read.Read(), -1);
    }

    void aReadThatChangesNothingWritesNothing()
    {
        const QString path = NewSdf();
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        const QString cfgPath = SdfIntf::WaveConfigPath(path);
        const QByteArray content = CfgDocument(AllFixtureWaves + " <HiddenWaves><Wave Name=\"gone\" SignalId=\"99\"/></HiddenWaves>\n");
        QVERIFY(WriteFile(cfgPath, content));
        WavesCfg cfg(&sdf);
        WavesCfgRead read(&sdf, sdf.File(), &cfg);
        QCOMPARE(read.Read(), 0);
        QCOMPARE(cfg.WriteCache().WriteCount(), 0);
        QVERIFY(!cfg.WriteCache().Pending());
        QCOMPARE(cfg.HiddenWaves().Count(), 1);  // not purged
        QCOMPARE(ReadFile(cfgPath), content);
    }

    // A new signal gets a row, a renamed one a fresh row; the result is
    // written, read again, and hidden waves of lost signals are dropped.
    void aReadThatAddsRowsWritesThemAndPurgesLostHiddenWaves()
    {
        const QString path = NewSdf();
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        const QString cfgPath = SdfIntf::WaveConfigPath(path);
        QVERIFY(WriteFile(cfgPath, CfgDocument(" <Wave Name=\"data\" SignalId=\"1\" Width=\"8\"/>\n"
                                               " <Wave Name=\"mine\" SdfName=\"old\" SignalId=\"2\"/>\n"
                                               " <Wave Name=\"nib\" SignalId=\"5\" Width=\"4\"/>\n"
                                               " <Wave Name=\"gone\" SignalId=\"77\"/>\n"
                                               " <HiddenWaves><Wave Name=\"b\" SignalId=\"3\"/>"
                                               "<Wave Name=\"lost\" SignalId=\"99\"/></HiddenWaves>\n")));
        WavesCfg cfg(&sdf);
        WavesCfgRead read(&sdf, sdf.File(), &cfg);
        QCOMPARE(read.Read(), 0);
        QCOMPARE(RowNames(cfg), (QStringList{"data", "nib", "a", "c"}));
        QCOMPARE(cfg.FindWaveBySignalId(2)->SdfName(), QStringLiteral("a"));
        QCOMPARE(cfg.HiddenWaves().Count(), 1);
        QCOMPARE(cfg.HiddenWaves().At(0)->SignalId(), 3u);
        cfg.FlushPendingWrite();
        const QByteArray text = ReadFile(cfgPath);
        QVERIFY2(text.contains("Name=\"c\"") && !text.contains("lost") && !text.contains("gone"), text.constData());
        QVERIFY(cfg.WriteCache().WriteCount() >= 2);
    }

    // A bus the file records but the database lacks is made again, under
    // the name of its row; the file is then written with it.
    void aRecordedBusIsMadeAgainInTheDatabase()
    {
        const QString path = NewSdf();
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        QVERIFY(!sdf.SignalById(40));
        const QString cfgPath = SdfIntf::WaveConfigPath(path);
        QVERIFY(WriteFile(cfgPath, CfgDocument(" <SdfActionList>\n"
                                               "  <SdfAction Type=\"SwapBus\" SrcId=\"40\" DstId=\"41\"/>\n"
                                               "  <SdfAction Type=\"CreateBus\" SrcIds=\"4,3,2\" DstId=\"40\"/>\n"
                                               " </SdfActionList>\n" +
                                               AllFixtureWaves +
                                               " <Wave Name=\"abc\" SignalId=\"40\" Width=\"3\"><Wave Name=\"c\" "
                                               "SignalId=\"4\"/><Wave Name=\"b\" SignalId=\"3\"/><Wave Name=\"a\" "
                                               "SignalId=\"2\"/></Wave>\n"
                                               " <Wave Name=\"cba\" SdfName=\"abc\" SignalId=\"41\" Width=\"3\" "
                                               "SwappedBus=\"1\"/>\n")));
        WavesCfg cfg(&sdf);
        QStringList dialog;
        WavesCfgRead read(&sdf, sdf.File(), &cfg);
        connect(&read, &WavesCfgRead::ShowProgressBusDialog,
                [&dialog](const QString& text, bool show) { dialog << (show ? text : QStringLiteral("-")); });
        std::atomic<quint8> progress{0};
        QCOMPARE(read.Read(&progress), 0);
        QVERIFY(sdf.SignalById(40));
        QCOMPARE(sdf.SignalById(40)->name, QStringLiteral("abc"));
        QCOMPARE(sdf.SignalById(40)->memberOrder, (QList<quint32>{4, 3, 2}));
        QVERIFY(sdf.SignalById(41));
        QCOMPARE(dialog, (QStringList{"Creating bus...", "-", "Swapping bus...", "-"}));
        QVERIFY(cfg.FindWaveBySignalId(41));
        QList<SdfAction*> actions;
        cfg.Actions().CollectActions(actions);
        QCOMPARE(actions.size(), 2);
        QCOMPARE(cfg.WriteCache().WriteCount(), 1);  // changed: written and read again

        // Opened again, the file passes the check and nothing is replayed.
        QCOMPARE(sdf.Reopen(), 0);
        QVERIFY(QFile::exists(cfgPath));
        WavesCfg next(&sdf);
        WavesCfgRead again(&sdf, sdf.File(), &next);
        dialog.clear();
        connect(&again, &WavesCfgRead::ShowProgressBusDialog,
                [&dialog](const QString& text, bool show) { dialog << (show ? text : QStringLiteral("-")); });
        QCOMPARE(again.Read(), 0);
        QVERIFY(!dialog.contains(QStringLiteral("Creating bus...")));
        QCOMPARE(next.WriteCache().WriteCount(), 0);
    }

    // An action whose signal has no row goes; the action it followed is
    // then a leaf and is tested in turn.
    void actionsWithoutRowsAreDroppedLeafByLeaf()
    {
        const QString path = NewSdf();
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        QVERIFY(WriteFile(SdfIntf::WaveConfigPath(path),
                          CfgDocument(" <SdfActionList>\n"
                                      "  <SdfAction Type=\"CreateBus\" SrcIds=\"4,3,2\" DstId=\"40\"/>\n"
                                      "  <SdfAction Type=\"SwapBus\" SrcId=\"40\" DstId=\"41\"/>\n"
                                      "  <SdfAction Type=\"CreateBus\" SrcIds=\"2,3\" DstId=\"42\"/>\n"
                                      " </SdfActionList>\n" +
                                      AllFixtureWaves + " <Wave Name=\"ab\" SignalId=\"42\" Width=\"2\"/>\n")));
        WavesCfg cfg(&sdf);
        QCOMPARE(cfg.ReadCfgFile(), 0);
        bool changed = false;
        QCOMPARE(cfg.CheckAgainstSdf(&changed), 0);
        QVERIFY(changed);
        QList<SdfAction*> actions;
        cfg.Actions().CollectActions(actions);
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions[0]->TargetIds(), QVector<quint32>{42});
    }
};

ZAR_TEST(WavesCfgStorageTest)
#include "tst_wavescfgstorage.moc"
