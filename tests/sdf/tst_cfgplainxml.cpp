// The plain reader of the wave configuration file against the general XML
// reader as the oracle: for every input, the read the viewer makes (the
// plain reader, handing what it does not take on to the general one) gives
// what the general reader alone gives - outcome, reason, actions, every
// element and what each attribute reads as - and the plain reader takes
// the form the viewer writes.
#include "CfgReadTrace.h"
#include "ZarTest.h"

namespace {

// a (id 1, 1 bit), b (id 2, 4 bits), c (id 3, 1 bit).
const CfgSignalList ThreeSignals = {CfgSignalEntry(1, QStringLiteral("a"), 1),
                                    CfgSignalEntry(2, QStringLiteral("b"), 4),
                                    CfgSignalEntry(3, QStringLiteral("c"), 1)};

QByteArray Layout(const QByteArray& body)
{
    return "<!DOCTYPE SdbCfg>\n<Root>\n <Global ShortSignalNames=\"0\"/>\n" + body + "</Root>\n";
}

const QByteArray Wave = " <Wave Name=\"a\" SignalId=\"1\"/>\n";

// Empty when the viewer's read and the general reader's agree on the
// bytes, checked and unchecked; else what each gave. plain: whether the
// plain reader took them, checked.
QString Disagreement(const QByteArray& bytes, bool* plain = nullptr)
{
    for (const CfgSignalList* signalList : {&ThreeSignals, static_cast<const CfgSignalList*>(nullptr)}) {
        const CfgReadTrace viewer = ReadCfgTrace(bytes, signalList, false);
        const CfgReadTrace general = ReadCfgTrace(bytes, signalList, true);
        if (viewer.text != general.text)
            return QStringLiteral("the viewer's read:\n%1\nthe general reader's:\n%2").arg(viewer.text, general.text);
        if (plain && signalList)
            *plain = viewer.plain;
    }
    return QString();
}

}  // namespace

class CfgPlainXmlTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsTheGeneralReader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("plain");  // the plain reader takes it
        // What the viewer writes, and the ways of XML a hand may write it.
        QTest::newRow("rows of every kind")
            << Layout(" <SdfActionList>\n  <SdfAction Type=\"ExpandBus\" SrcId=\"2\" DstIds=\"4,5,6,7\"/>\n"
                      " </SdfActionList>\n"
                      " <Wave Analog=\"1\" Height=\"30\" Name=\"b\" NameColor=\"1,2,3,255\" Radix=\"3\" SignalId=\"2\" "
                      "Width=\"4\">\n  <Analog Radix=\"4\" RangeAutomatic=\"0\" RangeMaximum=\"200\"/>\n"
                      "  <Wave Name=\"b[0]\" SignalId=\"4\"/><Wave Name=\"b[1]\" SignalId=\"5\"/>\n"
                      "  <Wave Name=\"b[2]\" SignalId=\"6\"/><Wave Name=\"b[3]\" SignalId=\"7\"/>\n </Wave>\n"
                      " <Separator Name=\"- section -\"/>\n <Group Expanded=\"1\" Name=\"g\">\n"
                      "  <Group Name=\"inner\"><Wave Height=\"7\" Name=\"a\" SignalId=\"1\"/></Group>\n </Group>\n"
                      " <HiddenWaves>\n  <Wave Name=\"c\" Radix=\"1\" SignalId=\"3\"/>\n </HiddenWaves>\n")
            << true;
        QTest::newRow("references in values")
            << Layout(" <Wave Name=\"&lt;a&gt; &amp; &quot;&apos; &#9;&#10;&#13; &#x41;&#65; &#x1F600;\" SdfName=\"a\" "
                      "SignalId=\"1\"/>\n")
            << true;
        QTest::newRow("UTF-8 beyond ASCII")
            << Layout(" <Wave Name=\"Gr\xC3\xB6\xC3\x9F" "e \xE6\xBC\xA2 \xF0\x9F\x98\x80 \xEF\xB7\x90\" SdfName=\"a\" "
                      "SignalId=\"1\"/>\n")
            << true;
        QTest::newRow("single quotes, blanks around '=', line ends in a tag, CR LF")
            << QByteArray("<!DOCTYPE SdbCfg>\r\n<Root>\r\n <Wave\r\n  Name = 'a'\tSignalId='1' />\r\n"
                          " <Group Name=\"g\"></Group >\r\n</Root>\r\n\r\n")
            << true;
        QTest::newRow("XML declaration and byte order mark")
            << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n" + Layout(Wave) << true;
        QTest::newRow("numbers the plain way and otherwise")
            << Layout(" <Wave Name=\"b\" SignalId=\"0002\" Width=\"4\" Height=\"+20\" Radix=\" 3\" Expanded=\"1 \" "
                      "Analog=\"-1\" SwappedBus=\"0x1\"><Analog RangeMinimum=\"18446744073709551615\" "
                      "RangeMaximum=\"18446744073709551616\" Radix=\"-2147483648\"/></Wave>\n"
                      " <Wave Name=\"a\" SignalId=\"1\" Width=\"\" Height=\"4294967296\"/>\n")
            << true;
        QTest::newRow("an element the format does not know") << Layout(" <Future x=\"1\">" + Wave + "</Future>\n") << true;
        QTest::newRow("an empty root") << QByteArray("<!DOCTYPE SdbCfg>\n<Root/>\n") << true;
        // Refusals of the check, given by the plain reader as the general
        // one gives them.
        QTest::newRow("a bad SignalId") << Layout(" <Wave Name=\"a\" SignalId=\"one\"/>\n") << true;
        QTest::newRow("an empty part of SrcIds")
            << Layout(" <SdfActionList><SdfAction Type=\"CreateBus\" SrcIds=\"1,,3\" DstId=\"5\"/></SdfActionList>\n")
            << true;
        // Not the plain form: the general reader reads it, from its start.
        // Bytes that are no UTF-8 stop the general reader once it decodes
        // them, 8 KiB ahead of the element it gives: before the action in
        // the one, after it in the other.
        QTest::newRow("an unknown action, then bytes that are no UTF-8 far behind it")
            << Layout(" <SdfActionList><SdfAction Type=\"Rotate\" SrcId=\"1\" DstId=\"5\"/></SdfActionList>\n" +
                      QByteArray(100000, ' ') + "\xFF")
            << false;
        QTest::newRow("an unknown action, then bytes that are no UTF-8 soon after")
            << Layout(" <SdfActionList><SdfAction Type=\"Rotate\" SrcId=\"1\" DstId=\"5\"/></SdfActionList>\n"
                      " <Wave Name=\"\xED\" SignalId=\"1\"/>\n")
            << false;
        QTest::newRow("a comment") << Layout(" <!-- rows -->\n" + Wave) << false;
        QTest::newRow("a processing instruction") << Layout(" <?note x?>\n" + Wave) << false;
        QTest::newRow("text") << Layout(" <Wave Name=\"a\" SignalId=\"1\">text</Wave>\n") << false;
        QTest::newRow("a CDATA section") << Layout(" <Wave Name=\"a\" SignalId=\"1\"><![CDATA[x]]></Wave>\n") << false;
        QTest::newRow("a tab in a value") << Layout(" <Wave Name=\"a\tb\" SignalId=\"1\"/>\n") << false;
        QTest::newRow("another encoding")
            << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + Layout(" <Wave Name=\"\xE9\" SignalId=\"1\"/>\n")
            << false;
        QTest::newRow("a document type with declarations")
            << QByteArray("<!DOCTYPE SdbCfg [<!ENTITY e \"a\">]>\n<Root>\n <Wave Name=\"&e;\" SignalId=\"1\"/>\n</Root>\n")
            << false;
        QTest::newRow("names with a prefix")
            << Layout(" <x:Wave xmlns:x=\"urn:x\" Name=\"a\" SignalId=\"1\"/>\n <Wave x:Name=\"a\" SignalId=\"1\"/>\n")
            << false;
        QTest::newRow("a default namespace") << Layout(" <Wave xmlns=\"urn:x\" Name=\"a\" SignalId=\"1\"/>\n") << false;
        QTest::newRow("a name beyond ASCII") << Layout(" <W\xC3\xA4ve Name=\"a\"/>\n") << false;
        QTest::newRow("no document type") << QByteArray("<Root>\n") + Wave + "</Root>\n" << false;
        QTest::newRow("another document type") << QByteArray("<!DOCTYPE Other>\n<Root/>\n") << false;
        QTest::newRow("another root") << QByteArray("<!DOCTYPE SdbCfg>\n<Top/>\n") << false;
        QTest::newRow("an empty file") << QByteArray() << false;
        // Errors of the markup.
        QTest::newRow("cut off") << Layout(Wave).left(60) << false;
        QTest::newRow("an attribute twice") << Layout(" <Wave Name=\"a\" Name=\"b\" SignalId=\"1\"/>\n") << false;
        QTest::newRow("attributes without a blank") << Layout(" <Wave Name=\"a\"SignalId=\"1\"/>\n") << false;
        QTest::newRow("an end of another name") << Layout(" <Group Name=\"g\"></Grp>\n") << false;
        QTest::newRow("'<' in a value") << Layout(" <Wave Name=\"a<b\" SignalId=\"1\"/>\n") << false;
        QTest::newRow("an entity not declared") << Layout(" <Wave Name=\"&nbsp;\" SignalId=\"1\"/>\n") << false;
        QTest::newRow("a reference to no character") << Layout(" <Wave Name=\"&#xFFFE;&#0;\" SignalId=\"1\"/>\n") << false;
        QTest::newRow("U+FFFE as UTF-8") << Layout(" <Wave Name=\"\xEF\xBF\xBE\" SignalId=\"1\"/>\n") << false;
        QTest::newRow("a byte that is no UTF-8") << Layout(" <Wave Name=\"\xC3(\" SignalId=\"1\"/>\n") << false;
        QTest::newRow("a surrogate as UTF-8") << Layout(" <Wave Name=\"\xED\xA0\x80\" SignalId=\"1\"/>\n") << false;
        QTest::newRow("a control character") << Layout(" <Wave Name=\"\x01\" SignalId=\"1\"/>\n") << false;
        QTest::newRow("content after the root") << Layout(Wave) + "<Root/>\n" << false;
        QTest::newRow("70 nested groups")
            << Layout(QByteArray("<Group>").repeated(70) + QByteArray("</Group>").repeated(70)) << false;
    }
    void sameAsTheGeneralReader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, plain);
        bool tookIt = false;
        const QString disagreement = Disagreement(bytes, &tookIt);
        QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
        QCOMPARE(tookIt, plain);
    }

    // Across the blocks the plain reader reads: every kind of token cut by
    // a block's end, and a refusal just before one.
    void aLongFileTheSameAcrossItsBlocks()
    {
        CfgSignalList signalList;
        QByteArray body;
        // Long names: few elements fill the blocks.
        const QByteArray scope(300, 'x');
        for (int i = 1; i <= 4000; ++i) {
            const QByteArray name = "/top/" + scope + QByteArray::number(i / 100) + "/s\xC3\xA9" + QByteArray::number(i % 100);
            signalList << CfgSignalEntry(quint32(i), QString::fromUtf8(name), 1);
            body += " <Wave Name=\"" + name + "\" SignalId=\"" + QByteArray::number(i) + "\"/>\n";
        }
        const QByteArray bytes = Layout(body);
        QVERIFY(bytes.size() > (1 << 20) + (1 << 18));
        const CfgReadTrace viewer = ReadCfgTrace(bytes, &signalList, false);
        QVERIFY(viewer.plain);
        QCOMPARE(viewer.text, ReadCfgTrace(bytes, &signalList, true).text);
        // A refusal at the element that a block's end cuts, inside that
        // element's tag or before the next.
        const QByteArray refusal = "<Wave Name=\"x\" SignalId=\"q\"/>";
        const int lineAtBlockEnd = bytes.lastIndexOf('\n', 1 << 20) + 1;
        for (int at : {lineAtBlockEnd, lineAtBlockEnd + 5, (1 << 20) - 1, 1 << 20, (1 << 20) + 1,
                       bytes.indexOf('\n', 1 << 20) + 1}) {
            QByteArray broken = bytes;
            broken.insert(at, refusal);
            const CfgReadTrace brokenViewer = ReadCfgTrace(broken, &signalList, false);
            QVERIFY2(brokenViewer.text == ReadCfgTrace(broken, &signalList, true).text, qPrintable(QString::number(at)));
        }
        // That refusal across the block's end, and a byte that is no UTF-8
        // soon after it, in the next block: the general reader meets the
        // byte first.
        QByteArray broken = bytes;
        broken.insert(lineAtBlockEnd, "<Wave Name=\"" + QByteArray((1 << 20) - lineAtBlockEnd, 'y') + "\" SignalId=\"q\"/>");
        broken[broken.indexOf("/s\xC3\xA9", 1 << 20) + 2] = '\xFF';
        const CfgReadTrace brokenViewer = ReadCfgTrace(broken, &signalList, false);
        QVERIFY(!brokenViewer.plain);
        QCOMPARE(brokenViewer.text, ReadCfgTrace(broken, &signalList, true).text);
        QVERIFY(brokenViewer.text.contains(QLatin1String("Encountered incorrectly encoded content")));
    }

    // The general reader decodes 8 KiB at a time, from the file's start;
    // the plain reader reads in blocks of 1 MiB, and a token longer than a
    // block leaves its blocks out of step with those 8 KiB. A refusal at an
    // element that ends just before such a block's end, with a byte that is
    // no UTF-8 just after it: the general reader meets the byte first, so
    // the plain reader must look ahead before it refuses.
    void bytesThatAreNoUtf8RightAfterARefusal()
    {
        const QByteArray head = "<!DOCTYPE SdbCfg>\n<Root>\n ";
        const int longToken = head.size();
        QByteArray bytes = head + "<Future pad=\"" + QByteArray(5 << 19, 'z') + "\"/>\n";
        // The plain reader's third read ends there: 1 MiB, then 1 MiB more,
        // then as much as the token held, from its start.
        const int blockEnd = (4 << 20) - longToken;
        const QByteArray refusal = "<Wave Name=\"x\" SignalId=\"q\"/>";
        bytes += QByteArray(blockEnd - refusal.size() - bytes.size(), ' ') + refusal + " \xFF </Root>\n";
        QCOMPARE(bytes.indexOf(refusal) + refusal.size(), blockEnd);
        const CfgReadTrace viewer = ReadCfgTrace(bytes, &ThreeSignals, false);
        const CfgReadTrace general = ReadCfgTrace(bytes, &ThreeSignals, true);
        QVERIFY2(general.text.contains(QLatin1String("Encountered incorrectly encoded content")), qPrintable(general.text));
        QCOMPARE(viewer.text, general.text);
    }

    // The seed of the fuzz target, cut at every byte and with every bit
    // flipped.
    void everyCutAndFlipOfTheFuzzSeed()
    {
        QFile file(ZarTest::SourceDir() + QStringLiteral("/tests/fuzz/corpus-wavescfg/layout.cfg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray seed = file.readAll();
        QVERIFY(!seed.isEmpty());
        bool plain = false;
        QVERIFY(Disagreement(seed, &plain).isEmpty());
        QVERIFY(plain);
        for (int size = 0; size < seed.size(); ++size) {
            const QString disagreement = Disagreement(seed.left(size));
            QVERIFY2(disagreement.isEmpty(), qPrintable(QStringLiteral("cut at %1: ").arg(size) + disagreement));
        }
        for (int at = 0; at < seed.size(); ++at) {
            for (int bit = 0; bit < 8; ++bit) {
                QByteArray flipped = seed;
                flipped[at] = char(flipped[at] ^ (1 << bit));
                const QString disagreement = Disagreement(flipped);
                QVERIFY2(disagreement.isEmpty(),
                         qPrintable(QStringLiteral("bit %1 of byte %2: ").arg(bit).arg(at) + disagreement));
            }
        }
    }
};

ZAR_TEST(CfgPlainXmlTest)
#include "tst_cfgplainxml.moc"
