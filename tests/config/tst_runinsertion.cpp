#include "CfgXmlTest.h"
#include "ZarTest.h"

#include "common/AppPersistentSettings.h"
#include "common/AppState.h"
#include "config/CfgDBEcoFlow.h"
#include "config/CfgDBRunInsertion.h"

#include <QDir>

using namespace CfgXmlTest;

namespace {

const QString ToolPathKey = QStringLiteral("Vivado/Path");

QString StoredToolPath()
{
    return AppPersistentSettings().value(ToolPathKey).toString();
}

// Reads the record from XML text whose root is "RunInsertion".
void Read(CfgDBRunInsertion& record, const QString& xml)
{
    QDomDocument doc;
    const QDomElement e = Element(doc, xml);
    QVERIFY(!e.isNull());
    record.ReadXml(e);
}

}  // namespace

class RunInsertionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        AppPersistentSettings().remove(ToolPathKey);
    }

    void defaults()
    {
        CfgDBRunInsertion record;
        QCOMPARE(record.EdaToolPath(), QString());
        QVERIFY(record.UseCache());
        QCOMPARE(record.IpInstanceName(), QStringLiteral("zri_top"));
        QCOMPARE(record.CoreInstanceName(), QStringLiteral("u0_zri_top"));
        QCOMPARE(record.WrapperName(), QStringLiteral("zri_top_wrapper"));
        QCOMPARE(record.OutputFolderPath(), QString());
        QVERIFY(!record.Implementation().Enable());
        QVERIFY(record.Implementation().AllRuns().isEmpty());
        record.SetInstanceNumber(3);
        record.SetIpInstanceName(QStringLiteral("dbg"));
        QCOMPARE(record.CoreInstanceName(), QStringLiteral("u3_dbg"));

        // The tool path comes from the persisted setting; the selected run
        // survives a reset.
        AppPersistentSettings().setValue(ToolPathKey, QStringLiteral("/opt/Xilinx/Vivado/2023.2"));
        record.Implementation().SetCurrent(QStringLiteral("impl_2"));
        record.Implementation().SetEnable(true);
        record.ResetToDefaults();
        QCOMPARE(record.EdaToolPath(), QStringLiteral("/opt/Xilinx/Vivado/2023.2"));
        QCOMPARE(record.Implementation().Current(), QStringLiteral("impl_2"));
        QVERIFY(!record.Implementation().Enable());
        QCOMPARE(record.InstanceNumber(), 0);
        QCOMPARE(CfgDBRunInsertion().EdaToolPath(), QStringLiteral("/opt/Xilinx/Vivado/2023.2"));
    }

    void writeAndReadBack()
    {
        CfgDBRunInsertion record;
        record.SetEdaToolPath(QStringLiteral("/tools/vivado"));
        record.SetUseCache(false);
        record.SetIpInstanceName(QStringLiteral("my_ip"));
        record.SetOutputFolder(QStringLiteral("out\\gen"));
        record.Implementation().SetEnable(true);
        record.Implementation().SetAllRuns({QStringLiteral("impl_1"), QStringLiteral("impl_fast")});
        record.Implementation().SetCurrent(QStringLiteral("impl_fast"));
        record.Implementation().SetRunBitGen(true);
        const QString xml = Write(record, QStringLiteral("CoreInsertion"));

        QDomDocument doc;
        const QDomElement e = Element(doc, xml, QStringLiteral("RunInsertion"));
        QCOMPARE(e.attribute(QStringLiteral("UseCache")), QStringLiteral("0"));
        const QDomElement impl = e.firstChildElement(QStringLiteral("Implementation"));
        QCOMPARE(impl.attribute(QStringLiteral("All")), QStringLiteral("impl_1,impl_fast"));
        QCOMPARE(impl.attribute(QStringLiteral("RunBitGen")), QStringLiteral("1"));

        AppPersistentSettings().remove(ToolPathKey);
        CfgDBRunInsertion back;
        back.SetInstanceNumber(4);
        back.ReadXml(e);
        QVERIFY(back == record);
        QVERIFY(back.Implementation().BitstreamRequested());
        QCOMPARE(back.InstanceNumber(), 4);
        // Reading records the tool path only; whether it replaces the
        // edition's setting is the project load's question.
        QCOMPARE(StoredToolPath(), QString());
    }

    void fieldsNotRoundTripped()
    {
        // The cache is off after every load.
        CfgDBRunInsertion record;
        QVERIFY(record.UseCache());
        QDomDocument written;
        QCOMPARE(Element(written, Write(record), QStringLiteral("RunInsertion")).attribute(QStringLiteral("UseCache")),
                 QStringLiteral("1"));
        Read(record, R"(<RunInsertion UseCache="1"/>)");
        QVERIFY(!record.UseCache());

        // A bitstream is written as requested only with implementation on.
        CfgDBRunInsertion bitgen;
        bitgen.Implementation().SetRunBitGen(true);
        QDomDocument doc;
        QDomElement impl = Element(doc, Write(bitgen), QStringLiteral("Implementation"));
        QCOMPARE(impl.attribute(QStringLiteral("RunBitGen")), QStringLiteral("0"));
        CfgDBRunInsertion back;
        back.ReadXml(impl.parentNode().toElement());
        QVERIFY(!back.Implementation().RunBitGen());

        // The instance number is neither stored, copied nor compared.
        CfgDBRunInsertion numbered;
        numbered.SetInstanceNumber(7);
        QVERIFY(!Write(numbered).contains(QLatin1String("7")));
        QVERIFY(numbered == CfgDBRunInsertion());
        CfgDBRunInsertion copy(numbered);
        QCOMPARE(copy.InstanceNumber(), 0);
        copy.SetInstanceNumber(2);
        copy = numbered;
        QCOMPARE(copy.InstanceNumber(), 2);
    }

    void readImplementation_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<bool>("enable");
        QTest::addColumn<QStringList>("runs");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("requested");
        QTest::newRow("empty run list") << R"(Enable="1" All="" RunBitGen="1")" << true << QStringList{QString()}
                                        << "" << true;
        QTest::newRow("two runs") << R"(All="impl_1,impl_2" Current="impl_2")" << false
                                  << QStringList{"impl_1", "impl_2"} << "impl_2" << false;
        QTest::newRow("empty parts kept") << R"(All="a,,b" Enable="2")" << true << QStringList{"a", "", "b"} << ""
                                          << false;
        QTest::newRow("not numbers") << R"(Enable="yes" RunBitGen="true")" << false << QStringList{QString()} << ""
                                     << false;
    }

    void readImplementation()
    {
        QFETCH(QString, attributes);
        QFETCH(bool, enable);
        QFETCH(QStringList, runs);
        QFETCH(QString, current);
        QFETCH(bool, requested);
        CfgDBRunInsertion record;
        record.Implementation().SetEnable(!enable);
        record.Implementation().SetCurrent(QStringLiteral("before"));
        Read(record, QStringLiteral("<RunInsertion><Implementation %1/></RunInsertion>").arg(attributes));
        QCOMPARE(record.Implementation().Enable(), enable);
        QCOMPARE(record.Implementation().AllRuns(), runs);
        QCOMPARE(record.Implementation().Current(), current);
        QCOMPARE(record.Implementation().BitstreamRequested(), requested);
    }

    void absentPartsKeepTheirValues()
    {
        CfgDBRunInsertion record;
        record.SetEdaToolPath(QStringLiteral("/kept"));
        record.SetIpInstanceName(QStringLiteral("kept_ip"));
        record.SetOutputFolder(QStringLiteral("kept_out"));
        record.Implementation().SetEnable(true);
        record.Implementation().SetAllRuns({QStringLiteral("impl_1")});
        const CfgDBRunInsertion before = record;
        AppPersistentSettings().setValue(ToolPathKey, QStringLiteral("/other"));
        Read(record, QStringLiteral("<RunInsertion/>"));
        QCOMPARE(record.EdaToolPath(), QStringLiteral("/kept"));
        QCOMPARE(StoredToolPath(), QStringLiteral("/other"));
        record.SetUseCache(true);
        QVERIFY(record == before);
    }

    void outputFolderPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("projectPath");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "/home/u/proj" << "";
        QTest::newRow("absolute") << "/data/out/../gen" << "/home/u/proj" << "/data/out/../gen";
        QTest::newRow("relative with backslashes") << "out\\ip\\..\\gen" << "/home/u/proj" << "/home/u/proj/out/gen";
        QTest::newRow("relative, parent") << "../shared" << "/home/u/proj" << "/home/u/shared";
    }

    void outputFolderPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, projectPath);
        QFETCH(QString, expected);
        AppState::Instance()->setValue(QStringLiteral("Project/Path"), projectPath);
        CfgDBRunInsertion record;
        record.SetOutputFolder(folder);
        QCOMPARE(record.OutputFolderPath(), expected);
    }
};

ZAR_TEST(RunInsertionTest)

class EcoFlowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newSectionIsWritten()
    {
        const CfgDBEcoFlow eco;
        QDomDocument doc;
        const QDomElement e = Element(doc, Write(eco, QStringLiteral("CoreInsertion")), QStringLiteral("EcoFlow"));
        QCOMPARE(e.parentNode().toElement().tagName(), QStringLiteral("CoreInsertion"));
        const QDomElement bitstream = e.firstChildElement();
        QCOMPARE(bitstream.tagName(), QStringLiteral("Bitstream"));
        QCOMPARE(bitstream.attribute(QStringLiteral("Enable")), QStringLiteral("1"));
        QVERIFY(bitstream.hasAttribute(QStringLiteral("FileName")));
        QCOMPARE(bitstream.attribute(QStringLiteral("FileName")), QString());
        const QDomElement checkpoint = bitstream.nextSiblingElement();
        QCOMPARE(checkpoint.tagName(), QStringLiteral("DesignCheckpoint"));
        QCOMPARE(checkpoint.attribute(QStringLiteral("Enable")), QStringLiteral("0"));
    }

    void writeAndReadBack_data()
    {
        QTest::addColumn<bool>("bitstream");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("checkpoint");
        QTest::newRow("bitstream off, checkpoint on") << false << "" << true;
        QTest::newRow("defaults") << true << "" << false;
        QTest::newRow("file name") << true << "C:\\proj\\top & eco.bit" << true;
    }

    void writeAndReadBack()
    {
        QFETCH(bool, bitstream);
        QFETCH(QString, fileName);
        QFETCH(bool, checkpoint);
        CfgDBEcoFlow eco;
        eco.SetBitstreamEnable(bitstream);
        eco.SetBitstreamFileName(fileName);
        eco.SetDesignCheckpointEnable(checkpoint);
        CfgDBEcoFlow back;
        back.SetBitstreamEnable(!bitstream);
        back.SetBitstreamFileName(QStringLiteral("old.bit"));
        back.SetDesignCheckpointEnable(!checkpoint);
        QDomDocument doc;
        back.ReadXml(Element(doc, Write(eco), QStringLiteral("EcoFlow")));
        QVERIFY(back == eco);
    }

    void read_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("bitstream");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("checkpoint");
        QTest::newRow("no Enable reads as on") << R"(<EcoFlow><Bitstream FileName="a.bit"/></EcoFlow>)" << true
                                               << "a.bit" << true;
        QTest::newRow("missing children keep the values") << "<EcoFlow><Other/></EcoFlow>" << false << "old.bit"
                                                          << true;
        QTest::newRow("checkpoint without Enable") << "<EcoFlow><DesignCheckpoint/><Bitstream/></EcoFlow>" << true
                                                   << "" << false;
    }

    void read()
    {
        QFETCH(QString, xml);
        QFETCH(bool, bitstream);
        QFETCH(QString, fileName);
        QFETCH(bool, checkpoint);
        CfgDBEcoFlow eco;
        eco.SetBitstreamEnable(false);
        eco.SetBitstreamFileName(QStringLiteral("old.bit"));
        eco.SetDesignCheckpointEnable(true);
        QDomDocument doc;
        eco.ReadXml(Element(doc, xml));
        QCOMPARE(eco.BitstreamEnable(), bitstream);
        QCOMPARE(eco.BitstreamFileName(), fileName);
        QCOMPARE(eco.DesignCheckpointEnable(), checkpoint);
    }
};

ZAR_TEST(EcoFlowTest)
#include "tst_runinsertion.moc"
