// A value change dump opened in the viewer window (imported by its load
// action) and exported again as VCD through the window's "Export waves"
// dialog: every change comes back at its moment (time times time scale)
// with its value, whatever the dump's time scale, and GTKWave's tools read
// the export to the same changes.
#include "ZarTest.h"

#include "ExportWindow.h"
#include "ImportTestUtil.h"
#include "ScratchFiles.h"
#include "VcdChanges.h"

#include <vector>

namespace {

// A simulator's dump: a clock of period 10 (times stride), a counter on its
// rising edges (bits written without their leading zeros), a flag and a
// 40-bit word in an inner scope, a change at a large time and an end time
// with no change.
QByteArray SimulatorDump(const QString& timeScale, quint64 stride)
{
    auto time = [stride](quint64 t) { return "#" + QByteArray::number(t * stride) + "\n"; };
    QByteArray vcd = "$date\n  Mon Mar  4 10:00:00 2024\n$end\n$version\n  a simulator\n$end\n";
    vcd += "$timescale\n  " + timeScale.toLatin1() + "\n$end\n";
    vcd += "$scope module top $end\n$var wire 1 ! clk $end\n$var wire 4 \" cnt [3:0] $end\n"
           "$scope module core $end\n$var reg 1 # done $end\n$var wire 40 $ data [39:0] $end\n"
           "$upscope $end\n$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n0!\nb0 \"\n0#\nb0 $\n$end\n";
    for (int t = 5, count = 1; t <= 95; t += 5) {
        const bool rise = t % 10 == 5;
        vcd += time(t) + (rise ? "1!\n" : "0!\n");
        if (rise)
            vcd += "b" + QByteArray::number(count++ & 15, 2) + " \"\n";
    }
    vcd += time(96) + "b1000000000000000000000000000000010100101 $\n" + time(97) + "b111 $\n";
    vcd += time(123457) + "1#\n" + time(200000);
    return vcd;
}

// A SoC's dump: count 1-bit signals s<i> in scopes of 100, signal i
// toggling every 1 + i % 3 steps of 10 time units over steps steps.
int ManyValue(int signal, int step)
{
    return (step / (1 + signal % 3)) % 2 ^ (signal % 2);
}

QByteArray ManySignalsDump(int count, int steps)
{
    QByteArray vcd = "$timescale 1ns $end\n$scope module soc $end\n";
    vcd.reserve(count * 60);
    auto code = [](int i) {
        QByteArray text;
        do {
            text += char(33 + i % 94);
            i /= 94;
        } while (i > 0);
        return text;
    };
    for (int i = 0; i < count; ++i) {
        if (i % 100 == 0)
            vcd += "$scope module m" + QByteArray::number(i / 100) + " $end\n";
        vcd += "$var wire 1 " + code(i) + " s" + QByteArray::number(i) + " $end\n";
        if (i % 100 == 99 || i + 1 == count)
            vcd += "$upscope $end\n";
    }
    vcd += "$upscope $end\n$enddefinitions $end\n";
    for (int step = 0; step <= steps; ++step) {
        vcd += '#' + QByteArray::number(step * 10) + '\n';
        for (int i = 0; i < count; ++i) {
            if (step == 0 || ManyValue(i, step) != ManyValue(i, step - 1))
                vcd += char('0' + ManyValue(i, step)) + code(i) + '\n';
        }
    }
    return vcd;
}

// count 1-bit signals whose codes are 1,000 characters long, all 0 at time
// 0, then 17 MiB of blank lines, then signal 0 toggling at 300 steps and
// every hundredth signal rising at step 150.
QByteArray LongCodesAndBlanks(int count)
{
    auto code = [](int i) { return QByteArray(990, 'q') + QByteArray::number(i).rightJustified(10, '_'); };
    QByteArray vcd = "$timescale 1ns $end\n$scope module top $end\n";
    for (int i = 0; i < count; ++i)
        vcd += "$var wire 1 " + code(i) + " v" + QByteArray::number(i) + " $end\n";
    vcd += "$upscope $end\n$enddefinitions $end\n#0\n";
    for (int i = 0; i < count; ++i)
        vcd += '0' + code(i) + '\n';
    vcd += QByteArray(17 << 20, '\n');
    for (int t = 1; t <= 300; ++t) {
        vcd += '#' + QByteArray::number(t * 10) + '\n' + char('0' + t % 2) + code(0) + '\n';
        for (int i = 100; t == 150 && i < count; i += 100)
            vcd += '1' + code(i) + '\n';
    }
    return vcd;
}

}  // namespace

class VcdRoundTripTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { ZarMsgBox::setGuiEnabled(true); }

    void importThenExport_data()
    {
        QTest::addColumn<QString>("dumpScale");
        QTest::addColumn<qulonglong>("stride");  // every time of the dump is a multiple of it
        QTest::addColumn<QString>("exportScale");
        // A fine time scale comes with the large times a simulator writes:
        // here a clock of 10 ns.
        QTest::newRow("1fs") << "1fs" << 1000000ull << "1fs";
        QTest::newRow("10ps") << "10ps" << 100ull << "10ps";
        QTest::newRow("100ns") << "100ns" << 1ull << "100ns";
        QTest::newRow("1us") << "1us" << 1ull << "1us";
        QTest::newRow("10ms") << "10ms" << 1ull << "10ms";
        QTest::newRow("1 ns: number and unit as two words") << "1 ns" << 1ull << "1ns";
    }
    void importThenExport()
    {
        QFETCH(QString, dumpScale);
        QFETCH(qulonglong, stride);
        QFETCH(QString, exportScale);
        const QString name = QStringLiteral("roundtrip-") + QString(dumpScale).remove(QLatin1Char(' '));
        ExportWindow w(name);
        const QString dumpPath = w.folder + QStringLiteral("/sim.vcd");
        const QByteArray dumpBytes = SimulatorDump(dumpScale, stride);
        QVERIFY(WriteFile(dumpPath, dumpBytes));
        const VcdChanges::Dump dump = VcdChanges::Read(dumpBytes);
        QCOMPARE(dump.changes.size(), 4 + 19 + 10 + 2 + 1);

        {
            ImportTestUtil::ImportWatcher watcher;
            QVERIFY(w.Load(dumpPath));
            QCOMPARE(watcher.Boxes().size(), 0);
        }
        QCOMPARE(w.boxes, QStringList());
        const QStringList boxes = w.Export([](SdfExportDialog* dialog) {
            dialog->SetFormat(SdfExportDialog::Vcd);
            dialog->SetRangeType(0);
            dialog->SetFileName(QStringLiteral("back"));
        });
        QCOMPARE(boxes, QStringList{"Data exported successfully."});
        const QString exportPath = w.folder + QStringLiteral("/back.vcd");
        const VcdChanges::Dump exported = VcdChanges::Read(ReadFile(exportPath));

        QCOMPARE(exported.timeScale, exportScale);
        QVERIFY(VcdChanges::Femtoseconds(exported.timeScale) > 0);
        QCOMPARE(VcdChanges::InFemtoseconds(exported), VcdChanges::InFemtoseconds(dump));
        QCOMPARE(exported.endTime * VcdChanges::Femtoseconds(exported.timeScale),
                 dump.endTime * VcdChanges::Femtoseconds(dump.timeScale));

        // A standard reader takes the same moments from the export.
        QString skip;
        const QByteArray gtkwave = VcdChanges::ThroughGtkwave(exportPath, &skip);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        const VcdChanges::Dump read = VcdChanges::Read(gtkwave);
        QCOMPARE(read.timeScale, exportScale);
        QStringList readChanges = VcdChanges::InFemtoseconds(read);
        QStringList dumpChanges = VcdChanges::InFemtoseconds(dump);
        // GTKWave orders the changes of one time by its own codes.
        readChanges.sort();
        dumpChanges.sort();
        QCOMPARE(readChanges, dumpChanges);
    }

    // Shapes the import once refused or overran: 3,000 codes of 1,000
    // characters and a run of 17 MiB of blank lines, opened in the window and
    // exported as VCD through its dialog, give every change back at its
    // moment, and only those.
    void longCodesAndBlankLinesComeBack()
    {
        ExportWindow w(QStringLiteral("roundtrip-long"));
        const QString dumpPath = w.folder + QStringLiteral("/long.vcd");
        const QByteArray dumpBytes = LongCodesAndBlanks(3000);
        QVERIFY(WriteFile(dumpPath, dumpBytes));
        const VcdChanges::Dump dump = VcdChanges::Read(dumpBytes);
        QCOMPARE(dump.changes.size(), 3000 + 300 + 29);
        {
            ImportTestUtil::ImportWatcher watcher;
            QVERIFY(w.Load(dumpPath, 60000));
            QCOMPARE(watcher.Boxes().size(), 0);
        }
        QCOMPARE(w.boxes, QStringList());
        const QStringList boxes = w.Export(
            [](SdfExportDialog* dialog) {
                dialog->SetFormat(SdfExportDialog::Vcd);
                dialog->SetRangeType(0);
                dialog->SetFileName(QStringLiteral("back"));
            },
            60000);
        QCOMPARE(boxes, QStringList{"Data exported successfully."});
        const VcdChanges::Dump exported = VcdChanges::Read(ReadFile(w.folder + QStringLiteral("/back.vcd")));
        QCOMPARE(VcdChanges::InFemtoseconds(exported), VcdChanges::InFemtoseconds(dump));
        QCOMPARE(exported.endTime, dump.endTime);
    }

    // A dump of 200,000 signals, more changes than one batch of the import
    // holds: opened in the window (so imported through the encoder's
    // temporary file) and exported as VCD, it gives every change back, each
    // at its moment with its value, and no other.
    void manySignalsComeBack()
    {
        constexpr int Count = 200000;
        constexpr int Steps = 10;
        ExportWindow w(QStringLiteral("roundtrip-many"));
        const QString dumpPath = w.folder + QStringLiteral("/soc.vcd");
        QVERIFY(WriteFile(dumpPath, ManySignalsDump(Count, Steps)));
        {
            ImportTestUtil::ImportWatcher watcher;
            QVERIFY(w.Load(dumpPath, 120000));
            QCOMPARE(watcher.Boxes().size(), 0);
        }
        const QStringList boxes = w.Export(
            [](SdfExportDialog* dialog) {
                dialog->SetFormat(SdfExportDialog::Vcd);
                dialog->SetRangeType(0);
                dialog->SetFileName(QStringLiteral("back"));
            },
            120000);
        QCOMPARE(boxes, QStringList{"Data exported successfully."});

        // The export read line by line: each change checked against the
        // rule of the dump, each signal's changes counted.
        QFile back(w.folder + QStringLiteral("/back.vcd"));
        QVERIFY(back.open(QIODevice::ReadOnly));
        QHash<QByteArray, int> signalOf;  // code -> signal
        std::vector<int> last(Count, -1);
        std::vector<int> changes(Count, 0);
        quint64 time = 0;
        quint64 unit = 0;  // the export's time unit in ns
        int wrong = 0;
        QByteArray firstWrong;
        while (!back.atEnd()) {
            const QByteArray line = back.readLine().trimmed();
            if (line.startsWith("$timescale")) {
                unit = line.contains("1ns") ? 1 : 0;
            } else if (line.startsWith("$var")) {
                const QList<QByteArray> words = line.split(' ');
                const QByteArray name = words.value(4).mid(words.value(4).lastIndexOf('/') + 1);
                QVERIFY2(words.size() >= 5 && name.startsWith('s'), line.constData());
                signalOf.insert(words[3], name.mid(1).toInt());
            } else if (line.startsWith('#')) {
                time = line.mid(1).toULongLong();
            } else if (!line.isEmpty() && (line[0] == '0' || line[0] == '1')) {
                const int signal = signalOf.value(line.mid(1), -1);
                const int value = line[0] - '0';
                const quint64 ns = time * unit;
                const bool onAStep = ns % 10 == 0 && ns / 10 <= quint64(Steps);
                if (signal < 0 || !onAStep || value != ManyValue(signal, int(ns / 10)) || value == last[size_t(signal)]) {
                    if (wrong++ == 0)
                        firstWrong = "#" + QByteArray::number(time) + " " + line;
                    continue;
                }
                last[size_t(signal)] = value;
                ++changes[size_t(signal)];
            }
        }
        QCOMPARE(unit, quint64(1));
        QCOMPARE(signalOf.size(), Count);
        QVERIFY2(wrong == 0, firstWrong.constData());
        for (int i = 0; i < Count; ++i) {
            int expected = 1;
            for (int step = 1; step <= Steps; ++step)
                expected += ManyValue(i, step) != ManyValue(i, step - 1);
            if (changes[size_t(i)] != expected)
                QFAIL(qPrintable(QStringLiteral("s%1: %2 changes, not %3").arg(i).arg(changes[size_t(i)]).arg(expected)));
        }
    }
};

ZAR_TEST(VcdRoundTripTest)
#include "tst_vcdroundtrip.moc"
