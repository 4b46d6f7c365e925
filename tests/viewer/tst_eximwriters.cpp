#include "ZarTest.h"

#include "ScratchFiles.h"

#include "viewer/importexport/ExImFileIntf.h"

#include <QRegularExpression>

namespace {

// A settings record with the signals (name, width, radix) and no values.
void Fill(ExImSettings& settings, int format, const QVector<std::tuple<QString, quint32, int>>& signals)
{
    settings.Reset();
    settings.format = format;
    settings.outputFolder = ZarTest::ScratchDir() + QStringLiteral("/writers");
    QDir().mkpath(settings.outputFolder);
    for (const auto& s : signals) {
        auto signal = std::make_unique<ExImSignal>();
        signal->name = std::get<0>(s);
        signal->SetWidth(std::get<1>(s));
        signal->radix = std::get<2>(s);
        settings.signalList.Append(std::move(signal));
    }
}

}  // namespace

class ExImWritersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void timeScale_data()
    {
        QTest::addColumn<qulonglong>("unitsPerSecond");
        QTest::addColumn<QString>("text");
        QTest::newRow("none recorded gives 1ps") << 0ull << "1ps";
        QTest::newRow("250 MHz gives 4ns") << 250000000ull << "4ns";
        QTest::newRow("1 GHz gives 1ns") << 1000000000ull << "1ns";
        QTest::newRow("1 MHz gives 1us") << 1000000ull << "1us";
        QTest::newRow("100 MHz gives 10ns") << 100000000ull << "10ns";
        QTest::newRow("125 MHz has no standard form: 8ns") << 125000000ull << "8ns";
        QTest::newRow("10 kHz gives 100us") << 10000ull << "100us";
        QTest::newRow("1 kHz gives 1ms, not 1000us") << 1000ull << "1ms";
        QTest::newRow("100 Hz gives 10ms, not 10000us") << 100ull << "10ms";
        QTest::newRow("10 Hz gives 100ms") << 10ull << "100ms";
        QTest::newRow("1 Hz gives 1s, not 1000000us") << 1ull << "1s";
        QTest::newRow("500 Hz has no standard form: 2000us") << 500ull << "2000us";
        QTest::newRow("3 Hz has no whole unit: cut to whole us") << 3ull << "333333us";
        QTest::newRow("1 THz: a multiple of 1000 fs moves on") << 1000000000000ull << "1ps";
        QTest::newRow("10 THz gives 100fs") << 10000000000000ull << "100fs";
        QTest::newRow("1 PHz gives 1fs") << 1000000000000000ull << "1fs";
        QTest::newRow("4 THz stays in fs") << 4000000000000ull << "250fs";
    }
    void timeScale()
    {
        QFETCH(qulonglong, unitsPerSecond);
        QFETCH(QString, text);
        QCOMPARE(ExImFileIntfVcd::TimeScaleText(unitsPerSecond), text);
    }

    void idCodes_data()
    {
        QTest::addColumn<quint32>("index");
        QTest::addColumn<QString>("code");
        QTest::newRow("first") << 0u << "a";
        QTest::newRow("last single letter") << 25u << "z";
        QTest::newRow("27th signal") << 26u << "ba";
        QTest::newRow("28th signal") << 27u << "bb";
        QTest::newRow("last two letters") << 675u << "zz";
        QTest::newRow("first three letters") << 676u << "baa";
    }
    void idCodes()
    {
        QFETCH(quint32, index);
        QFETCH(QString, code);
        QCOMPARE(ExImFileIntfVcd::IdCode(index), code);
    }

    void valueTexts_data()
    {
        QTest::addColumn<quint32>("width");
        QTest::addColumn<int>("radix");
        QTest::addColumn<QByteArray>("value");  // empty: no value
        QTest::addColumn<QString>("text");
        const QByteArray twelve("\x0A\x05", 2);
        QTest::newRow("12 bits binary keeps the top byte's 4 bits") << 12u << 0 << twelve << "010100001010";
        QTest::newRow("12 bits hexadecimal, two digits a byte") << 12u << 1 << twelve << "050a";
        QTest::newRow("12 bits unsigned") << 12u << 2 << twelve << "1290";
        QTest::newRow("12 bits two's complement, top bit clear") << 12u << 3 << twelve << "1290";
        QTest::newRow("12 bits two's complement, negative") << 12u << 3 << QByteArray("\x0A\x0D", 2) << "-758";
        QTest::newRow("12 bits sign bit, negative") << 12u << 4 << QByteArray("\x0A\x0D", 2) << "-1290";
        QTest::newRow("one bit in hexadecimal is one digit") << 1u << 1 << QByteArray("\x01", 1) << "1";
        QTest::newRow("one bit in binary") << 1u << 0 << QByteArray("\x00", 1) << "0";
        QTest::newRow("no value: one x a byte in hexadecimal") << 16u << 1 << QByteArray() << "xx";
        QTest::newRow("no value: one x a bit in binary") << 3u << 0 << QByteArray() << "xxx";
        QTest::newRow("no value in decimal is empty") << 8u << 2 << QByteArray() << "";
        QTest::newRow("unknown radix is empty") << 8u << 7 << QByteArray("\x05", 1) << "";
    }
    void valueTexts()
    {
        QFETCH(quint32, width);
        QFETCH(int, radix);
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        ExImSignal signal;
        signal.SetWidth(width);
        signal.radix = radix;
        if (!value.isEmpty())
            signal.SetValue(reinterpret_cast<const uchar*>(value.constData()));
        ExImFileIntfCsv csv;
        QCOMPARE(csv.ValueText(signal), text);
    }

    void filePaths_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("path");
        QTest::newRow("bare name gets .csv") << 0 << "a" << "F/a.csv";
        QTest::newRow(".csv kept") << 0 << "a.csv" << "F/a.csv";
        QTest::newRow("other suffix replaced") << 0 << "a.txt" << "F/a.csv";
        QTest::newRow("only the last suffix goes") << 1 << "a.b.txt" << "F/a.b.csv";
        QTest::newRow("vcd") << 2 << "export" << "F/export.vcd";
        QTest::newRow("folder part of the name dropped") << 2 << "sub/run.vcd" << "F/run.vcd";
    }
    void filePaths()
    {
        QFETCH(int, format);
        QFETCH(QString, fileName);
        QFETCH(QString, path);
        ExImSettings settings;
        settings.format = format;
        settings.outputFolder = QStringLiteral("F");
        settings.fileName = fileName;
        std::unique_ptr<ExImFileIntf> writer;
        if (format == 2)
            writer = std::make_unique<ExImFileIntfVcd>();
        else
            writer = std::make_unique<ExImFileIntfCsv>();
        writer->SetData(&settings);
        writer->SetFileName(false);
        QCOMPARE(writer->FilePath(), path);
    }

    // The timestamp goes in before the last dot, as yyMMdd_hhmmss.
    void timestampInName()
    {
        ExImSettings settings;
        settings.outputFolder = QStringLiteral("F");
        settings.fileName = QStringLiteral("export.csv");
        ExImFileIntfCsv csv;
        csv.SetData(&settings);
        csv.SetTimestamp(QDateTime(QDate(2024, 3, 5), QTime(14, 3, 7)));
        QCOMPARE(csv.FilePath(), QStringLiteral("F/export_240305_140307.csv"));
        csv.SetFileName(true);
        QVERIFY(QRegularExpression(QStringLiteral("^F/export_\\d{6}_\\d{6}\\.csv$")).match(csv.FilePath()).hasMatch());
        csv.SetFileName(false);
        QCOMPARE(csv.FilePath(), QStringLiteral("F/export.csv"));
    }

    void dateLine()
    {
        QCOMPARE(ExImFileIntfVcd::DateLine(QDateTime(QDate(2024, 3, 5), QTime(14, 3, 7))),
                 QStringLiteral("$date 2024/3/5 14:03:07 $end\n"));
    }

    // With no signal the three header prefixes run together, and a row is
    // the counter and a comma.
    void csvWithoutSignals()
    {
        ExImSettings settings;
        Fill(settings, 0, {});
        settings.fileName = QStringLiteral("empty");
        ExImFileIntfCsv csv;
        csv.SetData(&settings);
        QVERIFY(csv.CanWrite());
        QCOMPARE(csv.Open(true), 0);
        ExImDataSignals data;
        data.SetData(&settings);
        csv.WriteSample(&data);
        csv.Flush(0);
        QCOMPARE(ReadFile(csv.FilePath()), QByteArray("# Sample Nr,# -,# -,\n0,"));
    }

    // Header lines, cells written once per change and repeated after.
    void csvRows()
    {
        ExImSettings settings;
        Fill(settings, 1, {{"a", 1, 1}, {"bus", 12, 0}});
        settings.fileName = QStringLiteral("rows.csv");
        ExImFileIntfCsv csv;
        csv.SetData(&settings);
        QCOMPARE(csv.Open(true), 0);
        ExImDataSignals data;
        data.SetData(&settings);
        const uchar one = 1;
        const uchar bus[] = {0x0A, 0x05};
        settings.signalList.At(0)->SetValue(&one);
        csv.WriteSample(&data);
        settings.signalList.At(1)->SetValue(bus);
        csv.SetSampleNr(4);
        csv.WriteSample(&data);
        csv.Flush(4);
        QCOMPARE(ReadFile(csv.FilePath()), QByteArray("# Sample Nr,a,bus\n# -,1,12\n# -,hex,bin\n\n"
                                                      "0,1,xxxxxxxxxxxx\n"
                                                      "4,1,010100001010\n"));
    }

    // The whole VCD of two signals: header, $dumpvars, changes only, and
    // the closing time line.
    void vcdBytes()
    {
        ExImSettings settings;
        Fill(settings, 2, {{"a", 1, 1}, {"bus", 12, 1}});
        settings.fileName = QStringLiteral("bytes");
        settings.timeUnitsPerSecond = 250000000;
        auto vcd = std::make_unique<ExImFileIntfVcd>();
        vcd->SetData(&settings);
        QCOMPARE(vcd->Open(true), 0);
        ExImDataSignals data;
        data.SetData(&settings);
        const uchar zero = 0, one = 1;
        const uchar bus[] = {0x0A, 0x05};
        settings.signalList.At(0)->SetValue(&zero);
        vcd->WriteSample(&data);
        vcd->SetSampleNr(3);
        vcd->WriteSample(&data);  // nothing changed: nothing written
        settings.signalList.At(0)->SetValue(&one);
        settings.signalList.At(1)->SetValue(bus);
        vcd->SetSampleNr(5);
        vcd->WriteSample(&data);
        vcd->Flush(9);
        const QString path = vcd->FilePath();
        vcd.reset();
        QByteArray bytes = ReadFile(path);
        const int cut = bytes.indexOf('\n');
        QVERIFY(QRegularExpression(QStringLiteral("^\\$date \\d{4}/\\d{1,2}/\\d{1,2} \\d\\d:\\d\\d:\\d\\d \\$end$"))
                    .match(QString::fromLatin1(bytes.left(cut)))
                    .hasMatch());
        QCOMPARE(bytes.mid(cut + 1), QByteArray("$version ZARNITH Analyzer $end\n"
                                                "$timescale 4ns $end\n"
                                                "$scope module DUT $end\n"
                                                "$var wire 1 a a $end\n"
                                                "$var wire 12 b bus $end\n"
                                                "$upscope $end\n"
                                                "$enddefinitions $end\n\n"
                                                "$dumpvars\n0a\nbxxxxxxxxxxxx b\n$end\n\n"
                                                "#5\n1a\nb010100001010 b\n"
                                                "#9\n"));
    }

    // One sample: the $dumpvars block, then #0 closes the dump.
    void vcdSingleSample()
    {
        ExImSettings settings;
        Fill(settings, 2, {{"a", 1, 1}});
        settings.fileName = QStringLiteral("single");
        ExImFileIntfVcd vcd;
        vcd.SetData(&settings);
        QCOMPARE(vcd.Open(true), 0);
        ExImDataSignals data;
        data.SetData(&settings);
        const uchar one = 1;
        settings.signalList.At(0)->SetValue(&one);
        vcd.WriteSample(&data);
        vcd.Flush(0);
        QVERIFY(ReadFile(vcd.FilePath()).endsWith("$dumpvars\n1a\n$end\n\n#0\n"));
    }

    void unwritableFolder()
    {
        ExImSettings settings;
        Fill(settings, 0, {{"a", 1, 1}});
        settings.outputFolder = ZarTest::ScratchDir() + QStringLiteral("/no/such/folder");
        settings.fileName = QStringLiteral("x");
        ExImFileIntfCsv csv;
        QVERIFY(!csv.CanWrite());  // no settings yet
        csv.SetData(&settings);
        QVERIFY(!csv.CanWrite());
        QCOMPARE(csv.Open(true), ExImFileIntf::OpenFailed);
    }
};

ZAR_TEST(ExImWritersTest)
#include "tst_eximwriters.moc"
