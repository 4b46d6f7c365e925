// The pin-out constraints of an inserted core: the file's sections and
// lines, the names it refuses to write, and the step that reads the file
// and the core's timing constraints into the user's Vivado (the stand-in,
// on loopback).
#include "tests/ipgen/IpGenTestSupport.h"

#include "insertion/IPConstraints.h"

#include "common/ZarMsgBox.h"
#include "config/CfgDBRunInsertion.h"

#include "LinkedVivado.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace IpGenTest;

namespace {

IpGenTest::Part Kintex7() { return {"Kintex-7", "xc7k325tffg900-2", "GTX"}; }

// Core u0_dbg on a Kintex-7 in the netlist flow: upstream on channel 0 of
// bank 115, a transceiver downstream link on the same lane, an unshared
// 125 MHz reference clock on input 0 of the bank.
struct NetlistProject
{
    QTemporaryDir work{ZarTest::ScratchDir() + QStringLiteral("/constraints-XXXXXX")};
    CfgDB project;

    NetlistProject()
    {
        SetPart(project, Kintex7());
        project.SetFlow(CfgDB::FlowNetlist);
        CfgDBRunInsertion* run = project.CoreInsertion()->RunInsertion();
        run->SetIpInstanceName(QStringLiteral("dbg"));
        SetChannels({0});
        Link()->Upstream().SetBank(QStringLiteral("115"));
        Link()->Downstream().SetLinkType(1);
        for (int i = 0; i < 4; ++i)
            Link()->Downstream().SetLaneEnabled(i, i == 0);
        Link()->RefClock().SetBank(QStringLiteral("115"));
        Link()->RefClock().SetRefClock(0);
        Link()->RefClock().SetFrequency(125e6);
        Link()->RefClock().SetRefClockShared(false);
    }
    CfgDBLinkSettings* Link() { return project.CoreInsertion()->LinkSettings(); }
    void SetChannels(std::initializer_list<int> enabled)
    {
        for (int i = 0; i < 4; ++i)
            Link()->Upstream().SetMgtEnabled(i, false);
        for (const int i : enabled)
            Link()->Upstream().SetMgtEnabled(i, true);
    }
    // Writes the file as the step does, without reading it anywhere.
    QString Write(IPConstraints& step)
    {
        step.SetConfiguration(&project);
        step.SetWorkFolder(work.path());
        if (step.OpenFile() != 0)
            return QStringLiteral("<not opened>");
        step.WriteI2cConstraints();
        step.WriteTransceiverConstraints(true);
        step.ReleaseFile();
        return QString::fromUtf8(ReadAll(step.PinoutPath()));
    }
};

}  // namespace

class IPConstraintsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The sample database of the link pages, whose Kintex-7 part has
        // its transceiver pins.
        FpgaDb::Instance()->Open(ZarTest::SourceDir() + QStringLiteral("/tests/coreinsertion/data/FpgaDb/FpgaDb.xml"));
        FpgaDb::Instance()->UsingPartSlot(QStringLiteral("xc7k325tffg900-2"));
    }
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void netlistExample()
    {
        NetlistProject p;
        IPConstraintsXil step;
        QCOMPARE(p.Write(step), QStringLiteral("\n#\n# MGT data\n#\n"
                                               "set_property PACKAGE_PIN AA1 [get_ports u0_dbg_gt_TX_0_p]\n"
                                               "set_property PACKAGE_PIN AA2 [get_ports u0_dbg_gt_TX_0_n]\n"
                                               "set_property PACKAGE_PIN AA5 [get_ports u0_dbg_gt_RX_p]\n"
                                               "set_property PACKAGE_PIN AA6 [get_ports u0_dbg_gt_RX_n]\n"
                                               "\n#\n# MGT clock\n#\n"
                                               "set_property PACKAGE_PIN AA9 [get_ports u0_dbg_gt_RefClk_p]\n"
                                               "create_clock -period 8 -name u0_dbg_refclk [get_ports u0_dbg_gt_RefClk_p]\n"
                                               "set_property PACKAGE_PIN AA10 [get_ports u0_dbg_gt_RefClk_n]\n"
                                               "\nreturn 0\n\n"));
        QVERIFY(step.PinoutPath().endsWith(QStringLiteral("/dbg_wrapper_pinout.xdc")));
    }

    void clockPeriod_data()
    {
        QTest::addColumn<double>("hertz");
        QTest::addColumn<QString>("period");
        QTest::newRow("100 MHz") << 100e6 << "10";
        QTest::newRow("156.25 MHz") << 156.25e6 << "6.4";
        QTest::newRow("322.265625 MHz") << 322.265625e6 << "3.103";
    }
    void clockPeriod()
    {
        QFETCH(double, hertz);
        QFETCH(QString, period);
        NetlistProject p;
        p.Link()->RefClock().SetFrequency(hertz);
        IPConstraintsXil step;
        QVERIFY(p.Write(step).contains(QStringLiteral("create_clock -period %1 -name").arg(period)));
    }

    // The I2C link's core has one receive pair: with two channels enabled
    // only the first channel's receive pins are written; an unknown I/O
    // type gives an empty standard.
    void i2cDownstream()
    {
        NetlistProject p;
        p.SetChannels({0, 1});
        p.Link()->Downstream().SetLinkType(0);
        p.Link()->Downstream().SetSclPin(QStringLiteral("A10"));
        p.Link()->Downstream().SetSclType(2);
        p.Link()->Downstream().SetSdaPin(QStringLiteral("A11"));
        p.Link()->Downstream().SetSdaType(7);
        IPConstraintsXil step;
        const QString text = p.Write(step);
        QVERIFY(text.startsWith(QStringLiteral("\n#\n# I2C bus\n#\n"
                                               "set_property PACKAGE_PIN A10 [get_ports u0_dbg_SCL]\n"
                                               "set_property IOSTANDARD LVCMOS18 [get_ports u0_dbg_SCL]\n"
                                               "set_property PACKAGE_PIN A11 [get_ports u0_dbg_SDA]\n"
                                               "set_property IOSTANDARD  [get_ports u0_dbg_SDA]\n")));
        QVERIFY(text.contains(QStringLiteral("set_property PACKAGE_PIN AA3 [get_ports u0_dbg_gt_TX_1_p]\n")));
        QCOMPARE(text.count(QStringLiteral("gt_RX_p")), 1);
        QVERIFY(text.contains(QStringLiteral("set_property PACKAGE_PIN AA5 [get_ports u0_dbg_gt_RX_p]\n")));
    }

    void refusesUnsafeNames_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("sclPin");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain names") << "dbg_1" << "A10" << true;
        QTest::newRow("instance with a blank") << "dbg x" << "A10" << false;
        QTest::newRow("instance with a bracket") << "dbg[0]" << "A10" << false;
        QTest::newRow("pin with a brace") << "dbg" << "A10}" << false;
        QTest::newRow("pin with a line break") << "dbg" << "A10\nexit" << false;
        QTest::newRow("pin with a quote") << "dbg" << "A\"10" << false;
    }
    void refusesUnsafeNames()
    {
        QFETCH(QString, instance);
        QFETCH(QString, sclPin);
        QFETCH(bool, accepted);
        NetlistProject p;
        p.project.SetFlow(CfgDB::FlowRtl);
        p.project.CoreInsertion()->RunInsertion()->SetIpInstanceName(instance);
        p.Link()->Downstream().SetLinkType(0);
        p.Link()->Downstream().SetSclPin(sclPin);
        p.Link()->Downstream().SetSdaPin(QStringLiteral("A11"));
        IPConstraintsXil step;
        step.SetConfiguration(&p.project);
        step.SetWorkFolder(p.work.path());
        QSignalSpy logs(&step, &IpInsertBase::Log);
        QCOMPARE(step.WriteConstraints(), accepted ? 0u : 0x80030505u);
        // Nothing is written for a refused name.
        QCOMPARE(QDir(p.work.path()).entryList(QDir::Files).size(), accepted ? 1 : 0);
        if (!accepted)
            QVERIFY(logs.count() == 1 && logs.first().at(2).toBool());
    }

    // The step in the netlist flow against the user's Vivado: the design
    // uses no pin of the reference clock, so the clock section is written;
    // the pin-out file and the core's XDC (scoped to the core cell) are read.
    void stepReadsIntoVivado()
    {
        NetlistProject p;
        LinkedVivado linked(QStringLiteral("constraints-step"));
        QVERIFY(linked.folder.WriteDesign(QStringLiteral("version 2022.2\nseparator /\n")));
        QVERIFY(linked.Link());
        const QString wrapperXdc = p.work.path() + QStringLiteral("/dbg_wrapper.xdc");
        QFile xdc(wrapperXdc);
        QVERIFY(xdc.open(QIODevice::WriteOnly));
        xdc.close();
        IPConstraintsXil step;
        step.SetConfiguration(&p.project);
        step.SetWorkFolder(p.work.path());
        step.SetVivado(&linked.program.intf);
        QSignalSpy progress(&step, &IpInsertBase::ProgressUpdate);

        QCOMPARE(step.Run(), 0u);

        QString reply;
        QCOMPARE(linked.program.intf.SendCmd(QStringLiteral("get_read_xdc"), &reply), 0);
        QCOMPARE(reply, QStringLiteral("{%1 {}} {%2 u0_dbg}").arg(step.PinoutPath(), wrapperXdc));
        QCOMPARE(progress.last().at(0).value<InsertionProgressState>().status, qint32(InsertionProgressState::Done));
    }

    void stepFailsWhenTheCoreXdcIsMissing()
    {
        NetlistProject p;
        LinkedVivado linked(QStringLiteral("constraints-missing"));
        QVERIFY(linked.folder.WriteDesign(QStringLiteral("version 2022.2\nseparator /\n")));
        QVERIFY(linked.Link());
        IPConstraintsXil step;
        step.SetConfiguration(&p.project);
        step.SetWorkFolder(p.work.path());
        step.SetVivado(&linked.program.intf);
        QSignalSpy logs(&step, &IpInsertBase::Log);
        QCOMPARE(step.Run(), 0x8003050au);
        QVERIFY(logs.last().at(0).toString().contains(QStringLiteral("Vivado returned error:")));
    }
};

ZAR_TEST(IPConstraintsTest)
#include "tst_ipconstraints.moc"
