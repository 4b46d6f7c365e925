#include "ZarTest.h"

#include "ExportFixture.h"
#include "ScratchFiles.h"
#include "VcdChanges.h"

#include "common/ZarMsgBox.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "viewer/importexport/ExImSdfWriter.h"
#include "viewer/importexport/ExImSignalReaders.h"
#include "viewer/importexport/ExportSdf.h"
#include "viewer/importexport/SampleRange.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

Q_DECLARE_METATYPE(QList<SampleRange>)

namespace {

using ExportFixture::AfterDate;
using ExportFixture::OutputFolder;

QList<SampleRange> Ranges(std::initializer_list<std::pair<qint64, qint64>> pairs)
{
    QList<SampleRange> list;
    for (const auto& p : pairs)
        list.append({p.first, p.second});
    return list;
}

// Writes the whole database's signals over the ranges; the file's bytes.
QByteArray WriteExport(SdfIntf& sdf, int format, int radix, const QList<SampleRange>& ranges, const QString& name)
{
    ExImSdfWriter writer(&sdf);
    writer.SetOutput(format, OutputFolder(name), QStringLiteral("export"), radix);
    QVector<const SdfSignal*> all;
    for (const SdfSignal* s : sdf.Signals())
        all.append(s);
    writer.SetSignals(all);
    const std::atomic<bool> abort{false};
    if (writer.Run(ranges, abort) != 0)
        return QByteArray("failed");
    return ReadFile(writer.FilePath());
}

// Closes the next message box and keeps its title and text.
struct BoxCatcher
{
    QString title;
    QString text;
    QTimer timer;
    BoxCatcher()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                box->accept();
            }
        });
        timer.start();
    }
};

// The fixture samples at 100 MHz: one time unit of the file is 10 ns, and
// the changes stand at their sample numbers.
const QByteArray VcdHeader = "$version ZARNITH Analyzer $end\n"
                             "$timescale 10ns $end\n"
                             "$scope module DUT $end\n"
                             "$var wire 1 a a $end\n"
                             "$var wire 4 b nib $end\n"
                             "$upscope $end\n"
                             "$enddefinitions $end\n\n";

}  // namespace

class ExportSdfTest : public QObject
{
    Q_OBJECT
    SdfIntf sdf;

private Q_SLOTS:
    void initTestCase()
    {
        const QString path = ExportFixture::TenSamples(QStringLiteral("ten"));
        QVERIFY(!path.isEmpty());
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        QCOMPARE(sdf.NrOfSamples(), 10ull);
    }

    void exportBytes_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QList<SampleRange>>("ranges");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray csvHeader = "# Sample Nr,a,nib\n# -,1,4\n# -,hex,hex\n\n";
        QTest::newRow("CSV: every sample, the change from line 4 on")
            << 0 << Ranges({{0, 9}})
            << csvHeader + "0,0,03\n1,0,03\n2,0,03\n3,0,03\n4,1,03\n5,1,03\n6,1,03\n7,1,09\n8,1,09\n9,1,09\n";
        QTest::newRow("CSV transitions: lines 0, 4 and 7") << 1 << Ranges({{0, 9}})
                                                             << csvHeader + "0,0,03\n4,1,03\n7,1,09\n";
        QTest::newRow("CSV: a range between changes starts from the value before it")
            << 0 << Ranges({{5, 7}}) << csvHeader + "0,1,03\n1,1,03\n2,1,09\n";
        QTest::newRow("CSV: each range numbers from 0") << 1 << Ranges({{0, 1}, {6, 8}})
                                                         << csvHeader + "0,0,03\n0,1,03\n1,1,09\n";
        QTest::newRow("CSV: a single sample") << 0 << QList<SampleRange>{{8, -1}} << csvHeader + "0,1,09\n";
        QTest::newRow("VCD: dumpvars, changes, closing time")
            << 2 << Ranges({{0, 9}}) << VcdHeader + "$dumpvars\n0a\nb0011 b\n$end\n\n#4\n1a\n#7\nb1001 b\n#9\n";
        // Times only grow: the second range continues at 5 (samples 6 .. 9
        // become 5 .. 8), so readers keep both ranges.
        QTest::newRow("VCD: ranges continue in time")
            << 2 << Ranges({{0, 4}, {6, 9}})
            << VcdHeader + "$dumpvars\n0a\nb0011 b\n$end\n\n#4\n1a\n#5\n1a\nb0011 b\n#6\nb1001 b\n#8\n";
        QTest::newRow("VCD: a single sample ends with #0") << 2 << QList<SampleRange>{{3, -1}}
                                                             << VcdHeader + "$dumpvars\n0a\nb0011 b\n$end\n\n#0\n";
    }
    void exportBytes()
    {
        QFETCH(int, format);
        QFETCH(QList<SampleRange>, ranges);
        QFETCH(QByteArray, bytes);
        QByteArray written = WriteExport(sdf, format, 1, ranges, QString::fromLatin1(QTest::currentDataTag()).left(8));
        if (format == 2)
            written = AfterDate(written);
        QCOMPARE(written, bytes);
    }

    // A signal chosen twice is written once.
    void duplicateSignalOnce()
    {
        ExImSdfWriter writer(&sdf);
        writer.SetOutput(1, OutputFolder(QStringLiteral("dup")), QStringLiteral("dup"), 0);
        writer.SetSignals({sdf.SignalById(2), sdf.SignalById(2)});
        const std::atomic<bool> abort{false};
        QCOMPARE(writer.Run(Ranges({{0, 9}}), abort), 0);
        QCOMPARE(ReadFile(writer.FilePath()), QByteArray("# Sample Nr,nib\n# -,4\n# -,bin\n\n0,0011\n7,1001\n"));
        QCOMPARE(writer.Progress(), 100.0);
    }

    // An abort before the first sample step leaves the ranges unwritten
    // and says so; the file holds its header.
    void abortedBeforeWriting()
    {
        ExImSdfWriter writer(&sdf);
        writer.SetOutput(0, OutputFolder(QStringLiteral("abort")), QStringLiteral("abort"), 1);
        writer.SetSignals({sdf.SignalById(1)});
        const std::atomic<bool> abort{true};
        bool aborted = false;
        QCOMPARE(writer.Run(Ranges({{0, 4}, {5, 9}}), abort, &aborted), 0);
        QVERIFY(aborted);
        QCOMPARE(ReadFile(writer.FilePath()), QByteArray("# Sample Nr,a\n# -,1\n# -,hex\n\n"));
    }

    void unwritableFolderFails()
    {
        ExportSdfLocal task;
        task.SetSdfIntf(&sdf);
        task.SetOutputFolder(ZarTest::ScratchDir() + QStringLiteral("/no/such/folder"));
        QCOMPARE(task.SetRanges(Ranges({{0, 9}})), 0);
        bool aborted = true;
        QCOMPARE(task.Run(&aborted), -1);
        QVERIFY(!aborted);
    }

    // The task runs on a background task while this thread serves events;
    // its progress ends at 100.
    void localTaskWritesTheFile()
    {
        ExportSdfLocal task;
        QSignalSpy progress(&task, &ExportSdf::Progress);
        task.SetSdfIntf(&sdf);
        task.SetOutputFolder(OutputFolder(QStringLiteral("task")));
        task.SetFileFormat(1);
        task.SetRadix(0);
        QCOMPARE(task.SetRanges(QList<SampleRange>{{8, -1}}), 0);
        bool aborted = true;
        QCOMPARE(task.Run(&aborted), 0);
        QVERIFY(!aborted);
        QCOMPARE(ReadFile(task.FilePath()), QByteArray("# Sample Nr,a,nib\n# -,1,4\n# -,bin,bin\n\n0,1,1001\n"));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toReal(), 100.0);
    }

    void rangeErrors_data()
    {
        QTest::addColumn<QList<SampleRange>>("ranges");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        const QString beyond = QStringLiteral("The selected samples are exceeding the last sample number, which is 9.");
        QTest::newRow("ends beyond the last sample") << Ranges({{5, 20}}) << -2 << beyond;
        QTest::newRow("starts beyond it") << QList<SampleRange>{{12, -1}} << -1 << beyond;
        QTest::newRow("the later finding wins") << QList<SampleRange>{{12, -1}, {5, 20}} << -2 << beyond;
        QTest::newRow("inside") << Ranges({{0, 9}}) << 0 << QString();
    }
    void rangeErrors()
    {
        QFETCH(QList<SampleRange>, ranges);
        QFETCH(int, result);
        QFETCH(QString, text);
        ZarMsgBox::setGuiEnabled(true);
        BoxCatcher box;
        ExportSdfLocal task;
        task.SetSdfIntf(&sdf);
        QCOMPARE(task.SetRanges(ranges), result);
        QCOMPARE(box.text, text);
        QCOMPARE(box.title, text.isEmpty() ? QString() : QStringLiteral("Range Error"));
    }

    // The database's signals through the readers, against the samples they
    // were made of: 333 changes of "t" pass the 128-record rings many times.
    void ringRefillsDeliverEveryChange()
    {
        QByteArray samples;
        const QString path = ExportFixture::Toggling(QStringLiteral("toggling"), 1000, &samples);
        QVERIFY(!path.isEmpty());
        SdfIntf toggling;
        QCOMPARE(toggling.Open(new SdfFileLocal(path)), 0);
        const quint64 first = 10, last = 990;
        QList<QPair<quint64, int>> expected;
        for (quint64 t = first; t <= last; ++t) {
            const int value = samples.at(int(t)) & 1;
            if (t == first || value != (samples.at(int(t) - 1) & 1))
                expected.append({t, value});
        }
        QVERIFY(expected.size() > 300);

        ExImSignal signal;
        signal.SetWidth(1);
        ExImSignalReaders readers;
        readers.SetSdf(&toggling);
        readers.Add(1, &signal);
        bool hold = false;
        toggling.Lock(hold);
        toggling.SetFoldingLevel(0);
        readers.StartAll(first, last);
        QList<QPair<quint64, int>> seen;
        quint64 position = first;
        for (;;) {
            readers.UpdateAll(position);
            if (signal.changed) {
                seen.append({position, signal.value[0] & 1});
                signal.changed = false;
            }
            readers.AdvanceAll(position);
            quint64 next;
            if (!readers.NextChange(next) || next > last)
                break;
            QVERIFY(next > position);
            position = next;
        }
        toggling.Unlock();
        QCOMPARE(seen, expected);

        readers.Clear();
        quint64 none = 0;
        QVERIFY(!readers.NextChange(none));
        QCOMPARE(none, ~quint64(0));
    }
};

class SampleRangeTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qlonglong>("scale");
        QTest::addColumn<QString>("ranges");  // as ToText gives them
        QTest::newRow("reversed pair is put in order") << "10-5" << -1ll << "5-10";
        QTest::newRow("single sample") << "7" << -1ll << "7";
        QTest::newRow("single inside a pair is dropped") << "3,1-4" << -1ll << "1-4";
        QTest::newRow("further numbers ignored") << "1-5-9" << -1ll << "1-5";
        QTest::newRow("trailing comma adds sample 0") << "5," << -1ll << "0,5";
        QTest::newRow("overlapping pairs: the later starts after the earlier") << "1-4,3-8" << -1ll << "1-4,5-8";
        QTest::newRow("pair at a single's sample starts one later") << "4,4-6" << -1ll << "4,5-6";
        QTest::newRow("same single twice") << "2,2" << -1ll << "2";
        QTest::newRow("blanks around commas") << "1 , 3" << -1ll << "1,3";
        QTest::newRow("capture 2 of 1000 samples") << "2" << 1000ll << "1000-1999";
        QTest::newRow("captures 1 to 2") << "1-2" << 1000ll << "0-1999";
        QTest::newRow("capture 0 lies before the first sample") << "0,1" << 1000ll << "0-999";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(qlonglong, scale);
        QFETCH(QString, ranges);
        SampleRangeList list;
        list.scale = scale;
        list.Parse(text);
        QCOMPARE(list.ToText(), ranges);
    }

    void totals()
    {
        quint64 total = 0;
        QCOMPARE(CheckSampleRanges({{0, 9}, {12, -1}}, 20, &total), 0);
        QCOMPARE(total, 11ull);
        QCOMPARE(CheckSampleRanges({{-5, 3}}, 20), -3);
    }
};

// A VCD export read back by GTKWave's own tools: converted to FST and back,
// the time scale, values and times are those written.
class ExportVcdReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void gtkwaveReadsTheExport_data()
    {
        QTest::addColumn<qulonglong>("unitsPerSecond");
        QTest::addColumn<QString>("timeScale");
        QTest::newRow("a 100 MHz capture: 10 ns a sample") << 100000000ull << "10ns";
        QTest::newRow("100 samples a second: 10 ms") << 100ull << "10ms";
        QTest::newRow("one sample a second: 1 s") << 1ull << "1s";
    }
    void gtkwaveReadsTheExport()
    {
        QFETCH(qulonglong, unitsPerSecond);
        QFETCH(QString, timeScale);
        const QString name = QStringLiteral("gtkwave-") + timeScale;
        const QString path = ExportFixture::TenSamples(name, unitsPerSecond);
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        ExImSdfWriter writer(&sdf);
        writer.SetOutput(2, OutputFolder(name), QStringLiteral("two-ranges"), 1);
        writer.SetSignals({sdf.SignalById(1), sdf.SignalById(2)});
        const std::atomic<bool> abort{false};
        QCOMPARE(writer.Run(Ranges({{0, 4}, {6, 9}}), abort), 0);
        const VcdChanges::Dump written = VcdChanges::Read(ReadFile(writer.FilePath()));
        const QStringList expected = {"0 a 0", "0 nib 11", "4 a 1", "5 a 1", "5 nib 11", "6 nib 1001"};
        QCOMPARE(written.timeScale, timeScale);
        QCOMPARE(written.changes, expected);

        QString skip;
        const QByteArray roundTrip = VcdChanges::ThroughGtkwave(writer.FilePath(), &skip);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        const VcdChanges::Dump read = VcdChanges::Read(roundTrip);
        // The reader takes the capture's time base.
        QVERIFY2(read.timeScale == timeScale, roundTrip.constData());
        // The reader keeps the values at every time; repeated values may be
        // folded, so compare what each signal holds from each time on.
        auto holds = [](const QStringList& changes) {
            QMap<QString, QString> state;
            QStringList timeline;
            for (int t = 0; t <= 8; ++t) {
                for (const QString& c : changes) {
                    const QStringList f = c.split(QLatin1Char(' '));
                    if (f.value(0).toInt() == t)
                        state.insert(f.value(1), f.value(2));
                }
                timeline << QStringLiteral("%1: a=%2 nib=%3").arg(t).arg(state.value("a"), state.value("nib"));
            }
            return timeline;
        };
        QCOMPARE(holds(read.changes), holds(expected));
    }
};

ZAR_TEST(ExportSdfTest)
ZAR_TEST(SampleRangeTextTest)
ZAR_TEST(ExportVcdReaderTest)
#include "tst_exportsdf.moc"
