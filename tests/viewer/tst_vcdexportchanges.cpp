// The VCD export visits only the signals that change at each step. Its file
// is, byte for byte, the one of the walk that updates every signal, asks
// the writer about every signal and advances every signal at each step
// (the walk of the export before), for real databases: dumps of a
// simulator, of GHDL and of the import's fixtures, the captures of the
// sample encoder, and a dump of many signals changing at many rates, over
// the whole file and over several ranges, in the database's order of the
// signals and in another.
#include "ZarTest.h"

#include "ExportFixture.h"
#include "ImportTestUtil.h"
#include "ScratchFiles.h"

#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "viewer/importexport/ExImSdfWriter.h"
#include "viewer/importexport/ExImSignalReaders.h"
#include "viewer/importexport/VcdReader.h"

#include <QStandardPaths>

#include <algorithm>
#include <memory>

Q_DECLARE_METATYPE(QList<SampleRange>)

namespace {

// A clock, a counter and 48 flip-flops each toggling at its own period, so
// that a few signals change at most steps and many at some; the slowest
// declared first.
const char* const TogglingVerilog = R"(`timescale 1ns/1ns
module top;
  reg clk = 0;
  reg [15:0] cnt = 0;
  genvar i;
  generate for (i = 0; i < 48; i = i + 1) begin : t
    reg q = 0;
    always #(48 - i) q = ~q;
  end endgenerate
  always #5 clk = ~clk;
  always @(posedge clk) cnt <= cnt + 16'd3;
  initial begin
    $dumpfile("top.vcd");
    $dumpvars(0, top);
    #1500 $finish;
  end
endmodule
)";

// count 1-bit signals and a 12-bit bus; signal i toggles every 1 + i % 7
// steps of 10 time units, the bus counts at every third step.
QByteArray ManyRates(int count, int steps)
{
    QByteArray vcd = "$timescale 1ns $end\n$scope module soc $end\n$var wire 12 w bus [11:0] $end\n";
    for (int i = 0; i < count; ++i)
        vcd += "$var wire 1 s" + QByteArray::number(i) + " v" + QByteArray::number(i) + " $end\n";
    vcd += "$upscope $end\n$enddefinitions $end\n";
    for (int step = 0; step <= steps; ++step) {
        vcd += '#' + QByteArray::number(step * 10) + '\n';
        if (step % 3 == 0)
            vcd += 'b' + QByteArray::number(step / 3 % 4096, 2) + " w\n";
        for (int i = 0; i < count; ++i) {
            if (step % (1 + i % 7) == 0)
                vcd += char('0' + (step / (1 + i % 7)) % 2) + QByteArray("s") + QByteArray::number(i) + '\n';
        }
    }
    return vcd;
}

// The dump imported into a database beside it; empty when that failed.
QString Imported(const QString& vcd)
{
    const QString sdf = QString(vcd).replace(QStringLiteral(".vcd"), QStringLiteral(".sdf"));
    QFile::remove(sdf);
    VcdReader reader;
    reader.SetFileNames(vcd, sdf);
    return reader.Run() == 0 ? sdf : QString();
}

using ExportFixture::AfterDate;
using ExportFixture::OutputFolder;

// The export by the walk over every signal at every step.
QByteArray EverySignalExport(SdfIntf& sdf, const QVector<const SdfSignal*>& columns, const QList<SampleRange>& ranges,
                             const QString& folder)
{
    ExImSettings settings;
    settings.format = 2;
    settings.outputFolder = folder;
    settings.fileName = QStringLiteral("every");
    settings.timeUnitsPerSecond = quint64(qMax<qint64>(0, sdf.TimeUnitsPerSecond()));
    ExImSignalReaders readers;
    readers.SetSdf(&sdf);
    quint32 offset = 0;
    for (const SdfSignal* column : columns) {
        auto signal = std::make_unique<ExImSignal>();
        signal->name = column->name;
        signal->SetWidth(quint32(qMax(0, column->width)));
        signal->bitOffset = offset;
        offset += signal->width;
        readers.Add(column->id, signal.get());
        settings.signalList.Append(std::move(signal));
    }
    ExImDataSignals data;
    data.SetData(&settings);
    ExImFileIntfVcd writer;
    writer.SetData(&settings);
    writer.SetFileName(false);
    if (writer.Open(true) != 0)
        return "not opened";
    bool holdCache = false;
    sdf.Lock(holdCache);
    sdf.SetFoldingLevel(0);
    quint64 written = 0;
    for (const SampleRange& range : ranges) {
        const quint64 first = quint64(range.first);
        const quint64 last = quint64(range.End());
        settings.signalList.ForgetValues();
        readers.StartAll(first, last);
        for (quint64 position = first;;) {
            readers.UpdateAll(position);
            writer.SetSampleNr(written + position - first);
            writer.WriteSample(&data);
            readers.AdvanceAll(position);
            quint64 next;
            if (!readers.NextChange(next) || next > last)
                break;
            position = next;
        }
        written += last - first + 1;
    }
    sdf.Unlock();
    return writer.Flush(written - 1) ? ReadFile(writer.FilePath()) : QByteArray("not written");
}

QByteArray ChangesExport(SdfIntf& sdf, const QVector<const SdfSignal*>& columns, const QList<SampleRange>& ranges,
                         const QString& folder, qint64 budget = 0, int format = 2, int radix = 1)
{
    ExImSdfWriter writer(&sdf);
    writer.SetOutput(format, folder, QStringLiteral("changes"), radix);
    writer.SetSignals(columns);
    writer.SetMemoryBudget(budget);
    const std::atomic<bool> abort{false};
    return writer.Run(ranges, abort) == 0 ? ReadFile(writer.FilePath()) : QByteArray("not written");
}

// The CSV export by the walk over every signal at every sample, as it was
// before the walk by changes: each range numbered from 0; every sample's
// row (format 0) or the rows of the samples where a signal changes (1).
QByteArray EverySignalCsv(SdfIntf& sdf, const QVector<const SdfSignal*>& columns, const QList<SampleRange>& ranges,
                          const QString& folder, int format, int radix)
{
    ExImSettings settings;
    settings.format = format;
    settings.outputFolder = folder;
    settings.fileName = QStringLiteral("every");
    ExImSignalReaders readers;
    readers.SetSdf(&sdf);
    for (const SdfSignal* column : columns) {
        auto signal = std::make_unique<ExImSignal>();
        signal->name = column->name;
        signal->SetWidth(quint32(qMax(0, column->width)));
        signal->radix = radix;
        readers.Add(column->id, signal.get());
        settings.signalList.Append(std::move(signal));
    }
    ExImDataSignals data;
    data.SetData(&settings);
    ExImFileIntfCsv writer;
    writer.SetData(&settings);
    writer.SetFileName(false);
    if (writer.Open(true) != 0)
        return "not opened";
    bool holdCache = false;
    sdf.Lock(holdCache);
    sdf.SetFoldingLevel(0);
    for (const SampleRange& range : ranges) {
        const quint64 first = quint64(range.first);
        const quint64 last = quint64(range.End());
        settings.signalList.ForgetValues();
        readers.StartAll(first, last);
        for (quint64 position = first;;) {
            readers.UpdateAll(position);
            writer.SetSampleNr(position - first);
            writer.WriteSample(&data);
            readers.AdvanceAll(position);
            quint64 next;
            if (!readers.NextChange(next) || next > last)
                next = last + 1;
            for (quint64 s = position + 1; format == 0 && s < next; ++s) {
                writer.SetSampleNr(s - first);
                writer.WriteSample(&data);
            }
            if (next > last)
                break;
            position = next;
        }
    }
    sdf.Unlock();
    return writer.Flush(0) ? ReadFile(writer.FilePath()) : QByteArray("not written");
}

// Signals whose first value comes late (x up to it), and one without any.
const char* const LateStarters =
    "$timescale 1ns $end\n"
    "$scope module top $end\n"
    "$var wire 1 ! early $end\n"
    "$var wire 1 \" late $end\n"
    "$var wire 4 # bus [3:0] $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n"
    "#0\n"
    "0!\n"
    "#20\n"
    "1!\n"
    "1\"\n"
    "#35\n"
    "b1010 #\n"
    "#50\n"
    "0\"\n"
    "b11 #\n"
    "#80\n"
    "1!\n";

}  // namespace

class VcdExportChangesTest : public QObject
{
    Q_OBJECT

    QMap<QString, QString> databases;  // by name; empty: could not be made (simulator missing)

private Q_SLOTS:
    void initTestCase()
    {
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/vcd-changes");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString fixtures = ZarTest::SourceDir() + QStringLiteral("/tests/viewer/data/vcd/");
        for (const QString name : {"weak-levels", "events", "plain", "comments-among-changes"}) {
            QVERIFY(QFile::copy(fixtures + name + ".vcd", folder + QLatin1Char('/') + name + ".vcd"));
            databases.insert(name, Imported(folder + QLatin1Char('/') + name + ".vcd"));
            QVERIFY2(!databases.value(name).isEmpty(), qPrintable(name));
        }
        const QString corpus = ZarTest::SourceDir() + QStringLiteral("/tests/fuzz/corpus/");
        for (const QString name : {"example", "levels", "clock", "buses", "wide"})
            databases.insert(QStringLiteral("capture ") + name, corpus + name + ".sdf");
        databases.insert(QStringLiteral("capture toggling"), ExportFixture::Toggling(QStringLiteral("changes"), 1000));
        QVERIFY(WriteFile(folder + QStringLiteral("/rates.vcd"), ManyRates(3000, 400)));
        databases.insert(QStringLiteral("3000 signals at 7 rates"), Imported(folder + QStringLiteral("/rates.vcd")));
        QVERIFY(!databases.value(QStringLiteral("3000 signals at 7 rates")).isEmpty());
        QVERIFY(WriteFile(folder + QStringLiteral("/late.vcd"), LateStarters));
        databases.insert(QStringLiteral("late starters"), Imported(folder + QStringLiteral("/late.vcd")));
        QVERIFY(!databases.value(QStringLiteral("late starters")).isEmpty());

        const QString iverilog = QStandardPaths::findExecutable(QStringLiteral("iverilog"));
        const QString vvp = QStandardPaths::findExecutable(QStringLiteral("vvp"));
        QString simulated;
        if (!iverilog.isEmpty() && !vvp.isEmpty()) {
            QVERIFY(WriteFile(folder + QStringLiteral("/top.v"), TogglingVerilog));
            QCOMPARE(ImportTestUtil::RunTool(folder, iverilog, {"-o", "top.vvp", "top.v"}), QString());
            QCOMPARE(ImportTestUtil::RunTool(folder, vvp, {"-n", "top.vvp"}), QString());
            simulated = Imported(folder + QStringLiteral("/top.vcd"));
            QVERIFY(!simulated.isEmpty());
        }
        databases.insert(QStringLiteral("Icarus Verilog"), simulated);
    }

    void sameBytesAsEverySignal_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<bool>("whole");     // else several ranges, one of them a single sample
        QTest::addColumn<bool>("reversed");  // the signals in the other order
        QTest::addColumn<qint64>("budget");  // of the walk by changes; 0: the export's
        for (auto it = databases.cbegin(); it != databases.cend(); ++it) {
            for (bool whole : {true, false}) {
                for (bool reversed : {false, true}) {
                    for (qint64 budget : {qint64(0), qint64(256) << 10})
                        QTest::addRow("%s, %s, %s, %s", qPrintable(it.key()), whole ? "whole file" : "several ranges",
                                      reversed ? "reversed" : "in order", budget ? "small budget" : "export's budget")
                            << it.key() << whole << reversed << budget;
                }
            }
        }
    }

    void sameBytesAsEverySignal()
    {
        QFETCH(QString, database);
        QFETCH(bool, whole);
        QFETCH(bool, reversed);
        QFETCH(qint64, budget);
        const QString path = databases.value(database);
        if (path.isEmpty())
            QSKIP("Icarus Verilog (iverilog, vvp) is not installed");
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        QVector<const SdfSignal*> columns;
        for (const SdfSignal* signal : sdf.Signals())
            columns.append(signal);
        if (reversed)
            std::reverse(columns.begin(), columns.end());
        const qint64 n = qint64(sdf.NrOfSamples());
        QVERIFY(n >= 2);
        const QList<SampleRange> ranges = whole ? QList<SampleRange>{{0, n - 1}}
                                                : QList<SampleRange>{{n / 5, n / 2}, {n / 2 + 1 + n / 7, n - 1}, {n / 3, -1}};
        const QString folder = OutputFolder(QStringLiteral("changes-same"));
        const QByteArray every = EverySignalExport(sdf, columns, ranges, folder);
        const QByteArray changes = ChangesExport(sdf, columns, ranges, folder, budget);
        QVERIFY(every.startsWith("$date "));
        QVERIFY(every.contains("$dumpvars\n"));
        QCOMPARE(AfterDate(changes), AfterDate(every));
    }

    // The CSV files too, of every sample and of the transitions, in three
    // radixes: the rows of the walk by changes are those of the walk over
    // every signal.
    void csvSameAsEverySignal_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("radix");
        QTest::addColumn<bool>("whole");
        for (auto it = databases.cbegin(); it != databases.cend(); ++it) {
            // Every sample's row of a dump of thousands of signals, or of
            // millions of samples (times in ps), is long: the transitions
            // only for them.
            SdfIntf sdf;
            const bool long_ = !it.value().isEmpty() && sdf.Open(new SdfFileLocal(it.value())) == 0 &&
                               (sdf.Signals().size() > 1000 || sdf.NrOfSamples() > 100000);
            for (int format : {0, 1}) {
                for (int radix : {0, 1, 2}) {
                    for (bool whole : {true, false}) {
                        if (long_ && (format == 0 || radix != 1))
                            continue;
                        QTest::addRow("%s, %s, radix %d, %s", qPrintable(it.key()),
                                      format == 0 ? "every sample" : "transitions", radix,
                                      whole ? "whole file" : "several ranges")
                            << it.key() << format << radix << whole;
                    }
                }
            }
        }
    }

    void csvSameAsEverySignal()
    {
        QFETCH(QString, database);
        QFETCH(int, format);
        QFETCH(int, radix);
        QFETCH(bool, whole);
        const QString path = databases.value(database);
        if (path.isEmpty())
            QSKIP("Icarus Verilog (iverilog, vvp) is not installed");
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        QVector<const SdfSignal*> columns;
        for (const SdfSignal* signal : sdf.Signals())
            columns.append(signal);
        const qint64 n = qint64(sdf.NrOfSamples());
        const QList<SampleRange> ranges = whole ? QList<SampleRange>{{0, n - 1}}
                                                : QList<SampleRange>{{n / 5, n / 2}, {n / 3, -1}, {n - 1 - n / 7, n - 1}};
        const QString folder = OutputFolder(QStringLiteral("changes-csv"));
        const QByteArray every = EverySignalCsv(sdf, columns, ranges, folder, format, radix);
        QVERIFY(every.startsWith("# Sample Nr,"));
        QCOMPARE(ChangesExport(sdf, columns, ranges, folder, 0, format, radix), every);
        QCOMPARE(ChangesExport(sdf, columns, ranges, folder, qint64(256) << 10, format, radix), every);
    }

    // A name holding a comma (an escaped identifier of Icarus Verilog) or a
    // quote is quoted in the CSV's header, its quotes doubled, so that every
    // row reads as as many fields as the header; other names are as before.
    void csvNamesQuoted()
    {
        const QString folder = OutputFolder(QStringLiteral("changes-quoted"));
        QVERIFY(WriteFile(folder + QStringLiteral("/names.vcd"),
                          "$scope module top $end\n$var wire 1 ! \\a,b $end\n$var wire 1 \" q\"x $end\n"
                          "$var wire 4 # plain $end\n$upscope $end\n$enddefinitions $end\n#0\n1!\n0\"\nb11 #\n"
                          "#3\n0!\n"));
        const QString path = Imported(folder + QStringLiteral("/names.vcd"));
        QVERIFY(!path.isEmpty());
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        QVector<const SdfSignal*> columns;
        for (const SdfSignal* signal : sdf.Signals())
            columns.append(signal);
        for (int format : {0, 1}) {
            const QByteArray csv = ChangesExport(sdf, columns, {{0, 3}}, folder, 0, format, 1);
            const QList<QByteArray> lines = csv.split('\n');
            QCOMPARE(lines.value(0), QByteArray("# Sample Nr,\"/top/\\a,b\",\"/top/q\"\"x\",/top/plain"));
            QCOMPARE(lines.value(1), QByteArray("# -,1,1,4"));
            QCOMPARE(lines.value(4), QByteArray("0,1,0,03"));
            // Fields as a CSV reader splits them: outside quotes, at commas.
            const auto fields = [](const QByteArray& line) {
                int count = 1;
                bool quoted = false;
                for (char c : line) {
                    if (c == '"')
                        quoted = !quoted;
                    else if (c == ',' && !quoted)
                        ++count;
                }
                return count;
            };
            for (const QByteArray& line : lines) {
                if (!line.isEmpty())
                    QCOMPARE(fields(line), 4);
            }
        }
    }

    // A signal whose first value comes after the start of a range is x up to
    // it, in the $dumpvars block and in the CSV's cells.
    void lateStartersAreX()
    {
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(databases.value(QStringLiteral("late starters")))), 0);
        QVector<const SdfSignal*> columns;
        for (const SdfSignal* signal : sdf.Signals())
            columns.append(signal);
        const QString folder = OutputFolder(QStringLiteral("changes-late"));
        const QByteArray vcd = ChangesExport(sdf, columns, {{0, 90}}, folder);
        QVERIFY2(vcd.contains("$dumpvars\n0a\nxb\nbxxxx c\n$end\n"), vcd.constData());
        QVERIFY2(vcd.contains("#20\n1a\n1b\n#35\nb1010 c\n"), vcd.constData());
        const QByteArray csv = ChangesExport(sdf, columns, {{0, 90}}, folder, 0, 1, 1);
        QVERIFY2(csv.contains("\n0,0,x,x\n20,1,1,x\n35,1,1,0a\n"), csv.constData());
    }

    // A writer run again writes the same file: the signal records a VCD
    // lets go of once its header is written are made anew, for the header
    // and for a CSV after it.
    void writerRunTwice()
    {
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(databases.value(QStringLiteral("late starters")))), 0);
        QVector<const SdfSignal*> columns;
        for (const SdfSignal* signal : sdf.Signals())
            columns.append(signal);
        const QString folder = OutputFolder(QStringLiteral("changes-twice"));
        const QByteArray once = ChangesExport(sdf, columns, {{0, 90}}, folder);
        ExImSdfWriter writer(&sdf);
        writer.SetOutput(2, folder, QStringLiteral("twice"), 1);
        writer.SetSignals(columns);
        const std::atomic<bool> abort{false};
        for (int run = 0; run < 2; ++run) {
            QCOMPARE(writer.Run({{0, 90}}, abort), 0);
            const QByteArray vcd = ReadFile(writer.FilePath());
            QVERIFY2(vcd.contains("$var wire 1 a "), vcd.constData());
            QCOMPARE(AfterDate(vcd), AfterDate(once));
        }
        writer.SetOutput(1, folder, QStringLiteral("twice"), 1);
        QCOMPARE(writer.Run({{0, 90}}, abort), 0);
        const QByteArray csv = ReadFile(writer.FilePath());
        QCOMPARE(csv, ChangesExport(sdf, columns, {{0, 90}}, folder, 0, 1, 1));
    }

    // The dumps are worth comparing on: the simulator's holds its 48
    // flip-flops and their changes at many steps, ring refills included.
    void fixturesHoldManyChanges()
    {
        const QString path = databases.value(QStringLiteral("Icarus Verilog"));
        if (path.isEmpty())
            QSKIP("Icarus Verilog (iverilog, vvp) is not installed");
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        QCOMPARE(sdf.Signals().size(), 50);
        QVector<const SdfSignal*> columns;
        for (const SdfSignal* signal : sdf.Signals())
            columns.append(signal);
        const QByteArray bytes = ChangesExport(sdf, columns, {{0, qint64(sdf.NrOfSamples()) - 1}},
                                               OutputFolder(QStringLiteral("changes-many")));
        QVERIFY2(bytes.count("\n#") > 1000, bytes.left(2000).constData());
    }
};

ZAR_TEST(VcdExportChangesTest)
#include "tst_vcdexportchanges.moc"
