// The VCD reader on its own: the signals a header declares, the values a
// body gives them, and the texts it refuses, each read back from the
// database it writes.
#include "ImportTestUtil.h"

#include "viewer/VcdReader.h"

#include <QSignalSpy>

using namespace ImportTestUtil;

namespace {

const char* const FourBitSelects = "$scope module top $end\n"
                                   "$var wire 1 a data [3] $end\n"
                                   "$var wire 1 b data [2] $end\n"
                                   "$var wire 1 c data [1] $end\n"
                                   "$var wire 1 d data [0] $end\n"
                                   "$upscope $end\n"
                                   "$enddefinitions $end\n";

const char* const OneBitAndFourBits = "$scope module top $end\n"
                                      "$var wire 1 ! clk $end\n"
                                      "$var wire 4 # nib [3:0] $end\n"
                                      "$upscope $end\n"
                                      "$enddefinitions $end\n";

struct Converted
{
    int result = 0;
    QString errorText;
    QString sdf;
};

Converted Convert(const QString& name, const QByteArray& vcd)
{
    const QString folder = Folder(name);
    const QString vcdPath = folder + QStringLiteral("/in.vcd");
    Converted c;
    c.sdf = folder + QStringLiteral("/out.sdf");
    if (!WriteFile(vcdPath, vcd)) {
        c.result = 99;
        return c;
    }
    VcdReader reader;
    reader.SetFileNames(vcdPath, c.sdf);
    c.result = reader.Run();
    c.errorText = reader.ErrorText();
    return c;
}

}  // namespace

class VcdReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void convert_data()
    {
        QTest::addColumn<QByteArray>("vcd");
        QTest::addColumn<QString>("expected");

        QTest::newRow("bit selects of one name form one bus; a step holds the bits reported in it")
            << QByteArray(FourBitSelects) + "#0\n0a\n0b\n0c\n0d\n#5\n1a\n0b\n#9\n"
            << "samples 10\n/top/data 4: 0=0000 5=1000";
        QTest::newRow("bits not reported in a step keep their value, a reported 0 clears")
            << QByteArray(FourBitSelects) + "#0\n0a\n0b\n0c\n0d\n#5\n1a\n1d\n#8\n0a\n#9\n"
            << "samples 10\n/top/data 4: 0=0000 5=1001 8=0001";
        QTest::newRow("bits after the last time line are kept")
            << QByteArray(FourBitSelects) + "#0\n0a\n0b\n0c\n0d\n#5\n1a\n"
            << "samples 6\n/top/data 4: 0=0000 5=1000";
        QTest::newRow("bit selects reach up to their highest bit")
            << QByteArray("$var wire 1 h data [7] $end\n$var wire 1 l data [4] $end\n$enddefinitions $end\n"
                          "#0\n1h\n0l\n#3\n1l\n#4\n")
            << "samples 5\n/data 8: 0=10000000 3=10010000";
        QTest::newRow("vector digits: 1 sets, x and z read 0, missing ones on the left are 0")
            << QByteArray(OneBitAndFourBits) + "#0\n0!\nb1x01 #\n#2\nb1 #\n#3\nbzz1z #\n#4\n"
            << "samples 5\n/top/clk 1: 0=0\n/top/nib 4: 0=1001 2=0001 3=0010";
        QTest::newRow("scalar x and z read 0")
            << QByteArray(OneBitAndFourBits) + "#0\n1!\nb0 #\n#1\nz!\n#2\n1!\n#3\nx!\n#4\n"
            << "samples 5\n/top/clk 1: 0=1 1=0 2=1 3=0\n/top/nib 4: 0=0000";
        QTest::newRow("of two values at time 0 the later one is kept")
            << QByteArray(OneBitAndFourBits) + "$dumpvars\n1!\nb1111 #\n$end\n#0\n0!\nb0110 #\n#3\n1!\n"
            << "samples 4\n/top/clk 1: 0=0 3=1\n/top/nib 4: 0=0110";
        QTest::newRow("of two values at one later time the later one is kept")
            << QByteArray(OneBitAndFourBits) + "#0\n0!\nb0 #\n#5\n0!\n1!\nb1 #\nb10 #\n#6\n"
            << "samples 7\n/top/clk 1: 0=0 5=1\n/top/nib 4: 0=0000 5=0010";
        QTest::newRow("every variable of a shared code gets its values")
            << QByteArray("$scope module top $end\n$var wire 1 ! clk $end\n"
                          "$scope module u $end\n$var wire 1 ! clk $end\n$var wire 1 a bits [1] $end\n"
                          "$var wire 1 ! bits [0] $end\n$upscope $end\n$upscope $end\n$enddefinitions $end\n"
                          "#0\n0!\n1a\n#4\n1!\n#6\n")
            << "samples 7\n/top/clk 1: 0=0 4=1\n/top/u/clk 1: 0=0 4=1\n/top/u/bits 2: 0=10 4=11";
        QTest::newRow("variables outside every scope are named with a leading slash")
            << QByteArray("$var wire 1 ! clk $end\n$scope module top $end\n$var wire 8 # bus [7:0] $end\n"
                          "$upscope $end\n$enddefinitions $end\n#0\n1!\nb10100101 #\n#1\n")
            << "samples 2\n/clk 1: 0=1\n/top/bus 8: 0=10100101";
        QTest::newRow("header over several lines, comments, tabs, several commands a line")
            << QByteArray("$date\n\tMon Jan  1 00:00:00 2026\n$end\n$version\n  Some Sim 1.0\n$end\n"
                          "$comment\n  a comment $var wire 1 ? fake $end\n$comment one line $end\n"
                          "$timescale\n\t1ns\n$end\n$scope module top $end $var\twire 1 ! clk $end\n"
                          "$upscope $end $enddefinitions $end\n#0\n1!\n#2\n0!\n")
            << "samples 3\n/top/clk 1: 0=1 2=0";
        QTest::newRow("a dump of one time step still makes two samples")
            << QByteArray(OneBitAndFourBits) + "#0\n1!\nb11 #\n"
            << "samples 2\n/top/clk 1: 0=1\n/top/nib 4: 0=0011";
        QTest::newRow("lines before the first time line or command are skipped")
            << QByteArray(OneBitAndFourBits) + "1!\n\n#0\n0!\nb1 #\n#1\n"
            << "samples 2\n/top/clk 1: 0=0\n/top/nib 4: 0=0001";
        QTest::newRow("values wider than the variable keep its bits")
            << QByteArray(OneBitAndFourBits) + "#0\n0!\nb111110101 #\n#1\n"
            << "samples 2\n/top/clk 1: 0=0\n/top/nib 4: 0=0101";
        QTest::newRow("carriage returns and an uppercase B")
            << QByteArray(OneBitAndFourBits).replace("\n", "\r\n") + "#0\r\n1!\r\nB1100 #\r\n#7\r\n"
            << "samples 8\n/top/clk 1: 0=1\n/top/nib 4: 0=1100";
    }

    void convert()
    {
        QFETCH(QByteArray, vcd);
        QFETCH(QString, expected);
        const Converted c = Convert(QStringLiteral("convert"), vcd);
        QCOMPARE(c.errorText, QString());
        QCOMPARE(c.result, 0);
        QCOMPARE(Dump(c.sdf), expected);
    }

    // Refused texts leave no database behind.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("vcd");
        QTest::addColumn<QString>("errorText");

        QTest::newRow("real value for an unknown code")
            << QByteArray(OneBitAndFourBits) + "#0\n1!\nr1.5 %\n#1\n"
            << "Real values are not supported.\nLine nr is : 8\nLine content is : r1.5 %";
        QTest::newRow("string value")
            << QByteArray(OneBitAndFourBits) + "#0\n  sHello !  \n"
            << "String values are not supported.\nLine nr is : 7\nLine content is : sHello !";
        QTest::newRow("unknown code") << QByteArray(OneBitAndFourBits) + "#0\n1?\n"
                                      << "Syntax error.\nLine nr is : 7\nLine content is : 1?";
        QTest::newRow("vector without a code") << QByteArray(OneBitAndFourBits) + "#0\nb101\n"
                                               << "Syntax error.\nLine nr is : 7\nLine content is : b101";
        QTest::newRow("time that is not a number") << QByteArray(OneBitAndFourBits) + "#0\n#1x\n"
                                                   << "Syntax error.\nLine nr is : 7\nLine content is : #1x";
        QTest::newRow("time going back") << QByteArray(OneBitAndFourBits) + "#5\n1!\n#3\n"
                                         << "Time values must not decrease.\nLine nr is : 8\nLine content is : #3";
        QTest::newRow("time beyond 56 bits")
            << QByteArray(OneBitAndFourBits) + "#72057594037927936\n"
            << "Time values of 2^56 or more are not supported.\nLine nr is : 6\nLine content is : "
               "#72057594037927936";
    }

    void refused()
    {
        QFETCH(QByteArray, vcd);
        QFETCH(QString, errorText);
        const Converted c = Convert(QStringLiteral("refused"), vcd);
        QCOMPARE(c.result, -1);
        QCOMPARE(c.errorText, errorText);
        QVERIFY(!QFile::exists(c.sdf));
    }

    void missingFileFails()
    {
        const QString folder = Folder(QStringLiteral("missing"));
        VcdReader reader;
        reader.SetFileNames(folder + QStringLiteral("/none.vcd"), folder + QStringLiteral("/none.sdf"));
        QCOMPARE(reader.Run(), -1);
        QCOMPARE(reader.ErrorText(), QString());
        QVERIFY(!QFile::exists(folder + QStringLiteral("/none.sdf")));
    }

    // A header that never ends, and an empty body: the signals read 0.
    void headerOnly()
    {
        const Converted c = Convert(QStringLiteral("header"), "$scope module top $end\n$var wire 1 ! clk $end\n");
        QCOMPARE(c.result, 0);
        QCOMPARE(Dump(c.sdf), QStringLiteral("samples 2\n/top/clk 1: 0=0"));
    }

    // A signal never given a value reads 0 from the start.
    void signalWithoutValues()
    {
        const Converted c = Convert(QStringLiteral("novalue"), QByteArray(OneBitAndFourBits) + "#0\n1!\n#3\n0!\n");
        QCOMPARE(c.result, 0);
        QCOMPARE(Dump(c.sdf), QStringLiteral("samples 4\n/top/clk 1: 0=1 3=0\n/top/nib 4: 0=0000"));
    }

    // Values of one signal cross many batches; values of one time at the
    // end of a batch still replace each other.
    void longRuns()
    {
        QByteArray vcd(OneBitAndFourBits);
        for (int t = 0; t < 5000; ++t) {
            vcd += '#' + QByteArray::number(t) + '\n';
            vcd += t % 2 ? "0!\n1!\n" : "1!\n0!\n";
            vcd += 'b' + QByteArray::number(t % 16, 2) + " #\n";
        }
        const Converted c = Convert(QStringLiteral("long"), vcd);
        QCOMPARE(c.result, 0);
        const QStringList lines = Dump(c.sdf).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("samples 5000"));
        const QStringList clk = lines[1].split(QLatin1Char(' '));
        QCOMPARE(clk.size(), 2 + 5000);
        QCOMPARE(clk.mid(2, 3), (QStringList{"0=0", "1=1", "2=0"}));
        QCOMPARE(clk.mid(1024 + 2, 2), (QStringList{"1024=0", "1025=1"}));
        QCOMPARE(clk.last(), QStringLiteral("4999=1"));
        const QStringList nib = lines[2].split(QLatin1Char(' '));
        QCOMPARE(nib.size(), 2 + 5000);
        QCOMPARE(nib.mid(2 + 4094, 3), (QStringList{"4094=1110", "4095=1111", "4096=0000"}));
    }

    void progressReachesTheEnd()
    {
        QByteArray vcd(OneBitAndFourBits);
        for (int t = 0; t < 2000; ++t)
            vcd += '#' + QByteArray::number(t) + (t % 2 ? "\n0!\n" : "\n1!\n");
        const QString folder = Folder(QStringLiteral("progress"));
        QVERIFY(WriteFile(folder + QStringLiteral("/p.vcd"), vcd));
        VcdReader reader;
        QSignalSpy values(&reader, &VcdReader::ProgressValue);
        QSignalSpy texts(&reader, &VcdReader::ProgressText);
        reader.SetFileNames(folder + QStringLiteral("/p.vcd"), folder + QStringLiteral("/p.sdf"));
        QCOMPARE(reader.Run(), 0);
        QCOMPARE(values.first().first().value<quint8>(), quint8(0));
        QCOMPARE(values.last().first().value<quint8>(), quint8(100));
        QCOMPARE(values.size(), 101);
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.first().first().toString(), QStringLiteral("Post processing..."));
    }

    // An abort before the run (a cancel pressed at once) converts nothing.
    void abortBeforeRun()
    {
        const QString folder = Folder(QStringLiteral("abort"));
        QVERIFY(WriteFile(folder + QStringLiteral("/a.vcd"), QByteArray(OneBitAndFourBits) + "#0\n1!\n#4\n"));
        VcdReader reader;
        reader.SetFileNames(folder + QStringLiteral("/a.vcd"), folder + QStringLiteral("/a.sdf"));
        reader.Abort();
        QCOMPARE(reader.Run(), 0);
        QVERIFY(reader.IsAborted());
        QVERIFY(!QFile::exists(folder + QStringLiteral("/a.sdf")));
    }
};

ZAR_TEST(VcdReaderTest)
#include "tst_vcdreader.moc"
