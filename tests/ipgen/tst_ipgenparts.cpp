// The identification ROM, the transceiver values, scripts and HDL, and the
// synthesis step against a scripted shell.
#include "IpGenTestSupport.h"

#include "ipgen/IPGenIdRom.h"
#include "ipgen/IPGenRunSynthesis.h"
#include "ipgen/IPGenTransceivers.h"
#include "ipgen/IPGenVhdl.h"

#include "common/ZarTclWord.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/Fpga.h"
#include "config/FpgaFamily.h"
#include "config/FpgaPin.h"
#include "transceiver/Mgt.h"

#include <QTemporaryDir>

using namespace IpGenTest;

namespace {

// A work folder with its "src".
struct Work
{
    QTemporaryDir dir{ZarTest::ScratchDir() + QStringLiteral("/parts-XXXXXX")};
    Work() { QDir().mkpath(Src()); }
    QString Path() const { return dir.path(); }
    QString Src() const { return dir.path() + QStringLiteral("/src"); }
};

// The project on the part, the side models reading its link settings.
void UseProject(CfgDB& project, const Part& part, double refClock, quint64 lineRate)
{
    OpenDeviceDatabase();
    MakeProject(project, part);
    CfgDBLinkSettings* link = project.CoreInsertion()->LinkSettings();
    link->RefClock().SetFrequency(refClock);
    link->RefClock().SetLineRate(lineRate);
    MgtXil::SetModelsCfg(MgtXil::Instances(), link);
}

}  // namespace

class IPGenIdRomTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lines()
    {
        QCOMPARE(IPGenIdRom::MemLine(10, 255), QByteArray("@0a ff\n"));
        QCOMPARE(IPGenIdRom::MifLine(10, 255), QByteArray("0a : 11111111;\n"));
        QCOMPARE(IPGenIdRom::CoeLine(5, false), QByteArray("00000101,\n"));
        QCOMPARE(IPGenIdRom::CoeLine(5, true), QByteArray("00000101;\n"));
        // Addresses wrap at 256.
        QCOMPARE(IPGenIdRom::MemLine(256 + 3, 1), QByteArray("@03 01\n"));
    }

    void length_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("length");
        QTest::newRow("10 units fit 128 bytes") << 10 << 128;
        QTest::newRow("11 units need 256") << 11 << 256;
    }

    void length()
    {
        QFETCH(int, units);
        QFETCH(int, length);
        CfgDB project;
        MakeProject(project, Virtex7());
        for (int i = 0; i < units; ++i)
            AddUnit(project, 1, 4, 0);
        IPGenIdRom rom;
        rom.SetConfiguration(&project);
        rom.Fill();
        QCOMPARE(rom.Image().size(), length);
        QCOMPARE(quint8(rom.Image().at(47)), quint8(units));
    }

    void image()
    {
        CfgDB project;
        MakeProject(project, Virtex7());
        project.CoreInsertion()->SetUuid(QUuid(QStringLiteral("{12345678-9abc-def0-1122-334455667788}")));
        project.CoreInsertion()->LinkSettings()->Connector().SetType(1);
        CfgDBCaptureUnit* first = AddUnit(project, 2, 300, 16);
        first->SetFifoDepth(16384);
        first->SetCounterWidth(16);
        first->SetStorageQualification(true);
        CfgDBCaptureUnit* second = AddUnit(project, 1, 4, 0);
        second->SetFifoDepth(4096);
        second->SetCounterWidth(64);
        IPGenIdRom rom;
        rom.SetConfiguration(&project);
        rom.Fill();
        const QByteArray image = rom.Image();
        QCOMPARE(quint8(image.at(0)), quint8(0x08));
        QCOMPARE(quint8(image.at(1)), quint8(0x01));
        // The UUID's first text bytes land last.
        QCOMPARE(quint8(image.at(17)), quint8(0x12));
        QCOMPARE(quint8(image.at(16)), quint8(0x34));
        QCOMPARE(quint8(image.at(2)), quint8(0x88));
        QCOMPARE(quint8(image.at(18)), quint8(1));
        // Transceiver downstream (2) with connector 1, one lane.
        QCOMPARE(quint8(image.at(32)), quint8(0xc1));
        QCOMPARE(quint8(image.at(35)), quint8(2));
        // 10000 Mb/s.
        QCOMPARE(quint8(image.at(36)), quint8(0x10));
        QCOMPARE(quint8(image.at(37)), quint8(0x27));
        // Trigger width 300 (0x12c), data width 316 (0x13c).
        QCOMPARE(quint8(image.at(48)), quint8(0x2c));
        QCOMPARE(quint8(image.at(49)), quint8(0xc1));
        QCOMPARE(quint8(image.at(50)), quint8(0x13));
        // A depth of 16384 has no code: 0; the counter width 16 adds 4.
        QCOMPARE(quint8(image.at(53)), quint8(0x04));
        QCOMPARE(quint8(image.at(54)), quint8(1));
        // Counter width 64: its bits 5..4 overlap the FIFO code 2.
        QCOMPARE(quint8(image.at(61)), quint8(0x10 | 0x20));
    }

    void writeFile_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("COE") << 0 << QByteArray("; ROM with IP Identification parameters\n;\nmemory_initialization_radix=2;\n"
                                                "memory_initialization_vector=\n00001000,\n00000001,\n");
        QTest::newRow("MIF") << 1 << QByteArray("-- ROM with IP Identification parameters\n--\nDEPTH = 128;\nWIDTH = 8;\n"
                                                "ADDRESS_RADIX = HEX;\nDATA_RADIX = BIN;\nCONTENT\nBEGIN\n\n"
                                                "00 : 00001000;\n");
        QTest::newRow("MEM") << 2 << QByteArray("@00 08\n@01 01\n");
        QTest::newRow("unknown format: empty") << 7 << QByteArray();
    }

    void writeFile()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, start);
        CfgDB project;
        MakeProject(project, Virtex7());
        Work work;
        IPGenIdRom rom;
        rom.SetConfiguration(&project);
        rom.SetFormat(format);
        const QString path = work.Src() + QStringLiteral("/rom");
        QCOMPARE(rom.WriteFile(path), 0);
        const QByteArray text = ReadAll(path);
        QVERIFY(text.startsWith(start));
        if (format == 1)
            QVERIFY(text.endsWith("7f : 00000000;\n\nEND\n"));
        if (format == 2)
            QCOMPARE(text.count('\n'), 128);
        if (format == 7)
            QVERIFY(text.isEmpty());
        QCOMPARE(rom.WriteFile(work.Path() + QStringLiteral("/missing/rom")), int(0x80030410u));
    }
};

class IPGenTransceiversTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ultraScalePlusValues()
    {
        CfgDB project;
        UseProject(project, ZynqUltraScalePlus(), 156250000.0, Q_UINT64_C(10312500000));
        CfgDBLinkSettings* link = project.CoreInsertion()->LinkSettings();
        // The link page left the IP side on the quad PLL; for this pair the
        // model takes its QPLL1.
        link->RefClock().SetXilPllType(2);
        link->Upstream().SetModelUpstream(true);
        link->Upstream().SetTransceiverSites({"X0Y4", "X0Y5"});
        Work work;
        WriteText(work.Src() + QStringLiteral("/zri_gt_x.tcl"),
                  "<TX_PLL_TYPE>|<RX_PLL_TYPE>|<TX_USER_DATA_WIDTH>|<RX_USER_DATA_WIDTH>|<TX_INT_DATA_WIDTH>|"
                  "<TXPROGDIV_FREQ_VAL>|<RX_JTOL_FC>|<RX_EQ_MODE>|<INS_LOSS_NYQ>|<CHANNEL_ENABLE>|<TX_MASTER_CHANNEL>|"
                  "<TX_LINE_RATE>|<TX_REFCLK_FREQUENCY>|<PLL_TYPE>");
        ScriptedShell shell;
        IPGenTransceiversXil step(&shell);
        step.SetConfiguration(&project, nullptr);
        step.SetWorkFolder(work.Path());
        QCOMPARE(step.GenerateTclFiles(), 0);
        QCOMPARE(QString::fromUtf8(ReadAll(work.Src() + QStringLiteral("/zri_gt.tcl"))),
                 QStringLiteral("QPLL1|QPLL1|64|64|32|322.265625|6.18626|DFE|20|X0Y4 X0Y5|X0Y4|10.3125|156.25|QPLL1"));
        QVERIFY(!QFileInfo::exists(work.Src() + QStringLiteral("/zri_gt_x.tcl")));
        // The synthesis step takes the PLL from the upstream record.
        QCOMPARE(link->Upstream().PllName(), QStringLiteral("QPLL1"));
    }

    void transceiverSites_data()
    {
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("sites");
        QTest::newRow("a site per enabled transceiver")
            << QStringList{"GTHE3_CHANNEL_X0Y4", "GTHE3_CHANNEL_X0Y5"} << 0 << QStringList{"X0Y4", "X0Y5"};
        QTest::newRow("a reply of two parts stops the search")
            << QStringList{"GTHE3_CHANNEL_X0Y4", "GTHE3CHANNEL_X0Y5"} << int(0x80010409u) << QStringList{"X0Y4"};
    }

    void transceiverSites()
    {
        QFETCH(QStringList, replies);
        QFETCH(int, result);
        QFETCH(QStringList, sites);
        CfgDB project;
        UseProject(project, KintexUltraScale(), 156250000.0, Q_UINT64_C(10000000000));
        project.CoreInsertion()->LinkSettings()->Upstream().SetBank(QStringLiteral("225"));
        ScriptedShell shell;
        shell.Reply(QStringLiteral("open_io_design"), QStringLiteral("io_1"));
        IPGenTransceiversXil step(&shell);
        step.SetConfiguration(&project, nullptr);
        Recorder recorder;
        recorder.Attach(&step);
        // The scripted shell answers by prefix: one rule per pin name.
        QStringList pinNames;
        for (FpgaPinMgt* pin : FpgaDb::Instance()
                                   ->FindFamily(QStringLiteral("Kintex UltraScale"))
                                   ->FindPart(QStringLiteral("xcku040-ffva1156-2-e"))
                                   ->BankMgtPins(QStringLiteral("225")))
            if (pin->MgtPinType() == 0 && pin->Polarity() == 0 && pin->MgtPinIndex() < 2)
                pinNames << pin->Name();
        QCOMPARE(pinNames.size(), 2);
        for (int i = 0; i < 2; ++i)
            shell.Reply(QStringLiteral("get_sites -of_objects [get_package_pins %1]").arg(pinNames.at(i)), replies.at(i));
        QCOMPARE(step.RetrieveTransceiverSites(), result);
        QCOMPARE(project.CoreInsertion()->LinkSettings()->Upstream().TransceiverSites(), sites);
        QCOMPARE(shell.commands.first(), QStringLiteral("set_property design_mode PinPlanning [current_fileset]"));
        QCOMPARE(recorder.logs.last(), result == 0 ? QStringLiteral("Retrieve transceiver sites.")
                                                   : QStringLiteral("Failed to retrieve transceiver sites."));
    }

    void widthsAndRates_data()
    {
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<quint32>("division");
        QTest::addColumn<int>("txWidth");
        QTest::addColumn<int>("rxWidth");
        QTest::addColumn<QString>("rxRate");
        QTest::newRow("6.6 Gb/s exactly keeps 32") << Q_UINT64_C(6600000000) << 1u << 32 << 32 << "6.6";
        QTest::newRow("one bit more gives 64") << Q_UINT64_C(6600000001) << 1u << 64 << 64 << "6.600000001";
        QTest::newRow("divided receive rate") << Q_UINT64_C(12500000000) << 2u << 64 << 32 << "6.25";
        QTest::newRow("above 16.375 gives 128") << Q_UINT64_C(20000000000) << 1u << 128 << 128 << "20";
    }

    void widthsAndRates()
    {
        QFETCH(quint64, lineRate);
        QFETCH(quint32, division);
        QFETCH(int, txWidth);
        QFETCH(int, rxWidth);
        QFETCH(QString, rxRate);
        CfgDB project;
        MakeProject(project, ZynqUltraScalePlus());
        project.CoreInsertion()->LinkSettings()->RefClock().SetLineRate(lineRate);
        project.CoreInsertion()->LinkSettings()->Downstream().SetLinkRateDivision(division);
        IPGenTransceiversXil step(nullptr);
        step.SetConfiguration(&project, nullptr);
        QCOMPARE(step.TxUserDataWidth(), txWidth);
        QCOMPARE(step.RxUserDataWidth(), rxWidth);
        QCOMPARE(step.RxLineRate(), rxRate);
    }

    void refClockSource_data()
    {
        QTest::addColumn<QString>("upstreamBank");
        QTest::addColumn<QString>("clockBank");
        QTest::addColumn<quint32>("input");
        QTest::addColumn<QString>("source");
        QTest::newRow("clock bank below") << "225" << "224" << 0u << "X0Y4 clk0-1 X0Y5 clk0-1";
        QTest::newRow("same bank") << "225" << "225" << 1u << "X0Y4 clk1 X0Y5 clk1";
        QTest::newRow("clock bank two above") << "224" << "226" << 0u << "X0Y4 clk0+2 X0Y5 clk0+2";
    }

    void refClockSource()
    {
        QFETCH(QString, upstreamBank);
        QFETCH(QString, clockBank);
        QFETCH(quint32, input);
        QFETCH(QString, source);
        CfgDB project;
        MakeProject(project, ZynqUltraScalePlus());
        CfgDBLinkSettings* link = project.CoreInsertion()->LinkSettings();
        link->Upstream().SetBank(upstreamBank);
        link->RefClock().SetBank(clockBank);
        link->RefClock().SetRefClock(input);
        IPGenTransceiversXil step(nullptr);
        step.SetConfiguration(&project, nullptr);
        QCOMPARE(step.RefClockSource({"X0Y4", "X0Y5"}), source);
        QCOMPARE(IPGenTransceiversXil::ChannelList({"X0Y4", "X0Y5"}), QStringLiteral("X0Y4 X0Y5"));
    }

    void freeRunningClock_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("refClock");
        QTest::addColumn<QString>("clock");
        QTest::newRow("Versal at 322.265625 MHz: divider 2") << "Versal Prime" << 322265625.0 << "161.1328125";
        QTest::newRow("Versal at 156.25 MHz: undivided") << "Versal Prime" << 156250000.0 << "156.25";
        // 10 Gb/s: user clock 156.25 MHz, the reference at it: divided by 2.
        QTest::newRow("UltraScale+ at the user clock") << "Zynq UltraScale+" << 156250000.0 << "78.125";
    }

    void freeRunningClock()
    {
        QFETCH(QString, family);
        QFETCH(double, refClock);
        QFETCH(QString, clock);
        CfgDB project;
        MakeProject(project, ZynqUltraScalePlus());
        project.CoreInsertion()->LinkSettings()->Fpga().SetFamily(family);
        project.CoreInsertion()->LinkSettings()->RefClock().SetFrequency(refClock);
        IPGenTransceiversXil step(nullptr);
        step.SetConfiguration(&project, nullptr);
        QCOMPARE(step.RefClockDivider(), clock);
    }

    void sevenSeriesScripts()
    {
        CfgDB project;
        UseProject(project, Virtex7(), 125000000.0, Q_UINT64_C(5000000000));
        Work work;
        for (const char* name : {"zri_gtx7s_x.tcl", "zri_gth7s_x.tcl"})
            WriteText(work.Src() + QLatin1Char('/') + QLatin1String(name),
                      "<RX_EQ_MODE>|<TX_REFCLK_FREQUENCY>|<TX_LINE_RATE>|<TX_USER_DATA_WIDTH>");
        WriteText(work.Src() + QStringLiteral("/vio_txdiffctrl_x.tcl"), "create_ip -name vio\n");
        ScriptedShell shell;
        IPGenTransceiversXil step(&shell);
        step.SetConfiguration(&project, nullptr);
        step.SetWorkFolder(work.Path());
        Recorder recorder;
        recorder.Attach(&step);
        QCOMPARE(step.Generate(), 0);
        // Both present templates get the same values; the missing GTP one
        // is skipped.
        for (const char* name : {"zri_gtx7s.tcl", "zri_gth7s.tcl"})
            QCOMPARE(ReadAll(work.Src() + QLatin1Char('/') + QLatin1String(name)),
                     QByteArray("LPM-Auto|125.000|5|32"));
        QCOMPARE(ReadAll(work.Src() + QStringLiteral("/vio_txdiffctrl.tcl")), QByteArray("create_ip -name vio\n"));
        QVERIFY(recorder.logs.contains(QStringLiteral("Generated transceiver.")));
    }

    void missingTemplateFails()
    {
        CfgDB project;
        UseProject(project, ZynqUltraScalePlus(), 156250000.0, Q_UINT64_C(10000000000));
        Work work;
        ScriptedShell shell;
        IPGenTransceiversXil step(&shell);
        step.SetConfiguration(&project, nullptr);
        step.SetWorkFolder(work.Path());
        Recorder recorder;
        recorder.Attach(&step);
        QCOMPARE(step.Generate(), int(0x8003048bu));
        QVERIFY(recorder.AllLogs().contains(QLatin1String("Failed to read transceiver template file.")));
        QVERIFY(recorder.logs.contains(QStringLiteral("Failed to generate transceiver.")));
        QCOMPARE(recorder.FinalStatus(IpInsertItem::GenerateTransceivers).left(6), QStringLiteral("Error "));
    }
};

class IPGenGtHdlTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void clockDivider_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("refClock");
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("d");
        QTest::newRow("Versal 156.25 MHz") << "Versal Prime" << 156250000.0 << Q_UINT64_C(10000000000) << 1 << 1;
        QTest::newRow("Versal 700 MHz") << "Versal Prime" << 700000000.0 << Q_UINT64_C(10000000000) << 3 << 1;
        QTest::newRow("Versal 2.8 GHz halves 10") << "Versal Prime" << 2800000000.0 << Q_UINT64_C(10000000000) << 5 << 2;
        QTest::newRow("7-series 125 MHz, 10 Gb/s") << "Virtex-7" << 125000000.0 << Q_UINT64_C(10000000000) << 2 << 1;
    }

    void clockDivider()
    {
        QFETCH(QString, family);
        QFETCH(double, refClock);
        QFETCH(quint64, lineRate);
        QFETCH(int, c);
        QFETCH(int, d);
        CfgDB project;
        MakeProject(project, Virtex7());
        CfgDBLinkSettings* link = project.CoreInsertion()->LinkSettings();
        link->Fpga().SetFamily(family);
        link->RefClock().SetFrequency(refClock);
        link->RefClock().SetLineRate(lineRate);
        IPGenVhdlXil vhdl(nullptr);
        vhdl.SetConfiguration(&project);
        int gotC = 0;
        int gotD = 0;
        vhdl.ClockDividerRatio(&gotC, &gotD);
        QCOMPARE(gotC, c);
        QCOMPARE(gotD, d);
    }

    void refClkSel_data()
    {
        QTest::addColumn<quint32>("input");
        QTest::addColumn<QString>("clockBank");
        QTest::addColumn<QString>("code");
        QTest::newRow("input 0, same bank") << 0u << "225" << "\"001\"";
        QTest::newRow("input 1, same bank") << 1u << "225" << "\"010\"";
        QTest::newRow("input 0, lower bank") << 0u << "224" << "\"011\"";
        QTest::newRow("input 1, higher bank") << 1u << "226" << "\"110\"";
    }

    void refClkSel()
    {
        QFETCH(quint32, input);
        QFETCH(QString, clockBank);
        QFETCH(QString, code);
        CfgDB project;
        MakeProject(project, Virtex7());
        CfgDBLinkSettings* link = project.CoreInsertion()->LinkSettings();
        link->Downstream().SetBank(QStringLiteral("225"));
        link->RefClock().SetBank(clockBank);
        link->RefClock().SetRefClock(input);
        IPGenVhdlXil vhdl(nullptr);
        vhdl.SetConfiguration(&project);
        QCOMPARE(vhdl.RefClkSelCode(), code);
    }

    void rxLinkIndex_data()
    {
        QTest::addColumn<QList<int>>("upstream");
        QTest::addColumn<int>("lane");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("position");
        QTest::newRow("all four, lane 2") << QList<int>{0, 1, 2, 3} << 2 << 0 << 2;
        QTest::newRow("1 and 3, lane 3") << QList<int>{1, 3} << 3 << 0 << 1;
        QTest::newRow("1 and 3, lane 2: no such TX") << QList<int>{1, 3} << 2 << int(0x80030417u) << 2;
    }

    void rxLinkIndex()
    {
        QFETCH(QList<int>, upstream);
        QFETCH(int, lane);
        QFETCH(int, result);
        QFETCH(int, position);
        CfgDB project;
        MakeProject(project, Virtex7());
        CfgDBLinkSettings* link = project.CoreInsertion()->LinkSettings();
        for (int i = 0; i < 4; ++i) {
            link->Upstream().SetMgtEnabled(i, upstream.contains(i));
            link->Downstream().SetLaneEnabled(i, i == lane);
        }
        IPGenVhdlXil vhdl(nullptr);
        vhdl.SetConfiguration(&project);
        int got = -1;
        QCOMPARE(vhdl.RxLinkIndex(&got), result);
        QCOMPARE(got, position);
    }

    void gtxQpllConfig_data()
    {
        QTest::addColumn<bool>("quadPll");
        QTest::addColumn<quint64>("vco");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("word");
        QTest::newRow("channel PLL") << false << Q_UINT64_C(8500000000) << 0 << "x\"06801C1\"";
        QTest::newRow("low range, upper end") << true << Q_UINT64_C(8000000000) << 0 << "x\"06801C1\"";
        QTest::newRow("high range, lower end") << true << Q_UINT64_C(9800000000) << 0 << "x\"0680181\"";
        QTest::newRow("8.5 GHz is in neither") << true << Q_UINT64_C(8500000000) << int(0x8003043eu) << "x\"06801C1\"";
    }

    void gtxQpllConfig()
    {
        QFETCH(bool, quadPll);
        QFETCH(quint64, vco);
        QFETCH(int, result);
        QFETCH(QString, word);
        QString got;
        QString message;
        QCOMPARE(IPGenVhdlXil::GtxQpllConfig(quadPll, vco, &got, &message), result);
        QCOMPARE(got, word);
        if (result != 0)
            QVERIFY(message.startsWith(QLatin1String("Unexpected VCO frequency of 8.5 GHz for the GTX transceiver.\n")));
    }

    // The transceiver package: two of four transceivers enabled, the other
    // two take the default swing.
    void gtPackage()
    {
        CfgDB project;
        UseProject(project, ZynqUltraScalePlus(), 156250000.0, Q_UINT64_C(10000000000));
        Work work;
        WriteText(work.Src() + QStringLiteral("/zri_gt_pkg_x.vhd"),
                  "<ClkDivRatio>|<RefClkDivRatio>|<SimGtRefClk>|<c_TXDIFFCTRL_WIDTH>|<c_TXDIFFCTRL_2>|<RxLinkRate>|"
                  "<UsePowerGood>|<TxUsrClkDivRatio>|<TxOutClkPeriod>|<RxLinkIndex>");
        IPGenVhdlXil vhdl(nullptr);
        vhdl.SetConfiguration(&project);
        vhdl.SetWorkFolder(work.Path());
        QCOMPARE(vhdl.FillGtPackage(), 0);
        QCOMPARE(ReadAll(work.Src() + QStringLiteral("/zri_gt_pkg.vhd")),
                 QByteArray("2|1|156.250000|5|\"00000\"|10.000000|1|2|3.200000|0"));
        QCOMPARE(vhdl.FillGtPackage(), int(0x8003040bu));
    }
};

// A shell whose "source" answers as the test says, after printing a run
// log's path on Vivado's output.
class SourcingShell : public ScriptedShell
{
public:
    QString runLog;
    QString answer = QStringLiteral("0");
    std::function<void()> during;

    int SendCmd(const QString& cmd, QString* reply, const int* timeout, bool empty) override
    {
        if (!cmd.startsWith(QLatin1String("source ")))
            return ScriptedShell::SendCmd(cmd, reply, timeout, empty);
        commands << cmd;
        if (!runLog.isEmpty())
            Q_EMIT VivadoStdOut(QStringLiteral("[Thu] Launched synth_1...\nRun output will be captured here: %1\n")
                                    .arg(runLog));
        if (during)
            during();
        *reply = answer;
        return 0;
    }
};

class IPGenSynthesisTest : public QObject
{
    Q_OBJECT
private:
    struct Run
    {
        Work work;
        CfgDB project;
        SourcingShell shell;
        IPGenRunSynthesisXil step{&shell};
        Recorder recorder;

        explicit Run(const Part& part = Virtex7())
        {
            MakeProject(project, part);
            step.SetConfiguration(&project);
            step.SetDebugSwitchesFile(work.Path() + QStringLiteral("/DbgCfg.ini"));
            recorder.Attach(&step);
            WriteText(work.Src() + QStringLiteral("/generate_ip_x.tcl"), "<family> <gt_refclk_period> <part>\n");
            WriteText(work.Src() + QStringLiteral("/zri_pll_up_x.tcl"), "<CLK_IN_FREQ> <PLL_FREQ_RANGE>\n");
            WriteText(work.Src() + QStringLiteral("/zri_pll_versal_x.tcl"), "<CLK_IN_FREQ>\n");
        }
        QString RunLog(const QByteArray& text, const QString& name = QStringLiteral("synth_1")) const
        {
            const QString path = work.Path() + QStringLiteral("/impl/zri.runs/%1/runme.log").arg(name);
            WriteText(path, text);
            return path;
        }
    };

private Q_SLOTS:
    void clockTexts_data()
    {
        QTest::addColumn<double>("refClock");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("versalInput");
        QTest::addColumn<QString>("period");
        QTest::newRow("156.25 MHz") << 156250000.0 << "156.250000" << "156.25000" << "6.4";
        QTest::newRow("100 MHz") << 100000000.0 << "100.000000" << "100.00000" << "10";
    }

    void clockTexts()
    {
        QFETCH(double, refClock);
        QFETCH(QString, input);
        QFETCH(QString, versalInput);
        QFETCH(QString, period);
        QCOMPARE(IPGenRunSynthesisXil::PllInputText(refClock, false), input);
        QCOMPARE(IPGenRunSynthesisXil::PllInputText(refClock, true), versalInput);
        QCOMPARE(IPGenRunSynthesisXil::RefClockPeriodText(refClock), period);
    }

    void scriptsAreFilledAndSourced()
    {
        Run run;
        run.project.CoreInsertion()->LinkSettings()->RefClock().SetFrequency(156250000.0);
        QCOMPARE(run.step.Run(run.work.Path()), 0);
        QCOMPARE(ReadAll(run.work.Src() + QStringLiteral("/generate_ip.tcl")),
                 QByteArray("7serie 6.4 xc7vx690tffg1761-2\n"));
        QCOMPARE(ReadAll(run.work.Src() + QStringLiteral("/zri_pll_up.tcl")), QByteArray("156.250000 0\n"));
        QVERIFY(!QFileInfo::exists(run.work.Src() + QStringLiteral("/zri_pll_versal_x.tcl")));
        QCOMPARE(run.shell.commands.last(), QStringLiteral("source ") + ZarTclWord(run.work.Path() + QStringLiteral("/src/generate_ip.tcl")));
        QCOMPARE(run.recorder.FinalStatus(IpInsertItem::Synthesize).left(5), QStringLiteral("Done "));
    }

    // The instance name comes from the project file: Tcl reads it back as
    // the very text, and nothing in it runs.
    void instanceNameReachesTclAsOneWord_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "u0_dbg";
        QTest::newRow("quote, semicolon, command") << "a\"; exit 3; set b \"";
        QTest::newRow("brackets and dollar") << "x[exit 4]$y";
        QTest::newRow("braces and backslash") << "p}{q\\";
    }

    void instanceNameReachesTclAsOneWord()
    {
        QFETCH(QString, name);
        Run run;
        run.project.CoreInsertion()->RunInsertion()->SetIpInstanceName(name);
        WriteText(run.work.Src() + QStringLiteral("/generate_ip_x.tcl"),
                  "set ip_instance_name <ip_instance_name>\nputs -nonewline $ip_instance_name\n");
        QCOMPARE(run.step.Run(run.work.Path()), 0);
        QString output;
        QCOMPARE(RunTool(Tool("tclsh"), {run.work.Src() + QStringLiteral("/generate_ip.tcl")}, run.work.Path(), &output),
                 0);
        QCOMPARE(output, name);
    }

    // Only the template's "_x" goes, not one in the work folder's path.
    void workFolderWithX()
    {
        Run run;
        const QString work = run.work.Path() + QStringLiteral("/run_x.1");
        QVERIFY(QDir().mkpath(work));
        QVERIFY(QDir().rename(run.work.Src(), work + QStringLiteral("/src")));
        QCOMPARE(run.step.Run(work), 0);
        QVERIFY(QFileInfo::exists(work + QStringLiteral("/src/generate_ip.tcl")));
        QCOMPARE(run.shell.commands.last(), QStringLiteral("source ") + ZarTclWord(work + QStringLiteral("/src/generate_ip.tcl")));
    }

    void errorReplyFails()
    {
        Run run;
        run.RunLog("ERROR: [Synth 8-439] module 'zri_gt'\nnot found.\nother line\n");
        run.shell.answer = QStringLiteral("ERROR: [Common 17-39] 'launch_runs' failed due to earlier errors.");
        QCOMPARE(run.step.Run(run.work.Path()), int(0x80030481u));
        // The run log's entry, joined across its lines, then the reply.
        const int entry = run.recorder.logs.indexOf(QStringLiteral("ERROR: [Synth 8-439] module 'zri_gt' not found."));
        QVERIFY2(entry >= 0, qPrintable(run.recorder.AllLogs()));
        QVERIFY(run.recorder.logs.indexOf(run.shell.answer) > entry);
        QCOMPARE(run.recorder.FinalStatus(IpInsertItem::Synthesize).left(6), QStringLiteral("Error "));
    }

    void runLogs_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("logged");
        QTest::newRow("only Common 17-354: a warning")
            << QByteArray("ERROR: [Common 17-354] Running 'x' is not supported.\n") << QByteArray() << 0
            << "[Common 17-354] Running 'x' is not supported.";
        QTest::newRow("a synthesis error fails")
            << QByteArray("ERROR: [Synth 8-285] failed synthesizing module 'zri_core'\n") << QByteArray()
            << int(0x80030415u) << "ERROR: [Synth 8-285] failed synthesizing module 'zri_core'";
        QTest::newRow("an error in an earlier log still fails")
            << QByteArray("ERROR: [Synth 8-285] failed\n") << QByteArray("all good\n") << int(0x80030415u)
            << "ERROR: [Synth 8-285] failed";
    }

    void runLogs()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(int, result);
        QFETCH(QString, logged);
        Run run;
        run.shell.runLog = run.RunLog(first);
        QString later;
        if (!second.isEmpty()) {
            later = run.RunLog(second, QStringLiteral("impl_1"));
            run.shell.during = [&] {
                Q_EMIT run.shell.VivadoStdOut(QStringLiteral("Run output will be captured here: %1\n").arg(later));
            };
        }
        QCOMPARE(run.step.Run(run.work.Path()), result);
        QCOMPARE(run.step.RunLogs().size(), second.isEmpty() ? 1 : 2);
        QVERIFY2(run.recorder.logs.contains(logged), qPrintable(run.recorder.AllLogs()));
    }

    void cancelWhileVivadoRuns()
    {
        Run run;
        run.shell.runLog = run.RunLog("ERROR: [Synth 8-285] failed\n");
        run.shell.during = [&] { run.step.Cancel(true); };
        QCOMPARE(run.step.Run(run.work.Path()), 0);
        QCOMPARE(run.recorder.FinalStatus(IpInsertItem::Synthesize).left(10), QStringLiteral("Cancelled "));
        QVERIFY(!run.recorder.AllLogs().contains(QLatin1String("Synth 8-285")));
    }

    void missingTemplateFailsTheSourcing()
    {
        Run run;
        QFile::remove(run.work.Src() + QStringLiteral("/generate_ip_x.tcl"));
        run.shell.answer = QStringLiteral("couldn't read file");
        QCOMPARE(run.step.Run(run.work.Path()), int(0x80030481u));
        QVERIFY(run.recorder.AllLogs().contains(QLatin1String("Failed to open IP generation template script.")));
    }
};

ZAR_TEST(IPGenIdRomTest)
ZAR_TEST(IPGenTransceiversTest)
ZAR_TEST(IPGenGtHdlTest)
ZAR_TEST(IPGenSynthesisTest)
#include "tst_ipgenparts.moc"
