// Raw unit samples to a signal database file, as the raw import runs it:
// the raw data info file read into its record, the raw sample file encoded
// into "<samples file>.tmp", the bus edits of the wave configuration beside
// it carried over, and the stop command sent at the end of every encoding.
// Also the raw capture file layout that the import and the fusion tool
// share.
#include "SdfProducerTestUtil.h"
#include "ZarTest.h"

#include "debugging/CaptureConfigDrune.h"
#include "sdf/EncodeRawSamples.h"
#include "sdf/RawCaptureFiles.h"

#include <QDir>
#include <QRandomGenerator>
#include <QtConcurrent>
#include <QtEndian>

#include <climits>
#include <memory>

using namespace SdfTestUtil;
using namespace SdfProducerTestUtil;

namespace {

QString Folder(const QString& name)
{
    const QString folder = Path(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

ProbeInfo Probe(const char* name, int width, bool trigger = false)
{
    ProbeInfo p;
    p.name = QString::fromLatin1(name);
    p.width = width;
    p.isTrigger = trigger;
    return p;
}

CaptureConfigDrune Config(const QString& samplesFile, const QList<ProbeInfo>& probes, int padding)
{
    CaptureConfigDrune c;
    c.samplesFile = samplesFile;
    c.probes = probes;
    c.dataPadding = padding;
    c.nrOfCaptures = 2;
    c.triggerPosition = 10;
    c.samplingFrequency = 100000000;
    return c;
}

// Runs an encoding and keeps the stop command it sends.
struct Run
{
    ZarRes result;
    bool stopped = false;
    quint32 value = 0;
    int commands = 0;

    Run(EncodeRawSamples& encode, const CaptureConfigDrune& config, quint32 given = 0)
    {
        QMetaObject::Connection c = QObject::connect(&encode, &EncodeRawSamples::QueueCmdReq, [this](ZarCmd* cmd) {
            ++commands;
            if (cmd->type == CcCmdEncodingStartStop::Type) {
                auto* stop = static_cast<CcCmdEncodingStartStop*>(cmd);
                stopped = stop->IsStop();
                value = stop->value;
            }
            delete cmd;
        });
        result = encode.Encode(given, config);
        QObject::disconnect(c);
    }
};

QString Texts(const ZarRes& res)
{
    QStringList texts;
    for (int i = 0; i < res.Count(); ++i)
        texts << QStringLiteral("0x%1 %2").arg(res.Entry(i).code, 8, 16, QLatin1Char('0')).arg(res.Entry(i).text);
    return texts.join(QLatin1Char('\n'));
}

QString InfoFile(const QString& name, const QByteArray& xml)
{
    return Write(name, xml);
}

}  // namespace

class SdfRawImportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // As the programs register the unit and client table.
        ZarRes::ErrorTexts().insert(RawImportCode::InfoFileRead, QStringLiteral("Failed to read raw data info file."));
        ZarRes::ErrorTexts().insert(RawImportCode::InfoFileInvalid, QStringLiteral("Raw data info file is not valid."));
    }

    // Probes A (3 bits) and T (1 bit, trigger) with padding 4 give rows of
    // 2 bytes: T is bit 0 with id 1, A bits 1 to 3 with id 2; padding and
    // the second byte carry nothing.
    void triggerProbesFirst()
    {
        const QString folder = Folder(QStringLiteral("layout"));
        const QString sdf = folder + QStringLiteral("/cu0_dg0.sdf");
        QByteArray rows;
        QRandomGenerator random(5);
        QVector<QByteArray> t, a;
        for (int i = 0; i < 300; ++i) {
            const int noise = int(random.generate());
            const int value = (i / 7) % 16;  // T and A from the low bits
            rows.append(char((value & 0xF) | (noise & 0xF0)));
            rows.append(char(noise >> 8));
            t.append(QByteArray(1, char(value & 1)));
            a.append(QByteArray(1, char((value >> 1) & 7)));
        }
        QVERIFY(!Write(QStringLiteral("layout/cu0_dg0.rawd"), rows).isEmpty());

        EncodeRawSamples encode;
        const CaptureConfigDrune config = Config(sdf, {Probe("A", 3), Probe("T", 1, true)}, 4);
        Run run(encode, config, 7);
        QVERIFY2(!run.result.HasError(), qPrintable(Texts(run.result)));
        QVERIFY(run.stopped);
        QCOMPARE(run.value, 7u);
        QCOMPARE(run.commands, 1);
        QVERIFY(!QFile::exists(sdf));

        SdfIntf out;
        QCOMPARE(out.Open(new SdfFileLocal(sdf + QStringLiteral(".tmp"))), 0);
        QCOMPARE(Describe(out.SignalById(1)), QStringLiteral("id 1 kind 1 'T' width 1 parent 0 source 0 members []"));
        QCOMPARE(Describe(out.SignalById(2)), QStringLiteral("id 2 kind 2 'A' width 3 parent 0 source 0 members []"));
        QCOMPARE(Changes(out, 1), ChangesOf(t));
        QCOMPARE(Changes(out, 2), ChangesOf(a));
        QCOMPARE(out.NrOfSamples(), 300u);
        QCOMPARE(out.NrOfCaptures(), 2u);
        QCOMPARE(out.TriggerPosition(), 10u);
        QCOMPARE(out.TimeUnitsPerSecond(), qint64(100000000));
    }

    void rowBytes_data()
    {
        QTest::addColumn<quint64>("widths");
        QTest::addColumn<quint64>("padding");
        QTest::addColumn<quint64>("rowBytes");
        QTest::newRow("4 bits and 4 of padding") << quint64(4) << quint64(4) << quint64(2);
        QTest::newRow("a whole word") << quint64(16) << quint64(0) << quint64(2);
        QTest::newRow("one bit into the second word") << quint64(17) << quint64(0) << quint64(4);
        QTest::newRow("padding counts") << quint64(1) << quint64(16) << quint64(4);
        QTest::newRow("nothing") << quint64(0) << quint64(0) << quint64(0);
    }

    void rowBytes()
    {
        QFETCH(quint64, widths);
        QFETCH(quint64, padding);
        QFETCH(quint64, rowBytes);
        QCOMPARE(RawCaptureFiles::PaddedRowBytes(widths, padding), rowBytes);
    }

    // A file of an odd size is refused before anything is made, and the
    // import still hears that the encoding ended.
    void oddSizeRefused()
    {
        const QString folder = Folder(QStringLiteral("odd"));
        QVERIFY(!Write(QStringLiteral("odd/run.rawd"), QByteArray(65537, '\x55')).isEmpty());
        EncodeRawSamples encode;
        Run run(encode, Config(folder + QStringLiteral("/run.sdf"), {Probe("d", 16)}, 0));
        QCOMPARE(run.result.Count(), 1);
        QCOMPARE(run.result.Entry(0).code, 0x80050004u);
        QCOMPARE(run.result.Entry(0).severity, 4);
        QCOMPARE(run.result.Entry(0).text, QStringLiteral("Raw samples file size 65537 is not a multiple of 16 bits."));
        QVERIFY(run.stopped);
        QVERIFY(!QFile::exists(folder + QStringLiteral("/run.sdf.tmp")));
        QCOMPARE(encode.Run(), quint8(0));
    }

    void missingRawFile()
    {
        const QString folder = Folder(QStringLiteral("missing"));
        EncodeRawSamples encode;
        Run run(encode, Config(folder + QStringLiteral("/run.sdf"), {Probe("d", 16)}, 0));
        QCOMPARE(run.result.Count(), 1);
        QCOMPARE(run.result.Entry(0).code, 0x80050003u);
        QCOMPARE(run.result.Entry(0).text,
                 QStringLiteral("Failed to open raw sample file %1.\nNo such file or directory")
                     .arg(folder + QStringLiteral("/run.rawd")));
        QVERIFY(run.stopped);
        QVERIFY(!QFile::exists(folder + QStringLiteral("/run.sdf.tmp")));
    }

    // Rows of 4 bytes from a file of 10: the last 2 bytes are no row.
    void trailingPartialRowLeftOut()
    {
        const QString folder = Folder(QStringLiteral("partial"));
        QVERIFY(!Write(QStringLiteral("partial/run.rawd"), QByteArray::fromHex("0100000002000000ffff")).isEmpty());
        EncodeRawSamples encode;
        CaptureConfigDrune config = Config(folder + QStringLiteral("/run.sdf"), {Probe("w", 17)}, 0);
        config.nrOfCaptures = 1;
        config.triggerPosition = 0;
        Run run(encode, config);
        QVERIFY2(!run.result.HasError(), qPrintable(Texts(run.result)));
        SdfIntf out;
        QCOMPARE(out.Open(new SdfFileLocal(folder + QStringLiteral("/run.sdf.tmp"))), 0);
        QCOMPARE(out.NrOfSamples(), 2u);
        QCOMPARE(Changes(out, 1),
                 (QVector<Change>{{0, QByteArray::fromHex("010000")}, {1, QByteArray::fromHex("020000")}}));
    }

    // Capture values that the info file did not give: the samples are one
    // capture.
    void noCapturesMakeOne()
    {
        const QString folder = Folder(QStringLiteral("nocapture"));
        QVERIFY(!Write(QStringLiteral("nocapture/run.rawd"), QByteArray::fromHex("0100020003000400")).isEmpty());
        EncodeRawSamples encode;
        CaptureConfigDrune config = Config(folder + QStringLiteral("/run.sdf"), {Probe("v", 16)}, 0);
        config.nrOfCaptures = 0;
        config.triggerPosition = 0;
        Run run(encode, config);
        QVERIFY2(!run.result.HasError(), qPrintable(Texts(run.result)));
        SdfIntf out;
        QCOMPARE(out.Open(new SdfFileLocal(folder + QStringLiteral("/run.sdf.tmp"))), 0);
        QCOMPARE(out.NrOfCaptures(), 1u);
        QCOMPARE(out.NrOfSamples(), 4u);
    }

    // Too few samples for a database that can be read: none is made, and
    // the import is told.
    void tooFewSamples_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<quint64>("captures");
        QTest::newRow("an empty file") << QByteArray() << quint64(1);
        QTest::newRow("one sample per capture") << QByteArray::fromHex("01000200") << quint64(2);
    }

    void tooFewSamples()
    {
        QFETCH(QByteArray, rows);
        QFETCH(quint64, captures);
        const QString folder = Folder(QStringLiteral("few"));
        QFile file(folder + QStringLiteral("/run.rawd"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(rows) == rows.size());
        file.close();
        EncodeRawSamples encode;
        CaptureConfigDrune config = Config(folder + QStringLiteral("/run.sdf"), {Probe("v", 16)}, 0);
        config.nrOfCaptures = captures;
        Run run(encode, config);
        QCOMPARE(run.result.Count(), 1);
        QCOMPARE(run.result.Entry(0).code, RawImportCode::SdfNotMade);
        QVERIFY(run.stopped);
        QVERIFY(!QFile::exists(folder + QStringLiteral("/run.sdf.tmp")));
    }

    // A probe without width makes no file; the import is told.
    void noSdfIsReported()
    {
        const QString folder = Folder(QStringLiteral("nowidth"));
        QVERIFY(!Write(QStringLiteral("nowidth/run.rawd"), QByteArray(64, '\0')).isEmpty());
        EncodeRawSamples encode;
        Run run(encode, Config(folder + QStringLiteral("/run.sdf"), {Probe("a", 8), Probe("z", 0)}, 8));
        QVERIFY(run.result.HasError());
        QCOMPARE(run.result.Entry(run.result.Count() - 1).code, RawImportCode::SdfNotMade);
        QVERIFY(run.stopped);
        QVERIFY(!QFile::exists(folder + QStringLiteral("/run.sdf.tmp")));
    }

    // Padding read as a huge number, or a probe of the widest width the
    // info file's reader gives, would ask for rows of gigabytes.
    void hugeRowsRefused_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("padding");
        QTest::newRow("padding of 2^32-1") << 8 << -1;
        QTest::newRow("a probe of 2^31-1 bits") << INT_MAX << 0;
    }
    void hugeRowsRefused()
    {
        QFETCH(int, width);
        QFETCH(int, padding);
        const QString folder = Folder(QStringLiteral("huge"));
        QVERIFY(!Write(QStringLiteral("huge/run.rawd"), QByteArray(64, '\0')).isEmpty());
        EncodeRawSamples encode;
        Run run(encode, Config(folder + QStringLiteral("/run.sdf"), {Probe("a", width)}, padding));
        QVERIFY(run.result.HasError());
        QCOMPARE(run.result.Entry(0).code, RawImportCode::SdfNotMade);
        QVERIFY(run.stopped);
    }

    // Cancelled while it runs: the encoding stops before its next read,
    // leaves no output and still sends its stop command.
    void cancelLeavesNoOutput()
    {
        const QString folder = Folder(QStringLiteral("cancel"));
        // 256 single-bit probes, 2^18 rows of 32 bytes.
        QList<ProbeInfo> probes;
        for (int i = 0; i < 256; ++i)
            probes << Probe("p", 1);
        QByteArray rows(32 << 18, '\0');
        QRandomGenerator random(3);
        for (int i = 0; i < rows.size(); i += 4)
            qToLittleEndian<quint32>(random.generate(), rows.data() + i);
        QVERIFY(!Write(QStringLiteral("cancel/run.rawd"), rows).isEmpty());
        rows.clear();

        EncodeRawSamples encode;
        const CaptureConfigDrune config = Config(folder + QStringLiteral("/run.sdf"), probes, 0);
        std::unique_ptr<Run> run;
        QFuture<void> task = QtConcurrent::run([&] { run.reset(new Run(encode, config)); });
        QVERIFY(ZarTest::WaitFor([&] { return encode.Run() > 0 || task.isFinished(); }));
        encode.Cancel();
        task.waitForFinished();
        QVERIFY(run && run->stopped);
        QVERIFY(!QFile::exists(folder + QStringLiteral("/run.sdf.tmp")));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/run.sdf")));
        // Nothing runs now: a cancel returns at once.
        encode.Cancel();
    }

    // The bus edits of the wave configuration beside the samples file are
    // made in the new file where the row bits give them: a bus of single
    // bits lying in order, and the bits of a probe. Others are left to the
    // viewer, which replays them when it opens the file.
    void waveConfigurationCarriedOver()
    {
        const QString folder = Folder(QStringLiteral("cfg"));
        const QString sdf = folder + QStringLiteral("/run.sdf");
        QByteArray rows;
        QVector<QByteArray> a, bc;
        for (int i = 0; i < 200; ++i) {
            const int row = (i * 37 + i / 5) & 0x3F;  // T bit 0, A bits 1-3, B bit 4, C bit 5
            rows.append(char(row));
            rows.append('\0');
            a.append(QByteArray(1, char((row >> 1) & 7)));
            bc.append(QByteArray(1, char((row >> 4) & 3)));
        }
        QVERIFY(!Write(QStringLiteral("cfg/run.rawd"), rows).isEmpty());
        const QByteArray cfg =
            "<!DOCTYPE SdbCfg>\n"
            "<Root>\n"
            " <Global ShortSignalNames=\"0\"/>\n"
            " <SdfActionList>\n"
            "  <SdfAction Type=\"CreateBus\" SrcIds=\"3,4\" DstId=\"10\"/>\n"
            "  <SdfAction Type=\"CreateBus\" SrcIds=\"4,3\" DstId=\"11\"/>\n"
            "  <SdfAction Type=\"ExpandBus\" SrcId=\"2\" DstIds=\"12,13,14\"/>\n"
            "  <SdfAction Type=\"SwapBus\" SrcId=\"2\" DstId=\"15\"/>\n"
            " </SdfActionList>\n"
            " <Wave Name=\"T\" SignalId=\"1\"/>\n"
            " <Wave Name=\"A\" SignalId=\"2\" Width=\"3\" Expanded=\"1\">\n"
            "  <Wave Name=\"A[0]\" SignalId=\"12\"/>\n"
            "  <Wave Name=\"A[1]\" SignalId=\"13\"/>\n"
            "  <Wave Name=\"A[2]\" SignalId=\"14\"/>\n"
            " </Wave>\n"
            " <Wave Name=\"bc\" SignalId=\"10\" Width=\"2\">\n"
            "  <Analog RangeAutomatic=\"0\"/>\n"
            "  <Wave Name=\"B\" SignalId=\"3\"/>\n"
            "  <Wave Name=\"C\" SignalId=\"4\"/>\n"
            " </Wave>\n"
            " <Group Name=\"g\">\n"
            "  <Wave Name=\"cb\" SignalId=\"11\" Width=\"2\"><Wave Name=\"C\" SignalId=\"4\"/><Wave Name=\"B\" SignalId=\"3\"/></Wave>\n"
            " </Group>\n"
            " <Wave Name=\"A\" SignalId=\"15\" Width=\"3\" SwappedBus=\"1\"/>\n"
            "</Root>\n";
        QVERIFY(!Write(QStringLiteral("cfg/run.cfg"), cfg).isEmpty());

        EncodeRawSamples encode;
        Run run(encode,
                Config(sdf, {Probe("A", 3), Probe("T", 1, true), Probe("B", 1), Probe("C", 1)}, 0));
        QVERIFY2(!run.result.HasError(), qPrintable(Texts(run.result)));
        QVERIFY(QFile::exists(folder + QStringLiteral("/run.cfg")));
        QCOMPARE(encode.StaleWaveConfig(), QString());

        SdfIntf out;
        QCOMPARE(out.Open(new SdfFileLocal(sdf + QStringLiteral(".tmp"))), 0);
        QCOMPARE(Describe(out.SignalById(10)), QStringLiteral("id 10 kind 8 'bc' width 2 parent 0 source 0 members [3,4]"));
        QCOMPARE(Changes(out, 10), ChangesOf(bc));
        QCOMPARE(out.SignalById(11), nullptr);
        QCOMPARE(out.SignalById(15), nullptr);
        QCOMPARE(Describe(out.SignalById(2)), QStringLiteral("id 2 kind 2 'A' width 3 parent 0 source 0 members [12,13,14]"));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(Describe(out.SignalById(quint32(12 + i))),
                     QStringLiteral("id %1 kind 4 'A[%2]' width 1 parent 2 source 0 members []").arg(12 + i).arg(i));
            QVector<QByteArray> bit;
            for (const QByteArray& v : qAsConst(a))
                bit.append(QByteArray(1, char((v.at(0) >> i) & 1)));
            QCOMPARE(Changes(out, quint32(12 + i)), ChangesOf(bit));
        }
        // The viewer finds the expansion made, and makes the rest itself.
        QVector<quint32> members;
        QVERIFY(out.BusExpanded(2, members));
        QCOMPARE(members, (QVector<quint32>{12, 13, 14}));
    }

    // A configuration that does not fit the probes gives no edits. It
    // belongs to the database the new file is to replace, which is still in
    // place when the encoding ends: the encoding leaves it and names it, for
    // the import to remove once the new file has taken that database's
    // place. One that fits is not named.
    void failingWaveConfigurationIgnored()
    {
        const QString folder = Folder(QStringLiteral("badcfg"));
        QVERIFY(!Write(QStringLiteral("badcfg/run.rawd"), QByteArray(20, '\x03')).isEmpty());
        const QByteArray cfg = "<!DOCTYPE SdbCfg>\n<Root>\n <SdfActionList>\n"
                               "  <SdfAction Type=\"ExpandBus\" SrcId=\"1\" DstIds=\"5,6\"/>\n </SdfActionList>\n"
                               " <Wave Name=\"other\" SignalId=\"1\" Width=\"2\"><Wave Name=\"x\" SignalId=\"5\"/>"
                               "<Wave Name=\"y\" SignalId=\"6\"/></Wave>\n</Root>\n";
        QVERIFY(!Write(QStringLiteral("badcfg/run.cfg"), cfg).isEmpty());
        EncodeRawSamples encode;
        Run run(encode, Config(folder + QStringLiteral("/run.sdf"), {Probe("d", 2)}, 14));
        QVERIFY2(!run.result.HasError(), qPrintable(Texts(run.result)));
        QCOMPARE(encode.StaleWaveConfig(), folder + QStringLiteral("/run.cfg"));
        QFile kept(folder + QStringLiteral("/run.cfg"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), cfg);
        SdfIntf out;
        QCOMPARE(out.Open(new SdfFileLocal(folder + QStringLiteral("/run.sdf.tmp"))), 0);
        QCOMPARE(out.Signals().size(), 1);
    }

    void readInfo_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<quint32>("code");  // 0: read
        QTest::addColumn<QString>("text");  // the entry's text, or how it begins
        const QByteArray signalsXml =
            "<Signals><Signal Name=\"clk\" Width=\"1\"/><Signal Name=\"data\" Width=\"12\"/></Signals>";
        QTest::newRow("uuid in braces and capitals")
            << QByteArray("<RawDataInfo Uuid=\"{DA9CF284-1B1F-4852-9DE5-1849E0804FD0}\">" + signalsXml +
                          "<Capture NrOfCaptures=\"3\" SamplesPerCapture=\"1000\" TriggerPosition=\"500\" "
                          "SignalPadding=\"3\" SamplingFrequency=\"250000000\" CrossTriggerFrequency=\"100\" "
                          "TriggerLatency=\"9\"/></RawDataInfo>")
            << 0u << QString();
        QTest::newRow("another root name, no Capture")
            << QByteArray("<Info Uuid=\"da9cf284-1b1f-4852-9de5-1849e0804fd0\">" + signalsXml + "</Info>") << 0u
            << QString();
        QTest::newRow("another uuid")
            << QByteArray("<RawDataInfo Uuid=\"2c1a4d14-9391-11eb-a8b3-0242ac130003\">" + signalsXml + "</RawDataInfo>")
            << 0x8004000Au << QStringLiteral("Raw data info file is not valid. (ERROR : 0x8004000a)");
        QTest::newRow("no uuid") << QByteArray("<RawDataInfo>" + signalsXml + "</RawDataInfo>") << 0x8004000Au
                                 << QStringLiteral("Raw data info file is not valid. (ERROR : 0x8004000a)");
        QTest::newRow("not XML") << QByteArray("<RawDataInfo Uuid=\"x\"><Signals>") << 0x80040009u
                                 << QStringLiteral("Failed to read raw data info file '%1'.\nPremature end of document. "
                                                   "(line 1, column ");
        // Once exhausted the parser's stack.
        QTest::newRow("30,000 nested elements")
            << FuzzInput(QStringLiteral("fuzz-rawi/deep-nesting.rawi")) << 0x80040009u
            << QStringLiteral("Failed to read raw data info file '%1'.\nElements nested more than 64 levels deep "
                              "(line 1, column ");
    }

    void readInfo()
    {
        QFETCH(QByteArray, xml);
        QFETCH(quint32, code);
        QFETCH(QString, text);
        const QString path = InfoFile(QStringLiteral("info.rawi"), xml);
        RawDataInfo info;
        info.signalList.append({QStringLiteral("stale"), 1, false});
        const ZarRes res = info.Read(path);
        if (code != 0) {
            QCOMPARE(res.Count(), 1);
            QCOMPARE(res.Entry(0).code, code);
            QCOMPARE(res.Entry(0).severity, 4);
            QVERIFY2(res.Entry(0).text.startsWith(text.contains(QLatin1String("%1")) ? text.arg(path) : text),
                     qPrintable(res.Entry(0).text));
            QVERIFY(info.signalList.isEmpty());
            return;
        }
        QVERIFY2(!res.HasError(), qPrintable(Texts(res)));
        QCOMPARE(info.signalList.size(), 2);
        QCOMPARE(info.signalList.at(1).name, QStringLiteral("data"));
        QCOMPARE(info.signalList.at(1).width, 12u);
        QVERIFY(!info.signalList.at(1).isTrigger);
        const bool capture = xml.contains("Capture");
        QCOMPARE(info.nrOfCaptures, capture ? 3u : 0u);
        QCOMPARE(info.samplesPerCapture, capture ? 1000u : 0u);
        QCOMPARE(info.triggerPosition, capture ? 500u : 0u);
        QCOMPARE(info.signalPadding, capture ? 3u : 0u);
        QCOMPARE(info.samplingFrequency, capture ? 250000000u : 0u);
        QCOMPARE(info.crossTriggerFrequency, capture ? 100u : 0u);
        QCOMPARE(info.triggerLatency, capture ? 9u : 0u);
    }

    void readInfoMissingFile()
    {
        RawDataInfo info;
        const ZarRes res = info.Read(Path(QStringLiteral("no-such.rawi")));
        QCOMPARE(res.Count(), 1);
        QCOMPARE(res.Entry(0).code, 0x80040009u);
        QCOMPARE(res.Entry(0).text, QStringLiteral("Failed to read raw data info file '%1'.\nNo such file or directory")
                                        .arg(Path(QStringLiteral("no-such.rawi"))));
    }

    // The layout as the fusion tool reads it: Gaps move the signals, the
    // record ends at the last signal in whole words.
    void fusionLayout()
    {
        const QString path = InfoFile(QStringLiteral("gaps.rawi"),
                                      "<RawDataInfo Uuid=\"{da9cf284-1b1f-4852-9de5-1849e0804fd0}\"><Signals>"
                                      "<Signal Name=\"A\" Width=\"8\"/><Signal Name=\"B\" Width=\"4\" Gap=\"4\"/>"
                                      "<Signal Name=\"C\" Width=\"1\"/><Signal Name=\"D\" Width=\"8\"/>"
                                      "<Signal Name=\"E\" Width=\"2\" Gap=\"4294967288\"/></Signals></RawDataInfo>");
        RawCaptureFiles::InfoContent content;
        QVERIFY(RawCaptureFiles::ReadInfoFile(path, content).IsOk());
        QVector<quint32> offsets;
        for (const RawCaptureFiles::SignalField& f : qAsConst(content.signalFields))
            offsets << f.bitOffset;
        // D ends at 25; a Gap of 2^32 - 8 moves E back to 17.
        QCOMPARE(offsets, (QVector<quint32>{0, 12, 16, 17, 17}));
        QCOMPARE(content.endPosition, 19u);
        QCOMPARE(RawCaptureFiles::RecordBytes(17), 4u);
        QCOMPARE(RawCaptureFiles::RecordBytes(16), 2u);
        QCOMPARE(RawCaptureFiles::RecordBytes(0), 0u);
    }

    // What the fusion tool writes reads back with the same offsets, also
    // where a signal starts before the end of the one before.
    void fusionWriterRoundTrip()
    {
        QList<RawCaptureFiles::SignalField> fields;
        fields << RawCaptureFiles::SignalField{QStringLiteral("a"), 8, 0, 0}
               << RawCaptureFiles::SignalField{QStringLiteral("b"), 4, 0, 4}
               << RawCaptureFiles::SignalField{QStringLiteral("c"), 3, 0, 20};
        RawCaptureFiles::CaptureFields capture;
        capture.nrOfCaptures = 2;
        capture.samplesPerCapture = 64;
        capture.triggerPosition = 5;
        capture.samplingFrequency = 99;  // not written by the fusion tool
        const QString path = Path(QStringLiteral("written.rawi"));
        QVERIFY(RawCaptureFiles::WriteInfoFile(path, fields, capture));
        const QByteArray text = Read(path);
        QVERIFY2(text.startsWith("<RawDataInfo Uuid=\"{da9cf284-1b1f-4852-9de5-1849e0804fd0}\">\n  <Signals>\n"),
                 text.constData());
        QVERIFY(text.contains("<Signal Name=\"b\" Width=\"4\" Gap=\"4294967292\"/>"));
        QVERIFY(!text.contains("SamplingFrequency"));

        RawCaptureFiles::InfoContent back;
        QVERIFY(RawCaptureFiles::ReadInfoFile(path, back).IsOk());
        QCOMPARE(back.signalFields.size(), 3);
        QCOMPARE(back.signalFields.at(1).bitOffset, 4u);
        QCOMPARE(back.signalFields.at(2).bitOffset, 20u);
        QCOMPARE(back.capture.nrOfCaptures, 2u);
        QCOMPARE(back.capture.samplesPerCapture, 64u);
        QCOMPARE(back.capture.triggerPosition, 5u);
        QCOMPARE(back.capture.samplingFrequency, 0u);
    }

    void dataFileOfInfoFile_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("data");
        QTest::newRow("the suffix") << "/c/run.rawi" << "/c/run.rawd";
        QTest::newRow("a folder named like one stays") << "/c/a.rawi/run.rawi" << "/c/a.rawi/run.rawd";
        QTest::newRow("no suffix") << "/c/run" << "/c/run.rawd";
    }

    void dataFileOfInfoFile()
    {
        QFETCH(QString, info);
        QFETCH(QString, data);
        QCOMPARE(RawCaptureFiles::DataFileOfInfoFile(info), data);
    }

    void timing()
    {
        quint64 counter = 0;
        QVERIFY(RawCaptureFiles::ParseTiming(QByteArray::fromHex("ffffffff01000080"), counter));
        QCOMPARE(counter, Q_UINT64_C(2147483649));
        QVERIFY(!RawCaptureFiles::ParseTiming(QByteArray::fromHex("00000000010000"), counter));
    }
};

ZAR_TEST(SdfRawImportTest)
#include "tst_sdfrawimport.moc"
