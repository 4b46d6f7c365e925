// The checks an insertion runs before the debug IP is generated, and the
// list of which user net bit drives which probe pin of the inserted core.
#include "ZarTest.h"

#include "insertion/IPInsert.h"

#include "common/ZarMsgBox.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBLinkSettings.h"
#include "config/CfgDBProbesDictionary.h"
#include "config/CfgDBRunInsertion.h"
#include "transceiver/Mgt.h"

#include <QDir>
#include <QSignalSpy>

namespace {

class TestInsert : public IPInsert
{
public:
    quint32 Insert(const QString&) override { return 0; }
    void Cancel(bool cancel) override { cancelled = cancel; }
};

// A netlist-flow project that passes every check: a Kintex-7 with one
// upstream lane and a 125 MHz reference clock, one capture unit with a
// clocked group of probes.
struct Project
{
    Project()
    {
        CfgDBLinkSettings* link = Link();
        link->Fpga().SetFamily(QStringLiteral("Kintex-7"));
        link->Fpga().SetSpeedGrade(QStringLiteral("-2"));
        link->Fpga().SetPackage(QStringLiteral("ffg900"));
        link->Upstream().SetMGTType(QStringLiteral("GTX"));
        link->Upstream().SetMgtEnabled(0, true);
        link->RefClock().SetFrequency(125e6);
        link->RefClock().SetLineRate(Q_UINT64_C(6250000000));
        cfg.CoreInsertion()->RunInsertion()->SetIpInstanceName(QStringLiteral("dbg"));
        MgtXil::SetModelsCfg(MgtXil::Instances(), link);

        CfgDBCaptureUnit* unit = AddUnit(100000000);
        unit->DataGroupAt(0)->AddSignal(new CfgDBCaptureUnitSignal(Probe("cnt[3..0]", 4)));
        step.SetConfiguration(&cfg);
    }
    ~Project() { MgtXil::SetModelsCfg(MgtXil::Instances(), nullptr); }

    CfgDBLinkSettings* Link() { return cfg.CoreInsertion()->LinkSettings(); }
    CfgDBCaptureUnits* Units() { return cfg.CoreInsertion()->CaptureUnits(); }
    CfgDBCaptureUnit* AddUnit(quint64 samplingFrequency)
    {
        CfgDBCaptureUnit* unit = Units()->AddCaptureUnit(true);
        unit->SetSamplingFrequency(samplingFrequency);
        unit->SetSamplingClock(QStringLiteral("clk"));
        return unit;
    }
    CfgDBProbe* Probe(const char* name, int width)
    {
        return cfg.ProbesDictionary()->AddProbe(QString::fromLatin1(name), width);
    }
    QStringList Errors() const
    {
        QStringList texts;
        for (const QList<QVariant>& line : logs) {
            if (line.at(1).value<ZarLog::MessageType>() == ZarLog::Error && line.at(2).toBool())
                texts << line.at(0).toString();
        }
        return texts;
    }

    CfgDB cfg;
    TestInsert step;
    QSignalSpy logs{&step, &IpInsertBase::Log};
};

QString Message(quint32 code)
{
    return IpInsertBase::CatalogueText(int(code));
}

QString IdLine(quint32 code)
{
    return QStringLiteral("\nMessage id : 0x%1").arg(code, 8, 16, QLatin1Char('0'));
}

}  // namespace

class IPInsertTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void aSoundProjectPasses()
    {
        Project project;
        QCOMPARE(project.step.Check(), 0u);
        QCOMPARE(project.logs.count(), 0);
    }

    void cancelledChecksNothing()
    {
        Project project;
        project.cfg.CoreInsertion()->RunInsertion()->SetIpInstanceName(QString());
        project.step.Cancel(true);
        QCOMPARE(project.step.Check(), 0u);
    }

    // The first failing check ends the sequence with its code and one error
    // (with a box); the instance name is told by a box alone.
    void firstFailureWins()
    {
        Project project;
        for (int lane = 0; lane < 4; ++lane)
            project.Link()->Upstream().SetMgtEnabled(lane, false);
        project.Units()->CaptureUnitAt(0)->SetSamplingFrequency(0);
        QCOMPARE(project.step.Check(), 0x80030511u);
        QCOMPARE(project.Errors(), QStringList{"No transceiver selected for the upstream link.\n"
                                               "Please select at least one transceiver.\n\n" +
                                               Message(0x80030511)});

        project.cfg.CoreInsertion()->RunInsertion()->SetIpInstanceName(QString());
        QCOMPARE(project.step.Check(), 0x8003041cu);
        QCOMPARE(project.logs.count(), 1);
    }

    void downstreamLink_data()
    {
        QTest::addColumn<int>("linkType");
        QTest::addColumn<bool>("lane");
        QTest::addColumn<quint32>("code");
        QTest::newRow("transceiver link without a lane") << 1 << false << 0x80030512u;
        QTest::newRow("transceiver link with a lane") << 1 << true << 0u;
        QTest::newRow("I2C link needs no lane") << 0 << false << 0u;
    }
    void downstreamLink()
    {
        QFETCH(int, linkType);
        QFETCH(bool, lane);
        QFETCH(quint32, code);
        Project project;
        project.Link()->Downstream().SetLinkType(linkType);
        for (int other = 0; other < 4; ++other)
            project.Link()->Downstream().SetLaneEnabled(other, false);
        project.Link()->Downstream().SetLaneEnabled(2, lane);
        QCOMPARE(project.step.CheckDownstreamLink(), code);
        QCOMPARE(project.Errors().size(), code ? 1 : 0);
    }

    // Kintex-7 GTX, grade 2: 60 MHz to 670 MHz, both ends included.
    void refClockRange_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<quint32>("code");
        QTest::newRow("lowest") << 60e6 << 0u;
        QTest::newRow("highest") << 670e6 << 0u;
        QTest::newRow("one hertz below") << 59999999.0 << 0x80030513u;
        QTest::newRow("above") << 670000001.0 << 0x80030513u;
    }
    void refClockRange()
    {
        QFETCH(double, frequency);
        QFETCH(quint32, code);
        Project project;
        project.Link()->RefClock().SetFrequency(frequency);
        QCOMPARE(project.step.CheckRefClock(), code);
        if (code) {
            QCOMPARE(project.Errors(), QStringList{"Invalid reference clock configuration.\n"
                                                   "Please review the link configuration page to solve the "
                                                   "problem.\n\n" +
                                                   Message(code)});
        }
    }

    void everyUnitWithoutAUserClockIsTold()
    {
        Project project;
        project.Units()->CaptureUnitAt(0)->SetSamplingFrequency(0);
        project.AddUnit(50000000);
        project.AddUnit(0)->SetName(QStringLiteral("fast"));
        QCOMPARE(project.step.CheckUserClocks(), 0x8003051au);
        QCOMPARE(project.Errors(),
                 (QStringList{"User clock frequency not defined for capture unit 'Capture Unit 1'.\n" +
                                  Message(0x8003051a),
                              "User clock frequency not defined for capture unit 'fast'.\n" + Message(0x8003051a)}));
    }

    void noCaptureUnitNothingToTell()
    {
        Project project;
        project.Units()->RemoveAllCaptureUnits();
        project.Units()->SetCrossTriggeringEnabled(true);
        project.Units()->SetClock(1);
        QCOMPARE(project.step.CheckUserClocks(), 0u);
        QCOMPARE(project.step.CheckCaptureUnits(false), 0u);
        QCOMPARE(project.step.CheckCrossTrigger(), 0u);
        QCOMPARE(project.logs.count(), 0);
    }

    void samplingClocksInTheNetlistFlowOnly()
    {
        Project project;
        project.Units()->CaptureUnitAt(0)->SetSamplingClock(QString());
        CfgDBCaptureUnit* second = project.AddUnit(50000000);
        second->SetSamplingClock(QString());
        second->SetName(QStringLiteral("bus"));
        second->DataGroupAt(0)->AddSignal(new CfgDBCaptureUnitSignal(project.Probe("a", 1)));
        QCOMPARE(project.step.CheckCaptureUnits(false), 0x80030515u);
        QCOMPARE(project.Errors(), QStringList{"Capture unit \"Capture Unit 1\" has no sampling clock defined.\n"
                                               "Capture unit \"bus\" has no sampling clock defined.\n\n" +
                                               Message(0x80030515)});
        project.cfg.SetFlow(CfgDB::FlowRtl);
        QCOMPARE(project.step.CheckCaptureUnits(false), 0u);
        // Only the empty groups are looked at for probesOnly.
        project.cfg.SetFlow(CfgDB::FlowNetlist);
        QCOMPARE(project.step.CheckCaptureUnits(true), 0u);
    }

    void groupsWithoutDataProbes()
    {
        Project project;
        CfgDBCaptureUnit* unit = project.Units()->CaptureUnitAt(0);
        CfgDBDataGroup* triggerOnly = unit->AddDataGroup();
        triggerOnly->SetName(QStringLiteral("triggers"));
        triggerOnly->AddSignal(new CfgDBCaptureUnitSignal(project.Probe("t[1..0]", 2), false, true));
        unit->AddDataGroup();
        QCOMPARE(project.step.CheckCaptureUnits(true), 0x80030510u);
        QCOMPARE(project.Errors(), QStringList{"Data group \"triggers\" in capture unit \"Capture Unit 1\" doesn't "
                                               "contain any probe.\n"
                                               "Data group \"Data Group 3\" in capture unit \"Capture Unit 1\" "
                                               "doesn't contain any probe.\n\n" +
                                               Message(0x80030510)});
    }

    // Link bandwidth optimisation in a mode the link cannot carry (no line
    // rate chosen yet).
    void impossibleBandwidthMode()
    {
        Project project;
        project.Link()->RefClock().SetLineRate(0);
        CfgDBCaptureUnit* unit = project.Units()->CaptureUnitAt(0);
        unit->SetLinkBandwidthOptimization(true);
        QCOMPARE(project.step.CheckCaptureUnits(false), 0x8003051bu);
        QCOMPARE(project.Errors(), QStringList{"Capture unit \"Capture Unit 1\" has an invalid extended sampling "
                                               "frequency configuration.\n"
                                               "Opening the 'Capture Configuration' page will automatically select "
                                               "a valid configuration.\n\n" +
                                               Message(0x8003051b)});
        unit->SetLinkBandwidthOptimization(false);
        QCOMPARE(project.step.CheckCaptureUnits(false), 0u);
    }

    void crossTriggerClock_data()
    {
        QTest::addColumn<quint64>("clock");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("equal to the fastest unit passes") << Q_UINT64_C(150000000) << 0u << QString();
        QTest::newRow("one hertz lower names the unit's position")
            << Q_UINT64_C(149999999) << 0x8003051du
            << "The cross-triggering counter frequency (149.999999MHz) is lower than the sampling frequency "
               "(150MHz) of capture unit 1.\n" +
                   IdLine(0x8003051d);
        QTest::newRow("not set") << Q_UINT64_C(0) << 0x8003051cu
                                 << "The cross-triggering counter frequency is not defined.\nSelect a valid counter "
                                    "frequency or disable the cross-triggering feature.\n" +
                                        IdLine(0x8003051c);
    }
    void crossTriggerClock()
    {
        QFETCH(quint64, clock);
        QFETCH(quint32, code);
        QFETCH(QString, text);
        Project project;
        project.AddUnit(150000000);
        project.AddUnit(150000000);
        project.Units()->SetClock(clock);
        QCOMPARE(project.step.CheckCrossTrigger(), 0u);
        project.Units()->SetCrossTriggeringEnabled(true);
        QCOMPARE(project.step.CheckCrossTrigger(), code);
        QCOMPARE(project.Errors(), text.isEmpty() ? QStringList{} : QStringList{text});
    }

    void outputFolderOfTheRtlFlow()
    {
        Project project;
        CfgDBRunInsertion* run = project.cfg.CoreInsertion()->RunInsertion();
        run->SetOutputFolder(QString());
        // The netlist flow writes into the project.
        QCOMPARE(project.step.CheckOutputFolder(), 0u);
        project.cfg.SetFlow(CfgDB::FlowRtl);
        QCOMPARE(project.step.CheckOutputFolder(), 0x8003041du);
        // Without message boxes a missing folder is made without asking.
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/rtl-out/deeper");
        QDir(folder).removeRecursively();
        run->SetOutputFolder(folder);
        QCOMPARE(project.step.CheckOutputFolder(), 0u);
        QVERIFY(QDir(folder).exists());
        QCOMPARE(project.step.Check(), 0u);
        QCOMPARE(project.logs.count(), 0);
    }

    // Unit 0's groups: the first has a 3-bit trigger and an 8-bit data-only
    // probe, the second an 8-bit probe that is both, so the unit's largest
    // trigger width is 8.
    void probeConnections()
    {
        Project project;
        project.Units()->RemoveAllCaptureUnits();
        project.cfg.CoreInsertion()->RunInsertion()->SetInstanceNumber(0);
        CfgDBCaptureUnit* unit = project.AddUnit(100000000);
        CfgDBDataGroup* first = unit->DataGroupAt(0);
        first->AddSignal(new CfgDBCaptureUnitSignal(project.Probe("d[7..0]", 8), true, false));
        first->AddSignal(new CfgDBCaptureUnitSignal(project.Probe("t[2..0]", 3), false, true));
        first->AddSignal(new CfgDBCaptureUnitSignal(project.Probe("unused", 1), false, false));
        CfgDBDataGroup* second = unit->AddDataGroup();
        second->AddSignal(new CfgDBCaptureUnitSignal(project.Probe("w[0..7]", 8), true, true));

        QList<ProbeNetConnection> expected;
        auto trig = [](const char* net, int group, int bit) {
            return ProbeNetConnection{QString::fromLatin1(net), QString(),
                                      QStringLiteral("u0_dbg/cu0_dg%1_Trig[%2]").arg(group).arg(bit)};
        };
        auto data = [](const char* net, int bit) {
            return ProbeNetConnection{QString::fromLatin1(net), QStringLiteral("u0_dbg/cu0_dg0_Data[%1]").arg(bit),
                                      QString()};
        };
        expected << trig("t[0]", 0, 0) << trig("t[1]", 0, 1) << trig("t[2]", 0, 2) << trig("d[0]", 0, 3)
                 << trig("d[1]", 0, 4) << trig("d[2]", 0, 5) << trig("d[3]", 0, 6) << trig("d[4]", 0, 7)
                 << data("d[5]", 0) << data("d[6]", 1) << data("d[7]", 2);
        for (int bit = 0; bit < 8; ++bit)
            expected << trig(QByteArray("w[" + QByteArray::number(7 - bit) + "]").constData(), 1, bit);
        QCOMPARE(project.step.ProbeConnections(), expected);
    }

    void probePinName()
    {
        Project project;
        project.cfg.CoreInsertion()->RunInsertion()->SetInstanceNumber(0);
        QCOMPARE(project.step.ProbePinName(QStringLiteral("cu%1_dg%2_Trig[%3]"), 1, 0, 5),
                 QStringLiteral("u0_dbg/cu1_dg0_Trig[5]"));
        QCOMPARE(project.step.ProbePinName(QStringLiteral("cu%1_Clk"), 3, 0, 0), QStringLiteral("u0_dbg/cu3_Clk"));
    }

    // Vivado's messages of a reply, run together by the link, each on a
    // line of its own again; a reply of one message stays as it is.
    void vivadoReplyLines_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("lines");
        QTest::newRow("one message") << "ERROR: [Common 17-55] 'get_cells' failed"
                                     << "ERROR: [Common 17-55] 'get_cells' failed";
        QTest::newRow("warnings before the error")
            << "WARNING: [Vivado 12-180] No cells matched 'u0'.WARNING: [Vivado 12-180] No nets matched 'n'.ERROR: "
               "[Common 17-161] Invalid option value"
            << "WARNING: [Vivado 12-180] No cells matched 'u0'.\nWARNING: [Vivado 12-180] No nets matched 'n'.\n"
               "ERROR: [Common 17-161] Invalid option value";
        QTest::newRow("critical warning is one tag")
            << "CRITICAL WARNING: [Constraints 18-1056] clock missing ERROR: [Netlist 29-160] bad"
            << "CRITICAL WARNING: [Constraints 18-1056] clock missing\nERROR: [Netlist 29-160] bad";
        QTest::newRow("lines kept") << "INFO: a\nWARNING: b" << "INFO: a\nWARNING: b";
        QTest::newRow("a tag inside a word is text") << "ERROR: NOERROR: x" << "ERROR: NOERROR: x";
        QTest::newRow("empty") << "" << "";
    }
    void vivadoReplyLines()
    {
        QFETCH(QString, reply);
        QFETCH(QString, lines);
        QCOMPARE(IPInsert::VivadoReplyLines(reply), lines);
        QCOMPARE(IPInsert::VivadoErrorText(0x80030502u, reply).split(QStringLiteral("returned error:\n")).value(1),
                 lines + QLatin1Char('\n'));
    }

    void busExpansion_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("bits");
        QTest::addColumn<bool>("whole");
        QTest::newRow("msb first") << "data[7..0]" << 8
                                   << QStringList{"data[0]", "data[1]", "data[2]", "data[3]", "data[4]", "data[5]",
                                                  "data[6]", "data[7]"}
                                   << true;
        QTest::newRow("lsb first") << "sig[0..3]" << 4 << QStringList{"sig[3]", "sig[2]", "sig[1]", "sig[0]"}
                                   << true;
        QTest::newRow("offset range") << "a/b[12..10]" << 3 << QStringList{"a/b[10]", "a/b[11]", "a/b[12]"} << true;
        QTest::newRow("the width takes the low bits") << "d[7..0]" << 2 << QStringList{"d[0]", "d[1]"} << true;
        QTest::newRow("one bit keeps its name") << "q[3]" << 1 << QStringList{"q[3]"} << true;
        QTest::newRow("a wide name without range counts from 0") << "bus" << 2 << QStringList{"bus[0]", "bus[1]"}
                                                                 << false;
        QTest::newRow("a short range gives its own bits") << "d[1..0]" << 4 << QStringList{"d[0]", "d[1]"} << false;
        QTest::newRow("no width, no bits") << "d[1..0]" << 0 << QStringList{} << true;
    }
    void busExpansion()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(QStringList, bits);
        QFETCH(bool, whole);
        QStringList got{QStringLiteral("stale")};
        QCOMPARE(IPInsert::ExpandBus(name, width, got), whole);
        QCOMPARE(got, bits);
    }

    void vivadoErrorText()
    {
        QCOMPARE(IPInsert::VivadoErrorText(0x80030503u, QStringLiteral("ERROR: [Vivado 12-1] no net")),
                 Message(0x80030503u) + QStringLiteral("\n\nVivado returned error:\nERROR: [Vivado 12-1] no net\n"));
    }
};

ZAR_TEST(IPInsertTest)
#include "tst_ipinsert.moc"
