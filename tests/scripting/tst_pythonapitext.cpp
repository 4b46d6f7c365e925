// The texts of the scripting API: arguments built from a call's fields and
// answers read back into fields.

#include "ZarTest.h"

#include "scripting/PythonApiText.h"

using namespace PythonApiText;

class PythonApiTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("narrow");
        QTest::addColumn<qint64>("wide");
        QTest::newRow("plain") << "4096" << 4096 << qint64(4096);
        QTest::newRow("negative") << "-5" << -5 << qint64(-5);
        QTest::newRow("beyond 32 bits reads only at 64") << "3000000000" << 0 << qint64(3000000000LL);
        QTest::newRow("empty is 0") << "" << 0 << qint64(0);
        QTest::newRow("words are 0") << "unknown" << 0 << qint64(0);
        QTest::newRow("trailing words are 0") << "12 captures" << 0 << qint64(0);
        QTest::newRow("hexadecimal is not decimal") << "0x10" << 0 << qint64(0);
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(qint32, narrow);
        QFETCH(qint64, wide);
        QCOMPARE(Number32(text), narrow);
        QCOMPARE(Number64(text), wide);
    }

    void storedCounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::newRow("number and further words") << "12 of 16 captures" << qint64(12);
        QTest::newRow("number alone") << "12" << qint64(12);
        QTest::newRow("no number first") << "none 12" << qint64(0);
    }
    void storedCounts()
    {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QCOMPARE(Number64(FirstWord(text)), value);
    }

    void samplesPerCaptureAnswer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::newRow("blank, number and point") << "Samples per capture set to 4096." << qint64(4096);
        QTest::newRow("no point: to the end") << "set to 8192" << qint64(8192);
        QTest::newRow("no blank: from the start") << "1024." << qint64(1024);
        QTest::newRow("point only before the last blank") << "v1.2 set 2048" << qint64(2048);
        QTest::newRow("not a number") << "Samples set." << qint64(0);
    }
    void samplesPerCaptureAnswer()
    {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QCOMPARE(NumberAfterLastBlank(text), value);
    }

    void quotedParts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("three quoted parts") << "\"in_range\", \"0x10\", \"0x20\""
                                            << QStringList{"in_range", "0x10", "0x20"};
        QTest::newRow("two parts") << "\"equal\", \"0x1\"" << QStringList{"equal", "0x1"};
        QTest::newRow("empty parts dropped") << "\"equal\", \"\", \"0x1\"" << QStringList{"equal", "0x1"};
        QTest::newRow("empty answer") << "" << QStringList();
    }
    void quotedParts()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        QCOMPARE(QuotedParts(text), parts);
    }

    void quoting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("bare") << "cu" << "\"cu\"";
        QTest::newRow("already quoted is not quoted twice") << "\"cu\"" << "\"cu\"";
        QTest::newRow("only the missing end") << "\"cu" << "\"cu\"";
        QTest::newRow("only the missing start") << "cu\"" << "\"cu\"";
        QTest::newRow("blank inside stays one argument") << "my cu" << "\"my cu\"";
        // One quote alone would leave the argument unbalanced.
        QTest::newRow("empty gives an empty pair") << "" << "\"\"";
        QTest::newRow("a lone quote gives an empty pair") << "\"" << "\"\"";
    }
    void quoting()
    {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QCOMPARE(Quoted(text), quoted);
    }

    void arguments()
    {
        QCOMPARE(EachWithBlank({"a", "b"}), QStringLiteral("a b "));
        QCOMPARE(EachWithBlank({}), QString());
        QCOMPARE(ExportWavesArgument({}), QStringLiteral("SESSION_FOLDER"));
        QCOMPARE(ExportWavesArgument({"top.a", "top.b"}), QStringLiteral("SESSION_FOLDER<<<***>>>top.a<<<***>>>top.b"));
        QCOMPARE(RawExportFiles("a.rawi - b.rawi - c.rawi"), (QStringList{"a.rawi", "b.rawi", "c.rawi"}));
        QCOMPARE(RawExportFiles(""), QStringList());
    }

    void streamPieces_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("40 characters") << 40 << QList<int>{16, 16, 8, 0};
        QTest::newRow("exactly one piece") << 16 << QList<int>{16, 0};
        QTest::newRow("one past a piece") << 17 << QList<int>{16, 1, 0};
        QTest::newRow("empty gives the end alone") << 0 << QList<int>{0};
    }
    void streamPieces()
    {
        QFETCH(int, length);
        QFETCH(QList<int>, sizes);
        QString text;
        for (int i = 0; i < length; ++i)
            text += QChar(QLatin1Char('a' + i % 26));
        const QStringList pieces = StreamPieces(text, 16);
        QList<int> got;
        for (const QString& piece : pieces)
            got << piece.size();
        QCOMPARE(got, sizes);
        QCOMPARE(pieces.join(QString()), text);
    }

    void enumWords()
    {
        const EnumWords words = {{0, "Master"}, {2, "Pass-through"}};
        QCOMPARE(WordOf(words, 2), QStringLiteral("Pass-through"));
        QCOMPARE(WordOf(words, 7), QString());
        QCOMPARE(ValueOf(words, QStringLiteral("Pass-through"), -1), 2);
        QCOMPARE(ValueOf(words, QStringLiteral("pass-through"), -1), -1);
    }
};

ZAR_TEST(PythonApiTextTest)
#include "tst_pythonapitext.moc"
