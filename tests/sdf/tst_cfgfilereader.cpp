// The consistency check of a wave configuration file against the signals
// of its database: a file that passes gives its actions, one that fails
// is deleted with the reason.
#include "SdfTestUtil.h"
#include "ZarTest.h"

#include "sdf/CfgFileReader.h"

using namespace SdfTestUtil;

namespace {

// a (id 1, 1 bit), b (id 2, 4 bits).
const CfgSignalList TwoSignals = {CfgSignalEntry(1, QStringLiteral("a"), 1), CfgSignalEntry(2, QStringLiteral("b"), 4)};

QByteArray Document(const QByteArray& body)
{
    return "<!DOCTYPE SdbCfg>\n<Root>\n <Global ShortSignalNames=\"0\"/>\n" + body + "</Root>\n";
}

}  // namespace

class CfgFileReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void missingFilePasses()
    {
        CfgFileReader reader;
        QString error = QStringLiteral("untouched");
        QVERIFY(reader.ReadAndCheck(TwoSignals, Path(QStringLiteral("none.cfg")), &error));
        QVERIFY(reader.Actions().isEmpty());
    }

    // Waves inside groups and members count; the bus of a CreateBus takes
    // the name of its wave.
    void passingFileGivesItsActions()
    {
        const QString path = Write(QStringLiteral("pass.cfg"),
                                   Document(" <SdfActionList>\n"
                                            "  <SdfAction Type=\"ExpandBus\" SrcId=\"2\" DstIds=\"3,4,5,6\"/>\n"
                                            "  <SdfAction Type=\"CreateBus\" SrcIds=\"1,3\" DstId=\"7\"/>\n"
                                            "  <SdfAction SrcId=\"1\" DstId=\"9\"/>\n"
                                            " </SdfActionList>\n"
                                            " <Group Name=\"g\"><Wave Name=\"a\" SignalId=\"1\"/></Group>\n"
                                            " <Wave Name=\"bee\" SdfName=\"b\" SignalId=\"2\" Width=\"4\">\n"
                                            "  <Analog Radix=\"3\"><Wave Name=\"ignored\" SignalId=\"99\"/></Analog>\n"
                                            "  <Wave Name=\"b[0]\" SignalId=\"3\"/><Wave Name=\"b[1]\" SignalId=\"4\"/>\n"
                                            "  <Wave Name=\"b[2]\" SignalId=\"5\"/><Wave Name=\"b[3]\" SignalId=\"6\"/>\n"
                                            " </Wave>\n"
                                            " <Wave Name=\"mine\" SignalId=\"7\" Width=\"2\"><Wave Name=\"a\" SignalId=\"1\"/>"
                                            "<Wave Name=\"b[0]\" SignalId=\"3\"/></Wave>\n"
                                            " <Wave Name=\"\" SignalId=\"123\"/>\n"));
        CfgFileReader reader;
        QString error;
        QVERIFY2(reader.ReadAndCheck(TwoSignals, path, &error), qPrintable(error));
        QVERIFY(QFile::exists(path));
        QCOMPARE(reader.Actions().size(), 3);
        QCOMPARE(reader.Actions().at(0).kind, int(CfgActionRecord::ExpandBus));
        QCOMPARE(reader.Actions().at(0).dstIds, (QVector<quint32>{3, 4, 5, 6}));
        QCOMPARE(reader.Actions().at(1).kind, int(CfgActionRecord::CreateBus));
        QCOMPARE(reader.Actions().at(1).srcIds, (QVector<quint32>{1, 3}));
        QCOMPARE(reader.Actions().at(1).busName, QStringLiteral("mine"));
        QCOMPARE(reader.Actions().at(2).kind, int(CfgActionRecord::None));
    }

    void failing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");  // %1: the path
        QTest::newRow("empty file") << QByteArray() << "File '%1' is empty.";
        QTest::newRow("another document type") << QByteArray("<!DOCTYPE Other>\n<Root/>\n") << "Document type is not SdbCfg.";
        QTest::newRow("no document type") << QByteArray("<Root/>\n")
                                          << "No document type section found in file '%1' is empty.";
        QTest::newRow("another root") << QByteArray("<!DOCTYPE SdbCfg>\n<Top/>\n")
                                      << "No Root element found in file '%1' is empty.";
        QTest::newRow("an empty part of SrcIds")
            << Document(" <SdfActionList><SdfAction Type=\"CreateBus\" SrcIds=\"3,,4\" DstId=\"5\"/></SdfActionList>\n")
            << "Invalid SrcId '' in SdfAction.";
        QTest::newRow("an unknown action")
            << Document(" <SdfActionList><SdfAction Type=\"Rotate\" SrcId=\"1\" DstId=\"5\"/></SdfActionList>\n")
            << "Invalid action 'Rotate' for SdfACtion.";
        QTest::newRow("a signal id twice with two names")
            << Document(" <Wave Name=\"a\" SignalId=\"7\"/>\n <Wave Name=\"b\" SignalId=\"7\"/>\n")
            << "SignalId 7 found multiple times with different signal names ('b' and 'a').";
        QTest::newRow("a wave of an unknown id") << Document(" <Wave Name=\"a\" SignalId=\"1\"/>\n <Wave Name=\"z\" SignalId=\"8\"/>\n")
                                                 << "The configuration file defines a wave with unkown ID 8.";
        QTest::newRow("another name than the database's")
            << Document(" <Wave Name=\"x\" SignalId=\"1\"/>\n") << "The names of wave with Id 1 do not match ('a' vs 'x').";
        QTest::newRow("another width than the database's")
            << Document(" <Wave Name=\"b\" SignalId=\"2\" Width=\"3\"/>\n")
            << "The widths of wave with Id 2 do not match ('4' vs '3').";
        QTest::newRow("a created bus without its member")
            << Document(" <SdfActionList><SdfAction Type=\"CreateBus\" SrcIds=\"1,2\" DstId=\"5\"/></SdfActionList>\n"
                        " <Wave Name=\"bus\" SignalId=\"5\" Width=\"2\"><Wave Name=\"a\" SignalId=\"1\"/></Wave>\n")
            << "The bus created with DstId 5 has at least on missing SrcId (2).";
        // The members of a wide bus are looked up otherwise than a few: its
        // ids listed from the highest bit down, one in the middle missing.
        QByteArray wideMembers;
        QByteArray wideIds;
        for (int id = 200; id > 100; --id) {
            wideIds += (wideIds.isEmpty() ? "" : ",") + QByteArray::number(id);
            if (id != 150)
                wideMembers += "<Wave Name=\"m\" SignalId=\"" + QByteArray::number(id) + "\"/>";
        }
        QTest::newRow("a created bus of 100 members without one of them")
            << Document(" <SdfActionList><SdfAction Type=\"CreateBus\" SrcIds=\"" + wideIds +
                        "\" DstId=\"5\"/></SdfActionList>\n <Wave Name=\"bus\" SignalId=\"5\" Width=\"100\">" +
                        wideMembers + "</Wave>\n")
            << "The bus created with DstId 5 has at least on missing SrcId (150).";
        QTest::newRow("a bad SignalId") << Document(" <Wave Name=\"a\" SignalId=\"one\"/>\n")
                                        << "Invalid SignalId 'one' in Wave.";
        // Each level of waves is read by a call of its own: 30,000 levels once
        // exhausted the stack.
        QTest::newRow("30,000 nested waves")
            << Read(ZarTest::SourceDir() + QStringLiteral("/tests/viewer/data/fuzz-wavescfg/deep-waves.cfg"))
            << "File '%1' nests elements more than 64 levels deep (line 4, column 384).";
    }

    // A layout holds at most one action for each signal of its database,
    // and at least 65,536: the file that holds one more is refused.
    void actionsWithinTheDatabasesBound_data()
    {
        QTest::addColumn<int>("actions");
        QTest::addColumn<QString>("error");  // %1: the path; empty: it passes
        QTest::newRow("65,536 actions, a small database's bound") << 65536 << QString();
        QTest::newRow("65,537 actions")
            << 65537
            << "File '%1' holds more than 65536 actions, more than a layout of a database of 2 signals may have.";
    }
    void actionsWithinTheDatabasesBound()
    {
        QFETCH(int, actions);
        QFETCH(QString, error);
        QByteArray body(" <SdfActionList>\n");
        for (int i = 0; i < actions; ++i)
            body += "  <SdfAction Type=\"SwapBus\" SrcId=\"2\" DstId=\"1\"/>\n";
        body += " </SdfActionList>\n <Wave Name=\"a\" SignalId=\"1\"/>\n <Wave Name=\"b\" SignalId=\"2\" Width=\"4\"/>\n";
        const QString path = Write(QStringLiteral("actions.cfg"), Document(body));
        CfgFileReader reader;
        QString text;
        QCOMPARE(reader.ReadAndCheck(TwoSignals, path, &text), error.isEmpty());
        QCOMPARE(text, error.isEmpty() ? QString() : error.arg(path));
        QCOMPARE(QFile::exists(path), error.isEmpty());
        QCOMPARE(reader.Actions().size(), error.isEmpty() ? actions : 65536);
    }

    void failing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        const QString path = Write(QStringLiteral("fail.cfg"), content);
        CfgFileReader reader;
        QString text;
        QVERIFY(!reader.ReadAndCheck(TwoSignals, path, &text));
        QCOMPARE(text, error.arg(path));
        QVERIFY(!QFile::exists(path));
    }
};

ZAR_TEST(CfgFileReaderTest)
#include "tst_cfgfilereader.moc"
