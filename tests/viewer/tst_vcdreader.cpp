// The VCD reader on its own: the signals a header declares, the values a
// body gives them, the time base and the import log, and the texts it
// refuses, each read back from the database it writes. The dumps of
// tests/viewer/data/vcd are the smallest that show each shape.
#include "FileSizeLimit.h"
#include "ImportTestUtil.h"

#include "sdf/EncoderPools.h"
#include "sdf/SdfContentDigest.h"
#include "viewer/importexport/VcdReader.h"

#include <QProcess>
#include <QSignalSpy>

#include <zlib.h>

using namespace ImportTestUtil;

namespace {

QString Fixture(const QString& name)
{
    return ZarTest::SourceDir() + QStringLiteral("/tests/viewer/data/vcd/") + name;
}

// The encoder's thread count fixed for a case whose memory bound counts the
// threads' buffers, as on any machine.
struct EncoderThreads
{
    explicit EncoderThreads(int count) { SetSdfEncoderThreadCount(count); }
    ~EncoderThreads() { SetSdfEncoderThreadCount(0); }
};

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
    QString failureReason;
    QString sdf;
    QStringList log;
};

Converted ConvertFile(const QString& vcdPath, const QString& sdfPath, qint64 memoryLimit = 0)
{
    Converted c;
    c.sdf = sdfPath;
    VcdReader reader;
    QSignalSpy log(&reader, &VcdReader::Log);
    reader.SetFileNames(vcdPath, c.sdf);
    reader.SetMemoryLimit(memoryLimit);
    c.result = reader.Run();
    c.errorText = reader.ErrorText();
    c.failureReason = reader.FailureReason();
    for (const QList<QVariant>& line : qAsConst(log))
        c.log << line.first().toString();
    return c;
}

Converted Convert(const QString& name, const QByteArray& vcd, qint64 memoryLimit = 0)
{
    const QString folder = Folder(name);
    const QString vcdPath = folder + QStringLiteral("/in.vcd");
    if (!WriteFile(vcdPath, vcd)) {
        Converted c;
        c.result = 99;
        return c;
    }
    return ConvertFile(vcdPath, folder + QStringLiteral("/out.sdf"), memoryLimit);
}

// The bytes as one gzip member.
QByteArray Gzip(const QByteArray& bytes)
{
    z_stream stream = {};
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

qint64 TimeUnitsPerSecond(const QString& sdfPath)
{
    SdfIntf sdf;
    if (sdf.Open(new SdfFileLocal(sdfPath)) != 0)
        return -1;
    return sdf.TimeUnitsPerSecond();
}

// The values of every signal at a folding level, as Dump gives those of
// level 0.
QString DumpLevel(const QString& sdfPath, int level)
{
    SdfIntf sdf;
    if (sdf.Open(new SdfFileLocal(sdfPath)) != 0)
        return QStringLiteral("not readable");
    QStringList lines;
    for (SdfSignal* signal : sdf.Signals()) {
        QStringList values;
        sdf.SelectSignal(signal->id);
        sdf.SetFoldingLevel(quint8(level));
        for (SignalValue* v = sdf.ValueAt(0); v; v = sdf.NextTransition())
            values << QStringLiteral("%1=%2").arg(v->Timestamp()).arg(Binary(v->Data(SignalValue::Value), signal->width));
        lines << QStringLiteral("%1 levels %2: %3").arg(signal->name).arg(sdf.FoldingLevels(signal->id))
                     .arg(values.join(QLatin1Char(' ')));
    }
    return lines.join(QLatin1Char('\n'));
}

// n one-bit signals in one scope, each flipping at every other time step
// (signal i at the steps t with t + i even), steps 16 time units apart.
QByteArray FlippingSignals(int signalCount, int steps)
{
    QByteArray vcd = "$timescale 1ns $end\n$scope module top $end\n";
    for (int i = 0; i < signalCount; ++i)
        vcd += "$var wire 1 s" + QByteArray::number(i) + " f" + QByteArray::number(i) + " $end\n";
    vcd += "$upscope $end\n$enddefinitions $end\n";
    QVector<bool> value(signalCount, false);
    for (int t = 0; t < steps; ++t) {
        vcd += '#' + QByteArray::number(t * 16) + '\n';
        for (int i = 0; i < signalCount; ++i) {
            if (t > 0 && (t + i) % 2 != 0)
                continue;
            if (t > 0)
                value[i] = !value[i];
            vcd += (value[i] ? '1' : '0') + QByteArray("s") + QByteArray::number(i) + '\n';
        }
    }
    return vcd;
}

// Six bits and two 12-bit buses, about two thirds of them given a value
// at each of the steps (the same pseudo-random values each time), the steps
// from 1 to 2^30 time units apart: blocks at many summary levels, whose
// cells each hold a value or two, and long time codes.
QByteArray SparseTimes(int steps)
{
    QByteArray vcd = "$timescale 1ps $end\n$scope module top $end\n";
    for (int i = 0; i < 6; ++i)
        vcd += "$var wire 1 b" + QByteArray::number(i) + " bit" + QByteArray::number(i) + " $end\n";
    for (int i = 0; i < 2; ++i)
        vcd += "$var wire 12 w" + QByteArray::number(i) + " bus" + QByteArray::number(i) + " [11:0] $end\n";
    vcd += "$upscope $end\n$enddefinitions $end\n";
    quint64 state = 12345;
    const auto next = [&state] {
        state = state * Q_UINT64_C(6364136223846793005) + Q_UINT64_C(1442695040888963407);
        return state >> 33;
    };
    quint64 time = 0;
    for (int step = 0; step < steps; ++step) {
        vcd += '#' + QByteArray::number(time) + '\n';
        for (int i = 0; i < 8; ++i) {
            const quint64 r = next();
            if (r % 3 == 0)
                continue;
            if (i < 6)
                vcd += QByteArray::number((r >> 4) & 1) + "b" + QByteArray::number(i) + '\n';
            else
                vcd += 'b' + QByteArray::number((r >> 4) & 0xFFF, 2).rightJustified(12, '0') + " w" +
                       QByteArray::number(i - 6) + '\n';
        }
        time += quint64(1) << (next() % 31);
    }
    return vcd;
}

// Scopes nested depth deep, all named name, with count variables in the
// innermost, each 0 at time 0 and 1 at time 1.
QByteArray NestedScopes(int depth, const QByteArray& name, int count)
{
    QByteArray vcd = "$timescale 1ns $end\n";
    vcd.reserve(depth * (name.size() + 20) + count * 40);
    for (int i = 0; i < depth; ++i)
        vcd += "$scope module " + name + " $end\n";
    for (int i = 0; i < count; ++i)
        vcd += "$var wire 1 c" + QByteArray::number(i) + " v" + QByteArray::number(i) + " $end\n";
    vcd += "$enddefinitions $end\n#0\n";
    for (int i = 0; i < count; ++i)
        vcd += "0c" + QByteArray::number(i) + '\n';
    vcd += "#1\n";
    for (int i = 0; i < count; ++i)
        vcd += "1c" + QByteArray::number(i) + '\n';
    return vcd;
}

// One signal toggling at each of steps time steps among quiet ones that
// change at the start and at the end only.
QByteArray BusyAmongQuiet(int quiet, int steps)
{
    QByteArray vcd = "$timescale 1ns $end\n$scope module top $end\n$var wire 1 b busy $end\n";
    for (int i = 0; i < quiet; ++i)
        vcd += "$var wire 1 q" + QByteArray::number(i) + " quiet" + QByteArray::number(i) + " $end\n";
    vcd += "$upscope $end\n$enddefinitions $end\n#0\n0b\n";
    for (int i = 0; i < quiet; ++i)
        vcd += "0q" + QByteArray::number(i) + '\n';
    for (int t = 1; t < steps; ++t)
        vcd += '#' + QByteArray::number(t) + (t % 2 ? "\n1b\n" : "\n0b\n");
    for (int i = 0; i < quiet; ++i)
        vcd += "1q" + QByteArray::number(i) + '\n';
    return vcd;
}

// count scopes side by side in scope top, each declaring one variable, all
// of them sharing the code "!", which is 0, 1, 0 and 1 at 0, 10, 20 and 30.
QByteArray SiblingScopes(int count)
{
    QByteArray vcd = "$timescale 1ns $end\n$scope module top $end\n";
    vcd.reserve(count * 50 + 100);
    for (int i = 0; i < count; ++i)
        vcd += "$scope module s" + QByteArray::number(i) + " $end\n$var wire 1 ! v $end\n$upscope $end\n";
    vcd += "$upscope $end\n$enddefinitions $end\n#0\n0!\n#10\n1!\n#20\n0!\n#30\n1!\n";
    return vcd;
}

// count variables of 65536 bits, each 1 at time 0.
QByteArray WideVariables(int count)
{
    QByteArray vcd = "$scope module top $end\n";
    for (int i = 0; i < count; ++i)
        vcd += "$var wire 65536 w" + QByteArray::number(i) + " data" + QByteArray::number(i) + " $end\n";
    vcd += "$upscope $end\n$enddefinitions $end\n#0\n";
    for (int i = 0; i < count; ++i)
        vcd += "b1 w" + QByteArray::number(i) + '\n';
    return vcd;
}

// count 1-bit signals in scope top whose codes are length characters long
// and alike but for their last ones ("qq...q_0", "qq...q_1", ...): all 0 at
// time 0, every tenth 1 at time 1.
QByteArray LongCodes(int count, int length)
{
    std::vector<QByteArray> codes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QByteArray end = '_' + QByteArray::number(i);
        codes[size_t(i)] = QByteArray(length - end.size(), 'q') + end;
    }
    QByteArray vcd = "$timescale 1ns $end\n$scope module top $end\n";
    vcd.reserve(count * (3 * length + 40));
    for (int i = 0; i < count; ++i)
        vcd += "$var wire 1 " + codes[size_t(i)] + " s" + QByteArray::number(i) + " $end\n";
    vcd += "$upscope $end\n$enddefinitions $end\n#0\n";
    for (int i = 0; i < count; ++i)
        vcd += '0' + codes[size_t(i)] + '\n';
    vcd += "#1\n";
    for (int i = 0; i < count; i += 10)
        vcd += '1' + codes[size_t(i)] + '\n';
    return vcd;
}

// One signal, 0 at time 0 and 1 at time 5, with blanks between the two
// changes (or, inDeclaration, between two words of its declaration).
QByteArray AmongBlanks(const QByteArray& blanks, bool inDeclaration)
{
    return "$scope module top $end\n$var wire 1 ! " + (inDeclaration ? blanks : QByteArray(" ")) +
           " a $end\n$upscope $end\n$enddefinitions $end\n#0\n0!\n" + (inDeclaration ? QByteArray() : blanks) +
           "#5\n1!\n#6\n";
}

// The value changes of a signal at the raw level ("0=0 10=1").
QString ChangesOf(SdfIntf& sdf, const SdfSignal* signal)
{
    QStringList values;
    sdf.SelectSignal(signal->id);
    sdf.SetFoldingLevel(0);
    for (SignalValue* v = sdf.ValueAt(0); v; v = sdf.NextTransition())
        values << QStringLiteral("%1=%2").arg(v->Timestamp()).arg(Binary(v->Data(SignalValue::Value), signal->width));
    return values.join(QLatin1Char(' '));
}

// The files of a folder, without the folders.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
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
        // Numbered codes ("!", "\"") are looked up by their number; a code
        // of another shape beside them, by its packed bytes.
        QTest::newRow("numbered codes beside codes of 5 and 8 characters")
            << QByteArray("$scope module top $end\n$var wire 1 ! a $end\n$var wire 1 \" b $end\n"
                          "$var wire 1 abcde c $end\n$var wire 1 a!b\"c#d$ d $end\n$upscope $end\n"
                          "$enddefinitions $end\n#0\n1!\n0\"\n1abcde\n0a!b\"c#d$\n#2\n0abcde\n1\"\n1a!b\"c#d$\n#3\n")
            << "samples 4\n/top/a 1: 0=1\n/top/b 1: 0=0 2=1\n/top/c 1: 0=1 2=0\n/top/d 1: 0=0 2=1";
        // Codes longer than 8 characters are held by a hash of their text:
        // codes alike but for one character stay apart.
        const QByteArray q999(999, 'q');
        QTest::newRow("codes of 9 and 1000 characters beside the 8 they begin with")
            << "$scope module top $end\n$var wire 1 abcdefgh p8 $end\n$var wire 1 abcdefghi p9 $end\n"
               "$var wire 4 " + q999 + "a la [3:0] $end\n$var wire 1 " + q999 + "b lb $end\n"
               "$var wire 1 b" + q999 + " bl $end\n$upscope $end\n$enddefinitions $end\n"
               "#0\n1abcdefgh\n0abcdefghi\nb1010 " + q999 + "a\n0" + q999 + "b\n1b" + q999 +
               "\n#3\n0abcdefgh\n1abcdefghi\n1" + q999 + "b\n#4\n"
            << "samples 5\n/top/p8 1: 0=1 3=0\n/top/p9 1: 0=0 3=1\n/top/la 4: 0=1010\n/top/lb 1: 0=0 3=1\n"
               "/top/bl 1: 0=1";
        QTest::newRow("a long code shared by two scopes, and bit selects of long codes")
            << "$scope module top $end\n$var wire 1 " + q999 + " clk $end\n$scope module u $end\n"
               "$var wire 1 " + q999 + " clk $end\n$var wire 1 " + q999 + "1 bits [1] $end\n"
               "$var wire 1 " + q999 + "0 bits [0] $end\n$upscope $end\n$upscope $end\n$enddefinitions $end\n"
               "#0\n0" + q999 + "\n1" + q999 + "1\n0" + q999 + "0\n#4\n1" + q999 + "\n1" + q999 + "0\n#6\n"
            << "samples 7\n/top/clk 1: 0=0 4=1\n/top/u/clk 1: 0=0 4=1\n/top/u/bits 2: 0=10 4=11";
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
        QTest::newRow("unknown long code, a character away from a known one")
            << QByteArray("$var wire 1 abcdefghijklmnopqrst long $end\n$enddefinitions $end\n#0\n"
                          "1abcdefghijklmnopqrst\n1abcdefghijklmnopqrsu\n")
            << "Syntax error.\nLine nr is : 5\nLine content is : 1abcdefghijklmnopqrsu";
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
        // Named where it stands, not at the first value of its code.
        QTest::newRow("variable declared after $enddefinitions")
            << QByteArray(OneBitAndFourBits) + "#0\n1!\n$var wire 1 & late $end\n#5\n1&\n"
            << "Variables must be declared before $enddefinitions.\nLine nr is : 8\nLine content is : $var wire 1 & "
               "late $end";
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

    // A bit select below bit 0 is refused with its variable, rather than
    // its values later taken for those of an unknown code.
    void negativeBitSelectRefused()
    {
        const Converted c = Convert(QStringLiteral("negativebit"),
                                    "$scope module top $end\n$var wire 1 ! d [0] $end\n$var wire 1 \" d [-1] $end\n"
                                    "$upscope $end\n$enddefinitions $end\n#0\n1!\n0\"\n");
        QCOMPARE(c.result, -1);
        QCOMPARE(c.errorText, QStringLiteral("File %1/in.vcd is not imported: variable /top/d selects bit -1, below "
                                             "the bit 0 of a signal.")
                                  .arg(Folder(QStringLiteral("negativebit"))));
        QVERIFY(!QFile::exists(c.sdf));
    }

    // A dump compressed by gzip is read as the same dump uncompressed, in one
    // member or two; one cut short or damaged is refused as such, with no
    // database left; one of another compression is named.
    void compressedDumps()
    {
        const QString folder = Folder(QStringLiteral("compressed"));
        QByteArray vcd = QByteArray(OneBitAndFourBits) + "#0\n1!\nb1010 #\n";
        for (int t = 1; t < 3000; ++t)
            vcd += '#' + QByteArray::number(t * 10) + (t % 2 ? "\n0!\nb11 #\n" : "\n1!\nb1100 #\n");
        const Converted plain = Convert(QStringLiteral("compressed"), vcd);
        QCOMPARE(plain.result, 0);
        const QByteArray gzip = Gzip(vcd);
        const QByteArray members = Gzip(vcd.left(5000)) + Gzip(vcd.mid(5000));
        QVERIFY(gzip.startsWith("\x1f\x8b"));
        for (const QByteArray& bytes : {gzip, members}) {
            QVERIFY(WriteFile(folder + QStringLiteral("/gz.vcd"), bytes));
            const Converted c = ConvertFile(folder + QStringLiteral("/gz.vcd"), folder + QStringLiteral("/gz.sdf"));
            QCOMPARE(c.errorText, QString());
            QCOMPARE(c.result, 0);
            QCOMPARE(Dump(c.sdf), Dump(plain.sdf));
        }
        // Its check sum wrong: every byte inflates, the stream does not end well.
        QByteArray damaged = gzip;
        damaged[damaged.size() - 6] = char(damaged[damaged.size() - 6] ^ 0x55);
        for (const QByteArray& bytes : {gzip.left(gzip.size() / 2), damaged, gzip.left(12)}) {
            QFile::remove(folder + QStringLiteral("/cut.sdf"));
            QVERIFY(WriteFile(folder + QStringLiteral("/cut.vcd"), bytes));
            const Converted c = ConvertFile(folder + QStringLiteral("/cut.vcd"), folder + QStringLiteral("/cut.sdf"));
            QCOMPARE(c.result, -1);
            QVERIFY2(c.errorText.contains(QStringLiteral("could not be read to its end: its gzip stream is damaged or "
                                                         "cut short")),
                     qPrintable(c.errorText));
            QVERIFY(!QFile::exists(c.sdf));
        }
        QVERIFY(WriteFile(folder + QStringLiteral("/bz.vcd"), QByteArray("BZh91AY&SY") + QByteArray(100, '\x7f')));
        const Converted bzip2 = ConvertFile(folder + QStringLiteral("/bz.vcd"), folder + QStringLiteral("/bz.sdf"));
        QCOMPARE(bzip2.result, -1);
        QCOMPARE(bzip2.errorText,
                 QStringLiteral("File %1/bz.vcd is not imported: it is compressed (bzip2); decompress it first.")
                     .arg(folder));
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

    // Files that are no dump are refused by name, before a database is
    // made: a text, a picture, an empty file, a header that never ends, a
    // dump of nothing.
    void notADump_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("why");
        QTest::newRow("empty file") << "empty.vcd" << "it is empty.";
        QTest::newRow("a text") << "text.vcd" << "it does not begin with a declaration command.";
        QTest::newRow("a picture") << "binary.vcd" << "it does not begin with a declaration command.";
        QTest::newRow("no end of the definitions") << "no-enddefinitions.vcd" << "it has no $enddefinitions.";
        QTest::newRow("no variable") << "no-variable.vcd" << "it declares no variable.";
    }

    void notADump()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, why);
        const QString folder = Folder(QStringLiteral("notadump"));
        const Converted c = ConvertFile(Fixture(fixture), folder + QStringLiteral("/out.sdf"));
        QCOMPARE(c.result, -1);
        QCOMPARE(c.errorText, QStringLiteral("File %1 is not a value change dump: %2").arg(Fixture(fixture), why));
        QVERIFY(!QFile::exists(c.sdf));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
        QCOMPARE(c.log, QStringList());
    }

    // The time scale becomes the database's time units per second; times
    // stay as they are. One the database cannot hold exactly is kept as the
    // nearest it can, and the import log says so.
    void timeScale_data()
    {
        QTest::addColumn<QByteArray>("timescale");
        QTest::addColumn<qint64>("unitsPerSecond");
        QTest::addColumn<QString>("log");
        QTest::newRow("1fs") << QByteArray("$timescale 1fs $end") << Q_INT64_C(1000000000000000) << "";
        QTest::newRow("10ps") << QByteArray("$timescale 10ps $end") << Q_INT64_C(100000000000) << "";
        QTest::newRow("100ns") << QByteArray("$timescale 100ns $end") << Q_INT64_C(10000000) << "";
        QTest::newRow("1us") << QByteArray("$timescale 1us $end") << Q_INT64_C(1000000) << "";
        QTest::newRow("10ms") << QByteArray("$timescale 10ms $end") << Q_INT64_C(100) << "";
        QTest::newRow("1 ns, two words") << QByteArray("$timescale 1 ns $end") << Q_INT64_C(1000000000) << "";
        QTest::newRow("over lines, as GHDL writes it")
            << QByteArray("$timescale\n  1 fs\n$end") << Q_INT64_C(1000000000000000) << "";
        QTest::newRow("1 s") << QByteArray("$timescale 1 s $end") << Q_INT64_C(1) << "";
        QTest::newRow("100 s: the nearest the field holds")
            << QByteArray("$timescale 100 s $end") << Q_INT64_C(1)
            << "The time scale 100 s is not a whole number of time units per second: the database keeps 1 per "
               "second, the nearest it can hold.";
        QTest::newRow("3 ns: rounded")
            << QByteArray("$timescale 3 ns $end") << Q_INT64_C(333333333)
            << "The time scale 3 ns is not a whole number of time units per second: the database keeps 333333333 "
               "per second, the nearest it can hold.";
        QTest::newRow("not a unit") << QByteArray("$timescale 1 xs $end") << Q_INT64_C(0)
                                    << "The time scale \"1 xs\" is not understood: the database keeps no time base.";
        QTest::newRow("none") << QByteArray() << Q_INT64_C(0) << "";
    }

    void timeScale()
    {
        QFETCH(QByteArray, timescale);
        QFETCH(qint64, unitsPerSecond);
        QFETCH(QString, log);
        const Converted c = Convert(QStringLiteral("timescale"), timescale + "\n" + OneBitAndFourBits +
                                                                    "#0\n0!\nb0 #\n#5\n1!\n#7\nb11 #\n#10\n0!\n");
        QCOMPARE(c.errorText, QString());
        QCOMPARE(c.result, 0);
        QCOMPARE(TimeUnitsPerSecond(c.sdf), unitsPerSecond);
        QCOMPARE(Dump(c.sdf), QStringLiteral("samples 11\n/top/clk 1: 0=0 5=1 10=0\n/top/nib 4: 0=0000 7=0011"));
        QCOMPARE(c.log, log.isEmpty() ? QStringList() : QStringList{log});
    }

    // GHDL's dump of std_logic signals: H reads 1, L 0; U, Z, W, - and X
    // read 0, and the log says once how many signals held such values.
    void weakLevels()
    {
        const Converted c =
            ConvertFile(Fixture(QStringLiteral("weak-levels.vcd")), Folder(QStringLiteral("weak")) + "/out.sdf");
        QCOMPARE(c.errorText, QString());
        QCOMPARE(c.result, 0);
        QCOMPARE(Dump(c.sdf), QStringLiteral("samples 30000001\n"
                                             "/tb/pull 1: 0=0 10000000=1 20000000=0 30000000=1\n"
                                             "/tb/weak 1: 0=0 30000000=1\n"
                                             "/tb/v[3:0] 4: 0=0000 10000000=1001 20000000=0000 30000000=1111\n"
                                             "/tb/fine 1: 0=0 10000000=1 30000000=0"));
        QCOMPARE(c.log, QStringList{"3 signals held x/z values, shown as 0."});
        QCOMPARE(TimeUnitsPerSecond(c.sdf), Q_INT64_C(1000000000000000));
    }

    void oneSignalWithUnknownValues()
    {
        const Converted c = Convert(QStringLiteral("onex"), QByteArray(OneBitAndFourBits) + "#0\nx!\nb0 #\n#1\n1!\n");
        QCOMPARE(c.result, 0);
        QCOMPARE(c.log, QStringList{"1 signal held x/z values, shown as 0."});
    }

    // White space of any kind parts the words: several changes a line, one
    // word a line, and comments among the changes give the same values as
    // the plain dump.
    void wordsWhateverTheLines_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("plain") << "plain.vcd";
        QTest::newRow("several words a line") << "several-a-line.vcd";
        QTest::newRow("one word a line") << "one-a-line.vcd";
        QTest::newRow("comments among the changes") << "comments-among-changes.vcd";
    }

    void wordsWhateverTheLines()
    {
        QFETCH(QString, fixture);
        const Converted c = ConvertFile(Fixture(fixture), Folder(QStringLiteral("words")) + "/out.sdf");
        QCOMPARE(c.errorText, QString());
        QCOMPARE(c.result, 0);
        QCOMPARE(Dump(c.sdf), QStringLiteral("samples 31\n/top/clk 1: 0=0 10=1 20=0 30=1\n"
                                             "/top/cnt 4: 0=0000 10=0101 30=1111\n/top/a 1: 0=1 20=0"));
        QCOMPARE(TimeUnitsPerSecond(c.sdf), Q_INT64_C(1000000000));
    }

    // Each trigger of an event is a pulse of one sample; two at one time
    // are one, and a trigger at the next sample prolongs the pulse.
    void eventTriggers()
    {
        const Converted c = ConvertFile(Fixture(QStringLiteral("events.vcd")), Folder(QStringLiteral("events")) + "/out.sdf");
        QCOMPARE(c.errorText, QString());
        QCOMPARE(c.result, 0);
        QCOMPARE(Dump(c.sdf), QStringLiteral("samples 41\n/top/done 1: 0=0 10=1 11=0 20=1 21=0 30=1 32=0\n"
                                             "/top/clk 1: 0=0 10=1 20=0 40=1"));
    }

    void eventAtTheEndFallsAfterIt()
    {
        const Converted c = Convert(QStringLiteral("eventend"),
                                    "$var event 1 ! e $end\n$enddefinitions $end\n#0\n1!\n#4\n1!\n");
        QCOMPARE(c.result, 0);
        QCOMPARE(Dump(c.sdf), QStringLiteral("samples 6\n/e 1: 0=1 1=0 4=1 5=0"));
    }

    // Scopes nested 30,000 deep: neither reading nor naming nor freeing
    // them recurses.
    void deepScopes()
    {
        const Converted c = Convert(QStringLiteral("deep"), NestedScopes(30000, "a", 1));
        QCOMPARE(c.errorText, QString());
        QCOMPARE(c.result, 0);
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(c.sdf)), 0);
        QCOMPARE(sdf.Signals().size(), 1);
        QCOMPARE(sdf.Signals().first()->name, QString(QStringLiteral("/a").repeated(30000) + QStringLiteral("/v0")));
    }

    // What an import may hold is bounded; beyond, the file is refused with
    // a message before the memory is taken, and no database is left.
    void memoryBound_data()
    {
        QTest::addColumn<QByteArray>("vcd");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("what");
        // 2,000 names of 330 KB each: 1.3 GB of names.
        QTest::newRow("names of variables in deep scopes")
            << NestedScopes(30000, "abcdefghij", 2000) << Q_INT64_C(0) << "the names of 2000 variables";
        QTest::newRow("signals of 65536 bits beside batches and threads")
            << WideVariables(300) << (Q_INT64_C(64) << 20) << "300 signals of up to 65536 bits";
        QTest::newRow("a word of 20 MB") << QByteArray("$comment ") + QByteArray(20 << 20, 'x') << Q_INT64_C(0)
                                         << "a word longer than 16 MB";
    }

    void memoryBound()
    {
        QFETCH(QByteArray, vcd);
        QFETCH(qint64, limit);
        QFETCH(QString, what);
        EncoderThreads threads(4);
        const QString folder = Folder(QStringLiteral("bound"));
        const Converted c = Convert(QStringLiteral("bound"), vcd, limit);
        QCOMPARE(c.result, -1);
        QCOMPARE(c.errorText, QStringLiteral("File %1/in.vcd is not imported: it would take more than the %2 MB of "
                                             "memory an import may hold (%3).")
                                  .arg(folder)
                                  .arg((limit > 0 ? limit : VcdReader::DefaultMemoryLimit) >> 20)
                                  .arg(what));
        QVERIFY(!QFile::exists(c.sdf));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"in.vcd"});
    }

    // 10,000 codes of 4,000 characters (40 MB of text in the declarations,
    // as much again in the changes) import within a bound of 32 MiB: a
    // long code is held as its hash, its text gone with its declaration.
    void longCodesWithinTheBound()
    {
        EncoderThreads threads(4);
        const Converted c = Convert(QStringLiteral("longcodes"), LongCodes(10000, 4000), Q_INT64_C(32) << 20);
        QCOMPARE(c.errorText, QString());
        QCOMPARE(c.result, 0);
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(c.sdf)), 0);
        QCOMPARE(sdf.Signals().size(), 10000);
        for (int i : {0, 1, 9, 10, 11, 5000, 9990, 9999}) {
            const SdfSignal* signal = sdf.Signals().at(i);
            QCOMPARE(signal->name, QStringLiteral("/top/s%1").arg(i));
            QCOMPARE(QStringLiteral("s%1 %2").arg(i).arg(ChangesOf(sdf, signal)),
                     QStringLiteral("s%1 %2").arg(i).arg(i % 10 == 0 ? "0=0 1=1" : "0=0"));
        }
    }

    // Blanks between words are passed over, however many: only words are
    // held, and a word is bounded (memoryBound).
    void blanksBetweenWords_data()
    {
        QTest::addColumn<QByteArray>("vcd");
        const int run = 17 << 20;
        QTest::newRow("17 MiB of blank lines") << AmongBlanks(QByteArray(run, '\n'), false);
        QTest::newRow("17 MiB of spaces") << AmongBlanks(QByteArray(run, ' '), false);
        QTest::newRow("17 MiB of NUL bytes") << AmongBlanks(QByteArray(run, '\0'), false);
        QTest::newRow("17 MiB of tabs and line ends") << AmongBlanks(QByteArray("\t\r\n").repeated(run / 3), false);
        QTest::newRow("17 MiB of spaces inside a declaration") << AmongBlanks(QByteArray(run, ' '), true);
    }

    void blanksBetweenWords()
    {
        QFETCH(QByteArray, vcd);
        const Converted c = Convert(QStringLiteral("blanks"), vcd);
        QCOMPARE(c.errorText, QString());
        QCOMPARE(c.result, 0);
        QCOMPARE(Dump(c.sdf), QStringLiteral("samples 7\n/top/a 1: 0=0 5=1"));
    }

    // After a run of blank lines longer than the reader's buffer, an error
    // still names its line by number and shows it.
    void blankLinesKeepTheLineNumbers()
    {
        const int run = 17 << 20;
        QByteArray vcd = AmongBlanks(QByteArray(run, '\n'), false);
        vcd.replace("#5\n1!\n", "#5\n  1?  \n");
        const Converted c = Convert(QStringLiteral("blanklines"), vcd);
        QCOMPARE(c.result, -1);
        QCOMPARE(c.errorText, QStringLiteral("Syntax error.\nLine nr is : %1\nLine content is : 1?").arg(8 + run));
        QVERIFY(!QFile::exists(c.sdf));
    }

    // The fuzz seed of 600 variables sharing one code, imported under the
    // fuzz target's bound, goes through the encoder's temporary file: the
    // blocks of one batch, fewer than the same dump makes under the default
    // bound, where the signals keep their state from batch to batch, and
    // the same values.
    void sharedCodeSeedReachesTheTemporaryFile()
    {
        EncoderThreads threads(2);
        const QString seed = ZarTest::SourceDir() + QStringLiteral("/tests/fuzz/corpus-vcd/shared-code-spill.vcd");
        QVERIFY(QFileInfo(seed).size() < 32 * 1024);
        const Converted spilled = ConvertFile(seed, Folder(QStringLiteral("seedspill")) + QStringLiteral("/out.sdf"),
                                              Q_INT64_C(256) << 20);
        const Converted kept = ConvertFile(seed, Folder(QStringLiteral("seedkept")) + QStringLiteral("/out.sdf"));
        QCOMPARE(spilled.errorText, QString());
        QCOMPARE(kept.errorText, QString());
        QCOMPARE(spilled.result, 0);
        QCOMPARE(kept.result, 0);
        SdfContentDigest spilledDigest;
        SdfContentDigest keptDigest;
        QVERIFY(spilledDigest.Compute(spilled.sdf));
        QVERIFY(keptDigest.Compute(kept.sdf));
        QCOMPARE(spilledDigest.values, keptDigest.values);
        QVERIFY2(spilledDigest.blockCount < keptDigest.blockCount,
                 qPrintable(QStringLiteral("%1 blocks, not fewer than %2").arg(spilledDigest.blockCount)
                                .arg(keptDigest.blockCount)));
    }

    // In a process whose address space allows little more than the bound:
    // the dumps that took gigabytes convert, or are refused with the
    // message, and the process lives to say so.
    void boundedInAProcess_data()
    {
        QTest::addColumn<QString>("file");  // a fixture, else made here
        QTest::addColumn<QByteArray>("vcd");
        QTest::addColumn<QString>("answer");
        const QString fuzz = ZarTest::SourceDir() + QStringLiteral("/tests/viewer/data/fuzz/vcd/");
        QTest::newRow("scopes nested 50,000 deep") << QString() << NestedScopes(50000, "a", 1) << "result 0\nerror";
        QTest::newRow("300 variables of 65536 bits") << fuzz + "wide-variables.vcd" << QByteArray() << "result 0\nerror";
        QTest::newRow("80 bit selects [65535]") << fuzz + "far-bit-selects.vcd" << QByteArray() << "result 0\nerror";
        QTest::newRow("names beyond the bound")
            << QString() << NestedScopes(30000, "abcdefghij", 2000)
            << "result -1\nerror File %1 is not imported: it would take more than the 1024 MB of memory an import "
               "may hold (the names of 2000 variables).";
    }

    void boundedInAProcess()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, vcd);
        QFETCH(QString, answer);
        const QString folder = Folder(QStringLiteral("process"));
        if (file.isEmpty()) {
            file = folder + QStringLiteral("/in.vcd");
            QVERIFY(WriteFile(file, vcd));
        }
        QProcess child;
        child.start(ZarTest::BinaryDir() + QStringLiteral("/tests/viewer_vcdbounded"),
                    {file, folder + QStringLiteral("/out.sdf"), QStringLiteral("2560")});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(QString::fromUtf8(child.readAllStandardError()), QString());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(),
                 answer.contains(QLatin1String("%1")) ? answer.arg(file) : answer);
        QCOMPARE(QFile::exists(folder + QStringLiteral("/out.sdf")), answer.startsWith(QLatin1String("result 0")));
    }

    // The database of a dump with sparse times holds the blocks that the
    // import's encoder wrote before it moved onto the per-signal encoder
    // (their digests recorded from that build), encoded in one batch; in
    // several batches (a small bound) the raw blocks end with each batch,
    // and the values at every level stay the same.
    void sparseTimesAsBefore()
    {
        EncoderThreads threads(4);
        const QByteArray vcd = SparseTimes(40000);
        const Converted one = Convert(QStringLiteral("sparseone"), vcd);
        const Converted many = Convert(QStringLiteral("sparsemany"), vcd, Q_INT64_C(16) << 20);
        QCOMPARE(one.result, 0);
        QCOMPARE(many.result, 0);
        SdfContentDigest oneDigest;
        SdfContentDigest manyDigest;
        QVERIFY(oneDigest.Compute(one.sdf));
        QVERIFY(manyDigest.Compute(many.sdf));
        QCOMPARE(oneDigest.blocks, QByteArray("4905e82c84ca792aa5b82da23b4da4995de3405a376f7b7cc02af4b93ade5e9f"));
        QCOMPARE(oneDigest.values, QByteArray("e37472e05ce401dc8d687214ad0d7f22151a85b1bd1fb5ddbc2e8bfbd4c2ef94"));
        QCOMPARE(oneDigest.blockCount, 328);
        QCOMPARE(manyDigest.values, oneDigest.values);
        QVERIFY(manyDigest.blockCount > oneDigest.blockCount);
    }

    // A dump encoded in several batches (a small bound) reads as the same
    // dump encoded in one, at the raw level and at the first summary level,
    // whose blocks the signals fill across the batches.
    void manyBatchesAsOne()
    {
        EncoderThreads threads(4);
        const QByteArray vcd = FlippingSignals(200, 5000);
        const Converted one = Convert(QStringLiteral("onebatch"), vcd);
        const Converted many = Convert(QStringLiteral("manybatches"), vcd, Q_INT64_C(32) << 20);
        QCOMPARE(one.result, 0);
        QCOMPARE(many.result, 0);
        const QString raw = Dump(one.sdf);
        QCOMPARE(Dump(many.sdf), raw);
        const QStringList lines = raw.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 201);
        QCOMPARE(lines[0], QStringLiteral("samples 79985"));
        QVERIFY(lines[1].startsWith(QStringLiteral("/top/f0 1: 0=0 32=1 64=0 96=1 ")));
        QCOMPARE(lines[1].count(QLatin1Char('=')), 2500);
        QVERIFY(lines[2].startsWith(QStringLiteral("/top/f1 1: 0=0 16=1 48=0 ")));
        const QString folded = DumpLevel(one.sdf, 1);
        QVERIFY(folded.startsWith(QStringLiteral("/top/f0 levels 1: ")));
        QCOMPARE(DumpLevel(many.sdf, 1), folded);
    }

    // Each way of encoding a dump of several batches gives the values of
    // the dump encoded in one batch at every level. Few signals keep their
    // state from batch to batch and end a raw block with each batch; many
    // signals go through the encoder's temporary file and are encoded from
    // their first change to their last, in the blocks of one batch, read a
    // unit of signals at a time or, a busy signal, a batch at a time. The
    // temporary file is gone afterwards.
    void severalBatchesHoldTheValuesOfOne_data()
    {
        QTest::addColumn<QByteArray>("vcd");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("sameBlocks");
        QTest::newRow("few signals keep their state") << FlippingSignals(40, 30000) << (Q_INT64_C(32) << 20) << false;
        QTest::newRow("many signals through the temporary file")
            << FlippingSignals(200, 5000) << (Q_INT64_C(32) << 20) << true;
        QTest::newRow("5000 signals in every batch, refused before")
            << FlippingSignals(5000, 60) << (Q_INT64_C(32) << 20) << true;
        QTest::newRow("a busy signal among quiet ones, a batch at a time")
            << BusyAmongQuiet(300, 300000) << (Q_INT64_C(32) << 20) << true;
        QTest::newRow("sparse times, buses and summary levels")
            << SparseTimes(40000) << (Q_INT64_C(16) << 20) << false;
    }

    void severalBatchesHoldTheValuesOfOne()
    {
        QFETCH(QByteArray, vcd);
        QFETCH(qint64, limit);
        QFETCH(bool, sameBlocks);
        EncoderThreads threads(4);
        const Converted one = Convert(QStringLiteral("one"), vcd);
        const Converted several = Convert(QStringLiteral("several"), vcd, limit);
        QCOMPARE(one.errorText, QString());
        QCOMPARE(several.errorText, QString());
        QCOMPARE(one.result, 0);
        QCOMPARE(several.result, 0);
        SdfContentDigest oneDigest;
        SdfContentDigest severalDigest;
        QVERIFY(oneDigest.Compute(one.sdf));
        QVERIFY(severalDigest.Compute(several.sdf));
        QCOMPARE(severalDigest.values, oneDigest.values);
        if (sameBlocks)
            QCOMPARE(severalDigest.blocks, oneDigest.blocks);
        else
            QVERIFY(severalDigest.blockCount > oneDigest.blockCount);
        QCOMPARE(FilesIn(QFileInfo(several.sdf).path()), (QStringList{"in.vcd", "out.sdf"}));
    }

    // A dump of many signals whose temporary file cannot be written, or a
    // dump whose database cannot be, as on a full disk, is not imported,
    // leaves no file behind, and keeps the system's reason for the message.
    void fullDiskNotImported_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<qint64>("memoryLimit");  // small: the changes go to the temporary file
        QTest::newRow("temporary file of many signals") << qint64(64 << 10) << (Q_INT64_C(32) << 20);
        QTest::newRow("database") << qint64(1024) << qint64(0);
    }

    void fullDiskNotImported()
    {
        QFETCH(qint64, limit);
        QFETCH(qint64, memoryLimit);
        EncoderThreads threads(4);
        const QString folder = Folder(QStringLiteral("full"));
        QVERIFY(WriteFile(folder + QStringLiteral("/in.vcd"), FlippingSignals(5000, 60)));
        Converted c;
        {
            ZarTest::FileSizeLimit full(limit);
            c = ConvertFile(folder + QStringLiteral("/in.vcd"), folder + QStringLiteral("/out.sdf"), memoryLimit);
        }
        QCOMPARE(c.result, -1);
        QCOMPARE(c.errorText, QString());
        QCOMPARE(c.failureReason, QStringLiteral("File too large"));
        QCOMPARE(FilesIn(folder), QStringList{"in.vcd"});
    }

    // 300,000 scopes side by side, one variable each, all sharing one code
    // (every change of the code a change of each): each variable its own
    // signal with the code's values, in the order of the scopes.
    void siblingScopesSharingACode()
    {
        constexpr int Scopes = 300000;
        const Converted c = Convert(QStringLiteral("siblings"), SiblingScopes(Scopes));
        QCOMPARE(c.errorText, QString());
        QCOMPARE(c.result, 0);
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(c.sdf)), 0);
        QCOMPARE(sdf.Signals().size(), Scopes);
        QCOMPARE(sdf.NrOfSamples(), quint64(31));
        for (int i : {0, 1, 150000, Scopes - 1}) {
            const SdfSignal* signal = sdf.Signals().at(i);
            QCOMPARE(signal->name, QStringLiteral("/top/s%1/v").arg(i));
            QCOMPARE(ChangesOf(sdf, signal), QStringLiteral("0=0 10=1 20=0 30=1"));
        }
    }

    // A variable wider than a signal may hold, or a bit select beyond it, is
    // refused by name instead of being cut to its low bits.
    void tooWideRefused_data()
    {
        QTest::addColumn<QByteArray>("declaration");
        QTest::addColumn<QString>("why");
        QTest::newRow("65537 bits") << QByteArray("$var wire 65537 ! wide $end") << "is 65537 bits wide, more than";
        QTest::newRow("2^31 bits") << QByteArray("$var wire 2147483648 ! wide [2147483647:0] $end")
                                   << "is 2147483648 bits wide, more than";
        QTest::newRow("2^63 bits") << QByteArray("$var reg 9223372036854775808 ! wide $end")
                                   << "is 9223372036854775808 bits wide, more than";
        QTest::newRow("10^8 bits") << QByteArray("$var wire 100000000 ! wide $end") << "is 100000000 bits wide, more than";
        QTest::newRow("more digits than 64 bits hold")
            << QByteArray("$var wire 123456789012345678901234567890 ! wide $end")
            << "is 123456789012345678901234... bits wide, more than";
        QTest::newRow("bit select 65536") << QByteArray("$var wire 1 ! wide [65536] $end")
                                          << "selects bit 65536, beyond";
        QTest::newRow("bit select 10^8") << QByteArray("$var wire 1 ! wide [100000000] $end")
                                         << "selects bit 100000000, beyond";
    }

    void tooWideRefused()
    {
        QFETCH(QByteArray, declaration);
        QFETCH(QString, why);
        const QString folder = Folder(QStringLiteral("toowide"));
        const Converted c = Convert(QStringLiteral("toowide"), "$scope module top $end\n$scope module core $end\n" +
                                                                  declaration + "\n$var wire 1 # ok $end\n"
                                                                  "$upscope $end\n$upscope $end\n$enddefinitions $end\n"
                                                                  "#0\nb1 !\n1#\n");
        QCOMPARE(c.result, -1);
        QCOMPARE(c.errorText, QStringLiteral("File %1/in.vcd is not imported: variable /top/core/wide %2 the 65536 bits "
                                             "a signal may hold.")
                                  .arg(folder, why));
        QCOMPARE(FilesIn(folder), QStringList{"in.vcd"});
    }

    // The dumps that took gigabytes: 300 variables of 65,536 bits, and 80
    // bit selects [65535], import in bounded memory.
    void wideDeclarations_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("signalCount");
        QTest::addColumn<int>("width");
        QTest::newRow("300 variables of 65536 bits") << "wide-variables.vcd" << 300 << 65536;
        QTest::newRow("80 bit selects [65535]") << "far-bit-selects.vcd" << 80 << 65536;
    }

    void wideDeclarations()
    {
        QFETCH(QString, file);
        QFETCH(int, signalCount);
        QFETCH(int, width);
        EncoderThreads threads(4);
        const Converted c = ConvertFile(ZarTest::SourceDir() + QStringLiteral("/tests/viewer/data/fuzz/vcd/") + file,
                                        Folder(QStringLiteral("wide")) + QStringLiteral("/out.sdf"));
        QCOMPARE(c.errorText, QString());
        QCOMPARE(c.result, 0);
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(c.sdf)), 0);
        QCOMPARE(sdf.Signals().size(), signalCount);
        QCOMPARE(int(sdf.Signals().last()->width), width);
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
