#include "IpGenTestSupport.h"

#include "ipgen/IPGenVhdl.h"

#include "config/CfgDBCaptureUnits.h"

#include <QSignalSpy>

using namespace IpGenTest;

namespace {

QStringList Lines(const QString& text)
{
    return text.split(QLatin1Char('\n'));
}

// A project and an HDL step on it, with a scripted shell for the version.
struct Fixture
{
    CfgDB project;
    ScriptedShell shell;
    IPGenVhdlXil vhdl{&shell};

    explicit Fixture(const Part& part = Virtex7())
    {
        MakeProject(project, part);
        vhdl.SetConfiguration(&project);
    }
    CfgDBCaptureUnits* Units() { return project.CoreInsertion()->CaptureUnits(); }
};

}  // namespace

class IPGenVhdlTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void removeBetweenMarkers_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("a closed block goes, markers included")
            << QStringList{"A", "-- <opt_cpll>", "B", "-- <opt_cpll> end", "C"} << QStringList{"A", "C"};
        QTest::newRow("an open block runs to the end") << QStringList{"A", "x <opt_cpll>", "B"} << QStringList{"A"};
        QTest::newRow("two blocks") << QStringList{"<opt_cpll>", "B", "<opt_cpll>", "C", "<opt_cpll>", "D", "<opt_cpll>"}
                                    << QStringList{"C"};
        QTest::newRow("no marker keeps everything") << QStringList{"A", "B"} << QStringList{"A", "B"};
        QTest::newRow("other letter case is no marker") << QStringList{"A", "<OPT_CPLL>", "B"}
                                                         << QStringList{"A", "<OPT_CPLL>", "B"};
    }

    void removeBetweenMarkers()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, kept);
        RemoveBetweenMarkers(QStringLiteral("<opt_cpll>"), lines);
        QCOMPARE(lines, kept);
    }

    void removeMatchingLines()
    {
        QStringList lines{"keep", "drop <t> here", "<t>", "x<t>", "keep too"};
        RemoveMatchingLines(QStringLiteral("<t>"), lines);
        QCOMPARE(lines, (QStringList{"keep", "keep too"}));
    }

    void padColumn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("indent");
        QTest::addColumn<QString>("padded");
        QTest::newRow("short name") << "cu0_Clk" << 21 << 3 << QStringLiteral("   cu0_Clk              ");
        QTest::newRow("longer than the column") << "cu10_dg15_TrigLongNam" + QStringLiteral("eXYZ") << 21 << 0
                                                << "cu10_dg15_TrigLongNameXYZ";
        QTest::newRow("exactly the column") << "abc" << 3 << 2 << "  abc";
    }

    void padColumn()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, indent);
        QFETCH(QString, padded);
        QCOMPARE(IPGenVhdl::PadColumn(text, width, indent), padded);
    }

    void sixteenSlotList()
    {
        QCOMPARE(IPGenVhdl::SixteenSlotList({2, 1}, 1),
                 QStringLiteral("   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   2"));
        QCOMPARE(IPGenVhdl::SixteenSlotList({65536}, 0),
                 QStringLiteral("   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,65536"));
        QCOMPARE(IPGenVhdl::SixteenSlotList({-3}, 1).right(5), QStringLiteral(",  -3"));
    }
};

class IPGenVhdlPortsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unitWithTwoGroupsAndNoData()
    {
        Fixture f;
        AddUnit(f.project, 2, 8, 0);
        const QStringList lines = Lines(f.vhdl.CaptureUnitPorts(6));
        QCOMPARE(lines, (QStringList{
                            "      cu0_Clk              : in  std_logic;",
                            "      cu0_dg0_Trig         : in  std_logic_vector(7 downto 0);",
                            "      cu0_dg1_Trig         : in  std_logic_vector(7 downto 0);",
                            "      cu0_EventEn          : in  std_logic;",
                            "      cu0_EventIn          : in  std_logic;",
                            "      cu0_EventOut         : out std_logic;",
                        }));
    }

    void dataPortsFollowTheirTrigger()
    {
        Fixture f;
        AddUnit(f.project, 2, 8, 16);
        const QStringList lines = Lines(f.vhdl.CaptureUnitPorts(0));
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines.at(1), QStringLiteral("cu0_dg0_Trig         : in  std_logic_vector(7 downto 0);"));
        QCOMPARE(lines.at(2), QStringLiteral("cu0_dg0_Data         : in  std_logic_vector(15 downto 0);"));
        QCOMPARE(lines.at(3), QStringLiteral("cu0_dg1_Trig         : in  std_logic_vector(7 downto 0);"));
        QCOMPARE(lines.at(4), QStringLiteral("cu0_dg1_Data         : in  std_logic_vector(15 downto 0);"));
    }

    void mapListsEventInFirst()
    {
        Fixture f;
        AddUnit(f.project, 1, 4, 0);
        QCOMPARE(Lines(f.vhdl.CaptureUnitPortMap(9)), (QStringList{
                                                          "         cu0_Clk              => cu0_Clk,",
                                                          "         cu0_dg0_Trig         => cu0_dg0_Trig,",
                                                          "         cu0_EventIn          => cu0_EventIn,",
                                                          "         cu0_EventEn          => cu0_EventEn,",
                                                          "         cu0_EventOut         => cu0_EventOut,",
                                                      }));
        QCOMPARE(Lines(f.vhdl.CaptureUnitAssignments(3)), (QStringList{
                                                              "   cu_Clk(0)          <= cu0_Clk;",
                                                              "   cu0_Trig(0)        <= cu0_dg0_Trig;",
                                                              "   cu_UserEventEn(0)  <= cu0_EventEn;",
                                                              "   cu_UserEventIn(0)  <= cu0_EventIn;",
                                                              "   cu0_EventOut       <= cu_EventOut(0);",
                                                          }));
    }

    void zeroTriggerWidthKeepsItsRange()
    {
        Fixture f;
        AddUnit(f.project, 1, 0, 4);
        QVERIFY(f.vhdl.CaptureUnitPorts(0).contains(QLatin1String("cu0_dg0_Trig         : in  std_logic_vector(-1 downto 0);")));
    }

    void noUnit()
    {
        Fixture f;
        QCOMPARE(f.vhdl.CaptureUnitPorts(6), QString());
        QCOMPARE(f.vhdl.CaptureUnitPortMap(6), QString());
        QCOMPARE(f.vhdl.CaptureUnitAssignments(6), QString());
        const QStringList attributes = Lines(f.vhdl.CaptureUnitAttributes(0));
        QCOMPARE(attributes.first(), QStringLiteral("attribute io_buffer_type                        : string;"));
        QCOMPARE(attributes.size(), 1 + 4 + 10);
        QCOMPARE(attributes.last(),
                 QStringLiteral("attribute io_buffer_type of gt_txdiffctrl_ovrd  : signal is \"none\";"));
    }

    void versalAttributesLeaveTheTransceiverPins()
    {
        Fixture f(VersalPrime());
        AddUnit(f.project, 1, 4, 0);
        const QString attributes = f.vhdl.CaptureUnitAttributes(0);
        QVERIFY(attributes.contains(QLatin1String("of cu0_EventOut")));
        QVERIFY(!attributes.contains(QLatin1String("gt_")));
    }

    void crossTrigger_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("gating");
        QTest::addColumn<QStringList>("ports");
        QTest::newRow("off") << false << -1 << false << QStringList{""};
        QTest::newRow("an internal time reference") << true << 1 << true << QStringList{""};
        QTest::newRow("several cores, no gating")
            << true << -1 << false
            << QStringList{"   timeClk_in         : in std_logic;", "   timeValue_in       : in std_logic_vector(31 downto 0);",
                           "   crossTrig_in       : in std_logic;", "   crossTrig_out      : out std_logic;", ""};
        QTest::newRow("several cores with gating")
            << true << -1 << true
            << QStringList{"   timeClk_in         : in std_logic;", "   timeValue_in       : in std_logic_vector(31 downto 0);",
                           "   crossTrig_in       : in std_logic;", "   crossTrig_out      : out std_logic;",
                           "   clkDisable_in      : in std_logic;"};
    }

    void crossTrigger()
    {
        QFETCH(bool, enabled);
        QFETCH(int, source);
        QFETCH(bool, gating);
        QFETCH(QStringList, ports);
        Fixture f;
        f.Units()->SetCrossTriggeringEnabled(enabled);
        f.Units()->SetClockGating(gating);
        CrossTriggerClockSetting clock;
        clock.CrossTrigTimeRefSource = source;
        f.Units()->SetCrossTriggerClock(clock);
        QCOMPARE(Lines(f.vhdl.CrossTriggerPorts(3)), ports);
        const bool any = ports.size() > 1;
        QCOMPARE(f.vhdl.CrossTriggerPortMap(3).isEmpty(), !any);
        QCOMPARE(f.vhdl.CrossTriggerAssignments(3).isEmpty(), !any);
        QCOMPARE(f.vhdl.CrossTriggerClockAttribute(3).isEmpty(), !any);
        QCOMPARE(f.vhdl.CaptureUnitAttributes(0).contains(QLatin1String("of crossTrig_in")), any);
    }

    void i2c_data()
    {
        QTest::addColumn<int>("linkType");
        QTest::addColumn<QString>("ports");
        QTest::addColumn<QString>("topMap");
        QTest::newRow("transceiver link") << 1 << ""
                                          << "   SCL                  => '0',\n   SDA                  => open,";
        QTest::newRow("I2C link") << 0 << "   SCL                  : in   std_logic;\n   SDA                  : inout std_logic;"
                                  << "   SCL                  => SCL,\n   SDA                  => SDA,";
    }

    void i2c()
    {
        QFETCH(int, linkType);
        QFETCH(QString, ports);
        QFETCH(QString, topMap);
        Fixture f;
        f.project.CoreInsertion()->LinkSettings()->Downstream().SetLinkType(linkType);
        QCOMPARE(f.vhdl.I2cPorts(3), ports);
        QCOMPARE(f.vhdl.I2cPortMapTop(3), topMap);
        QCOMPARE(f.vhdl.I2cAttributes(0).isEmpty(), linkType == 1);
        QCOMPARE(f.vhdl.CaptureUnitAttributes(0).contains(QLatin1String("of SCL")), linkType != 1);
    }

    void bufferAttributeName_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("name");
        QTest::newRow("2017.1") << "2017.1" << "io_buffer_type";
        QTest::newRow("2016.4") << "2016.4" << "buffer_type";
        QTest::newRow("2018.3") << "2018.3" << "io_buffer_type";
        QTest::newRow("2017.0") << "2017.0" << "buffer_type";
        QTest::newRow("version unknown") << "" << "buffer_type";
    }

    void bufferAttributeName()
    {
        QFETCH(QString, version);
        QFETCH(QString, name);
        Fixture f;
        f.shell.version = version;
        QCOMPARE(f.vhdl.BufferAttributeName(), name);
        IPGenVhdlXil withoutShell(nullptr);
        QCOMPARE(withoutShell.BufferAttributeName(), QStringLiteral("io_buffer_type"));
    }
};

class IPGenVhdlConfigTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cuPresence_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<QString>("presence");
        QTest::newRow("none") << 0 << "x\"0000\"";
        QTest::newRow("three") << 3 << "x\"0007\"";
        QTest::newRow("sixteen") << 16 << "x\"ffff\"";
    }

    void cuPresence()
    {
        QFETCH(int, units);
        QFETCH(QString, presence);
        Fixture f;
        for (int i = 0; i < units; ++i)
            AddUnit(f.project, 1, 4, 0);
        QByteArray text("c := <CuPresence>;");
        f.vhdl.FillCuPresence(text);
        QCOMPARE(QString::fromLatin1(text), QStringLiteral("c := %1;").arg(presence));
    }

    void unitConstants()
    {
        Fixture f;
        AddUnit(f.project, 2, 8, 16);
        CfgDBCaptureUnit* second = AddUnit(f.project, 1, 12, 12);
        second->SetFifoDepth(4096);
        second->SetCounterWidth(0);
        QByteArray text("<NrOfDataSets>|<DataPortWidth>|<WithDataPort>|<TriggerPortWidth>|<WithOfMemoryAddressBus>|"
                        "<EventCounterWidth>|<WithValidEvent>");
        f.vhdl.FillCaptureUnitConstants(text);
        const QStringList lists = QString::fromLatin1(text).split(QLatin1Char('|'));
        QCOMPARE(lists.at(0).right(9), QStringLiteral("   1,   2"));
        QVERIFY(lists.at(0).startsWith(QLatin1String("   1,   1,")));
        QCOMPARE(lists.at(1).right(9), QStringLiteral("  12,  16"));
        QCOMPARE(lists.at(2).right(9), QStringLiteral("   1,   1"));
        QCOMPARE(lists.at(3).right(9), QStringLiteral("  12,   8"));
        QCOMPARE(lists.at(4).right(9), QStringLiteral("  12,  10"));
        QVERIFY(lists.at(4).startsWith(QLatin1String("  10,")));
        QCOMPARE(lists.at(5).right(9), QStringLiteral("   1,   1"));
        QVERIFY(lists.at(5).startsWith(QLatin1String("   0,")));
        QCOMPARE(lists.at(6).right(9), QStringLiteral("   0,   0"));
        QVERIFY(lists.at(6).startsWith(QLatin1String("   1,")));
    }

    void equalWidthsHaveNoDataPort()
    {
        Fixture f;
        AddUnit(f.project, 1, 8, 0);
        QByteArray text("<WithDataPort>|<DataPortWidth>");
        f.vhdl.FillCaptureUnitConstants(text);
        QCOMPARE(QString::fromLatin1(text).section(QLatin1Char('|'), 0, 0).right(4), QStringLiteral("   0"));
        QCOMPARE(QString::fromLatin1(text).section(QLatin1Char('|'), 1, 1).right(4), QStringLiteral("   0"));
    }

    void linkConstants()
    {
        Fixture f;
        CfgDBLinkSettings* link = f.project.CoreInsertion()->LinkSettings();
        link->Downstream().SetLinkRateDivision(2);
        QByteArray text("<RefClkShared>|<LinkWidth>|<GtDataWidth>|<GtRxDataWidth>|<FullDuplex>");
        f.vhdl.FillLinkConstants(text);
        QCOMPARE(QString::fromLatin1(text), QStringLiteral("0|2|64|32|1"));
        // A division of 0 from a damaged project file divides by 1.
        link->Downstream().SetLinkRateDivision(0);
        QByteArray again("<GtRxDataWidth>");
        f.vhdl.FillLinkConstants(again);
        QCOMPARE(QString::fromLatin1(again), QStringLiteral("64"));
    }

    void crossTriggerConstants_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("values");
        QTest::newRow("off, time reference from the ports") << false << -1 << "0|1|\"\"";
        QTest::newRow("transceiver reference clock") << true << 1 << "1|0|\"GT_REFCLK\"";
        QTest::newRow("a source without a name") << true << 3 << "1|0|\"\"";
    }

    void crossTriggerConstants()
    {
        QFETCH(bool, enabled);
        QFETCH(int, source);
        QFETCH(QString, values);
        Fixture f;
        f.Units()->SetCrossTriggeringEnabled(enabled);
        CrossTriggerClockSetting clock;
        clock.CrossTrigTimeRefSource = source;
        f.Units()->SetCrossTriggerClock(clock);
        AddUnit(f.project, 1, 4, 0);
        QByteArray text("<WithCrossTrig>|<WithCrossTrigMultiIP>|<CrossTrigTimeRefSource>|<WithTimestamp>");
        f.vhdl.FillCrossTriggerConstants(text);
        f.vhdl.FillTimestamp(text);
        const QString filled = QString::fromLatin1(text);
        QCOMPARE(filled.section(QLatin1Char('|'), 0, 2), values);
        // Cross-triggering makes every present unit keep time stamps.
        QCOMPARE(filled.section(QLatin1Char('|'), 3).right(1), enabled ? QStringLiteral("1") : QStringLiteral("0"));
    }
};

ZAR_TEST(IPGenVhdlTextTest)
ZAR_TEST(IPGenVhdlPortsTest)
ZAR_TEST(IPGenVhdlConfigTest)
#include "tst_ipgenvhdl.moc"
